/*
 * Pairs each style key with its menu name, its description and the function that paints it, then
 * resolves keys against that table. A lookup that misses falls back to the aurora row, so callers
 * get a style they can paint without a null check.
 */
#include "velvix/alerts/alert_styles.h"

#include "velvix/alerts/alert_overlay.h"

namespace velvix {

const Catalogue<AlertStyle> ALERT_STYLES = {
    {QStringLiteral("aurora_sweep"),
     {QString::fromUtf8("🌈 Aurora Perimeter Sweep (Laser Glow)"),
      QStringLiteral("A glowing comet runs once around the edge of the face"),
      &paint_aurora_sweep}},
    {QStringLiteral("particle_sparkles"),
     {QString::fromUtf8("💫 Luxury Particle Sparkle Fountain"),
      QStringLiteral("Two dozen sparks drift outward and upward from the centre"),
      &paint_particle_sparkles}},
    {QStringLiteral("breathing_halo"),
     {QString::fromUtf8("⚡ Ambient Breathing Halo & Beacon"),
      QStringLiteral("A soft halo pulses while the border thickens and fades"),
      &paint_breathing_halo}},
    {QStringLiteral("holographic_scan"),
     {QString::fromUtf8("🧬 Holographic Laser Scan Sweep"),
      QStringLiteral("A laser line sweeps down the face with a glowing curtain"),
      &paint_holographic_scan}},
};

const AlertStyle& alert_style_or_default(QStringView key) {
    if (const AlertStyle* style = ALERT_STYLES.find(key))
        return *style;
    // Dereferenced unchecked: renaming or removing that row would make this a null dereference.
    return *ALERT_STYLES.find(u"aurora_sweep");
}

} // namespace velvix
