#pragma once

#include <QByteArray>

#include <optional>

namespace velvix {

// The environment variables that decide which windowing system the toolkit starts on. An
// empty value stands for an unset variable as well.
struct SessionEnvironment {
    QByteArray qt_qpa_platform;  // QT_QPA_PLATFORM, the user's own choice
    QByteArray wayland_display;  // WAYLAND_DISPLAY
    QByteArray xdg_session_type; // XDG_SESSION_TYPE
    QByteArray display;          // DISPLAY, an X server (XWayland in a Wayland session)
};

// The variables as this process has them now.
SessionEnvironment current_session_environment();

// The value of QT_QPA_PLATFORM to start the toolkit with, or none to leave its own choice.
// A Wayland client can neither place its window nor keep it above others, so in a Wayland
// session with an X display the gadget asks for X11 first, and for Wayland only when the X
// display cannot be reached. A platform the user chose is never overridden.
std::optional<QByteArray> forced_platform(const SessionEnvironment& environment);

// For programs that draw only into images and measure: the offscreen platform, unless
// QT_QPA_PLATFORM names one. Call before the application object exists.
void default_to_offscreen_platform();

} // namespace velvix
