#pragma once

#include <QString>

namespace velvix {

// Start at login, the freedesktop way: a desktop entry in the user's autostart folder. Whether
// Velvix starts at login is that file's presence alone; the settings store knows nothing of it.

// $XDG_CONFIG_HOME/autostart/example.quorvane.Velvix.desktop, with ~/.config when
// XDG_CONFIG_HOME is unset or not an absolute path.
QString autostart_entry_path();
bool starts_at_login();

// Writes the entry, which starts `executable`, or removes it. On failure returns false and puts
// the reason into *reason.
bool set_start_at_login(bool enabled, const QString& executable, QString* reason = nullptr);

// The Exec value that starts `executable`: its bare name when `on_path` (what the PATH finds
// under that name) is the same program, else the absolute path, quoted as desktop entries need.
QString autostart_exec(const QString& executable, const QString& on_path);
// One argument of an Exec value: quoted where it holds a reserved character, with "%" doubled
// and the escapes of a desktop entry's string values applied on top.
QString desktop_exec_argument(const QString& argument);
// The entry's whole text for an Exec value.
QString autostart_entry_text(const QString& exec);

} // namespace velvix
