#pragma once

#include <memory>

class QMenu;

namespace velvix {

class MenuHost;

// The gadget's right-click menu, built afresh from the host window's store at every opening
// and parented to it; its entries run the host's own operations. Nothing of it is kept.
//
// Every entry and sub-menu carries an object name, so tests and tools find it by what it does
// rather than by where it stands or how its label reads:
//   entries that write one setting     "action_" + the setting key, e.g. "action_show_seconds"
//   the two mode entries               "action_mode_digital", "action_mode_analog"
//   theme entries                      "action_theme_digital_" / "action_theme_analog_" + key
//   alert style entries                "action_flash_style_" + key
//   size and opacity presets           "action_scale_" / "action_opacity_" + the preset in
//                                      percent, e.g. "action_scale_125", "action_opacity_50"
//   the other plain entries            "action_preview_alert", "action_settings",
//                                      "action_about", "action_visit", "action_exit"
//   sub-menus                          "menu_digital_themes", "menu_analog_themes",
//                                      "menu_flash_style", "menu_scale", "menu_opacity"
std::unique_ptr<QMenu> build_context_menu(MenuHost& host);

// The roomiest spacing at which the menu, in one column, fits in `room` pixels of height below
// where it opens, so that it opens there rather than moved up over the pointer; where none
// fits, the roomiest that keeps one column.
void fit_menu_below(QMenu& menu, int room);

// Where a menu opens: on the gadget, or on its tray icon, whose menu also offers
// "Show Velvix" ("action_show") first.
enum class MenuPlace { Gadget, Tray };
// The same entries into a menu that exists already, such as the tray icon's.
void fill_context_menu(MenuHost& host, QMenu& into, MenuPlace place);

// Why letting clicks through cannot be chosen where no system tray runs.
inline constexpr auto kNoTrayReason =
    "No system tray is running: with clicks passing through, nothing could reach the gadget.";

} // namespace velvix
