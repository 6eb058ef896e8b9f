/*
 * Paints an analog clock face with QPainter as a stack of layers, each covering part of what lies
 * below. Five public stages run in a fixed order, and each works out the geometry again from the
 * rectangle it is given, so a caller can run them one at a time as long as the order and the
 * rectangle stay the same. Shapes, positions and texts come from the geometry helpers; the code
 * here chooses colours, pens, brushes and stacking. The only state passed between steps is the
 * painter's own, so a step sets the pen or brush it depends on before it draws.
 */
#include "velvix/faces/analog_renderer.h"

#include "velvix/core/time_engine.h"
#include "velvix/faces/device_scale.h"
#include "velvix/faces/painter_state_guard.h"
#include "velvix/themes/base_theme.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>

namespace velvix {

namespace {

// An outline at least this wide, centred on a circle, covers the whole pixels on both sides
// of the circle: each reaches at most half a diagonal (0.71) from it.
constexpr int OUTLINE_HIDING_FILL_EDGE = 3;

// Accepts whatever QColor::fromString does, colour names as well as hex. Text it cannot parse
// gives an invalid QColor, not an error.
QColor color_of(const QString& hex) {
    return QColor::fromString(hex);
}

// The whole-pixel drawLine overload receives coordinates truncated toward zero, not rounded.
int whole(qreal value) {
    // Works toward zero on both sides: 20.4 gives 20 and -92.7 gives -92. The value must fit in an
    // int.
    return static_cast<int>(value);
}

// `shape` is given in the hand's own coordinates, with the pivot at the origin. The guard limits
// the moved and turned coordinate system to this call; without it the next hand would start from
// this one's position and angle.
void draw_hand_polygon(QPainter& painter, const QPointF& c, qreal angle, const QPolygonF& shape,
                       const QString& fill) {
    const PainterStateGuard guard(painter);
    // Translate before rotate, so that the turn is about the pivot `c`; the other way round, the
    // hand would swing around the painter's origin. Angles are in degrees, clockwise on screen.
    painter.translate(c);
    painter.rotate(angle);
    const QColor color = color_of(fill);
    // darker(120) divides the colour's HSV value by 1.2, so 240 becomes 200: the outline stays in
    // the hand's own hue.
    painter.setPen(QPen(color.darker(120), HAND_OUTLINE_PEN_WIDTH));
    painter.setBrush(color);
    painter.drawPolygon(shape);
}

// Leaves its font and pen set on the painter, so a caller that draws shapes afterwards has to set
// its own pen.
void draw_dial_text(QPainter& painter, const DialText& text) {
    painter.setFont(text.font);
    painter.setPen(color_of(text.color));
    painter.drawText(text.box, Qt::AlignCenter, text.text);
}

} // namespace

// The theme alone picks the complication. The snapshot goes only to the two kinds that read it,
// the Quorvane display and the gears. There is no default case, so a new enumerator draws nothing
// until it gets one here.
void AnalogRenderer::_render_complication_of(QPainter& painter, const QPointF& c, qreal r,
                                             const TimeSnapshot& snapshot,
                                             const AnalogTheme& theme) {
    switch (complication_for(theme)) {
    case Complication::Quorvane:
        _render_quorvane_complications(painter, c, r, snapshot);
        break;
    case Complication::ChronographSubdials:
        _render_chronograph_subdials(painter, c, r, theme);
        break;
    case Complication::SteampunkGears:
        _render_steampunk_gears(painter, c, r, snapshot);
        break;
    case Complication::VectorHud:
        _render_vector_hud(painter, c, r, theme);
        break;
    case Complication::BlueprintGrid:
        _render_blueprint_grid(painter, c, r);
        break;
    case Complication::None:
        break;
    }
}

// The order is the stacking: the complication lies between dial and markers, and the cap comes
// last, over the hands' pivots. `smooth_seconds` goes to both hand stages because each computes
// the angles for itself.
void AnalogRenderer::render(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                            const AnalogTheme& theme, bool show_seconds, bool smooth_seconds,
                            bool show_date) {
    // The same steps, in the same order, as the window's held layers paint them one by one.
    render_under_complication(painter, rect, theme);
    render_complication(painter, rect, snapshot, theme);
    render_over_complication(painter, rect, snapshot, theme, show_date);
    render_slow_hands(painter, rect, snapshot, theme, smooth_seconds);
    render_fast_hands(painter, rect, snapshot, theme, show_seconds, smooth_seconds);
}

namespace {

// Called by each stage, since a stage may be run alone on a fresh painter, where shape
// antialiasing is off by default. The hints stay on after the stage returns.
void switch_on_hints(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

} // namespace

// A new complication that turns or slides with time has to be added here, or a caller that holds
// the still parts may go on showing an old picture of it.
bool AnalogRenderer::has_moving_complication(const AnalogTheme& theme) {
    return complication_for(theme) == Complication::SteampunkGears;
}

// The bezel is filled as a whole disc, not a ring, so the dial must be painted after it.
void AnalogRenderer::render_under_complication(QPainter& painter, const QRectF& rect,
                                               const AnalogTheme& theme) {
    switch_on_hints(painter);
    const AnalogGeometry geometry = analog_geometry(rect);
    // When the geometry is not drawable the stage paints nothing, though the hints are already on.
    // All five stages make this same test, so for one rectangle they paint together or not at all.
    if (!geometry.is_drawable())
        return;
    _render_bezel(painter, geometry.center, geometry.face_radius, theme);
    _render_dial_face(painter, geometry.center, geometry.dial_radius, theme);
}

void AnalogRenderer::render_complication(QPainter& painter, const QRectF& rect,
                                         const TimeSnapshot& snapshot, const AnalogTheme& theme) {
    switch_on_hints(painter);
    const AnalogGeometry geometry = analog_geometry(rect);
    if (!geometry.is_drawable())
        return;
    const QPointF& c = geometry.center;
    const qreal r = geometry.dial_radius;
    _render_complication_of(painter, c, r, snapshot, theme);
}

void AnalogRenderer::render_over_complication(QPainter& painter, const QRectF& rect,
                                              const TimeSnapshot& snapshot,
                                              const AnalogTheme& theme, bool show_date) {
    switch_on_hints(painter);
    const AnalogGeometry geometry = analog_geometry(rect);
    if (!geometry.is_drawable())
        return;
    const QPointF& c = geometry.center;
    const qreal r = geometry.dial_radius;
    // Decided once from both the theme and the caller's flag, then used twice: to paint the
    // window, and to tell the numerals whether it is there. Two separate decisions could leave the
    // numerals laid out for a window that was not painted.
    const bool date_shown = shows_date_window(theme, show_date);
    if (date_shown)
        _render_date_window(painter, c, r, snapshot, theme);
    // Ticks and numerals come after the window, whose filled box would otherwise cover any of them
    // it overlaps.
    _render_markers(painter, c, r, theme, date_shown ? DateWindow::Shown : DateWindow::Hidden);
    _render_dial_brand(painter, c, r, theme);
}

void AnalogRenderer::render_slow_hands(QPainter& painter, const QRectF& rect,
                                       const TimeSnapshot& snapshot, const AnalogTheme& theme,
                                       bool smooth_seconds) {
    switch_on_hints(painter);
    const AnalogGeometry geometry = analog_geometry(rect);
    if (!geometry.is_drawable())
        return;
    // Only the hour and minute angles are used here; render_fast_hands takes the second angle from
    // its own call. Both stages need the same snapshot and `smooth_seconds` for the hands to show
    // one moment.
    const HandAngles angles = TimeEngine::get_analog_angles(snapshot, smooth_seconds);
    // The hour hand goes first, so the minute hand lies on top where they cross.
    _render_hour_hand(painter, geometry.center, geometry.hour_hand_length, angles.hour, theme);
    _render_minute_hand(painter, geometry.center, geometry.minute_hand_length, angles.minute,
                        theme);
}

void AnalogRenderer::render_fast_hands(QPainter& painter, const QRectF& rect,
                                       const TimeSnapshot& snapshot, const AnalogTheme& theme,
                                       bool show_seconds, bool smooth_seconds) {
    switch_on_hints(painter);
    const AnalogGeometry geometry = analog_geometry(rect);
    if (!geometry.is_drawable())
        return;
    const HandAngles angles = TimeEngine::get_analog_angles(snapshot, smooth_seconds);
    if (show_seconds)
        _render_second_hand(painter, geometry.center, geometry.second_hand_length, angles.second,
                            theme);
    // Painted even when the second hand is hidden, because it also covers the pivots of the hour
    // and minute hands.
    _render_center_cap(painter, geometry.center, geometry.cap_radius, theme);
}

void AnalogRenderer::_render_bezel(QPainter& painter, const QPointF& c, qreal radius,
                                   const AnalogTheme& theme) {
    const QRectF square(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    const QColor bezel = color_of(theme.bezel_color);
    // The gradient runs between the square's corners, which the circle never reaches. At radius
    // 100 the diagonal is 283 long and the disc covers its middle 200, about 0.15 to 0.85, so the
    // pure end colours are not seen.
    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    gradient.setColorAt(0, bezel.lighter(130));
    gradient.setColorAt(0.5, bezel);
    gradient.setColorAt(1, bezel.darker(140));
    const QPen outline(color_of(theme.dial_border_color), theme.dial_border_width);
    // Half the outline falls on each side of the circle: a width of 3 reaches 1.5 units inward, a
    // width of 2 only 1. Below the limit the disc's edge could show, so fill and outline are drawn
    // in one antialiased call.
    if (theme.dial_border_width < OUTLINE_HIDING_FILL_EDGE) {
        painter.setBrush(gradient);
        painter.setPen(outline);
        painter.drawEllipse(square);
        return;
    }
    // An opaque outline this wide covers every pixel the disc's own edge touches, so the disc
    // can be filled without antialiasing: the same picture (a few outline pixels may round one
    // step apart), without the slow per-pixel spans of an antialiased gradient edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    {
        // The block ends before the outline is drawn, so that only the fill goes without
        // antialiasing.
        const PainterStateGuard guard(painter);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawEllipse(square);
    }
    // Without this the second ellipse would fill the gradient again, this time with the slow
    // antialiased edge.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(outline);
    painter.drawEllipse(square);
    // Puts the brush back so that both branches leave the painter with the same pen and brush.
    painter.setBrush(gradient);
}

void AnalogRenderer::_render_dial_face(QPainter& painter, const QPointF& c, qreal r,
                                       const AnalogTheme& theme) {
    const QColor end = color_of(theme.dial_bg_end);
    // Centred on the dial and as wide as it. At r = 100 the start colour blends into the end
    // colour over the first 85 units, and the last 15 darken toward the rim.
    QRadialGradient gradient(c, r);
    gradient.setColorAt(0, color_of(theme.dial_bg_start));
    gradient.setColorAt(0.85, end);
    gradient.setColorAt(1, end.darker(150));
    painter.setBrush(gradient);
    painter.setPen(QPen(color_of(theme.dial_border_color).darker(120), 1));
    painter.drawEllipse(c, r, r);
}

void AnalogRenderer::_render_date_window(QPainter& painter, const QPointF& c, qreal r,
                                         const TimeSnapshot& snapshot, const AnalogTheme& theme) {
    const QRectF box = date_window_rect(c, r);
    painter.setPen(QPen(color_of(theme.accent_color), 1));
    painter.setBrush(color_of(QStringLiteral("#0B0F19")));
    // The corner radius is in painter units and does not grow with the dial, unlike the box, which
    // is derived from `r`.
    painter.drawRoundedRect(box, 3, 3);

    draw_dial_text(painter, date_window_dial_text(c, r, snapshot, theme));
}

void AnalogRenderer::_render_markers(QPainter& painter, const QPointF& c, qreal r,
                                     const AnalogTheme& theme, DateWindow date_window) {
    const QPen hour_pen(color_of(theme.hour_marker_color), 2.5);
    const QPen minute_pen(color_of(theme.minute_marker_color), 1);
    for (int i = 0; i < 60; ++i) {
        // Every fifth tick is an hour mark: 0, 5, 10 up to 55, twelve of the sixty.
        painter.setPen(i % 5 == 0 ? hour_pen : minute_pen);
        painter.drawLine(tick_line(i, c, r));
    }
    for (const DialText& numeral : dial_numerals(c, r, theme, date_window))
        draw_dial_text(painter, numeral);
}

void AnalogRenderer::_render_dial_brand(QPainter& painter, const QPointF& c, qreal r,
                                        const AnalogTheme& theme) {
    for (const DialText& text : dial_brand_texts(c, r, theme))
        draw_dial_text(painter, text);
}

void AnalogRenderer::_render_hour_hand(QPainter& painter, const QPointF& c, qreal length,
                                       qreal angle, const AnalogTheme& theme) {
    draw_hand_polygon(painter, c, angle, hour_hand_polygon(length), theme.hour_hand_color);
}

void AnalogRenderer::_render_minute_hand(QPainter& painter, const QPointF& c, qreal length,
                                         qreal angle, const AnalogTheme& theme) {
    draw_hand_polygon(painter, c, angle, minute_hand_polygon(length), theme.minute_hand_color);
}

// Drawn in the hand's own coordinates, where y grows downward: the tip is at negative y, pointing
// to twelve at angle 0, and the tail at positive y.
void AnalogRenderer::_render_second_hand(QPainter& painter, const QPointF& c, qreal length,
                                         qreal angle, const AnalogTheme& theme) {
    const PainterStateGuard guard(painter);
    painter.translate(c);
    painter.rotate(angle);
    const QColor color = color_of(theme.second_hand_color);
    painter.setPen(QPen(color, SECOND_HAND_PEN_WIDTH));
    // Ends are whole units: at length 92.7 the tail reaches 20 (from 20.39) and the tip -92.
    painter.drawLine(0, whole(0.22 * length), 0, whole(-length));
    painter.setBrush(color);
    // Sits on the tail, whose end is at 0.22 of the length. This overload takes fractions, so the
    // centre is not truncated, and the radius is fixed whatever the hand's length.
    painter.drawEllipse(QPointF(0, 0.14 * length), SECOND_HAND_COUNTERWEIGHT_RADIUS,
                        SECOND_HAND_COUNTERWEIGHT_RADIUS);
}

void AnalogRenderer::_render_center_cap(QPainter& painter, const QPointF& c, qreal radius,
                                        const AnalogTheme& theme) {
    const QColor cap = color_of(theme.center_cap_color);
    // Shares centre and radius with the ellipse below, so the darkest stop falls exactly on the
    // cap's edge.
    QRadialGradient gradient(c, radius);
    gradient.setColorAt(0, cap.lighter(140));
    gradient.setColorAt(0.7, cap);
    gradient.setColorAt(1, cap.darker(150));
    painter.setBrush(gradient);
    painter.setPen(QPen(color_of(theme.dial_border_color), CENTER_CAP_PEN_WIDTH));
    painter.drawEllipse(c, radius, radius);
}

void AnalogRenderer::_render_quorvane_complications(QPainter& painter, const QPointF& c, qreal r,
                                                    const TimeSnapshot& snapshot) {
    {
        // Keeps the missing pen and the copper brush to the wing alone. The order of the parts
        // matters: bars, sun and display are each painted over what came before.
        const PainterStateGuard guard(painter);
        // Runs from the dial's top centre to the lower right corner of its square. With c = (100,
        // 100) and r = 80 that is (100, 20) to (180, 180); points before the start keep the first
        // colour.
        QLinearGradient copper(QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y() + r));
        copper.setColorAt(0, color_of(QStringLiteral("#C87941")));
        copper.setColorAt(0.5, color_of(QStringLiteral("#B45309")));
        copper.setColorAt(1, color_of(QStringLiteral("#78350F")));
        painter.setPen(Qt::NoPen);
        painter.setBrush(copper);
        painter.drawPath(quorvane_wing_path(c, r));
    }

