#pragma once

#include <QLocale>

#include <optional>

class QProcessEnvironment;

namespace velvix {

// The locale of the user's time settings, as the C library resolves it: LC_ALL, then LC_TIME,
// then LANG, the first that is set and not empty. The codeset is left aside and the
// modifiers @latin and @cyrillic pick the script; no name, an unknown one, C and POSIX give
// the C locale.
[[nodiscard]] QLocale time_locale(const QProcessEnvironment& environment);

// Whether the locale writes times on a 24-hour clock; nothing for the C locale, which says
// nothing of the user, so that the program's own default holds.
[[nodiscard]] std::optional<bool> locale_uses_24_hour_clock(const QLocale& locale);

} // namespace velvix
