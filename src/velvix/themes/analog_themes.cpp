/*
 * Holds the analog dial designs in one constant table and answers questions about it. A key goes
 * in and a complete AnalogTheme comes out, with one fixed design standing in when the key has no
 * entry. The remaining functions list the keys, alone or paired with a display label. The plain
 * key list also feeds the theme rotation in HourlyAutoSwitchEngine, so adding, removing or moving
 * an entry here can change what the clock switches to next.
 */
#include "velvix/themes/analog_themes.h"

namespace velvix {

// Each entry writes its key twice, once for the lookup and once in .key; the two must agree and
// differ from every other entry's. The designated initializers must follow the order in which
// AnalogTheme declares its members, or the code does not compile. Members left out take their
// defaults: subdial_color appears only in luxury_chronograph, and each has_ flag only in the one
// design that turns it on. The has_ flags are set apart from dial_style, so a new design needs
// both chosen.
const Catalogue<AnalogTheme> ANALOG_THEMES = {
    {QStringLiteral("quorvane_chronometer"),
     {
         .key = QStringLiteral("quorvane_chronometer"),
         .name = QStringLiteral("Quorvane Signature Chronometer"),
         .icon = QStringLiteral("🏢"),
         .description = QStringLiteral("Royal blue dial in a copper-orange bezel with the "
                                       "maker's rising-bars complication"),
         .dial_bg_start = QStringLiteral("#0A2147"),
         .dial_bg_end = QStringLiteral("#05132B"),
         .dial_border_color = QStringLiteral("#F97316"),
         .dial_border_width = 3,
         .bezel_color = QStringLiteral("#1E40AF"),
         .hour_marker_color = QStringLiteral("#FFFFFF"),
         .minute_marker_color = QStringLiteral("#93C5FD"),
         .hour_hand_color = QStringLiteral("#38BDF8"),
         .minute_hand_color = QStringLiteral("#60A5FA"),
         .second_hand_color = QStringLiteral("#F97316"),
         .center_cap_color = QStringLiteral("#F97316"),
         .accent_color = QStringLiteral("#F97316"),
         .dial_style = QStringLiteral("quorvane"),
         .has_quorvane_bars = true,
     }},
    {QStringLiteral("classic_swiss"),
     {
         .key = QStringLiteral("classic_swiss"),
         .name = QStringLiteral("Classic Swiss"),
         .icon = QStringLiteral("🇨🇭"),
         .description = QStringLiteral("Slate dial with Roman numerals, sky-blue hands and a "
                                       "red seconds hand"),
         .dial_bg_start = QStringLiteral("#0F172A"),
         .dial_bg_end = QStringLiteral("#1E293B"),
         .dial_border_color = QStringLiteral("#94A3B8"),
         .dial_border_width = 3,
         .bezel_color = QStringLiteral("#334155"),
         .hour_marker_color = QStringLiteral("#F8FAFC"),
         .minute_marker_color = QStringLiteral("#64748B"),
         .hour_hand_color = QStringLiteral("#38BDF8"),
         .minute_hand_color = QStringLiteral("#60A5FA"),
         .second_hand_color = QStringLiteral("#EF4444"),
         .center_cap_color = QStringLiteral("#F8FAFC"),
         .accent_color = QStringLiteral("#38BDF8"),
         .dial_style = QStringLiteral("classic"),
     }},
    {QStringLiteral("modern_minimal"),
     {
         .key = QStringLiteral("modern_minimal"),
         .name = QStringLiteral("Modern Minimal"),
         .icon = QStringLiteral("📐"),
         .description = QStringLiteral("Bare charcoal dial with pale ticks and a crimson "
                                       "seconds hand, nothing more"),
         .dial_bg_start = QStringLiteral("#111827"),
         .dial_bg_end = QStringLiteral("#182234"),
         .dial_border_color = QStringLiteral("#374151"),
         .dial_border_width = 2,
         .bezel_color = QStringLiteral("#1F2937"),
         .hour_marker_color = QStringLiteral("#F3F4F6"),
         .minute_marker_color = QStringLiteral("#4B5563"),
         .hour_hand_color = QStringLiteral("#F9FAFB"),
         .minute_hand_color = QStringLiteral("#D1D5DB"),
         .second_hand_color = QStringLiteral("#E11D48"),
         .center_cap_color = QStringLiteral("#E11D48"),
         .accent_color = QStringLiteral("#F3F4F6"),
         .dial_style = QStringLiteral("minimal"),
     }},
    {QStringLiteral("steampunk_gear"),
     {
         .key = QStringLiteral("steampunk_gear"),
         .name = QStringLiteral("Steampunk Gear"),
         .icon = QStringLiteral("⚙️"),
         .description = QStringLiteral("Bronze and brass dial with serif numerals and two "
                                       "turning gears"),
         .dial_bg_start = QStringLiteral("#1F150C"),
         .dial_bg_end = QStringLiteral("#3A2412"),
         .dial_border_color = QStringLiteral("#D97706"),
         .dial_border_width = 4,
         .bezel_color = QStringLiteral("#78350F"),
         .hour_marker_color = QStringLiteral("#FDE68A"),
         .minute_marker_color = QStringLiteral("#B45309"),
         .hour_hand_color = QStringLiteral("#F59E0B"),
         .minute_hand_color = QStringLiteral("#FBBF24"),
         .second_hand_color = QStringLiteral("#EF4444"),
         .center_cap_color = QStringLiteral("#D97706"),
         .accent_color = QStringLiteral("#F59E0B"),
         .dial_style = QStringLiteral("steampunk"),
         .has_gears = true,
     }},
    {QStringLiteral("luxury_chronograph"),
     {
         .key = QStringLiteral("luxury_chronograph"),
         .name = QStringLiteral("Luxury Chronograph"),
         .icon = QStringLiteral("🏎️"),
         .description = QStringLiteral("Black racing chronograph with gold hands and three "
                                       "sub-dials"),
         .dial_bg_start = QStringLiteral("#0A0A0E"),
         .dial_bg_end = QStringLiteral("#15151E"),
         .dial_border_color = QStringLiteral("#F59E0B"),
         .dial_border_width = 3,
         .bezel_color = QStringLiteral("#27272A"),
         .hour_marker_color = QStringLiteral("#FDE68A"),
         .minute_marker_color = QStringLiteral("#71717A"),
         .hour_hand_color = QStringLiteral("#F59E0B"),
         .minute_hand_color = QStringLiteral("#FBBF24"),
         .second_hand_color = QStringLiteral("#38BDF8"),
         .center_cap_color = QStringLiteral("#F59E0B"),
         .subdial_color = QStringLiteral("#1E1E28"),
         .accent_color = QStringLiteral("#F59E0B"),
         .dial_style = QStringLiteral("chronograph"),
         .has_subdials = true,
     }},
    {QStringLiteral("dark_vector"),
     {
         .key = QStringLiteral("dark_vector"),
         .name = QStringLiteral("Dark Vector"),
         .icon = QStringLiteral("🎯"),
         .description = QStringLiteral("Green radar-scope dial with dashed rings and a "
                                       "targeting crosshair"),
         .dial_bg_start = QStringLiteral("#03140C"),
         .dial_bg_end = QStringLiteral("#082819"),
         .dial_border_color = QStringLiteral("#10B981"),
         .dial_border_width = 2,
         .bezel_color = QStringLiteral("#064E3B"),
         .hour_marker_color = QStringLiteral("#34D399"),
         .minute_marker_color = QStringLiteral("#059669"),
         .hour_hand_color = QStringLiteral("#6EE7B7"),
         .minute_hand_color = QStringLiteral("#34D399"),
         .second_hand_color = QStringLiteral("#F97316"),
         .center_cap_color = QStringLiteral("#10B981"),
         .accent_color = QStringLiteral("#10B981"),
         .dial_style = QStringLiteral("vector"),
         .has_crosshair = true,
     }},
    {QStringLiteral("blueprint"),
     {
         .key = QStringLiteral("blueprint"),
         .name = QStringLiteral("Blueprint"),
         .icon = QStringLiteral("📐"),
         .description = QStringLiteral("Drafting-paper blue dial with a fine grid and white "
                                       "ink hands"),
         .dial_bg_start = QStringLiteral("#0A2540"),
         .dial_bg_end = QStringLiteral("#123B66"),
         .dial_border_color = QStringLiteral("#38BDF8"),
         .dial_border_width = 2,
         .bezel_color = QStringLiteral("#0C4A6E"),
         .hour_marker_color = QStringLiteral("#FFFFFF"),
         .minute_marker_color = QStringLiteral("#7DD3FC"),
         .hour_hand_color = QStringLiteral("#FFFFFF"),
         .minute_hand_color = QStringLiteral("#BAE6FD"),
         .second_hand_color = QStringLiteral("#FDE047"),
         .center_cap_color = QStringLiteral("#38BDF8"),
         .accent_color = QStringLiteral("#38BDF8"),
         .dial_style = QStringLiteral("blueprint"),
         .has_blueprint_grid = true,
     }},
};

// Gives a usable theme for any key, so callers need no test for a missing one. The price is that a
// mistyped or outdated key goes unnoticed: the caller gets the fallback design, and comparing the
// returned theme's key with the one asked for is how to tell. For "blueprint" the two are equal,
// while for an unknown key the result carries "quorvane_chronometer".
const AnalogTheme& get_analog_theme(QStringView key) {
    if (const AnalogTheme* theme = ANALOG_THEMES.find(key))
        return *theme;
    // The pointer is used without a test, so this key must stay in the table. Renaming or removing
    // that entry means changing this line too, since the compiler cannot connect the text here
    // with the text there. The fallback is chosen by name, not by position, so moving the entry
    // within the table does not affect it.
    return *ANALOG_THEMES.find(u"quorvane_chronometer");
}

// builtin_analog_keys calls this once and keeps the result for the rest of the run. The rotation
// then steps through that list with advance and wraps from its last key to its first. It is used
// when the caller of compute_next_state gives no analog keys of its own, or an empty list.
QStringList get_analog_theme_keys() {
    return ANALOG_THEMES.keys();
}

// Pairs each key with text for people to read. The key has to travel with the label, because the
// label cannot be passed to get_analog_theme: for the key "dark_vector" the text is "🎯 Dark
// Vector".
QList<ThemeLabel> get_analog_theme_names() {
    QList<ThemeLabel> labels;
    // One label is added for each entry, so reserving the table's size up front spares the list
    // from growing inside the loop.
    labels.reserve(ANALOG_THEMES.size());
    // The icon alone does not identify a design, since modern_minimal and blueprint share the same
    // one; the name after the space tells them apart. Labels are appended in the order the table
    // is walked, with no sorting by name.
    for (const auto& [key, theme] : ANALOG_THEMES)
        labels.append({key, theme.icon + QLatin1Char(' ') + theme.name});
    return labels;
}

} // namespace velvix
