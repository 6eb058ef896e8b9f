#pragma once

namespace velvix {

// The gadget's fonts: the look-alikes of the Windows families the faces name, and the default
// font of every dialog and menu.
void use_gadget_fonts();

// Everything the gadget sets up once its application object exists: name, organisation,
// desktop entry, window icon, fonts and the worker cap of the global thread pool. The gadget,
// its benchmarks and the picture tools call it, so they draw and run as the gadget does.
void configure_application();

} // namespace velvix
