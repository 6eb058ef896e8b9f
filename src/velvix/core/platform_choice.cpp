/*
 * Reads the variables that pick a windowing system and decides whether to name a platform for the
 * toolkit.
 */
#include "velvix/core/platform_choice.h"

#include <QtGlobal>

namespace velvix {

SessionEnvironment current_session_environment() {
    // All the fields are QByteArray, so only their order ties a variable to its field.
    return SessionEnvironment{
        qgetenv("QT_QPA_PLATFORM"),
        qgetenv("WAYLAND_DISPLAY"),
        qgetenv("XDG_SESSION_TYPE"),
        qgetenv("DISPLAY"),
    };
}

std::optional<QByteArray> forced_platform(const SessionEnvironment& environment) {
    if (!environment.qt_qpa_platform.isEmpty())
        return std::nullopt;
    // Either sign is enough; the session type must match exactly.
    const bool wayland_session = !environment.wayland_display.isEmpty() ||
                                 environment.xdg_session_type == QByteArrayLiteral("wayland");
    if (!wayland_session || environment.display.isEmpty())
        return std::nullopt;
    // The toolkit tries the entries in turn and takes the first whose connection works.
    return QByteArrayLiteral("xcb;wayland");
}

void default_to_offscreen_platform() {
    // A variable set to nothing is replaced too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace velvix
