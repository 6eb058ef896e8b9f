#include "velvix/ui/font_substitutes.h"

#include <QFont>
#include <QStringList>

namespace velvix {

void register_font_substitutes() {
    // The emoji font comes last in every list, so the emoji of the labels and the footer
    // render in colour whatever family the text asks for.
    const QString emoji = QStringLiteral("Noto Color Emoji");
    const struct {
        const char* family;
        QStringList substitutes;
    } table[] = {
        {"Segoe UI", {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"), emoji}},
        {"Consolas",
         {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), emoji}},
        {"Courier New",
         {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"), emoji}},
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
