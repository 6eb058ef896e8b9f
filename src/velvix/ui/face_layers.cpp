/*
 * Paints the clock face from up to three held images, redrawing one only when the key it was drawn
 * for no longer matches. Each paint builds a base key from settings, size, pixel ratio and
 * resolution, and the digital or analog path adds the texts and hand angles its layers depend on.
 * The layers are then copied to the window from the bottom up, with moving gears and the fast
 * hands drawn directly. The gears' outlines are kept too, apart from the images. A layer drawn on
 * top of another must carry that layer's whole key within its own, or it would go on showing an
 * outdated base.
 */
#include "velvix/ui/face_layers.h"

#include "velvix/core/time_engine.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/base_theme.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/ui/analog_renderer.h"
#include "velvix/ui/digital_renderer.h"
#include "velvix/ui/painter_state_guard.h"

#include <QColor>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>
#include <QRectF>

#include <cmath>

namespace velvix {

namespace {

constexpr qreal METERS_PER_INCH = 0.0254;
constexpr qreal GEAR_HUB_SHARE = 0.35;

// A transparent image the size of the window in device pixels, at the window's ratio and
// resolution, so that fonts sized in points come out the same as on the window.
QImage blank_layer(const LayerKey& key) {
    const qreal dpr = key.device_pixel_ratio;
    // Rounded up so that a fractional ratio loses no edge: 301 wide at 1.25 is 376.25 and becomes
    // 377 pixels.
    QImage image(QSize(static_cast<int>(std::ceil(key.size.width() * dpr)),
                       static_cast<int>(std::ceil(key.size.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    const int dots_per_meter = qRound(key.logical_dpi / METERS_PER_INCH);
    image.setDotsPerMeterX(dots_per_meter);
    image.setDotsPerMeterY(dots_per_meter);
    image.fill(Qt::transparent);
    return image;
}

// The held image for `key`, drawn afresh by `draw` on `start` (a blank layer when empty) only
// when the key has changed.
template <typename Draw>
const QImage& refreshed(auto& held, const LayerKey& key, const QImage* start, Draw&& draw) {
    if (held.key == key)
        return held.image;
    // Works on a copy of `start`, so the layer beneath keeps its own picture for the next time.
    held.image = start ? *start : blank_layer(key);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // anyone else reads it.
        QPainter painter(&held.image);
        draw(painter, QRectF(QPointF(0, 0), QSizeF(key.size)));
    }
    // Noted after the drawing, so the key describes a finished picture.
    held.key = key;
    return held.image;
}

void blit(QPainter& painter, const QImage& image) {
    painter.drawImage(QPointF(0, 0), image);
}

// Takes the key by value, leaving the caller's key without angles for the layer beneath.
LayerKey with_hands(LayerKey key, const HandAngles& angles) {
    key.hour_angle = angles.hour;
    key.minute_angle = angles.minute;
    return key;
}

} // namespace

void FaceLayers::paint(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                       const FaceSettings& settings) {
    LayerKey base;
    base.settings = settings;
    base.size = rect.size().toSize();
    // Ratio and resolution belong to the key because a move to another screen can change them
    // while the size stays the same.
    base.device_pixel_ratio = painter.device()->devicePixelRatioF();
    base.logical_dpi = painter.device()->logicalDpiY();
    if (settings.mode == FaceMode::Digital)
        _paint_digital(painter, snapshot, base);
    else
        _paint_analog(painter, rect, snapshot, base);
}

void FaceLayers::_paint_digital(QPainter& painter, const TimeSnapshot& snapshot,
                                const LayerKey& base) {
    const FaceSettings& s = base.settings;
    const DigitalTheme& theme = get_digital_theme(s.theme);
    const DigitalStrings strings =
        TimeEngine::get_digital_strings(snapshot, s.use_24h, s.show_seconds);

    // The time text changes at most once a second but costs the most to draw (its glow is a
    // second pass of large outline glyphs), so it is held with the card under it.
    LayerKey timed = base;
    // The line break keeps the two texts apart, so that different pairs do not run together into
    // one key.
    timed.dated = strings.time + QLatin1Char('\n') + strings.ampm;
    LayerKey over = base;
    over.dated = strings.date + QLatin1Char('\n') + strings.day;
    // Not copied to the window itself: the time layer starts from this card and so already
    // contains it.
    const QImage& card = refreshed(_under, base, nullptr, [&](QPainter& p, const QRectF& r) {
        DigitalRenderer::render_under_time(p, r, theme);
    });
    blit(painter, refreshed(_hands, timed, &card, [&](QPainter& p, const QRectF& r) {
             DigitalRenderer::render_time(p, r, snapshot, theme, s.use_24h, s.show_seconds);
         }));
    blit(painter, refreshed(_over, over, nullptr, [&](QPainter& p, const QRectF& r) {
             DigitalRenderer::render_over_time(p, r, snapshot, theme, s.show_date, s.show_day);
         }));
}

void FaceLayers::_paint_analog(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                               const LayerKey& base) {
    const FaceSettings& s = base.settings;
    const AnalogTheme& theme = get_analog_theme(s.theme);
    const HandAngles angles = TimeEngine::get_analog_angles(snapshot, s.smooth_seconds);
    // Left empty when the date window is hidden, so a new day does not redraw the dial for a date
    // nobody sees.
    const QString day =
        shows_date_window(theme, s.show_date) ? date_window_text(snapshot) : QString();
    const auto slow_hands = [&](QPainter& p, const QRectF& r) {
        AnalogRenderer::render_slow_hands(p, r, snapshot, theme, s.smooth_seconds);
    };

    // With nothing moving inside the dial, its parts fit in one image, and the slow hands are
    // drawn on a copy of it, so a paint copies a single layer.
    if (!AnalogRenderer::has_moving_complication(theme)) {
        LayerKey still = base;
        still.dated = day;
        // The dial includes this complication, so its text joins the key and a change in it
        // redraws the dial.
        if (complication_for(theme) == Complication::Quorvane)
            still.dated += QLatin1Char('\n') + mini_display_text(snapshot);
        const QImage& dial = refreshed(_under, still, nullptr, [&](QPainter& p, const QRectF& r) {
            AnalogRenderer::render_under_complication(p, r, theme);
            AnalogRenderer::render_complication(p, r, snapshot, theme);
            AnalogRenderer::render_over_complication(p, r, snapshot, theme, s.show_date);
        });
        blit(painter, refreshed(_hands, with_hands(still, angles), &dial, slow_hands));
    } else {
        // The gears turn between the dial and the marks, so those two need separate images. The
        // slow hands start from the transparent marks layer, which lets the gears show through.
        LayerKey over = base;
        over.dated = day;
        blit(painter, refreshed(_under, base, nullptr, [&](QPainter& p, const QRectF& r) {
                 AnalogRenderer::render_under_complication(p, r, theme);
             }));
        _paint_gears(painter, rect, snapshot);
        const QImage& marks = refreshed(_over, over, nullptr, [&](QPainter& p, const QRectF& r) {
            AnalogRenderer::render_over_complication(p, r, snapshot, theme, s.show_date);
        });
        blit(painter, refreshed(_hands, with_hands(over, angles), &marks, slow_hands));
    }
    // The fast hands are not held: they are drawn anew on each paint, above all the layers.
    AnalogRenderer::render_fast_hands(painter, rect, snapshot, theme, s.show_seconds,
                                      s.smooth_seconds);
}

const GearShape& FaceLayers::_gear_shape(int index, qreal radius, int teeth) {
    GearShape& shape = _gears[index];
    // Exact comparison is enough, as the same dial size yields the same radius; rotation is left
    // out because the painter applies it.
    if (shape.radius == radius && shape.teeth == teeth)
        return shape;
    shape.radius = radius;
    shape.teeth = teeth;
    shape.body = QPainterPath();
    shape.body.addPolygon(gear_outline(radius, teeth));
    shape.body.closeSubpath();
    // Turns the outline's stroke into a path that can simply be filled on later paints.
    QPainterPathStroker stroker(QPen(Qt::black, GEAR_RIM_PEN_WIDTH));
    shape.rim = stroker.createStroke(shape.body);
    return shape;
}

// The gears as the renderer draws them, from outlines built once per size: the stroking of
// the toothed outline is what made them dear, and it does not change as they turn.
void FaceLayers::_paint_gears(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot) {
    const AnalogGeometry geometry = analog_geometry(rect);
    if (!geometry.is_drawable())
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal seconds = gear_seconds(snapshot);
    int index = 0;
    for (const Gear gear : {Gear::Large, Gear::Small}) {
        const GearPlacement at =
            gear_placement(gear, geometry.center, geometry.dial_radius, seconds);
        const GearShape& shape = _gear_shape(index++, at.radius, at.teeth);
        // Placements are given in the dial's coordinates, so the second gear must not inherit the
        // first one's shift and turn.
        const PainterStateGuard guard(painter);
        painter.translate(at.center);
        painter.rotate(at.rotation);
        const QColor colour = QColor::fromString(at.color);
        const QColor rim = colour.lighter(120);
        // The rim straddles the body's edge and so comes after it; the hub goes on top, 14 in
        // radius for a gear of 40.
        painter.fillPath(shape.body, colour.darker(110));
        painter.fillPath(shape.rim, rim);
        painter.setPen(QPen(rim, GEAR_RIM_PEN_WIDTH));
        painter.setBrush(QColor::fromString(QStringLiteral("#1F150C")));
        painter.drawEllipse(QPointF(0, 0), GEAR_HUB_SHARE * at.radius, GEAR_HUB_SHARE * at.radius);
    }
}

// Counts pixels only, not the gear paths. At four bytes a pixel, a 300 by 300 window at ratio 2
// takes 1,440,000 bytes a layer.
qsizetype FaceLayers::held_bytes() const {
    return _under.image.sizeInBytes() + _over.image.sizeInBytes() + _hands.image.sizeInBytes();
}

// Clears key and image together; an old key left beside an empty image would pass for a finished
// layer. The gear outlines stay.
void FaceLayers::release() {
    _under = {};
    _over = {};
    _hands = {};
}

} // namespace velvix
