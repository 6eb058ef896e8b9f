#pragma once

#include "velvix/alerts/alert_geometry.h"
#include "velvix/core/face_kind.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <optional>

class QFont;
class QPainter;

namespace velvix {

// What a running alert draws the same on every paint but for its strength, held as drawn:
// the badge's text and the ambient glow. Each is drawn at full strength once and laid over the
// face at the frame's alpha.
class HeldAlert {
public:
    // Which of the held outlines a stroke or fill is.
    enum class Shape { FaceOutline, Pill, PillBorder };

    // As drawText(box, Qt::AlignCenter, text) clipped to `box`, with the pen `colour` at
    // `alpha`. The toolkit's font engine keeps no bitmap of a colour emoji and decodes it on
    // every paint; the text is held twice: the plain glyphs at full strength, which fade with
    // the badge, and whatever the toolkit draws whatever the pen's alpha (the emoji), which
    // does not.
    void draw(QPainter& painter, const QRectF& box, const QFont& font, const QColor& colour,
              int alpha, const QString& text);
    // As filling `outline` (a path in the painter's coordinates) without a pen with a radial
    // gradient about `center` of `radius`, from `colour` at `alpha` to clear.
    void fill_glow(QPainter& painter, const QPainterPath& outline, const QPointF& center,
                   qreal radius, const QColor& colour, int alpha);
    // As drawing `path` with no brush and a pen of `colour` at `alpha`, `width` wide.
    void stroke(QPainter& painter, Shape shape, const QPainterPath& path, const QColor& colour,
                qreal width, int alpha);
    // As filling `path` without a pen in `colour` at `alpha`.
    void fill(QPainter& painter, Shape shape, const QPainterPath& path, const QColor& colour,
              int alpha);
    // The badge's place and text for a face, worked out once per text and rectangle: shaping
    // the text (and loading its emoji) costs more than laying the whole badge.
    const BadgeLayout& badge_layout(const QRectF& rect, FaceKind face, const QString& text);
    qsizetype held_bytes() const;
    // Lets go of everything held, once an alert is over: the next one, half an hour away at
    // the soonest, draws its pictures afresh.
    void release();

private:
    // One shape drawn at full strength: the path, how it is drawn, and where on the device.
    struct ShapeKey {
        int kind = 0;
        QPainterPath path;
        QRgb colour = 0;
        qreal width = 0;
        QPointF center;
        qreal radius = 0;
        QTransform device;
        bool operator==(const ShapeKey&) const = default;
    };
    struct HeldShape {
        std::optional<ShapeKey> key;
        QRect box;
        QImage image;
        QList<QRect> pieces;
    };

    template <typename Draw>
    void _lay(QPainter& painter, HeldShape& held, const ShapeKey& key, int alpha, Draw&& draw);

    struct Key {
        QString text;
        QString font;
        QRgb colour = 0;
        QRectF box;
        QTransform device;
        int logical_dpi = 0;
        bool operator==(const Key&) const = default;
    };

    struct Laid {
        QString text;
        QRectF rect;
        FaceKind face = FaceKind::Digital;
        BadgeLayout layout;
    };

    std::optional<Laid> _laid;
    std::optional<Key> _key;
    QRect _device_box;
    QImage _glyphs;
    QImage _steady;
    HeldShape _glow;
    // By Shape.
    HeldShape _shapes[3];
};

} // namespace velvix
