/*
 * Keeps pictures of an alert's text and shapes so that a frame which differs only in alpha costs
 * an image draw instead of fresh rasterising. Each picture is stored with a key of what shaped it;
 * a differing key redraws it, and alpha stays out of the key because it is applied as painter
 * opacity. Text takes its own path through draw(), while fill_glow, stroke and fill share _lay.
 * Under a rotation or shear nothing is held and the painter is drawn on directly.
 */
#include "velvix/alerts/held_alert.h"

#include "velvix/alerts/badge_font.h"
#include "velvix/faces/image_pieces.h"
#include "velvix/faces/painter_state_guard.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>

namespace velvix {

namespace {

constexpr qreal METERS_PER_INCH = 0.0254;

QImage blank(const QSize& size, int logical_dpi) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Point-sized fonts resolve against the image's density, so it has to match the target's: 96
    // dpi gives 96 / 0.0254, rounded to 3780 dots per metre.
    const int dots_per_meter = qRound(logical_dpi / METERS_PER_INCH);
    image.setDotsPerMeterX(dots_per_meter);
    image.setDotsPerMeterY(dots_per_meter);
    image.fill(Qt::transparent);
    return image;
}

// The text in device pixels of `device_box`, as the painter with `device` would draw it.
QImage drawn_text(const QRect& device_box, const QTransform& device, int logical_dpi,
                  const QRectF& box, const QFont& font, const QColor& pen, const QString& text) {
    QImage image = blank(device_box.size(), logical_dpi);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Maps to device pixels first, then moves the box's corner to the image's origin. Only whole
    // pixels are taken off: text at device x 10.4 in a box starting at 10 lands at 0.4, keeping
    // its subpixel position.
    painter.setTransform(device * QTransform::fromTranslate(-device_box.left(), -device_box.top()));
    painter.setClipRect(box);
    painter.setFont(font);
    painter.setPen(pen);
    painter.drawText(box, Qt::AlignCenter, text);
    return image;
}

} // namespace

// The reference points into the single held entry, so a call with another text, rectangle or face,
// or release(), invalidates what it refers to.
const BadgeLayout& HeldAlert::badge_layout(const QRectF& rect, FaceKind face, const QString& text) {
    if (!_laid || _laid->text != text || _laid->rect != rect || _laid->face != face)
        _laid = Laid{text, rect, face, fitted_badge_layout(rect, face, text)};
    return _laid->layout;
}

void HeldAlert::draw(QPainter& painter, const QRectF& box, const QFont& font, const QColor& colour,
                     int alpha, const QString& text) {
    const QTransform device = painter.deviceTransform();
    // A picture made of upright device pixels serves moves and scales; anything beyond that is
    // drawn afresh on every call.
    if (device.type() > QTransform::TxScale) {
        const PainterStateGuard guard(painter);
        painter.setFont(font);
        QColor pen = colour;
        pen.setAlpha(alpha);
        painter.setPen(pen);
        painter.setClipRect(box, Qt::IntersectClip);
        painter.drawText(box, Qt::AlignCenter, text);
        return;
    }
    const int dpi = painter.device()->logicalDpiY();
    const Key key{text, font.key(), colour.rgb(), box, device, dpi};
    // An empty _key differs from any key, so the first draw, and the first after release(),
    // renders.
    if (_key != key) {
        _device_box = device.mapRect(box).toAlignedRect();
        QColor full = colour;
        full.setAlpha(255);
        QColor none = colour;
        none.setAlpha(0);
        _glyphs = drawn_text(_device_box, device, dpi, box, font, full, text);
        // With a fully transparent pen, only what ignores the pen's alpha leaves pixels here.
        _steady = drawn_text(_device_box, device, dpi, box, font, none, text);
        // Where the pen's alpha made no difference, the pixels belong to the steady part.
        for (int y = 0; y < _glyphs.height(); ++y) {
            auto* glyph = reinterpret_cast<QRgb*>(_glyphs.scanLine(y));
            const auto* steady = reinterpret_cast<const QRgb*>(_steady.constScanLine(y));
            // Without this, an emoji would be laid twice, once fading and once at full strength,
            // and its soft edges would come out too heavy.
            for (int x = 0; x < _glyphs.width(); ++x)
                if (qAlpha(steady[x]) != 0)
                    glyph[x] = 0;
        }
        _key = key;
    }
    const qreal dpr = painter.device()->devicePixelRatioF();
    _glyphs.setDevicePixelRatio(dpr);
    _steady.setDevicePixelRatio(dpr);
    const PainterStateGuard guard(painter);
    painter.resetTransform();
    // The device box is in physical pixels, but after resetTransform the painter still scales by
    // the device pixel ratio. At a ratio of 1.5, a left edge of 30 is passed as 20 and lands on
    // pixel 30 again.
    const QPointF at(_device_box.left() / dpr, _device_box.top() / dpr);
    const qreal opacity = painter.opacity();
    // Multiplies into the caller's opacity: 0.5 with alpha 51 lays the glyphs at 0.1, while the
    // steady part below keeps the caller's 0.5.
    painter.setOpacity(opacity * alpha / 255.0);
    painter.drawImage(at, _glyphs);
    painter.setOpacity(opacity);
    painter.drawImage(at, _steady);
}

