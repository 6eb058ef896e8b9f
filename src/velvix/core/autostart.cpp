/*
 * Makes a program start at login by writing a desktop entry into the user's autostart folder, and
 * stops that by removing the entry. A path the entry can carry goes through autostart_exec into
 * its Exec value; any other path is put as raw bytes into a shell script, and the entry names the
 * script. Both ways pass through desktop_exec_argument, so autostart_entry_text receives a value
 * already quoted and escaped. The entry is written last, after the script it may name.
 */
#include "velvix/core/autostart.h"

#include "velvix/core/identity.h"
#include "velvix/core/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace velvix {

namespace {

const QString kEntryName = QStringLiteral("example.quorvane.Velvix.desktop");

QString config_home() {
    QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir(QDir::homePath()).filePath(QStringLiteral(".config"));
}

// The characters that force quotes around an argument. "%" is not among them, as it is doubled
// instead, quoted or not.
bool is_reserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

bool is_utf8(const QByteArray& bytes) {
    // A byte that does not decode comes back as U+FFFD, three other bytes.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// Whether an entry's Exec value can name the path so that every launcher starts that file.
bool nameable(const QByteArray& path) {
    return !path.contains('%') && is_utf8(path);
}

// exists() follows links and reports a dangling one as absent, so the link itself is tested too
// and removed. A file that is not there counts as success, which makes switching off twice
// harmless.
bool remove_if_there(const QString& path) {
    return (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) || QFile::remove(path);
}

} // namespace

QString autostart_entry_path() {
    return QDir(config_home()).filePath(QStringLiteral("autostart/") + kEntryName);
}

bool starts_at_login() {
    return QFileInfo::exists(autostart_entry_path());
}

QString desktop_exec_argument(const QString& argument) {
    QString quoted;
    // An empty argument needs the quotes as well, or nothing would be left of it in the Exec
    // value.
    const bool needs_quotes =
        argument.isEmpty() || std::any_of(argument.begin(), argument.end(), is_reserved);
    if (needs_quotes) {
        quoted += QLatin1Char('"');
        for (const QChar c : argument) {
            // These four keep a special meaning even inside double quotes, so each takes a
            // backslash; the other reserved characters need only the quotes.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
    } else {
        quoted = argument;
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));

    // The string escapes come on top of the quoting: a reader undoes them first.
    QString escaped;
    // For example, a$b has become "a\$b" with its quotes and leaves here as "a\\$b". A reader
    // first turns the two backslashes into one, then takes \$ as a plain dollar sign.
    for (const QChar c : quoted) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QString autostart_exec(const QString& executable, const QString& on_path) {
    const QFileInfo running(executable);
    const QString name = running.fileName();
    // Canonical paths are compared, so a link on the PATH that leads to the running file counts as
    // the same program. The names must match too, because the bare name is what the entry will
    // hold.
    if (!on_path.isEmpty() && QFileInfo(on_path).fileName() == name &&
        QFileInfo(on_path).canonicalFilePath() == running.canonicalFilePath())
        return desktop_exec_argument(name);
    return desktop_exec_argument(running.absoluteFilePath());
}

// One arg() call with three values fills the places in a single pass, so a "%" sequence inside
// exec is not mistaken for a place to fill. Chained calls would scan the inserted text again.
QString autostart_entry_text(const QString& exec) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Comment=%2\n"
                          "Exec=%3\n"
                          "Icon=example.quorvane.Velvix\n"
                          "Terminal=false\n"
                          "StartupNotify=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(APP_NAME, APP_DESCRIPTION, exec);
}

QString autostart_launcher_path() {
    return QDir(APP_DATA_DIR()).filePath(QStringLiteral("start-at-login"));
}

QByteArray autostart_launcher_text(const QByteArray& executable) {
    // In single quotes the shell takes every byte as it is but the quote itself.
    QByteArray quoted = executable;
    // Ends the quoted part, adds an escaped quote and opens a new part: it's becomes 'it'\''s'.
    quoted.replace('\'', "'\\''");
    // exec puts the program in the shell's place, so no shell waits behind it, and the quoted "$@"
    // keeps arguments with spaces whole.
    return "#!/bin/sh\n"
           "# Starts Velvix at login: its path is one a desktop entry cannot name.\n"
           "exec '" +
           quoted + "' \"$@\"\n";
}

// Reads the link as bytes, since a path that is not UTF-8 would not survive the way through
// QString. readlink adds no end mark, hence the explicit length, and a result that fills the
// buffer may be cut short, so it is treated like a failure.
QByteArray running_executable() {
    char link[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", link, sizeof link);
    if (length > 0 && length < static_cast<ssize_t>(sizeof link))
        return QByteArray(link, static_cast<qsizetype>(length));
    return QFile::encodeName(QCoreApplication::applicationFilePath());
}

bool set_start_at_login(bool enabled, const QString& executable, QString* reason) {
    return set_start_at_login(enabled, QFile::encodeName(executable), reason);
}

bool set_start_at_login(bool enabled, const QByteArray& executable, QString* reason) {
    const QString path = autostart_entry_path();
    const QString launcher = autostart_launcher_path();
    // Returns false so that callers can return its result directly; reason may be null.
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!enabled) {
        // The entry goes before the script, so a failure between the two leaves no entry that
        // names a missing script.
        if (!remove_if_there(path))
            return fail(QStringLiteral("cannot remove %1").arg(path));
        return remove_if_there(launcher) ? true
                                         : fail(QStringLiteral("cannot remove %1").arg(launcher));
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("cannot create %1").arg(QFileInfo(path).absolutePath()));

    QString exec;
    if (nameable(executable)) {
        const QString name = QFile::decodeName(executable);
        // findExecutable gives an empty string when the PATH has no such program, and
        // autostart_exec then uses the absolute path.
        exec = autostart_exec(name, QStandardPaths::findExecutable(QFileInfo(name).fileName()));
        if (!remove_if_there(launcher))
            return fail(QStringLiteral("cannot remove %1").arg(launcher));
    } else {
        // The entry has to name the script, so the script's own path is held to the same rule.
        if (!nameable(QFile::encodeName(launcher)))
            return fail(QStringLiteral("Velvix cannot be started at login: neither its path nor "
                                       "its data folder %1 can be named in a login entry (they "
                                       "hold \"%\" or bytes that are not UTF-8)")
                            .arg(APP_DATA_DIR()));
        QSaveFile script(launcher);
        if (!script.open(QIODevice::WriteOnly))
            return fail(script.errorString());
        script.write(autostart_launcher_text(executable));
        // QSaveFile writes to a temporary file and renames it on commit, so an earlier script is
        // replaced whole or kept. A failed write also makes commit fail, so checking here covers
        // both.
        if (!script.commit())
            return fail(script.errorString());
        // The entry runs the script directly, so its owner needs the execute right, which a newly
        // created file lacks.
        QFile::setPermissions(launcher, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
        exec = desktop_exec_argument(launcher);
    }
    // Replaced whole or not at all as well: a failed commit leaves an earlier entry in place, and
    // with it the answer of starts_at_login.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return fail(file.errorString());
    file.write(autostart_entry_text(exec).toUtf8());
    return file.commit() ? true : fail(file.errorString());
}

} // namespace velvix