    const QColor rim = color_of(QStringLiteral("#FED7AA"));
    const QColor bar_light = color_of(QStringLiteral("#FB923C"));
    const QColor bar_mid = color_of(QStringLiteral("#F97316"));
    const QColor bar_dark = color_of(QStringLiteral("#C2410C"));
    painter.setPen(QPen(rim, 1.2));
    for (const QRectF& bar : quorvane_bar_rects(c, r)) {
        // Built anew for each bar, since gradient points are in painter coordinates: one shared
        // gradient would spread its three colours across the whole group.
        QLinearGradient gradient(bar.topLeft(), bar.bottomRight());
        gradient.setColorAt(0, bar_light);
        gradient.setColorAt(0.5, bar_mid);
        gradient.setColorAt(1, bar_dark);
        painter.setBrush(gradient);
        painter.drawRoundedRect(bar, 4, 4);
    }

    const QPointF sun = quorvane_sun_center(c, r);
    // Slightly wider than the disc it fills: at r = 200 the glow reaches 14 and the disc 13, so
    // the rim is met at about 0.93 of the gradient, before the last colour is fully reached.
    QRadialGradient glow(sun, 0.07 * r);
    glow.setColorAt(0, color_of(QStringLiteral("#FDE047")));
    glow.setColorAt(0.7, bar_mid);
    glow.setColorAt(1, color_of(QStringLiteral("#EA580C")));
    painter.setBrush(glow);
    painter.setPen(QPen(rim, 1));
    painter.drawEllipse(sun, 0.065 * r, 0.065 * r);

