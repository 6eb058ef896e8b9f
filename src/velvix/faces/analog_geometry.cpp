/*
 * Computes the layout of an analog clock face as plain values. analog_geometry turns a window
 * rectangle into the face radius R and the dial radius r; the dial functions then take a centre
 * and r and place things at fixed shares of r, so one layout serves windows of different sizes.
 * Texts come out with box, font and colour together, the boxes scaled by dial_text_scale and the
 * fonts by dial_font_sizes. The theme picks the complication, numerals and date window, and the
 * snapshot supplies the time. For gears, time is first cut into steps of a tooth pitch, and
 * gear_drawn_seconds yields the seconds meant for gear_placement.
 */
#include "velvix/faces/analog_geometry.h"

#include "velvix/core/face_kind.h"
#include "velvix/core/identity.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/face_outline.h"
#include "velvix/themes/base_theme.h"

#include <QFont>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velvix {

namespace {

// Of the face radius R: the dial radius r and the second hand.
constexpr qreal DIAL_SHARE = 0.92;
// Sizes the hand in analog_geometry and also feeds the pace in gear_steps_per_pitch, so both
// follow when it changes.
constexpr qreal SECOND_HAND_SHARE = 0.84;

qreal radians(qreal degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The point at distance rho and screen angle theta (0 at 3 o'clock, clockwise).
QPointF polar(const QPointF& center, qreal rho, qreal theta_degrees) {
    const qreal theta = radians(theta_degrees);
    // Screen y grows downwards, so plain cosine and sine already run clockwise: 90 degrees points
    // to 6 o'clock and -90 to 12 o'clock.
    return center + QPointF(rho * std::cos(theta), rho * std::sin(theta));
}

QFont bold_font(const QString& family, int point_size) {
    return QFont(family, point_size, QFont::Bold);
}

// The footer's domain never changes while the program runs, so it is read from the build
// setting once instead of parsing the address on every paint.
const QString& quorvane_footer_text() {
    static const QString text = QStringLiteral("QUORVANE · ") + company_domain().toUpper();
    return text;
}

// Five points: two at the tail, two at the shoulders and the tip. Negative y is up, so the hand
// points to 12 and its tail crosses the pivot at the origin. An hour hand of length 100 (0.12,
// 0.15, 0.75) is 12 wide, reaches 15 below the pivot, narrows from 75 above it and ends at 100.
QPolygonF hand_polygon(qreal length, qreal width_factor, qreal tail_factor, qreal shoulder_factor) {
    const qreal half_width = width_factor * length / 2;
    return QPolygonF({
        QPointF(-half_width, tail_factor * length),
        QPointF(-half_width, -shoulder_factor * length),
        QPointF(0, -length),
        QPointF(half_width, -shoulder_factor * length),
        QPointF(half_width, tail_factor * length),
    });
}

// The dial radius of the base window, 260 x 260, for which the text boxes were drawn up.
constexpr qreal BASE_DIAL_RADIUS = 0.92 * (ANALOG_BASE_HEIGHT / 2.0 - BEZEL_MARGIN);

// A box of the given base size centred on a point, grown with the dial.
QRectF centred_box(const QPointF& point, qreal width, qreal height, qreal k) {
    return QRectF(point.x() - width * k / 2, point.y() - height * k / 2, width * k, height * k);
}

// Pads with a zero on the left, so 5 becomes "05"; the width is a minimum, so longer numbers are
// not cut.
QString two_digits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

AnalogGeometry analog_geometry(const QRectF& rect) {
    AnalogGeometry geometry;
    geometry.center = rect.center();
    geometry.face_radius = face_bezel_radius(rect);
    // The hands below are shares of R, not of r. With R = 100 the dial radius is 92 and the second
    // hand 84 long, which is about 0.913 of the dial radius.
    geometry.dial_radius = DIAL_SHARE * geometry.face_radius;
    geometry.hour_hand_length = 0.55 * geometry.face_radius;
    geometry.minute_hand_length = 0.78 * geometry.face_radius;
    geometry.second_hand_length = SECOND_HAND_SHARE * geometry.face_radius;
    geometry.cap_radius = 0.08 * geometry.face_radius;
    return geometry;
}

DialFontSizes dial_font_sizes(qreal dial_radius) {
    const qreal r = dial_radius;
    DialFontSizes sizes;
    // The casts cut the fraction off rather than round: at r = 100 the footer's 6.5 becomes 6.
    sizes.roman_numerals = static_cast<int>(0.14 * r);
    sizes.arabic_numerals = static_cast<int>(0.13 * r);
    sizes.brand = static_cast<int>(0.08 * r);
    sizes.footer = static_cast<int>(0.065 * r);
    // Only the height of the rectangle matters here, so any centre will do. The factors 0.65 and
    // 0.55 are repeated where date_window_dial_text and mini_display_dial_text build their fonts;
    // change them together or these sizes stop matching the drawn text.
    sizes.date = static_cast<int>(0.65 * date_window_rect(QPointF(), r).height());
    sizes.mini_display = static_cast<int>(0.55 * mini_display_rect(QPointF(), r).height());
    return sizes;
}

// The first match wins, so a theme with several flags set still gets one complication. The maker's
// is chosen by either its flag or its dial style, whereas the date window, numerals and brand look
// at the dial style alone: a theme with just the flag gets the mini display but keeps the ordinary
// brand position.
Complication complication_for(const AnalogTheme& theme) {
    if (theme.has_quorvane_bars || theme.dial_style == QLatin1String("quorvane"))
        return Complication::Quorvane;
    if (theme.has_subdials)
        return Complication::ChronographSubdials;
    if (theme.has_gears)
        return Complication::SteampunkGears;
    if (theme.has_crosshair)
        return Complication::VectorHud;
    if (theme.has_blueprint_grid)
        return Complication::BlueprintGrid;
    return Complication::None;
}

bool shows_date_window(const AnalogTheme& theme, bool show_date) {
    // The maker's style has no date window whatever the setting, so its "3" stays on the dial.
    return show_date && theme.dial_style != QLatin1String("quorvane");
}

// Lies to the right of the centre from 0.42r to 0.64r and is centred vertically on the 3 o'clock
// line, on the side where the numeral at 3 would stand.
QRectF date_window_rect(const QPointF& center, qreal dial_radius) {
    const qreal height = 0.16 * dial_radius;
    return QRectF(center.x() + 0.42 * dial_radius, center.y() - height / 2, 0.22 * dial_radius,
                  height);
}

QString date_window_text(const TimeSnapshot& snapshot) {
    return two_digits(snapshot.day);
}

QPolygonF hour_hand_polygon(qreal length) {
    return hand_polygon(length, 0.12, 0.15, 0.75);
}

QPolygonF minute_hand_polygon(qreal length) {
    return hand_polygon(length, 0.08, 0.18, 0.85);
}

QLineF tick_line(int index, const QPointF& center, qreal dial_radius) {
    const bool is_hour = index % 5 == 0;
    // Sixty ticks lie 6 degrees apart, and the -90 turns index 0 to the top: index 15 gives 0
    // degrees, which is 3 o'clock.
    const qreal angle = 6.0 * index - 90.0;
    const qreal outer = 0.94 * dial_radius;
    // Both kinds end at 0.94r and differ inwards: hour ticks start at 0.82r, the others at 0.89r.
    const qreal inner = outer - (is_hour ? 0.12 : 0.05) * dial_radius;
    return QLineF(polar(center, inner, angle), polar(center, outer, angle));
}

// Steps from -0.85r by 0.22r, which gives eight lines, the last at +0.69r; the grid is therefore
// not symmetric, and no line runs through the centre (the nearest is 0.03r past it). The radius
// must be positive, because the loop advances by a share of it.
QList<qreal> blueprint_grid_positions(qreal center_coordinate, qreal dial_radius) {
    const qreal spacing = 0.22 * dial_radius;
    const qreal first = center_coordinate - 0.85 * dial_radius;
    const qreal last = center_coordinate + 0.85 * dial_radius;
    QList<qreal> positions;
    positions.reserve(8);
    for (qreal position = first; position <= last; position += spacing)
        positions.append(position);
    return positions;
}

// Left, right and bottom, in that order; the top stays free.
std::array<QPointF, 3> subdial_centers(const QPointF& center, qreal dial_radius) {
    const qreal offset = 0.44 * dial_radius;
    return {center + QPointF(-offset, 0), center + QPointF(offset, 0), center + QPointF(0, offset)};
}

std::array<QRectF, 4> quorvane_bar_rects(const QPointF& center, qreal dial_radius) {
    const qreal r = dial_radius;
    const qreal x0 = center.x() - 0.08 * r;
    // The bars share this baseline and grow upwards from it, each top being the baseline less the
    // bar's height. A step of 0.13r with a width of 0.11r leaves gaps of 0.02r.
    const qreal y0 = center.y() + 0.68 * r;
    const qreal width = 0.11 * r;
    const qreal step = 0.13 * r;
    const std::array<qreal, 4> heights = {0.16 * r, 0.28 * r, 0.42 * r, 0.58 * r};
    std::array<QRectF, 4> bars;
    for (std::size_t i = 0; i < bars.size(); ++i)
        bars[i] = QRectF(x0 + step * static_cast<qreal>(i), y0 - heights[i], width, heights[i]);
    return bars;
}

// Sits above the fourth, tallest bar: x is that bar's middle (three steps plus half a width), y is
// 0.09r above its top, which comes to 0.365r right of and 0.01r below the centre. The numbers
// repeat those of quorvane_bar_rects, so moving or resizing the bars means changing them here too.
QPointF quorvane_sun_center(const QPointF& center, qreal dial_radius) {
    const qreal r = dial_radius;
    const qreal x0 = center.x() - 0.08 * r;
    const qreal y0 = center.y() + 0.68 * r;
    return QPointF(x0 + 3 * 0.13 * r + 0.11 * r / 2, y0 - 0.58 * r - 0.09 * r);
}

// Spans 0.48r to 0.30r above the centre. dial_brand_texts places the maker's brand above this band
// and the footer below it, so shifting the display affects both.
QRectF mini_display_rect(const QPointF& center, qreal dial_radius) {
    const qreal width = 0.44 * dial_radius;
    return QRectF(center.x() - width / 2, center.y() - 0.48 * dial_radius, width,
                  0.18 * dial_radius);
}

QString mini_display_text(const TimeSnapshot& snapshot) {
    return two_digits(snapshot.hour_12) + QLatin1Char(':') + two_digits(snapshot.minute);
}

QPainterPath quorvane_wing_path(const QPointF& center, qreal dial_radius) {
    const QPointF& c = center;
    const qreal r = dial_radius;
    const QPointF top(c.x(), c.y() - 0.95 * r);
    QPainterPath wing(top);
    // The first curve runs down the right side and the second returns on the left to the starting
    // point, closing the shape. Halfway along, the right edge is 0.675r right of the centre and
    // the left edge 0.225r left of it, so most of the wing lies to the right.
    wing.cubicTo(QPointF(c.x() + 0.85 * r, c.y() - 0.4 * r),
                 QPointF(c.x() + 0.95 * r, c.y() + 0.5 * r), QPointF(c.x(), c.y() + 0.95 * r));
    wing.cubicTo(QPointF(c.x() - 0.4 * r, c.y() + 0.5 * r),
                 QPointF(c.x() - 0.2 * r, c.y() - 0.3 * r), top);
    return wing;
}

qreal dial_text_scale(qreal dial_radius) {
    // Equals 1 on the base window's dial; at twice that radius a 40 x 30 numeral box becomes 80 x
    // 60.
    return dial_radius / BASE_DIAL_RADIUS;
}

DialText date_window_dial_text(const QPointF& center, qreal dial_radius,
                               const TimeSnapshot& snapshot, const AnalogTheme& theme) {
    const QRectF box = date_window_rect(center, dial_radius);
    return {date_window_text(snapshot), box,
            bold_font(QStringLiteral("Consolas"), static_cast<int>(0.65 * box.height())),
            theme.hour_marker_color};
}

DialText mini_display_dial_text(const QPointF& center, qreal dial_radius,
                                const TimeSnapshot& snapshot) {
    const QRectF box = mini_display_rect(center, dial_radius);
    return {mini_display_text(snapshot), box,
            bold_font(QStringLiteral("Consolas"), static_cast<int>(0.55 * box.height())),
            QStringLiteral("#F97316")};
}

QList<DialText> dial_numerals(const QPointF& center, qreal dial_radius, const AnalogTheme& theme,
                              DateWindow date_window) {
    static const std::array<QString, 4> roman = {QStringLiteral("XII"), QStringLiteral("III"),
                                                 QStringLiteral("VI"), QStringLiteral("IX")};
    static const std::array<QString, 4> arabic = {QStringLiteral("12"), QStringLiteral("3"),
                                                  QStringLiteral("6"), QStringLiteral("9")};
    const qreal r = dial_radius;
    const DialFontSizes sizes = dial_font_sizes(r);
    const std::array<QString, 4>* texts = &roman;
    qreal distance = NUMERAL_SHARE * r;
    QFont font;
    QString color = theme.hour_marker_color;
    if (theme.dial_style == QLatin1String("classic")) {
        font = bold_font(QStringLiteral("Times New Roman"), sizes.roman_numerals);
    } else if (theme.dial_style == QLatin1String("steampunk")) {
        font = bold_font(QStringLiteral("Georgia"), sizes.roman_numerals);
    } else if (theme.dial_style == QLatin1String("quorvane")) {
        texts = &arabic;
        distance = MAKER_NUMERAL_SHARE * r;
        font = bold_font(QStringLiteral("Segoe UI"), sizes.arabic_numerals);
        color = QStringLiteral("#FFFFFF");
    } else {
        // Other dial styles carry no numerals, and callers get an empty list.
        return {};
    }

    const qreal k = dial_text_scale(r);
    QList<DialText> numerals;
    for (std::size_t i = 0; i < texts->size(); ++i) {
        // A real watch shows its date in the window where the 3 would stand.
        if (i == 1 && date_window == DateWindow::Shown)
            continue;
        // Index 0 lands at -90 degrees (12 o'clock) and each further one a quarter turn clockwise,
        // so the text arrays must stay in the order 12, 3, 6, 9. That order is also why index 1 is
        // the one the date window replaces.
        const QPointF point = polar(center, distance, 90.0 * static_cast<qreal>(i) - 90.0);
        numerals.append({(*texts)[i],
                         centred_box(point, NUMERAL_BOX.width(), NUMERAL_BOX.height(), k), font,
                         color});
    }
    return numerals;
}

QList<DialText> dial_brand_texts(const QPointF& center, qreal dial_radius,
                                 const AnalogTheme& theme) {
    const qreal r = dial_radius;
    const qreal k = dial_text_scale(r);
    const DialFontSizes sizes = dial_font_sizes(r);
    QFont font = bold_font(QStringLiteral("Segoe UI"), sizes.brand);
    // An absolute spacing does not grow with the dial, unlike the font size and the box.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    const QString brand = QStringLiteral("VELVIX");
    if (theme.dial_style != QLatin1String("quorvane")) {
        // BRAND_TOP_SHARE fixes the top edge and the box hangs down from it, while the maker's
        // boxes further down are placed by their centres.
        const QRectF box(center.x() - BRAND_BOX.width() / 2 * k, center.y() - BRAND_TOP_SHARE * r,
                         BRAND_BOX.width() * k, BRAND_BOX.height() * k);
        return {{brand, box, font, theme.accent_color}};
    }
    // The maker's "12" stands where the brand used to start, and its "6" and the hour tick
    // below it where the footer was: the brand sits between the 12 and the mini display, and
    // the footer right under the display, the two framing it as one maker's block.
    const QPointF brand_centre(center.x(), center.y() - 0.58 * r);
    const QPointF footer_centre(center.x(), center.y() - 0.235 * r);
    return {
        {brand, centred_box(brand_centre, 150, 20, k), font, theme.accent_color},
        {quorvane_footer_text(), centred_box(footer_centre, 180, 18, k),
         bold_font(QStringLiteral("Segoe UI"), sizes.footer), QStringLiteral("#93C5FD")},
    };
}

QList<DialText> dial_texts(const QPointF& center, qreal dial_radius, const AnalogTheme& theme,
                           const TimeSnapshot& snapshot, bool show_date) {
    // Decided once and used for both the window's text and the numerals, so the day and the "3"
    // cannot both be listed.
    const bool date_shown = shows_date_window(theme, show_date);
    QList<DialText> texts;
    if (complication_for(theme) == Complication::Quorvane)
        texts.append(mini_display_dial_text(center, dial_radius, snapshot));
    if (date_shown)
        texts.append(date_window_dial_text(center, dial_radius, snapshot, theme));
    texts.append(dial_numerals(center, dial_radius, theme,
                               date_shown ? DateWindow::Shown : DateWindow::Hidden));
    texts.append(dial_brand_texts(center, dial_radius, theme));
    return texts;
}

qreal gear_seconds(const TimeSnapshot& snapshot) {
    return snapshot.second + snapshot.millisecond / 1000.0;
}

int gear_steps_per_pitch(qreal device_dial_radius) {
    // No tooth tip moves more than a motion step from one step to the next.
    int steps = 1;
    for (const Gear gear : {Gear::Large, Gear::Small}) {
        // Only radius and teeth are used, so the centre and the time passed here have no effect.
        const GearPlacement at = gear_placement(gear, QPointF(), device_dial_radius, 0);
        // The distance a tooth tip travels during one pitch: the circumference divided by the
        // teeth. For a dial of 100 device pixels that is about 15.7 for the large gear and 16.3
        // for the small one, so the gears alone ask for 17 steps.
        const qreal tip_path = 2 * std::numbers::pi * at.radius / at.teeth;
        steps = std::max(steps, static_cast<int>(std::ceil(tip_path / MOTION_STEP_DEVICE_PX)));
    }
    // The smooth second hand is repainted once its tip has moved a motion step, though no
    // sooner than a frame. A gear step no longer than that pace comes at or before each of
    // those paints, so the hand is always drawn with the gears and the two share their paints.
    const qreal second_hand = SECOND_HAND_SHARE / DIAL_SHARE * device_dial_radius;
    const qreal tip_speed = second_hand * 6.0 * std::numbers::pi / 180.0;
    // A radius of 0 would make the pace a division by zero. It is skipped and steps keeps its
    // starting value of 1, so the functions that divide by the result never get 0 from here.
    if (tip_speed > 0) {
        const qreal frame = TICK_INTERVAL_MS / 1000.0;
        // At a dial radius of 100 the tip moves about 9.56 pixels a second, one pixel in about
        // 0.105 s. If a frame is no longer than that, the pitch of 15/7 s needs 21 steps, more
        // than the gears' 17, and the hand decides the count.
        const qreal pace = std::max(frame, MOTION_STEP_DEVICE_PX / tip_speed);
        steps = std::max(steps, static_cast<int>(std::ceil(GEAR_PITCH_SECONDS / pace)));
    }
    return steps;
}

int gear_step(qreal seconds, int steps_per_pitch) {
    // The nudge keeps a time that lies on a step's start (0 s, 15 s) from rounding into the
    // step before it.
    constexpr qreal NUDGE = 1e-9;
    return static_cast<int>(std::floor(seconds * steps_per_pitch / GEAR_PITCH_SECONDS + NUDGE));
}

qreal gear_step_seconds(int step, int steps_per_pitch) {
    // The inverse of gear_step for a step's start: with 21 steps per pitch, step 14 begins at
    // about 1.43 s.
    return step * GEAR_PITCH_SECONDS / steps_per_pitch;
}

qreal gear_drawn_seconds(const TimeSnapshot& snapshot, qreal device_dial_radius) {
    const int steps = gear_steps_per_pitch(device_dial_radius);
    // The remainder folds the minute into one pitch. With 21 steps per pitch, 10 s is step 98,
    // which folds to 14 and yields about 1.43 s, exactly four pitches earlier. Without it,
    // equal-looking positions would have different times and could differ in rounding.
    return gear_step_seconds(gear_step(gear_seconds(snapshot), steps) % steps, steps);
}

qreal gear_rotation(Gear gear, qreal seconds) {
    // Both advance 7/15 of their own tooth pitch a second, so a minute is 28 whole pitches
    // and the jump back to 0 at each new minute cannot be seen.
    return gear == Gear::Large ? 12.0 * seconds : -16.8 * seconds;
}

qreal gear_rotation(Gear gear, const TimeSnapshot& snapshot) {
    // Uses the exact time of the snapshot, not the start of its step as gear_drawn_seconds does.
    return gear_rotation(gear, gear_seconds(snapshot));
}

GearPlacement gear_placement(Gear gear, const QPointF& center, qreal dial_radius, qreal seconds) {
    const qreal r = dial_radius;
    GearPlacement placement;
    // The large gear sits up and left of the centre, the small one down and right. Their centres
    // are about 0.76r apart and their radii add up to 0.61r, so the teeth do not meet and the
    // rotations need no phase matching.
    if (gear == Gear::Large) {
        placement.center = center + QPointF(-0.28 * r, -0.22 * r);
        placement.radius = 0.35 * r;
        placement.teeth = 14;
        placement.color = QStringLiteral("#B45309");
    } else {
        placement.center = center + QPointF(0.32 * r, 0.25 * r);
        placement.radius = 0.26 * r;
        placement.teeth = 10;
        placement.color = QStringLiteral("#78350F");
    }
    placement.rotation = gear_rotation(gear, seconds);
    return placement;
}

QPolygonF gear_outline(qreal radius, int teeth) {
    const qreal inner = 0.8 * radius;
    const qreal step = 360.0 / teeth;
    const QPointF origin;
    QPolygonF outline;
    outline.reserve(qsizetype{4} * teeth);
    for (int k = 0; k < teeth; ++k) {
        const qreal base = k * step;
        // Each tooth rises from the root circle at 0.8 of the radius, runs along the tip from 0.3
        // to 0.6 of the pitch and is back at the root by 0.9, leaving the last tenth as the gap.
        // With 10 teeth the first one has its points at 0, 10.8, 21.6 and 32.4 degrees, and the
        // next begins at 36.
        outline.append(polar(origin, inner, base));
        outline.append(polar(origin, radius, base + 0.3 * step));
        outline.append(polar(origin, radius, base + 0.6 * step));
        outline.append(polar(origin, inner, base + 0.9 * step));
    }
    return outline;
}

} // namespace velvix
