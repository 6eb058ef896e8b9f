/*
 * Moves a label's leading emoji into a drawn icon and keeps the full label readable. A label is
 * split at its first space, the emoji part is painted into pixmaps for the unchecked and checked
 * states, and the original text is stored as a property on the action. Reading a label back
 * prefers that property and otherwise derives the text from the action's own.
 */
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
    // Characters beyond U+FFFF take two QChars: "🔢" is D83D DD22 and must be joined to U+1F522
    // before its category can be tested.
    const char32_t first = word.at(0).isHighSurrogate() && word.size() > 1
                               ? QChar::surrogateToUcs4(word.at(0), word.at(1))
                               : word.at(0).unicode();
    // The lower bound keeps ASCII symbols such as "+" from counting as emoji.
    return first >= 0x80 && !QChar::isLetterOrNumber(first) && !QChar::isPunct(first);
}

QPixmap emoji_pixmap(const QString& emoji, int size, QIcon::State state, EntryMark mark) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QFont font(QStringLiteral("Noto Color Emoji"));
    // Smaller than the square to leave a margin: 13 pixels in a 16-pixel pixmap.
    font.setPixelSize(static_cast<int>(size * 0.82));
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, emoji);
    if (state == QIcon::On) {
        // Green reads as "on" over the menu's grey and its blue highlight alike; the dark rim
        // parts the badge from any emoji beneath it.
        const qreal badge = size * 0.62;
        // The badge sits in the bottom right corner: at size 16 it is 9.92 wide and starts at
        // 6.08.
        const QRectF disc(size - badge, size - badge, badge, badge);
        painter.setPen(QPen(QColor(0x11, 0x18, 0x27), size / 14.0));
        painter.setBrush(QColor(0x22, 0xC5, 0x5E));
        // Half the pen's width is taken off each side, so the rim is not cut off at the pixmap's
        // edge.
        painter.drawEllipse(disc.adjusted(size / 28.0, size / 28.0, -size / 28.0, -size / 28.0));
        painter.setPen(QPen(Qt::white, badge * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = disc.center();
        const qreal r = badge / 2;
        if (mark == EntryMark::Check) {
            painter.setBrush(Qt::NoBrush);
            // Offsets are fractions of the badge's radius with y pointing down, so the tick scales
            // with the icon.
            const QPointF tick[] = {c + QPointF(-0.45 * r, 0.02 * r),
                                    c + QPointF(-0.12 * r, 0.34 * r),
                                    c + QPointF(0.46 * r, -0.32 * r)};
            painter.drawPolyline(tick, 3);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(c, r * 0.36, r * 0.36);
        }
    }
    return pixmap;
}

} // namespace

LeadingEmoji split_leading_emoji(const QString& label) {
    const qsizetype space = label.indexOf(QLatin1Char(' '));
    // Rejects a label with no space (-1) and one that starts with a space (0), where no first word
    // exists.
    if (space <= 0 || !is_emoji(label.left(space)))
        return {QString(), label};
    return {label.left(space), label.mid(space + 1)};
}

QIcon emoji_icon(const QString& emoji, EntryMark mark) {
    QIcon icon;
    // Sharp at device pixel ratios 1, 2 and 3 of the menu's 16-pixel icons.
    for (const int size : {16, 32, 48}) {
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            const QPixmap pixmap = emoji_pixmap(emoji, size, state, mark);
            // Adding the pixmap for these modes keeps QIcon from deriving a tinted version for the
            // highlighted row.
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
    // Undoes mnemonic marking: "&&" becomes "&" and a single "&" is dropped, so "Save && E&xit"
    // reads "Save & Exit". The extra increment skips the second half of a pair.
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
