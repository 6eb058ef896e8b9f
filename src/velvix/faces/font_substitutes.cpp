#include "velvix/faces/font_substitutes.h"

#include <QFont>
#include <QStringList>

namespace velvix {

void register_font_substitutes() {
    // The time text has up to 8 characters, in a box only about 5.7 times its point size
    // wide in the smallest windows, so a family that stands in for a time font must be narrow
    // enough for that; wider look-alikes lose the last digit at the box edge. It also needs
    // real bold faces: for a font without them Qt synthesises bold only below 64 pixels, so
    // the time would look bold in a small window and light in a large one.
    //
    // The emoji font comes last in every list, so the emoji of the labels and the footer
    // render in colour whatever family the text asks for.
    const QString emoji = QStringLiteral("Noto Color Emoji");
    const struct {
        const char* family;
        QStringList substitutes;
    } table[] = {
        // A humanist sans of the same open design; its bold digits just fill the time box.
        {"Segoe UI", {QStringLiteral("Noto Sans"), QStringLiteral("Liberation Sans"), emoji}},
        // A plain programmer's monospace with real bold, narrow enough for the time box.
        // Inconsolata is closer in shape but has one medium weight only.
        {"Consolas", {QStringLiteral("Agave"), QStringLiteral("Inconsolata"), emoji}},
        // The retro theme's typewriter face: a narrow terminal monospace in the same spirit,
        // where Courier's own clones are too wide for the time box. Its single weight is
        // marked fixed-pitch, which Qt never thickens, so it looks the same at every size.
        {"Courier New",
         {QStringLiteral("IBM 3270 Semi-Condensed"), QStringLiteral("Agave"), emoji}},
        {"Times New Roman",
         {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif"), emoji}},
        {"Georgia", {QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif"), emoji}},
    };
    for (const auto& entry : table) {
        const QString family = QString::fromLatin1(entry.family);
        if (QFont::substitutes(family).isEmpty())
            QFont::insertSubstitutions(family, entry.substitutes);
    }
}

} // namespace velvix
