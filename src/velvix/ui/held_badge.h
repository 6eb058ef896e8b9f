#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <optional>

class QFont;
class QPainter;

namespace velvix {

// The alert badge's text, held as drawn so that the fading pill does not lay out its glyphs,
// and above all decode its colour emoji (which the toolkit's font engine keeps no bitmap of),
// on every paint. The text is held twice: the plain glyphs at full strength, which fade with
// the badge, and whatever the toolkit draws whatever the pen's alpha (the emoji), which does
// not.
class HeldBadge {
public:
    // As drawText(box, Qt::AlignCenter, text) clipped to `box`, with the pen `colour` at
    // `alpha`.
    void draw(QPainter& painter, const QRectF& box, const QFont& font, const QColor& colour,
              int alpha, const QString& text);
    qsizetype held_bytes() const;

private:
    struct Key {
        QString text;
        QString font;
        QRgb colour = 0;
        QRectF box;
        QTransform device;
        int logical_dpi = 0;
        bool operator==(const Key&) const = default;
    };

    std::optional<Key> _key;
    QRect _device_box;
    QImage _glyphs;
    QImage _steady;
};

} // namespace velvix
