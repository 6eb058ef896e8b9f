/*
 * Holds the colour schemes of the digital card in one constant table and answers questions about
 * it: the theme for a key, the list of keys, and the labels to show for them. A lookup hands back
 * a reference to the stored theme and falls back to the table's first entry when the key is
 * unknown, so a caller gets a theme to paint with whatever key it passes. The digital renderer
 * then reads the colours, font and switches from that entry as it paints. The functions share
 * nothing but the table, which is const once built.
 */
#include "velvix/themes/digital_themes.h"

namespace velvix {

// The key stands twice in an entry, as the table's key and as the theme's own `.key`; lookups go
// by the first while the second travels with the theme, so the two must stay equal. Designated
// initialisers must follow the order in which the struct declares its members, and a flag left
// out, such as `is_glassmorphism` in six of the seven entries, takes the struct's default. The
// colours are plain text that becomes a QColor at paint time, so the compiler does not catch a
// mistyped one. A theme without a glow gives `std::nullopt` and radius 0, as the dark OLED entry
// does.
const Catalogue<DigitalTheme> DIGITAL_THEMES = {
    {QStringLiteral("quorvane_corporate"),
     {
         .key = QStringLiteral("quorvane_corporate"),
         .name = QStringLiteral("Quorvane Corporate Edition"),
         .icon = QStringLiteral("🏢"),
         .description = QStringLiteral("Deep navy card with a copper-orange rim and crisp white "
                                       "digits in the maker's colours"),
         .bg_gradient_start = QStringLiteral("#07152B"),
         .bg_gradient_end = QStringLiteral("#0E2750"),
         .border_color = QStringLiteral("#F97316"),
         .border_width = 2,
         .card_shadow = true,
         .text_time_color = QStringLiteral("#FFFFFF"),
         .text_seconds_color = QStringLiteral("#FB923C"),
         .text_ampm_color = QStringLiteral("#38BDF8"),
         .text_date_color = QStringLiteral("#E0F2FE"),
         .text_day_color = QStringLiteral("#F97316"),
         .glow_color = QStringLiteral("#F97316"),
         .glow_radius = 12,
         .font_family = QStringLiteral("Segoe UI"),
     }},
    {QStringLiteral("neon_cyber"),
     {
         .key = QStringLiteral("neon_cyber"),
         .name = QStringLiteral("Neon Cyber"),
         .icon = QStringLiteral("🔮"),
         .description = QStringLiteral("Electric cyan digits glowing on a violet night behind a "
                                       "lilac neon frame"),
         .bg_gradient_start = QStringLiteral("#0A071A"),
         .bg_gradient_end = QStringLiteral("#150E30"),
         .border_color = QStringLiteral("#C084FC"),
         .border_width = 2,
         .card_shadow = true,
         .text_time_color = QStringLiteral("#00F0FF"),
         .text_seconds_color = QStringLiteral("#FF007F"),
         .text_ampm_color = QStringLiteral("#FDE047"),
         .text_date_color = QStringLiteral("#E0E7FF"),
         .text_day_color = QStringLiteral("#38BDF8"),
         .glow_color = QStringLiteral("#00F0FF"),
         .glow_radius = 12,
         .font_family = QStringLiteral("Consolas"),
     }},
    {QStringLiteral("minimalist_led"),
     {
         .key = QStringLiteral("minimalist_led"),
         .name = QStringLiteral("Minimalist LED"),
         .icon = QStringLiteral("🟢"),
         .description = QStringLiteral("Quiet emerald LED digits on a dark green panel with a "
                                       "soft glow"),
         .bg_gradient_start = QStringLiteral("#061A12"),
         .bg_gradient_end = QStringLiteral("#0C2E20"),
         .border_color = QStringLiteral("#10B981"),
         .border_width = 2,
         .card_shadow = true,
         .text_time_color = QStringLiteral("#34D399"),
         .text_seconds_color = QStringLiteral("#6EE7B7"),
         .text_ampm_color = QStringLiteral("#10B981"),
         .text_date_color = QStringLiteral("#A7F3D0"),
         .text_day_color = QStringLiteral("#34D399"),
         .glow_color = QStringLiteral("#10B981"),
         .glow_radius = 10,
         .font_family = QStringLiteral("Consolas"),
     }},
    {QStringLiteral("classic_segment"),
     {
         .key = QStringLiteral("classic_segment"),
         .name = QStringLiteral("Classic Segment"),
         .icon = QStringLiteral("📟"),
         .description = QStringLiteral("Warm amber readout of an old pager on a dark brown "
                                       "display"),
         .bg_gradient_start = QStringLiteral("#180C04"),
         .bg_gradient_end = QStringLiteral("#2A1708"),
         .border_color = QStringLiteral("#F59E0B"),
         .border_width = 2,
         .card_shadow = true,
         .text_time_color = QStringLiteral("#FBBF24"),
         .text_seconds_color = QStringLiteral("#F59E0B"),
         .text_ampm_color = QStringLiteral("#D97706"),
         .text_date_color = QStringLiteral("#FDE68A"),
         .text_day_color = QStringLiteral("#F59E0B"),
         .glow_color = QStringLiteral("#F59E0B"),
         .glow_radius = 8,
         .font_family = QStringLiteral("Consolas"),
         .is_seven_segment = true,
     }},
    {QStringLiteral("retro_arcade"),
     {
         .key = QStringLiteral("retro_arcade"),
         .name = QStringLiteral("Retro Arcade"),
         .icon = QStringLiteral("🕹️"),
         .description = QStringLiteral("Hot pink cabinet frame and red typewriter digits on a "
                                       "deep purple screen"),
         .bg_gradient_start = QStringLiteral("#0F051D"),
         .bg_gradient_end = QStringLiteral("#250B3B"),
         .border_color = QStringLiteral("#EC4899"),
         .border_width = 2,
         .card_shadow = true,
         .text_time_color = QStringLiteral("#F43F5E"),
         .text_seconds_color = QStringLiteral("#38BDF8"),
         .text_ampm_color = QStringLiteral("#FACC15"),
         .text_date_color = QStringLiteral("#FEE2E2"),
         .text_day_color = QStringLiteral("#C084FC"),
         .glow_color = QStringLiteral("#EC4899"),
         .glow_radius = 10,
         .font_family = QStringLiteral("Courier New"),
     }},
    {QStringLiteral("glassmorphism"),
     {
         .key = QStringLiteral("glassmorphism"),
         .name = QStringLiteral("Glassmorphism"),
         .icon = QStringLiteral("💎"),
         .description = QStringLiteral("Frosted blue glass pane with a thin sky-blue edge and "
                                       "a glossy sheen"),
         .bg_gradient_start = QStringLiteral("#1A2744"),
         .bg_gradient_end = QStringLiteral("#2E3F66"),
         .border_color = QStringLiteral("#60A5FA"),
         .border_width = 1,
         .card_shadow = true,
         .text_time_color = QStringLiteral("#FFFFFF"),
         .text_seconds_color = QStringLiteral("#93C5FD"),
         .text_ampm_color = QStringLiteral("#60A5FA"),
         .text_date_color = QStringLiteral("#E0F2FE"),
         .text_day_color = QStringLiteral("#BAE6FD"),
         .glow_color = QStringLiteral("#38BDF8"),
         .glow_radius = 6,
         .font_family = QStringLiteral("Segoe UI"),
         .is_glassmorphism = true,
         .acrylic_opacity = 0.82,
     }},
    {QStringLiteral("dark_oled"),
     {
         .key = QStringLiteral("dark_oled"),
         .name = QStringLiteral("Dark OLED"),
         .icon = QStringLiteral("⚡"),
         .description = QStringLiteral("Pure black panel with plain white digits and no glow, "
                                       "kind to OLED screens"),
         .bg_gradient_start = QStringLiteral("#000000"),
         .bg_gradient_end = QStringLiteral("#050508"),
         .border_color = QStringLiteral("#27272A"),
         .border_width = 1,
         .card_shadow = false,
         .text_time_color = QStringLiteral("#FFFFFF"),
         .text_seconds_color = QStringLiteral("#60A5FA"),
         .text_ampm_color = QStringLiteral("#3B82F6"),
         .text_date_color = QStringLiteral("#D4D4D8"),
         .text_day_color = QStringLiteral("#9CA3AF"),
         .glow_color = std::nullopt,
         .glow_radius = 0,
         .font_family = QStringLiteral("Segoe UI"),
     }},
};

// Returns a reference to the table's own entry, not a copy, so it stays good for as long as the
// table does and callers need not store the theme. For example, "neon_cyber" gives the
// cyan-on-violet entry, while "Neon_Cyber" matches nothing and gives the maker's theme.
const DigitalTheme& get_digital_theme(QStringView key) {
    // `find` answers with a null pointer for a key the table lacks, so the result has to be tested
    // before it is followed.
    if (const DigitalTheme* theme = DIGITAL_THEMES.find(key))
        return *theme;
    // This second lookup is followed without a test, so the entry must stay in the table under
    // exactly this key. Renaming or removing it means changing this line too, or an unknown key
    // would lead to a null pointer being followed.
    return *DIGITAL_THEMES.find(u"quorvane_corporate");
}

// These are the strings that `get_digital_theme` accepts, so a choice saved as one of them finds
// its theme again. The display names are not keys and would fall back to the maker's theme.
QStringList get_digital_theme_keys() {
    return DIGITAL_THEMES.keys();
}

// Pairs a key with the text to show for it, made of the icon, a space and the name:
// "minimalist_led" goes with "🟢 Minimalist LED". The label is for the eye and the key for the
// lookup, so a name or icon can change without touching saved choices.
QList<ThemeLabel> get_digital_theme_names() {
    QList<ThemeLabel> labels;
    // The number of labels is known beforehand, so the list gets its room once instead of growing
    // as it fills.
    labels.reserve(DIGITAL_THEMES.size());
    // Binding by const reference walks the entries in place, without copying a whole theme for two
    // of its strings. The labels come out in the table's own order of iteration.
    for (const auto& [key, theme] : DIGITAL_THEMES)
        labels.append({key, theme.icon + QLatin1Char(' ') + theme.name});
    return labels;
}

} // namespace velvix
