#include "velvix/faces/face_layers.h"

#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_geometry.h"
#include "velvix/faces/analog_renderer.h"
#include "velvix/faces/device_scale.h"
#include "velvix/faces/digital_renderer.h"
#include "velvix/faces/image_pieces.h"
#include "velvix/faces/painter_state_guard.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/base_theme.h"
#include "velvix/themes/digital_themes.h"

#include <QColor>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace velvix {

namespace {

constexpr qreal METERS_PER_INCH = 0.0254;
constexpr qreal GEAR_HUB_SHARE = 0.35;
// What the gears' frames may hold at most: every step of a pitch takes 2.4 MB at scale 1.0
// and 14 MB at 2.0; beyond that (a larger face on a high-density screen) the gears are drawn
// afresh.
constexpr qsizetype GEAR_FRAMES_BUDGET_BYTES = qsizetype{24} * 1024 * 1024;

// A transparent image the size of the window in device pixels, at the window's ratio and
// resolution, so that fonts sized in points come out the same as on the window.
QImage blank_layer(const LayerKey& key) {
    const qreal dpr = key.device_pixel_ratio;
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
const auto& refreshed(auto& held, const LayerKey& key, const QImage* start, Draw&& draw) {
    if (held.key == key)
        return held;
    held.image = start ? *start : blank_layer(key);
    {
        QPainter painter(&held.image);
        draw(painter, QRectF(QPointF(0, 0), QSizeF(key.size)));
    }
    held.pieces = image_pieces(held.image);
    held.key = key;
    return held;
}

// Lays what a held image holds. The window's backing store clears what it repaints, so the
// first layer of a paint may be copied instead of blended, which gives the same pixels at a
// quarter of the cost.
void lay(QPainter& painter, const auto& held, Laying laying = Laying::Blend) {
    const PainterStateGuard guard(painter);
    if (laying == Laying::CopyOntoCleared)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    lay_pieces(painter, held.image, held.pieces, QPoint(0, 0));
}

// Whether the painter maps onto whole device pixels the same way everywhere: then a part drawn
// once in a box of whole pixels can be laid back at its place with the same pixels.
bool keeps_pixels_square(const QTransform& device) {
    return device.type() <= QTransform::TxScale && device.m11() == device.m22();
}

// The box of whole device pixels that holds a part reaching `reach` logical pixels around
// `center`, antialiasing included.
QRect device_box_around(const QTransform& device, const QPointF& center, qreal reach) {
    const QPointF middle = device.map(center);
    const qreal device_reach = reach * device.m11() + 2;
    return QRect(QPoint(static_cast<int>(std::floor(middle.x() - device_reach)),
                        static_cast<int>(std::floor(middle.y() - device_reach))),
                 QPoint(static_cast<int>(std::ceil(middle.x() + device_reach)),
                        static_cast<int>(std::ceil(middle.y() + device_reach))));
}

// What `draw` draws within `box`, drawn with the window's own mapping moved by whole pixels,
// so that every edge falls where it falls on the window.
template <typename Draw>
QImage drawn_in_box(const QTransform& device, const QRect& box, Draw&& draw) {
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setTransform(device * QTransform::fromTranslate(-box.x(), -box.y()));
        draw(painter);
    }
    image.setDevicePixelRatio(device.m11());
    return image;
}

void lay_in_box(QPainter& painter, const QTransform& device, const QRect& box,
                const QImage& image) {
    if (image.devicePixelRatio() != std::floor(image.devicePixelRatio())) {
        painter.drawImage(device.inverted().map(QPointF(box.topLeft())), image);
        return;
    }
    lay_in_bands(painter, device.inverted().map(QPointF(box.topLeft())), image, image.rect());
}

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
    base.device_pixel_ratio = painter.device()->devicePixelRatioF();
    base.logical_dpi = painter.device()->logicalDpiY();
    if (settings.mode == FaceKind::Digital ||
        !AnalogRenderer::has_moving_complication(get_analog_theme(settings.theme)))
        _gear_steps = {};
    if (settings.mode == FaceKind::Digital)
        _paint_digital(painter, snapshot, base);
    else
        _paint_analog(painter, rect, snapshot, base);
}

