#include "velvix/core/autostart.h"

#include "velvix/core/identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace velvix {

namespace {

const QString kEntryName = QStringLiteral("example.quorvane.Velvix.desktop");

QString config_home() {
    QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir(QDir::homePath()).filePath(QStringLiteral(".config"));
}

bool is_reserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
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
    const bool needs_quotes =
        argument.isEmpty() || std::any_of(argument.begin(), argument.end(), is_reserved);
    if (needs_quotes) {
        quoted += QLatin1Char('"');
        for (const QChar c : argument) {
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
    if (!on_path.isEmpty() && QFileInfo(on_path).fileName() == name &&
        QFileInfo(on_path).canonicalFilePath() == running.canonicalFilePath())
        return desktop_exec_argument(name);
    return desktop_exec_argument(running.absoluteFilePath());
}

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

bool set_start_at_login(bool enabled, const QString& executable, QString* reason) {
    const QString path = autostart_entry_path();
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!enabled) {
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return true;
        return QFile::remove(path) ? true : fail(QStringLiteral("cannot remove %1").arg(path));
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("cannot create %1").arg(QFileInfo(path).absolutePath()));
    const QString on_path = QStandardPaths::findExecutable(QFileInfo(executable).fileName());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return fail(file.errorString());
    file.write(autostart_entry_text(autostart_exec(executable, on_path)).toUtf8());
    return file.commit() ? true : fail(file.errorString());
}

} // namespace velvix
