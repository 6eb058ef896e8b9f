#include "velvix/core/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace velvix {

namespace {

// The home of the running user as the password database has it, for a session without HOME.
QString password_database_home() {
    const long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    return QDir::cleanPath(QFile::decodeName(found->pw_dir));
}

} // namespace

QString USER_HOME() {
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return QDir::homePath();
    const QString home = password_database_home();
    return home.isEmpty() ? QDir::homePath() : home;
}

void settle_user_folders() {
    // Qt takes the root folder for a missing HOME and keeps a relative XDG_CONFIG_HOME as it is,
    // which puts the store below whatever folder the program was started from; the XDG rules
    // say such a value is to be ignored.
    if (qEnvironmentVariableIsEmpty("HOME")) {
        const QString home = password_database_home();
        if (!home.isEmpty())
            qputenv("HOME", QFile::encodeName(home));
    }
    const QString config_home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config_home.isEmpty() && !QDir::isAbsolutePath(config_home))
        qunsetenv("XDG_CONFIG_HOME");
}

QString APP_DATA_DIR() {
    return QDir(USER_HOME()).filePath(QStringLiteral(".velvix"));
}

QString SETTINGS_FILE() {
    return QDir(APP_DATA_DIR()).filePath(QStringLiteral("settings.json"));
}

bool ensure_app_data_dir(QString* reason) {
    const QString dir = APP_DATA_DIR();
    const QFileInfo info(dir);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink()) {
        if (reason)
            *reason = QStringLiteral("a file of that name is in the way");
        return false;
    }
    if (QDir().mkpath(dir))
        return true;
    if (reason) {
        // Name the nearest existing ancestor, which is the folder that refused the write.
        QFileInfo parent(QFileInfo(dir).absolutePath());
        while (!parent.exists() && parent.absoluteFilePath() != QDir::rootPath())
            parent = QFileInfo(parent.absolutePath());
        if (!parent.isDir())
            *reason = QStringLiteral("%1 is not a folder").arg(parent.absoluteFilePath());
        else if (!parent.isWritable())
            *reason = QStringLiteral("%1 is not writable").arg(parent.absoluteFilePath());
        else
            *reason = QStringLiteral("the folder could not be created");
    }
    return false;
}

} // namespace velvix
