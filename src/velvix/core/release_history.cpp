/*
 * Holds the release notes as constant data, one record for each version. The list is built during
 * static initialization, so initialisers in other source files cannot count on finding it filled.
 */
#include "velvix/core/release_history.h"

namespace velvix {

// Nothing sorts the records: they stay in the order written, and as 1.1.0 and 1.0.0 share a date,
// the date alone could not restore it. Version, date and title are all QString and are matched by
// position, so a swap would still compile. Adjacent literals inside one QStringLiteral join into a
// single highlight, which is why a piece that continues ends in a space. The texts are fixed: the
// ranges they quote follow no constant, and nothing here ties the first version to APP_VERSION,
// which comes from the build.
const QList<ReleaseRecord> APP_VERSION_HISTORY = {
    {QStringLiteral("1.2.0"),
     QStringLiteral("2026-08-31"),
     QStringLiteral("Luxury Interval Visual Alerts & Animation Studio (:00 & :30)"),
     {
         QStringLiteral("Added 4 luxury visual alert animation styles: Aurora Perimeter Sweep, "
                        "Particle Sparkle Fountain, Breathing Halo, and Holographic Laser Scan."),
         QStringLiteral("Visual alerts triggered at exact top of the hour (:00) and half-hour "
                        "(:30) interval marks."),
         QStringLiteral("5 customizable glow color palettes (Quorvane Glow, Golden Amber, Radiant "
                        "Cyan, Emerald Glow, Pure White)."),
         QStringLiteral("Configurable duration (0.8s to 3.0s), glow intensity sliders, and "
                        "floating time badge."),
         QStringLiteral("Battery-efficient, zero-allocation interval detection engine."),
         QStringLiteral("Quick style switcher in right-click context menu and live 'Test Visual "
                        "Alert' preview in Settings."),
     }},
    {QStringLiteral("1.1.0"),
     QStringLiteral("2026-08-30"),
     QStringLiteral("Official Quorvane Edition & Asset Integration"),
     {
         QStringLiteral("Added Quorvane Corporate Edition (Digital) & Quorvane Signature "
                        "Chronometer (Analog with 3D growth bars complication)."),
         QStringLiteral("Embedded custom multi-resolution Velvix application icon (.ico and "
                        ".jpg)."),
         QStringLiteral("Embedded official 3D Velvix skeleton logo and Quorvane Corporate logo "
                        "in About & Settings dialogs."),
         QStringLiteral("Added in-app Version History and Release Notes tracker."),
     }},
    {QStringLiteral("1.0.0"),
     QStringLiteral("2026-08-30"),
     QStringLiteral("Initial Desktop Gadget Release"),
     {
         QStringLiteral("Dual display modes: Digital typography & Analog watch faces with "
                        "instant double-click toggle."),
         QStringLiteral("12 built-in visual themes (6 digital + 6 analog)."),
         QStringLiteral("Frameless, transparent window physics with draggable positioning and "
                        "position lock."),
         QStringLiteral("Smooth 60 FPS sweep second hand with sub-millisecond precision."),
         QStringLiteral("Always-on-top, scaling (80%-200%), opacity (50%-100%), and right-click "
                        "context menu."),
         QStringLiteral("QSettings persistent storage and standalone Windows executable build."),
     }},
};

} // namespace velvix
