/*
 * Paints an alert's centred text and its radial glow from images kept between paints, so a frame
 * that changes only the alpha lays out no glyphs and fills no gradient. Text and glow have
 * separate keys; when one differs from the last, its images are rendered anew in device pixels.
 * They are then drawn with the painter's transform reset and the alpha applied as opacity. Under
 * rotation or shear nothing is held and the painter draws directly.
 */
#include "velvix/ui/held_alert.h"

#include "velvix/ui/painter_state_guard.h"

#include <QFont>
#include <QPainter>
#include <QRadialGradient>

namespace velvix {

namespace {

constexpr qreal METERS_PER_INCH = 0.0254;

// The resolution makes a font sized in points come out as large as on the real device: 96 dpi
// gives 96 / 0.0254, rounded to 3780 dots per metre.
QImage blank(const QSize& size, int logical_dpi) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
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
    // The device transform applies first and the shift second, which puts the corner of
    // `device_box` on pixel (0, 0).
    painter.setTransform(device * QTransform::fromTranslate(-device_box.left(), -device_box.top()));
    painter.setClipRect(box);
    painter.setFont(font);
    painter.setPen(pen);
    painter.drawText(box, Qt::AlignCenter, text);
    return image;
}

} // namespace

void HeldAlert::draw(QPainter& painter, const QRectF& box, const QFont& font, const QColor& colour,
                     int alpha, const QString& text) {
    const QTransform device = painter.deviceTransform();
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
    // rgb() leaves the alpha out of the key, so a fade reuses the images, while a moved or
    // rescaled box renders them again.
    const Key key{text, font.key(), colour.rgb(), box, device, dpi};
    if (_key != key) {
        _device_box = device.mapRect(box).toAlignedRect();
        QColor full = colour;
        full.setAlpha(255);
        QColor none = colour;
        none.setAlpha(0);
        // What still shows with the pen at alpha 0, such as colour emoji, does not follow the pen
        // and must not fade.
        _glyphs = drawn_text(_device_box, device, dpi, box, font, full, text);
        _steady = drawn_text(_device_box, device, dpi, box, font, none, text);
        // Where the pen's alpha made no difference, the pixels belong to the steady part.
        for (int y = 0; y < _glyphs.height(); ++y) {
            auto* glyph = reinterpret_cast<QRgb*>(_glyphs.scanLine(y));
            const auto* steady = reinterpret_cast<const QRgb*>(_steady.constScanLine(y));
            for (int x = 0; x < _glyphs.width(); ++x)
                if (qAlpha(steady[x]) != 0)
                    glyph[x] = 0;
        }
        _key = key;
    }
    const qreal dpr = painter.device()->devicePixelRatioF();
    // The ratio is not in the key, so it is set on every call. The reset painter still scales by
    // it: device pixel 30 at ratio 2 is drawn at 15.
    _glyphs.setDevicePixelRatio(dpr);
    _steady.setDevicePixelRatio(dpr);
    const PainterStateGuard guard(painter);
    painter.resetTransform();
    const QPointF at(_device_box.left() / dpr, _device_box.top() / dpr);
    const qreal opacity = painter.opacity();
    // Only the glyphs take the alpha: 128 under a painter opacity of 0.5 gives about 0.25, while
    // the steady part stays at 0.5.
    painter.setOpacity(opacity * alpha / 255.0);
    painter.drawImage(at, _glyphs);
    painter.setOpacity(opacity);
    painter.drawImage(at, _steady);
}

void HeldAlert::fill_glow(QPainter& painter, const QPainterPath& outline, const QPointF& center,
                          qreal radius, const QColor& colour, int alpha) {
    const QTransform device = painter.deviceTransform();
    const auto fill = [&](QPainter& p, int with_alpha) {
        QColor start = colour;
        start.setAlpha(with_alpha);
        QRadialGradient gradient(center, radius);
        gradient.setColorAt(0.0, start);
        gradient.setColorAt(1.0, QColor(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawPath(outline);
    };
    if (device.type() > QTransform::TxScale) {
        const PainterStateGuard guard(painter);
        fill(painter, alpha);
        return;
    }
    const GlowKey key{outline, center, radius, colour.rgb(), device};
    if (_glow_key != key) {
        _glow_box = device.mapRect(outline.boundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
        _glow = blank(_glow_box.size(), painter.device()->logicalDpiY());
        QPainter p(&_glow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(device * QTransform::fromTranslate(-_glow_box.left(), -_glow_box.top()));
        // The outer stop is fully transparent, so fading this image by alpha / 255 matches, up to
        // rounding, a gradient that starts at that alpha.
        fill(p, 255);
        _glow_key = key;
    }
    const qreal dpr = painter.device()->devicePixelRatioF();
    _glow.setDevicePixelRatio(dpr);
    const PainterStateGuard guard(painter);
    painter.resetTransform();
    painter.setOpacity(painter.opacity() * alpha / 255.0);
    painter.drawImage(QPointF(_glow_box.left() / dpr, _glow_box.top() / dpr), _glow);
}

qsizetype HeldAlert::held_bytes() const {
    return _glyphs.sizeInBytes() + _steady.sizeInBytes() + _glow.sizeInBytes();
}

} // namespace velvix
