#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velvix {

// Why the toolkit can start on none of the platforms it would try, as one line for the
// terminal, or nothing when one of them can start. Qt ends the process with SIGABRT (and a
// core) when no platform starts, so the gadget asks first, before the application object
// exists: an X display that answers, a Wayland socket that exists, or the plugin of any other
// platform installed. `arguments` are the program's own, which may name a platform and a
// display. The environment is read as it is now.
[[nodiscard]] std::optional<QString> platform_start_problem(const QStringList& arguments);

} // namespace velvix