    const QRectF display = mini_display_rect(c, r);
    painter.setPen(QPen(color_of(QStringLiteral("#38BDF8")), MINI_DISPLAY_PEN_WIDTH));
    painter.setBrush(color_of(QStringLiteral("#081226")));
    painter.drawRoundedRect(display, 5, 5);
    // The only part of this complication that depends on the snapshot. It takes the same `c` and
    // `r` as the box, so text and frame move and scale together.
    draw_dial_text(painter, mini_display_dial_text(c, r, snapshot));
}

void AnalogRenderer::_render_chronograph_subdials(QPainter& painter, const QPointF& c, qreal r,
                                                  const AnalogTheme& theme) {
    const qreal radius = 0.22 * r;
    // The theme's subdial colour is optional: it is dereferenced only after has_subdial_color
    // confirms it, and a fixed dark colour stands in when there is none.
    painter.setBrush(
        color_of(theme.has_subdial_color() ? *theme.subdial_color : QStringLiteral("#1A1A24")));
    painter.setPen(QPen(color_of(theme.accent_color), 1));
    for (const QPointF& center : subdial_centers(c, r))
        painter.drawEllipse(center, radius, radius);
}

void AnalogRenderer::_render_steampunk_gears(QPainter& painter, const QPointF& c, qreal r,
                                             const TimeSnapshot& snapshot) {
    // The radius is passed in device pixels, not painter units: r = 100 on a painter scaled by 2
    // gives 200. One result serves both gears, so they are turned for the same moment.
    const qreal seconds = gear_drawn_seconds(snapshot, r * device_scale(painter));
    // The small gear is painted second and lies on top where the two overlap.
    for (const Gear gear : {Gear::Large, Gear::Small}) {
        const GearPlacement placement = gear_placement(gear, c, r, seconds);
        _draw_single_gear(painter, placement.center, placement.radius, placement.teeth,
                          placement.rotation, placement.color);
    }
}

// Works around the gear's own centre, as draw_hand_polygon does around the pivot; the guard keeps
// the first gear's turn from carrying over to the second.
void AnalogRenderer::_draw_single_gear(QPainter& painter, const QPointF& center, qreal radius,
                                       int teeth, qreal rotation, const QString& color) {
    const PainterStateGuard guard(painter);
    painter.translate(center);
    painter.rotate(rotation);
    const QColor base = color_of(color);
    painter.setPen(QPen(base.lighter(120), GEAR_RIM_PEN_WIDTH));
    painter.setBrush(base.darker(110));
    painter.drawPolygon(gear_outline(radius, teeth));
    painter.setBrush(color_of(QStringLiteral("#1F150C")));
    // The hub is a dark disc laid over the gear, not a hole, so the dial does not show through.
    // The rim pen is still set and outlines it too.
    painter.drawEllipse(QPointF(0, 0), 0.35 * radius, 0.35 * radius);
}

void AnalogRenderer::_render_vector_hud(QPainter& painter, const QPointF& c, qreal r,
                                        const AnalogTheme& theme) {
    const QColor accent = color_of(theme.accent_color);
    painter.setPen(QPen(accent, 1, Qt::DashLine));
    // Needed because the dial leaves its gradient brush on the painter: the circles would be
    // filled, and the larger one, drawn second, would cover the smaller.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, 0.35 * r, 0.35 * r);
    painter.drawEllipse(c, 0.65 * r, 0.65 * r);

    painter.setPen(QPen(accent, 1));
    // The cross runs past the outer dashed circle, which ends at 0.65 of the radius.
    const qreal reach = 0.85 * r;
    // Each end is truncated by itself: with c.x() = 150.5 and r = 100 the line runs from 65 to
    // 235.
    painter.drawLine(whole(c.x() - reach), whole(c.y()), whole(c.x() + reach), whole(c.y()));
    painter.drawLine(whole(c.x()), whole(c.y() - reach), whole(c.x()), whole(c.y() + reach));
}

void AnalogRenderer::_render_blueprint_grid(QPainter& painter, const QPointF& c, qreal r) {
    painter.setPen(QPen(color_of(QStringLiteral("#1E4976")), 1));
    painter.setBrush(Qt::NoBrush);
    // The four limits are truncated once and shared, so all lines of one direction start and end
    // at the same whole coordinate.
    const int left = whole(c.x() - 0.85 * r);
    const int right = whole(c.x() + 0.85 * r);
    const int top = whole(c.y() - 0.85 * r);
    const int bottom = whole(c.y() + 0.85 * r);
    // The same helper places the lines of both directions, given the centre coordinate of the axis
    // concerned, so columns and rows follow one spacing rule.
    for (const qreal x : blueprint_grid_positions(c.x(), r))
        painter.drawLine(whole(x), top, whole(x), bottom);
    for (const qreal y : blueprint_grid_positions(c.y(), r))
        painter.drawLine(left, whole(y), right, whole(y));
}

} // namespace velvix
