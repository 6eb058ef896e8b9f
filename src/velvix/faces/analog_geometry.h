#pragma once

#include <QFont>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>

// Where everything of the analog face lies and how large it is, as plain values: the painter
// draws from these, and the repaint regions and held layers are sized from them.
namespace velvix {

// Pens and sizes of the parts that move; the repaint regions of a tick are sized from them.
inline constexpr qreal HAND_OUTLINE_PEN_WIDTH = 1.0;
inline constexpr qreal SECOND_HAND_PEN_WIDTH = 1.8;
inline constexpr qreal SECOND_HAND_COUNTERWEIGHT_RADIUS = 4.5;
inline constexpr qreal GEAR_RIM_PEN_WIDTH = 1.5;
inline constexpr qreal MINI_DISPLAY_PEN_WIDTH = 1.5;
inline constexpr qreal CENTER_CAP_PEN_WIDTH = 1.5;

struct AnalogTheme;
struct TimeSnapshot;

// Everything sized from the window rectangle: the centre, the face radius R that sizes the
// bezel, hands and cap, and the dial radius r that sizes everything on the dial.
struct AnalogGeometry {
    QPointF center;
    qreal face_radius = 0;
    qreal dial_radius = 0;
    qreal hour_hand_length = 0;
    qreal minute_hand_length = 0;
    qreal second_hand_length = 0;
    qreal cap_radius = 0;