namespace {

enum ShapeKind { GLOW, STROKE, FILL };

// Held shapes carry no pen of their own beyond the one they are, so they never reach more than
// the pen's half-width and one pixel of antialiasing past their path.
QRect device_box(const QTransform& device, const QPainterPath& path, qreal width) {
    // In the path's own units, before mapping: a pen 3 wide reaches 2.5, a fill with width 0
    // reaches 1.
    const qreal reach = width / 2 + 1;
    return device.mapRect(path.boundingRect().adjusted(-reach, -reach, reach, reach))
        .toAlignedRect();
}

} // namespace

// The callback draws the shape with whatever alpha it is handed: the real one when drawing
// directly, 255 when filling the held image, whose fading is then left to opacity. Anything else
// the callback depends on must be in the key, or a stale picture is laid.
template <typename Draw>
void HeldAlert::_lay(QPainter& painter, HeldShape& held, const ShapeKey& key, int alpha,
                     Draw&& draw) {
    if (key.device.type() > QTransform::TxScale) {
        const PainterStateGuard guard(painter);
        draw(painter, alpha);
        return;
    }
    if (held.key != key) {
        held.box = device_box(key.device, key.path, key.width);
        held.image = blank(held.box.size(), painter.device()->logicalDpiY());
        QPainter p(&held.image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(key.device * QTransform::fromTranslate(-held.box.left(), -held.box.top()));
        draw(p, 255);
        // Painting has to be finished before the image is examined for its pieces.
        p.end();
        held.pieces = image_pieces(held.image);
        held.key = key;
    }
    held.image.setDevicePixelRatio(painter.device()->devicePixelRatioF());
    const PainterStateGuard guard(painter);
    painter.resetTransform();
    painter.setOpacity(painter.opacity() * alpha / 255.0);
    lay_pieces(painter, held.image, held.pieces, held.box.topLeft());
}

void HeldAlert::fill_glow(QPainter& painter, const QPainterPath& outline, const QPointF& center,
                          qreal radius, const QColor& colour, int alpha) {
    // Centre and radius belong to the key because they change the gradient even when the outline
    // stays the same.
    const ShapeKey key{GLOW, outline, colour.rgb(), 0, center, radius, painter.deviceTransform()};
    _lay(painter, _glow, key, alpha, [&](QPainter& p, int with_alpha) {
        QColor start = colour;
        start.setAlpha(with_alpha);
        QRadialGradient gradient(center, radius);
        gradient.setColorAt(0.0, start);
        // Colours are blended premultiplied by default, so ending in transparent black does not
        // darken the rim.
        gradient.setColorAt(1.0, QColor(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawPath(outline);
    });
}

void HeldAlert::stroke(QPainter& painter, Shape shape, const QPainterPath& path,
                       const QColor& colour, qreal width, int alpha) {
    const ShapeKey key{STROKE, path, colour.rgb(), width, {}, 0, painter.deviceTransform()};
    // One slot per Shape: two paths drawn in turn under the same Shape would replace each other
    // and be redrawn every time.
    _lay(painter, _shapes[static_cast<int>(shape)], key, alpha, [&](QPainter& p, int with_alpha) {
        QColor pen = colour;
        pen.setAlpha(with_alpha);
        p.setPen(QPen(pen, width));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    });
}

void HeldAlert::fill(QPainter& painter, Shape shape, const QPainterPath& path, const QColor& colour,
                     int alpha) {
    // The kind keeps a fill from matching a stroke held in the same slot.
    const ShapeKey key{FILL, path, colour.rgb(), 0, {}, 0, painter.deviceTransform()};
    _lay(painter, _shapes[static_cast<int>(shape)], key, alpha, [&](QPainter& p, int with_alpha) {
        QColor brush = colour;
        brush.setAlpha(with_alpha);
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawPath(path);
    });
}

// Counts image pixels only; keys, piece lists and the held layout are left out.
qsizetype HeldAlert::held_bytes() const {
    qsizetype bytes = _glyphs.sizeInBytes() + _steady.sizeInBytes() + _glow.image.sizeInBytes();
    for (const HeldShape& shape : _shapes)
        bytes += shape.image.sizeInBytes();
    return bytes;
}

// Keys go together with their images: a key left behind would still match and lay an empty
// picture.
void HeldAlert::release() {
    _laid.reset();
    _key.reset();
    _device_box = {};
    _glyphs = {};
    _steady = {};
    _glow = {};
    for (HeldShape& shape : _shapes)
        shape = {};
}

} // namespace velvix
