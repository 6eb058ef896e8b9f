/*
 * Works out which platforms would be tried, from the arguments first, then the environment, then a
 * built-in default, and probes them in that order. Each probe returns nothing on success or a
 * short reason on failure. The first success ends the search, so the reasons gathered so far are
 * dropped; only when every probe fails are they joined into one message. No state is kept between
 * calls.
 */
#include "velvix/window/platform_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

#include <xcb/xcb.h>

namespace velvix {

namespace {

QString argument_after(const QStringList& arguments, const QString& option) {
    // An option that comes last has no value after it and gives an empty string, just like an
    // absent one, so callers fall back to the environment in both cases.
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

// Why the X server named by `display` cannot be used, or nothing when it answers.
std::optional<QString> x11_problem(const QString& display) {
    if (display.isEmpty())
        return QStringLiteral("DISPLAY is not set");
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for, and the object is released on both paths.
    xcb_connection_t* connection = xcb_connect(QFile::encodeName(display).constData(), nullptr);
    const bool broken = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (broken)
        return QStringLiteral("the X display %1 does not answer").arg(display);
    return std::nullopt;
}

std::optional<QString> wayland_problem() {
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    // A relative name is resolved in the runtime directory: wayland-0 under /run/user/1000 becomes
    // /run/user/1000/wayland-0.
    const QString socket = QDir::isAbsolutePath(name)
                               ? name
                               : QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(name);
    if (QFileInfo::exists(socket))
        return std::nullopt;
    return QStringLiteral("no Wayland display at %1").arg(socket);
}

std::optional<QString> plugin_problem(const QString& platform) {
    QStringList folders = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH")
                              .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath))
                   .filePath(QStringLiteral("platforms"));
    for (const QString& folder : folders) {
        if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("libq%1.so").arg(platform))))
            return std::nullopt;
    }
    return QStringLiteral("no platform plugin \"%1\" is installed").arg(platform);
}

} // namespace

std::optional<QString> platform_start_problem(const QStringList& arguments) {
    QString chosen = argument_after(arguments, QStringLiteral("-platform"));
    if (chosen.isEmpty())
        chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Empty parts are dropped, so a value of ";" counts as no choice and gets the defaults below.
    QStringList platforms = chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (platforms.isEmpty()) {
        // The toolkit's own choice: X11, or Wayland in a Wayland session.
        platforms << QStringLiteral("xcb");
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
            qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland")
            platforms << QStringLiteral("wayland");
    }
    QString display = argument_after(arguments, QStringLiteral("-display"));
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");

    QStringList problems;
    for (const QString& entry : platforms) {
        // Plugin options follow a colon and are cut off: "xcb:opt" is probed as "xcb".
        const QString platform = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        std::optional<QString> problem;
        if (platform == u"xcb")
            problem = x11_problem(display);
        else if (platform.startsWith(QLatin1String("wayland")))
            problem = wayland_problem();
        else
            problem = plugin_problem(platform);
        if (!problem)
            return std::nullopt;
        problems << *problem;
    }
    return QStringLiteral("velvix: no screen to show the clock on (%1); to run it without one: "
                          "xvfb-run -a velvix")
        .arg(problems.join(QStringLiteral("; ")));
}

} // namespace velvix