    // Below this the face would be a smudge, so nothing is drawn at all.
    bool is_drawable() const { return face_radius > 10; }
};

AnalogGeometry analog_geometry(const QRectF& rect);

// Point sizes of the dial's texts, each a fraction of r truncated to a whole number.
struct DialFontSizes {
    int roman_numerals = 0;
    int arabic_numerals = 0;
    int brand = 0;
    int footer = 0;
    int date = 0;
    int mini_display = 0;
};

DialFontSizes dial_font_sizes(qreal dial_radius);

enum class Complication {
    None,
    Quorvane,
    ChronographSubdials,
    SteampunkGears,
    VectorHud,
    BlueprintGrid
};

// The one complication a theme shows, by precedence.
Complication complication_for(const AnalogTheme& theme);
bool shows_date_window(const AnalogTheme& theme, bool show_date);

QRectF date_window_rect(const QPointF& center, qreal dial_radius);
QString date_window_text(const TimeSnapshot& snapshot);

// Whether the date window stands on the dial, taking the place of the 3 o'clock numeral.
enum class DateWindow { Hidden, Shown };

// One text of the dial: what it says, the box it is centred in, and how it is drawn.
struct DialText {
    QString text;
    QRectF box;
    QFont font;
    QString color;
};

// The numerals at 12, 3, 6 and 9 stand this share of r from the centre (the maker's a little
// farther out), each centred in a box of this size on the base dial.
inline constexpr qreal NUMERAL_SHARE = 0.68;
inline constexpr qreal MAKER_NUMERAL_SHARE = 0.72;
inline constexpr QSizeF NUMERAL_BOX{40, 30};
// The brand's box on every dial but the maker's: its top this share of r above the centre.
inline constexpr qreal BRAND_TOP_SHARE = 0.42;
inline constexpr QSizeF BRAND_BOX{120, 20};

// Boxes that hold text are sized for the base dial and grow with it, as the fonts do.
qreal dial_text_scale(qreal dial_radius);
// The numerals at 12, 3, 6 and 9 o'clock that the dial style shows, less the one the date
// window replaces.
QList<DialText> dial_numerals(const QPointF& center, qreal dial_radius, const AnalogTheme& theme,
                              DateWindow date_window);
// "VELVIX", and on the maker's dial the footer with the maker's domain.
QList<DialText> dial_brand_texts(const QPointF& center, qreal dial_radius,
                                 const AnalogTheme& theme);
// Every text the face draws, for a check that none is cut by its box or runs into another.
QList<DialText> dial_texts(const QPointF& center, qreal dial_radius, const AnalogTheme& theme,
                           const TimeSnapshot& snapshot, bool show_date);
// The date window's day and the mini display's time, each in the box it is drawn in.
DialText date_window_dial_text(const QPointF& center, qreal dial_radius,
                               const TimeSnapshot& snapshot, const AnalogTheme& theme);
DialText mini_display_dial_text(const QPointF& center, qreal dial_radius,
                                const TimeSnapshot& snapshot);

// Shapes in the frame of a hand pointing up from the origin.
QPolygonF hour_hand_polygon(qreal length);
QPolygonF minute_hand_polygon(qreal length);
// Tick i (0 at 12 o'clock) from its inner to its outer end.
QLineF tick_line(int index, const QPointF& center, qreal dial_radius);

// Where the blueprint grid's lines cross one axis, given the centre's coordinate on it; the
// same positions serve the vertical lines (x) and the horizontal ones (y).
QList<qreal> blueprint_grid_positions(qreal center_coordinate, qreal dial_radius);

std::array<QPointF, 3> subdial_centers(const QPointF& center, qreal dial_radius);

// The maker's complication: the four bars' boxes, the sun disc's centre and the mini display.
std::array<QRectF, 4> quorvane_bar_rects(const QPointF& center, qreal dial_radius);
QPointF quorvane_sun_center(const QPointF& center, qreal dial_radius);
QRectF mini_display_rect(const QPointF& center, qreal dial_radius);
QString mini_display_text(const TimeSnapshot& snapshot);
// The copper wing behind the maker's complication, from the top of the dial to its bottom.
QPainterPath quorvane_wing_path(const QPointF& center, qreal dial_radius);

enum class Gear { Large, Small };

struct GearPlacement {
    QPointF center;
    qreal radius = 0;
    int teeth = 0;
    qreal rotation = 0;
    QString color;
};

// Seconds within the minute, milliseconds included whatever the second hand does.
qreal gear_seconds(const TimeSnapshot& snapshot);
// Both gears look the same again after one tooth pitch, which takes them 15/7 s.
inline constexpr qreal GEAR_PITCH_SECONDS = 15.0 / 7.0;
// What a moving edge (the smooth second hand's tip, a gear's tooth) moves from one paint to the
// next, in device pixels. A step of one pixel is the finest that changes more than the
// antialiasing of an edge, and still reads as gliding: the sweep at scale 1.0 then takes
// about ten steps a second, near the eight beats of a fine mechanical watch; two pixels at half
// the pace visibly tick.
inline constexpr qreal MOTION_STEP_DEVICE_PX = 1.0;
// The gears are drawn at whole steps of a pitch, fine enough that no tooth tip moves more than
// MOTION_STEP_DEVICE_PX between two steps, and no longer than the smooth second hand's own pace
// between two paints: a finite set of positions that a caller may hold as images, and a pace
// at which the second hand is drawn along with the gears.
// Steps per pitch for a dial of `device_dial_radius` device pixels.
int gear_steps_per_pitch(qreal device_dial_radius);
// The step, counted from the start of the minute, that `seconds` falls in.
int gear_step(qreal seconds, int steps_per_pitch);
// When the step begins, in seconds of the minute: the time the gears are drawn at.
qreal gear_step_seconds(int step, int steps_per_pitch);
// The time the gears are drawn at for `snapshot` on a dial of `device_dial_radius`: the start
// of its step, taken back into the minute's first pitch, where the gears look the same. Every
// time of one step of the pitch thus gives the very same pixels.
qreal gear_drawn_seconds(const TimeSnapshot& snapshot, qreal device_dial_radius);
// Clockwise rotation in degrees after `seconds` of the minute.
qreal gear_rotation(Gear gear, qreal seconds);
qreal gear_rotation(Gear gear, const TimeSnapshot& snapshot);
GearPlacement gear_placement(Gear gear, const QPointF& center, qreal dial_radius, qreal seconds);
// Gear outline around its own centre, unturned: four points per tooth.
QPolygonF gear_outline(qreal radius, int teeth);
} // namespace velvix