void FaceLayers::_paint_digital(QPainter& painter, const TimeSnapshot& snapshot,
                                const LayerKey& base) {
    const FaceSettings& s = base.settings;
    const DigitalTheme& theme = get_digital_theme(s.theme);
    const DigitalStrings strings =
        TimeEngine::get_digital_strings(snapshot, s.date_names, s.use_24h, s.show_seconds);

    // The time text changes at most once a second but costs the most to draw (its glow is a
    // second pass of large outline glyphs), so it is held with the card under it.
    LayerKey timed = base;
    timed.dated = strings.time + QLatin1Char('\n') + strings.ampm;
    LayerKey over = base;
    over.dated = strings.date + QLatin1Char('\n') + strings.day;
    const QImage& card = refreshed(_under, base, nullptr, [&](QPainter& p, const QRectF& r) {
                             DigitalRenderer::render_under_time(p, r, theme);
                         }).image;
    lay(painter,
        refreshed(_hands, timed, &card,
                  [&](QPainter& p, const QRectF& r) {
                      DigitalRenderer::render_time(p, r, snapshot, theme, s.use_24h,
                                                   s.show_seconds);
                  }),
        Laying::CopyOntoCleared);
    lay(painter, refreshed(_over, over, nullptr, [&](QPainter& p, const QRectF& r) {
            DigitalRenderer::render_over_time(p, r, snapshot, theme, s.show_date, s.show_day,
                                              s.date_names);
        }));
}

void FaceLayers::_paint_analog(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                               const LayerKey& base) {
    const FaceSettings& s = base.settings;
    const AnalogTheme& theme = get_analog_theme(s.theme);
    const HandAngles angles = TimeEngine::get_analog_angles(snapshot, s.smooth_seconds);
    const QString day =
        shows_date_window(theme, s.show_date) ? date_window_text(snapshot) : QString();
    const auto slow_hands = [&](QPainter& p, const QRectF& r) {
        AnalogRenderer::render_slow_hands(p, r, snapshot, theme, s.smooth_seconds);
    };

    if (!AnalogRenderer::has_moving_complication(theme)) {
        LayerKey still = base;
        still.dated = day;
        if (complication_for(theme) == Complication::Quorvane)
            still.dated += QLatin1Char('\n') + mini_display_text(snapshot);
        const QImage& dial =
            refreshed(_under, still, nullptr, [&](QPainter& p, const QRectF& r) {
                AnalogRenderer::render_under_complication(p, r, theme);
                AnalogRenderer::render_complication(p, r, snapshot, theme);
                AnalogRenderer::render_over_complication(p, r, snapshot, theme, s.show_date);
            }).image;
        lay(painter, refreshed(_hands, with_hands(still, angles), &dial, slow_hands),
            Laying::CopyOntoCleared);
    } else {
        LayerKey over = base;
        over.dated = day;
        lay(painter,
            refreshed(_under, base, nullptr,
                      [&](QPainter& p, const QRectF& r) {
                          AnalogRenderer::render_under_complication(p, r, theme);
                      }),
            Laying::CopyOntoCleared);
        _paint_gears(painter, rect, snapshot);
        const QImage& marks =
            refreshed(_over, over, nullptr, [&](QPainter& p, const QRectF& r) {
                AnalogRenderer::render_over_complication(p, r, snapshot, theme, s.show_date);
            }).image;
        lay(painter, refreshed(_hands, with_hands(over, angles), &marks, slow_hands));
    }
    _paint_fast_hands(painter, rect, snapshot, theme, base);
}

// The second hand as the renderer draws it, and the cap over it from a held picture: its
// gradient and outline cost more to fill than the hand, and it never moves.
void FaceLayers::_paint_fast_hands(QPainter& painter, const QRectF& rect,
                                   const TimeSnapshot& snapshot, const AnalogTheme& theme,
                                   const LayerKey& base) {
    const FaceSettings& s = base.settings;
    const QTransform device = painter.deviceTransform();
    if (!keeps_pixels_square(device)) {
        AnalogRenderer::render_fast_hands(painter, rect, snapshot, theme, s.show_seconds,
                                          s.smooth_seconds);
        return;
    }
    const AnalogGeometry geometry = analog_geometry(rect);
    if (!geometry.is_drawable())
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (s.show_seconds) {
        const HandAngles angles = TimeEngine::get_analog_angles(snapshot, s.smooth_seconds);
        AnalogRenderer::_render_second_hand(painter, geometry.center, geometry.second_hand_length,
                                            angles.second, theme);
    }
    LayerKey key = base;
    key.device_pixel_ratio = device.m11();
    if (_cap.key != key) {
        _cap.box = device_box_around(device, geometry.center,
                                     geometry.cap_radius + CENTER_CAP_PEN_WIDTH / 2);
        _cap.image = drawn_in_box(device, _cap.box, [&](QPainter& on_cap) {
            on_cap.setRenderHint(QPainter::Antialiasing, true);
            AnalogRenderer::_render_center_cap(on_cap, geometry.center, geometry.cap_radius, theme);
        });
        _cap.key = key;
    }
    lay_in_box(painter, device, _cap.box, _cap.image);
}

