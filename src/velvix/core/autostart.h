#pragma once

#include <QByteArray>
#include <QString>

namespace velvix {

// Start at login, the freedesktop way: a desktop entry in the user's autostart folder. Whether
// Velvix starts at login is that file's presence alone; the settings store knows nothing of it.

// $XDG_CONFIG_HOME/autostart/example.quorvane.Velvix.desktop, with ~/.config when
// XDG_CONFIG_HOME is unset or not an absolute path.
QString autostart_entry_path();
bool starts_at_login();

// Writes the entry, which starts `executable` (its path as the file system spells it), or
// removes it. A path that an entry cannot name faithfully (one with "%", which GLib's launcher
// refuses even when doubled, or with bytes that are not UTF-8) is started through a small
// launcher script in the data folder, which the entry names instead. On failure returns false
// and puts the reason into *reason.
bool set_start_at_login(bool enabled, const QByteArray& executable, QString* reason = nullptr);
bool set_start_at_login(bool enabled, const QString& executable, QString* reason = nullptr);
// The running program's path as the file system spells it, whatever its bytes.
QByteArray running_executable();
// The script the entry names for a path it cannot name itself.
QString autostart_launcher_path();
// The launcher's text: runs `executable` with the arguments it is given.
QByteArray autostart_launcher_text(const QByteArray& executable);

// The Exec value that starts `executable`: its bare name when `on_path` (what the PATH finds
// under that name) is the same program, else the absolute path, quoted as desktop entries need.
QString autostart_exec(const QString& executable, const QString& on_path);
// One argument of an Exec value: quoted where it holds a reserved character, with "%" doubled
// and the escapes of a desktop entry's string values applied on top.
QString desktop_exec_argument(const QString& argument);
// The entry's whole text for an Exec value.
QString autostart_entry_text(const QString& exec);

} // namespace velvix
