#include "velvix/window/menu_emoji.h"

#include <QAction>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace velvix {

namespace {

constexpr char kLabelProperty[] = "velvix_entry_label";

// Whether a label's first word is an emoji: a symbol or pictograph, or any character asked
// for in emoji form by the variation selector (U+2139 "ℹ" is a letter by its category).
bool is_emoji(const QString& word) {
    if (word.isEmpty())
        return false;
    if (word.contains(QChar(0xFE0F)))
        return true;
    const char32_t first = word.at(0).isHighSurrogate() && word.size() > 1
                               ? QChar::surrogateToUcs4(word.at(0), word.at(1))
                               : word.at(0).unicode();
    return first >= 0x80 && !QChar::isLetterOrNumber(first) && !QChar::isPunct(first);
}

QPixmap emoji_pixmap(const QString& emoji, int size, QIcon::State state) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QRectF glyph_box(0, 0, size, size);
    if (state == QIcon::On) {
        // The check mark's stand-in: the menu's accent as a ring around a smaller emoji.
        const qreal ring = size / 9.0;
        painter.setPen(QPen(QColor(0x38, 0xBD, 0xF8), ring));
        painter.setBrush(QColor(0x25, 0x63, 0xEB, 170));
        painter.drawRoundedRect(QRectF(ring / 2, ring / 2, size - ring, size - ring), size / 5.0,
                                size / 5.0);
        glyph_box.adjust(size * 0.18, size * 0.18, -size * 0.18, -size * 0.18);
    }
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(static_cast<int>(glyph_box.height() * 0.82));
    painter.setFont(font);
    painter.drawText(glyph_box, Qt::AlignCenter, emoji);
    return pixmap;
}

} // namespace

LeadingEmoji split_leading_emoji(const QString& label) {
    const qsizetype space = label.indexOf(QLatin1Char(' '));
    if (space <= 0 || !is_emoji(label.left(space)))
        return {QString(), label};
    return {label.left(space), label.mid(space + 1)};
}

QIcon emoji_icon(const QString& emoji) {
    QIcon icon;
    // Sharp at device pixel ratios 1, 2 and 3 of the menu's 16-pixel icons.
    for (const int size : {16, 32, 48}) {
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            const QPixmap pixmap = emoji_pixmap(emoji, size, state);
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected})
                icon.addPixmap(pixmap, mode, state);
        }
    }
    return icon;
}

QString menu_entry_label(const QAction& action) {
    const QVariant kept = action.property(kLabelProperty);
    if (kept.isValid())
        return kept.toString();
    const QString raw = action.text();
    QString text;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) != u'&') {
            text += raw.at(i);
        } else if (i + 1 < raw.size() && raw.at(i + 1) == u'&') {
            text += u'&';
            ++i;
        }
    }
    return text;
}

void keep_menu_entry_label(QAction& action, const QString& label) {
    action.setProperty(kLabelProperty, label);
}

} // namespace velvix
