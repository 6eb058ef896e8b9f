#pragma once

class QWindow;

namespace velvix {

// When the hints are given: a window manager reads them from the window's properties when it
// maps the window, and takes requests for them once it manages the window.
enum class HintMoment { BeforeMap, Managed };

// Asks an X11 window manager to treat the window as a desktop gadget: left out of the taskbar,
// the pager and the window switcher, and shown on every virtual desktop. Does nothing on other
// platforms: Wayland gives a client no say over any of them.
void set_gadget_desktop_hints(QWindow& window, HintMoment moment);

} // namespace velvix
