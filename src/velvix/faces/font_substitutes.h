#pragma once

namespace velvix {

// The faces ask for Windows font families by name. Maps each one to a look-alike that the
// Debian font packages install, so every Linux desktop draws the same faces. Call once,
// after the application object exists and before the first paint.
void register_font_substitutes();

} // namespace velvix