const GearShape& FaceLayers::_gear_shape(int index, qreal radius, int teeth) {
    GearShape& shape = _gears[index];
    if (shape.radius == radius && shape.teeth == teeth)
        return shape;
    shape.radius = radius;
    shape.teeth = teeth;
    shape.body = QPainterPath();
    shape.body.addPolygon(gear_outline(radius, teeth));
    shape.body.closeSubpath();
    QPainterPathStroker stroker(QPen(Qt::black, GEAR_RIM_PEN_WIDTH));
    shape.rim = stroker.createStroke(shape.body);
    return shape;
}

// One gear as the renderer draws it, from outlines built once per size: the stroking of the
// toothed outline does not change as it turns.
void FaceLayers::_draw_gear(QPainter& painter, int index, const QPointF& center, qreal radius,
                            int teeth, qreal rotation, const QString& colour_text) {
    const GearShape& shape = _gear_shape(index, radius, teeth);
    const PainterStateGuard guard(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(center);
    painter.rotate(rotation);
    const QColor colour = QColor::fromString(colour_text);
    const QColor rim = colour.lighter(120);
    painter.fillPath(shape.body, colour.darker(110));
    painter.fillPath(shape.rim, rim);
    painter.setPen(QPen(rim, GEAR_RIM_PEN_WIDTH));
    painter.setBrush(QColor::fromString(QStringLiteral("#1F150C")));
    painter.drawEllipse(QPointF(0, 0), GEAR_HUB_SHARE * radius, GEAR_HUB_SHARE * radius);
}

// The frames of every step for this window, or none where they would cost more memory than
// drawing the gears costs time, or where the painter turns or shears (then no box of whole
// pixels holds the same picture).
GearFrames* FaceLayers::_gear_frames(const QRectF& rect, const QTransform& device) {
    if (!keeps_pixels_square(device))
        return nullptr;
    const qreal scale = device.m11();
    const QSize size = rect.size().toSize();
    const AnalogGeometry geometry = analog_geometry(rect);
    const int steps = gear_steps_per_pitch(geometry.dial_radius * scale);
    GearFrames& held = _gear_steps;
    if (held.size == size && held.device_pixel_ratio == scale && held.steps == steps)
        return held.frames.empty() ? nullptr : &held;

    held = GearFrames{size, scale, steps, {}, {}};
    qsizetype bytes = 0;
    int index = 0;
    for (const Gear gear : {Gear::Large, Gear::Small}) {
        const GearPlacement at = gear_placement(gear, geometry.center, geometry.dial_radius, 0);
        const QRect box = device_box_around(device, at.center, at.radius + GEAR_RIM_PEN_WIDTH / 2);
        held.boxes[index++] = box;
        bytes += qsizetype{4} * box.width() * box.height() * steps;
    }
    if (bytes > GEAR_FRAMES_BUDGET_BYTES)
        return nullptr;
    held.frames.resize(std::size_t{2} * static_cast<std::size_t>(steps));
    return &held;
}

// The gears as the renderer draws them. A gear's outline costs far more to fill than its
// frame costs to lay down, and a pitch has few steps, so each step is drawn once.
void FaceLayers::_paint_gears(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot) {
    const AnalogGeometry geometry = analog_geometry(rect);
    if (!geometry.is_drawable())
        return;
    const QTransform device = painter.deviceTransform();
    const qreal seconds =
        gear_drawn_seconds(snapshot, geometry.dial_radius * device_scale(painter));
    GearFrames* held = _gear_frames(rect, device);
    int index = 0;
    for (const Gear gear : {Gear::Large, Gear::Small}) {
        const GearPlacement at =
            gear_placement(gear, geometry.center, geometry.dial_radius, seconds);
        if (held == nullptr) {
            _draw_gear(painter, index++, at.center, at.radius, at.teeth, at.rotation, at.color);
            continue;
        }
        const int phase = gear_step(seconds, held->steps);
        QImage& frame =
            held->frames[static_cast<std::size_t>(index) * static_cast<std::size_t>(held->steps) +
                         static_cast<std::size_t>(phase)];
        const QRect& box = held->boxes[index];
        if (frame.isNull()) {
            frame = drawn_in_box(device, box, [&](QPainter& on_frame) {
                _draw_gear(on_frame, index, at.center, at.radius, at.teeth, at.rotation, at.color);
            });
        }
        lay_in_box(painter, device, box, frame);
        ++index;
    }
}

qsizetype GearFrames::bytes() const {
    qsizetype total = 0;
    for (const QImage& frame : frames)
        total += frame.sizeInBytes();
    return total;
}

qsizetype FaceLayers::held_bytes() const {
    return _under.image.sizeInBytes() + _over.image.sizeInBytes() + _hands.image.sizeInBytes() +
           _cap.image.sizeInBytes() + _gear_steps.bytes();
}

void FaceLayers::release() {
    _under = {};
    _over = {};
    _hands = {};
    _cap = {};
    _gear_steps = {};
}

} // namespace velvix
