#pragma once

namespace velvix {

// The looks the settings dialog's groups and its emphasised check boxes share.
inline constexpr auto kGroupStyle = "color: #E5E7EB; font-weight: bold;";
inline constexpr auto kAccentCheckStyle = "font-weight: bold; color: #38BDF8;";
// Scroll bars in the dialogs' dark look: a slim rounded handle, no arrow buttons.
inline constexpr auto kScrollBarStyle =
    "QScrollBar { background: transparent; border: none; }"
    "QScrollBar:vertical { width: 10px; margin: 2px 0px; }"
    "QScrollBar:horizontal { height: 10px; margin: 0px 2px; }"
    "QScrollBar::handle { background: #374151; border-radius: 4px; }"
    "QScrollBar::handle:vertical { min-height: 28px; margin: 0px 2px; }"
    "QScrollBar::handle:horizontal { min-width: 28px; margin: 2px 0px; }"
    "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: #38BDF8; }"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; "
    "background: none; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: none; }";

} // namespace velvix
