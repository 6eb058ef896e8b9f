#pragma once

namespace velvix {

// The looks the settings dialog's groups and its emphasised check boxes share.
inline constexpr auto kGroupStyle = "color: #E5E7EB; font-weight: bold;";
inline constexpr auto kAccentCheckStyle = "font-weight: bold; color: #38BDF8;";

} // namespace velvix
