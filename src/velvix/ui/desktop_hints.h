#pragma once

class QWindow;

namespace velvix {

// Asks an X11 window manager to treat the window as a desktop gadget: left out of the taskbar,
// the pager and the window switcher, and shown on every virtual desktop. Meant for the moment
// just before the window is mapped, when the manager reads these hints. Does nothing on other
// platforms: Wayland gives a client no say over any of them.
void set_gadget_desktop_hints(QWindow& window);

} // namespace velvix
