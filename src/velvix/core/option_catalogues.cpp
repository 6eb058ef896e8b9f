/*
 * Fills the tables of flash colours and automatic switching choices, each entry pairing a key with
 * its display texts or colours. Both are built during static initialization, so initialisers in
 * other source files cannot count on finding them filled.
 */
#include "velvix/core/option_catalogues.h"

namespace velvix {

// After the name come primary, secondary and glow. All are QString, so colours in the wrong order
// would still compile.
const Catalogue<FlashPalette> FLASH_COLOR_PALETTES = {
    {QStringLiteral("quorvane_glow"),
     {QString::fromUtf8("🏢 Quorvane Signature Glow (Cyan & Orange)"), QStringLiteral("#38BDF8"),
      QStringLiteral("#F97316"), QStringLiteral("#0284C7")}},
    {QStringLiteral("golden_amber"),
     {QString::fromUtf8("✨ Golden Amber (Luxury)"), QStringLiteral("#F59E0B"),
      QStringLiteral("#FDE68A"), QStringLiteral("#D97706")}},
    {QStringLiteral("radiant_cyan"),
     {QString::fromUtf8("💎 Radiant Cyan (Cyber)"), QStringLiteral("#06B6D4"),
      QStringLiteral("#67E8F9"), QStringLiteral("#0891B2")}},
    {QStringLiteral("emerald_glow"),
     {QString::fromUtf8("🌿 Emerald Green (Vibrant)"), QStringLiteral("#10B981"),
      QStringLiteral("#6EE7B7"), QStringLiteral("#059669")}},
    {QStringLiteral("pure_white"),
     {QString::fromUtf8("⚡ Pure White Pulse"), QStringLiteral("#FFFFFF"), QStringLiteral("#E0E7FF"),
      QStringLiteral("#93C5FD")}},
};

// Name first, then description. By their descriptions, the first entry changes the mode alone, the
// second both mode and theme, and the last two stay in one mode and change its theme.
const Catalogue<NamedOption> AUTO_SWITCH_OPTIONS = {
    {QStringLiteral("toggle_mode"),
     {QString::fromUtf8("🔄 Alternate Digital & Analog Modes"),
      QStringLiteral("Switch between the digital card and the analog dial every hour")}},
    {QStringLiteral("rotate_all"),
     {QString::fromUtf8("🎨 Cycle All Digital & Analog Themes"),
      QStringLiteral("Alternate the modes and step to the next theme of the mode shown")}},
    {QStringLiteral("rotate_digital"),
     {QString::fromUtf8("🔢 Cycle Digital Themes Hourly"),
      QStringLiteral("Stay digital and step to the next digital theme every hour")}},
    {QStringLiteral("rotate_analog"),
     {QString::fromUtf8("⏱️ Cycle Analog Themes Hourly"),
      QStringLiteral("Stay analog and step to the next analog theme every hour")}},
};

} // namespace velvix
