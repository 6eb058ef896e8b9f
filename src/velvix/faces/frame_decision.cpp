#include "velvix/faces/frame_decision.h"

#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_geometry.h"
#include "velvix/faces/digital_renderer.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/base_theme.h"
#include "velvix/themes/digital_themes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velvix {

namespace {

// Antialiasing reaches one device pixel past an edge; two logical pixels cover it at every
// ratio, and the conversion to whole pixels rounds outward on top of that.
constexpr qreal AA_MARGIN = 2.0;
// Boxes along a hand are at most this long, so a hand at 45° is covered by a narrow chain
// instead of one box of half the face.
constexpr qreal HAND_PIECE_LENGTH = 24.0;
// Glyphs of the time font reach this share of their pixel size beyond their advance box.
constexpr qreal GLYPH_OVERHANG = 0.15;
constexpr qreal POINTS_PER_INCH = 72.0;
constexpr qreal DEFAULT_DPI = 96.0;

qreal radians(qreal degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The smaller angle between two directions, in degrees, taking `period` as a full turn.
qreal angular_distance(qreal a, qreal b, qreal period) {
    const qreal d = std::fmod(std::abs(a - b), period);
    return std::min(d, period - d);
}

// How far a point at `radius` moves on screen when turned by `degrees`.
qreal device_shift(qreal degrees, qreal radius, qreal device_pixel_ratio) {
    return radians(degrees) * radius * device_pixel_ratio;
}

QPointF along_hand(const QPointF& center, qreal distance, qreal degrees) {
    const qreal theta = radians(degrees);
    return center + QPointF(distance * std::sin(theta), -distance * std::cos(theta));
}

QRect outward(const QRectF& box) {
    return box.toAlignedRect();
}

QRect inflated(const QRectF& box, qreal by) {
    return outward(box.adjusted(-by, -by, by, by));
}

QRect circle_box(const QPointF& center, qreal radius) {
    return outward(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius));
}

qsizetype common_prefix(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

bool digital_texts_equal(const FrameKey& a, const FrameKey& b) {
    return a.time_text == b.time_text && a.ampm_text == b.ampm_text;
}

QRegion analog_damage(const FrameKey& painted, const FrameKey& next) {
    const QRectF rect(QPointF(0, 0), QSizeF(next.size));
    const AnalogGeometry g = analog_geometry(rect);
    if (!g.is_drawable())
        return {};
    const qreal dpr = next.device_pixel_ratio;
    const qreal r = g.dial_radius;
    const Complication complication = complication_for(get_analog_theme(next.settings.theme));

    qreal second_shift = 0;
    if (next.settings.show_seconds)
        second_shift =
            device_shift(angular_distance(painted.second_angle, next.second_angle, 360.0),
                         g.second_hand_length, dpr);
    // The hour and minute hands step with whole seconds; any step of theirs changes pixels.
    const bool hands_stepped =
        painted.minute_angle != next.minute_angle || painted.hour_angle != next.hour_angle;
    // The gears are drawn at whole steps, each too small to see alone.
    const bool gears_stepped =
        complication == Complication::SteampunkGears && painted.gear_seconds != next.gear_seconds;
    const bool display_changed =
        complication == Complication::Quorvane && painted.mini_display != next.mini_display;

    if (!(second_shift >= MOTION_STEP_DEVICE_PX || gears_stepped || hands_stepped ||
          display_changed))
        return {};
    // Once a frame is painted, a second hand that has moved half a step goes along with it.
    // A gear step comes no later than the hand's own next paint would, so the hand goes with
    // every step and the two need no paints apart.
    const bool hand_along =
        gears_stepped ? second_shift > 0 : second_shift >= MOTION_STEP_DEVICE_PX / 2;
    QRegion damage;
    if (hand_along) {
        const qreal l = g.second_hand_length;
        damage += swept_hand_region(g.center, -0.22 * l, l, SECOND_HAND_PEN_WIDTH / 2,
                                    painted.second_angle, next.second_angle);
        const qreal weight = 0.14 * l;
        damage += swept_hand_region(g.center, -weight - SECOND_HAND_COUNTERWEIGHT_RADIUS,
                                    -weight + SECOND_HAND_COUNTERWEIGHT_RADIUS,
                                    SECOND_HAND_COUNTERWEIGHT_RADIUS + SECOND_HAND_PEN_WIDTH / 2,
                                    painted.second_angle, next.second_angle);
    }
    if (hands_stepped) {
        const qreal ml = g.minute_hand_length;
        damage +=
            swept_hand_region(g.center, -0.18 * ml, ml, 0.04 * ml + HAND_OUTLINE_PEN_WIDTH / 2,
                              painted.minute_angle, next.minute_angle);
        const qreal hl = g.hour_hand_length;
        damage +=
            swept_hand_region(g.center, -0.15 * hl, hl, 0.06 * hl + HAND_OUTLINE_PEN_WIDTH / 2,
                              painted.hour_angle, next.hour_angle);
    }
    if (gears_stepped) {
        for (const Gear gear : {Gear::Large, Gear::Small}) {
            const GearPlacement at = gear_placement(gear, g.center, r, next.gear_seconds);
            damage += circle_box(at.center, at.radius + GEAR_RIM_PEN_WIDTH / 2 + AA_MARGIN);
        }
    }
    if (display_changed)
        damage += inflated(mini_display_rect(g.center, r), MINI_DISPLAY_PEN_WIDTH / 2 + AA_MARGIN);
    return damage;
}

} // namespace

FrameKey frame_key(const TimeSnapshot& snapshot, const FaceSettings& settings, const QSize& size,
                   qreal device_pixel_ratio, AlertState alert) {
    FrameKey key;
    key.settings = settings;
    key.size = size;
    key.device_pixel_ratio = device_pixel_ratio;
    key.alert = alert;
    if (settings.mode == FaceKind::Digital) {
        const DigitalStrings strings = TimeEngine::get_digital_strings(
            snapshot, settings.date_names, settings.use_24h, settings.show_seconds);
        key.time_text = strings.time;
        key.ampm_text = strings.ampm;
        key.date_text = strings.date;
        key.day_text = strings.day;
        return key;
    }
    const HandAngles angles = TimeEngine::get_analog_angles(snapshot, settings.smooth_seconds);
    key.hour_angle = angles.hour;
    key.minute_angle = angles.minute;
    key.second_angle = angles.second;
    const AnalogGeometry geometry = analog_geometry(QRectF(QPointF(0, 0), QSizeF(size)));
    key.gear_seconds = gear_drawn_seconds(snapshot, geometry.dial_radius * device_pixel_ratio);
    key.mini_display = mini_display_text(snapshot);
    key.day = snapshot.day;
    return key;
}

QRegion swept_hand_region(const QPointF& center, qreal from_distance, qreal to_distance,
                          qreal half_width, qreal from_degrees, qreal to_degrees) {
    const qreal length = to_distance - from_distance;
    const int pieces = std::max(1, static_cast<int>(std::ceil(length / HAND_PIECE_LENGTH)));
    const qreal reach = half_width + AA_MARGIN;
    QRegion region;
    for (int i = 0; i < pieces; ++i) {
        const qreal near = from_distance + length * i / pieces;
        const qreal far = from_distance + length * (i + 1) / pieces;
        const QPointF points[] = {
            along_hand(center, near, from_degrees),
            along_hand(center, far, from_degrees),
            along_hand(center, near, to_degrees),
            along_hand(center, far, to_degrees),
        };
        qreal left = points[0].x(), right = left, top = points[0].y(), bottom = top;
        for (const QPointF& p : points) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        region += inflated(QRectF(QPointF(left, top), QPointF(right, bottom)), reach);
    }
    return region;
}

QRect digital_time_damage(const QRectF& rect, const FrameKey& painted, const FrameKey& next) {
    const QString& family = get_digital_theme(next.settings.theme).font_family;
    const DigitalTimeLayout was =
        digital_time_layout(rect, family, painted.time_text, painted.ampm_text);
    const DigitalTimeLayout now = digital_time_layout(rect, family, next.time_text, next.ampm_text);
    const qreal pixel_size =
        std::max(was.font.pointSizeF(), now.font.pointSizeF()) * DEFAULT_DPI / POINTS_PER_INCH;
    const qreal overhang = GLYPH_OVERHANG * pixel_size + AA_MARGIN;

    // Digits before the first that differs stay where they were only while the font and the
    // marker do; a 12-hour time shrinks its font when it grows wider.
    qreal left = now.box.left();
    if (painted.ampm_text == next.ampm_text && was.font == now.font) {
        const qsizetype same = common_prefix(painted.time_text, next.time_text);
        left += QFontMetricsF(now.font).horizontalAdvance(next.time_text.left(same));
    }
    // The marker sits in the time band and moves with the width of the text, so the band
    // runs to the window's edge; its box starts a little above the time box at small sizes.
    qreal top = now.box.top();
    qreal bottom = now.box.bottom();
    for (const std::optional<QRectF>& ampm : {was.ampm, now.ampm}) {
        if (!ampm)
            continue;
        top = std::min(top, ampm->top());
        bottom = std::max(bottom, ampm->bottom());
    }
    const QRectF band(QPointF(left - overhang, top - overhang),
                      QPointF(rect.right(), bottom + overhang));
    return outward(band.intersected(rect));
}

FrameDecision decide_frame(const std::optional<FrameKey>& painted, const FrameKey& next) {
    FrameDecision whole{Repaint::Whole, {}};
    if (!painted)
        return whole;
    const FrameKey& last = *painted;
    // A running alert animates on every tick, and the frame after it must lose the overlay.
    if (next.alert == AlertState::Running || last.alert == AlertState::Running)
        return whole;
    if (last.settings != next.settings || last.size != next.size ||
        last.device_pixel_ratio != next.device_pixel_ratio)
        return whole;

    QRegion damage;
    if (next.settings.mode == FaceKind::Digital) {
        if (last.date_text != next.date_text || last.day_text != next.day_text)
            return whole;
        if (!digital_texts_equal(last, next))
            damage = digital_time_damage(QRectF(QPointF(0, 0), QSizeF(next.size)), last, next);
    } else {
        if (last.day != next.day)
            return whole;
        damage = analog_damage(last, next);
    }
    if (damage.isEmpty())
        return {};
    return {Repaint::Region, damage};
}

} // namespace velvix
