/*
 * Checks the numbers behind the analog face: radii, hand shapes, ticks, boxes, gear motion, bar
 * and wing positions. Most tests come in pairs, where a data slot fills a table of inputs and
 * expected values and the test slot of the same name runs once for each row; the rest compute
 * their expectations in place. Positions are mostly written as the dial centre plus a fraction of
 * the dial radius, so a changed proportion shows up as a changed factor. The gear tests build on
 * one another: outline, rotation over time, division of a pitch into steps, then the placement
 * that combines them. The tests share no mutable state and need no particular order.
 */
#include "support/analog_dial.h"
#include "support/test_home.h"

#include "velvix/core/face_kind.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_geometry.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/base_theme.h"

#include <QCoreApplication>
#include <QPainterPath>
#include <QTest>
#include <QTransform>

#include <cmath>
#include <numbers>
#include <tuple>

using namespace velvix;
using namespace velvix::test;
using namespace Qt::StringLiterals;

// These declarations must stand at global scope and before the first use in addColumn or column,
// since a test table stores its cells by meta type.
Q_DECLARE_METATYPE(velvix::AnalogTheme)
Q_DECLARE_METATYPE(velvix::Complication)
Q_DECLARE_METATYPE(velvix::Gear)
Q_DECLARE_METATYPE(velvix::TimeSnapshot)

namespace {

// QFETCH without a local variable, for columns read once.
template <typename T> T column(const char* name) {
    // The type must be exactly the one given to addColumn: qData looks the cell up by name and
    // checks its type id. The cell stays owned by the table, so its value is copied out.
    return *static_cast<T*>(QTest::qData(name, qMetaTypeId<T>()));
}

// Compares two outlines without regard to the order of their points. A gear turned by whole
// pitches covers the same shape, but its point i has moved to the place of another tooth's point,
// so a comparison by index would fail.
bool same_point_set(const QPolygonF& a, const QPolygonF& b) {
    // With equal sizes, matching in one direction is enough as long as the points of a outline lie
    // further apart than the tolerance, as a gear's corners do.
    if (a.size() != b.size())
        return false;
    for (const QPointF& p : a) {
        bool found = false;
        for (const QPointF& q : b)
            found = found || QLineF(p, q).length() < 1e-6;
        if (!found)
            return false;
    }
    return true;
}

} // namespace

// Where the analog face's parts lie and how large they are, checked as numbers: no painter,
// no pixels.
class TestAnalogGeometry : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds a table by name: geometry_data fills the rows for geometry, and so on down the
    // list. Rename both slots of a pair together, or the test runs without its rows.
    void geometry_data();
    void geometry();
    void font_sizes_data();
    void font_sizes();
    void complication_choice_data();
    void complication_choice();
    void dial_boxes();
    void hand_shapes_data();
    void hand_shapes();
    void ticks_data();
    void ticks();
    void blueprint_positions_data();
    void blueprint_positions();
    void gear_outline_shape();
    void gear_rotation_values_data();
    void gear_rotation_values();
    void gear_steps_data();
    void gear_steps();
    void gear_turns_whole_pitches_data();
    void gear_turns_whole_pitches();
    void gear_placements();
    void mini_display_and_date_text_data();
    void mini_display_and_date_text();
    void quorvane_bars();
    void quorvane_wing();
};

void TestAnalogGeometry::geometry_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QPointF>("center");
    QTest::addColumn<qreal>("face_radius");
    QTest::addColumn<qreal>("dial_radius");
    QTest::addColumn<qreal>("hour");
    QTest::addColumn<qreal>("minute");
    QTest::addColumn<qreal>("second");
    QTest::addColumn<qreal>("cap");

    // Half the shorter side less 8 gives the face radius: 260 / 2 - 8 = 122. The rest are
    // fractions of that: dial 0.92 (112.24), hour hand 0.55 (67.1), minute hand 0.78 (95.16),
    // second hand 0.84 (102.48) and cap 0.08 (9.76).
    QTest::newRow("260 (scale 1.0)") << QRectF(0, 0, 260, 260) << QPointF(130, 130) << 122.0
                                     << 112.24 << 67.1 << 95.16 << 102.48 << 9.76;
    QTest::newRow("208 (scale 0.8)") << QRectF(0, 0, 208, 208) << QPointF(104, 104) << 96.0 << 88.32
                                     << 52.8 << 74.88 << 80.64 << 7.68;
    // The margin of 8 does not scale, so a window twice as large has a face radius of 252, not
    // 244.
    QTest::newRow("520 (scale 2.0)") << QRectF(0, 0, 520, 520) << QPointF(260, 260) << 252.0
                                     << 231.84 << 138.6 << 196.56 << 211.68 << 20.16;
    // The radius comes from the height, 140 / 2 - 8 = 62, while the centre is still halved on each
    // axis.
    QTest::newRow("340x140 uses the shorter side")
        << QRectF(0, 0, 340, 140) << QPointF(170, 70) << 62.0 << 57.04 << 34.1 << 48.36 << 52.08
        << 4.96;
    // An offset moves the centre by (10, 20) and leaves the lengths as in the first row.
    QTest::newRow("offset rectangle") << QRectF(10, 20, 260, 260) << QPointF(140, 150) << 122.0
                                      << 112.24 << 67.1 << 95.16 << 102.48 << 9.76;
}

void TestAnalogGeometry::geometry() {
    QFETCH(QRectF, rect);
    const AnalogGeometry g = analog_geometry(rect);
    // QCOMPARE on floating-point values allows a tiny relative difference, so products such as
    // 0.92 * 122 need not match the literals bit for bit.
    QCOMPARE(g.center, column<QPointF>("center"));
    QCOMPARE(g.face_radius, column<qreal>("face_radius"));
    QCOMPARE(g.dial_radius, column<qreal>("dial_radius"));
    QCOMPARE(g.hour_hand_length, column<qreal>("hour"));
    QCOMPARE(g.minute_hand_length, column<qreal>("minute"));
    QCOMPARE(g.second_hand_length, column<qreal>("second"));
    QCOMPARE(g.cap_radius, column<qreal>("cap"));
    // The smallest face here has a radius of 62. The limit itself is probed in the renderer tests,
    // where 10 draws nothing and 10.5 draws.
    QVERIFY(g.is_drawable());
}

void TestAnalogGeometry::font_sizes_data() {
    QTest::addColumn<qreal>("dial_radius");
    QTest::addColumn<int>("roman");
    QTest::addColumn<int>("arabic");
    QTest::addColumn<int>("brand");
    QTest::addColumn<int>("footer");
    QTest::addColumn<int>("date");
    QTest::addColumn<int>("mini");

    // Sizes are whole points, cut rather than rounded. The renderer tests compute the date as 0.65
    // * 0.16 r and the mini display as 0.55 * 0.18 r; at r = 231.84 the latter is 22.95 and gives
    // 22, and at 88.32 it is 8.74 and gives 8.
    QTest::newRow("r 112.24") << 112.24 << 15 << 14 << 8 << 7 << 11 << 11;
    QTest::newRow("r 88.32") << 88.32 << 12 << 11 << 7 << 5 << 9 << 8;
    QTest::newRow("r 231.84") << 231.84 << 32 << 30 << 18 << 15 << 24 << 22;
}

void TestAnalogGeometry::font_sizes() {
    QFETCH(qreal, dial_radius);
    const DialFontSizes sizes = dial_font_sizes(dial_radius);
    QCOMPARE(sizes.roman_numerals, column<int>("roman"));
    QCOMPARE(sizes.arabic_numerals, column<int>("arabic"));
    QCOMPARE(sizes.brand, column<int>("brand"));
    QCOMPARE(sizes.footer, column<int>("footer"));
    QCOMPARE(sizes.date, column<int>("date"));
    QCOMPARE(sizes.mini_display, column<int>("mini"));
}

void TestAnalogGeometry::complication_choice_data() {
    QTest::addColumn<AnalogTheme>("face");
    QTest::addColumn<Complication>("complication");
    QTest::addColumn<bool>("date_when_shown");

    // A face shows one complication even when several flags are set. The rows fix the order:
    // quorvane, sub-dials, gears, HUD, grid.
    QTest::newRow("quorvane_chronometer")
        << theme("quorvane_chronometer") << Complication::Quorvane << false;
    QTest::newRow("classic_swiss") << theme("classic_swiss") << Complication::None << true;
    QTest::newRow("modern_minimal") << theme("modern_minimal") << Complication::None << true;
    QTest::newRow("steampunk_gear")
        << theme("steampunk_gear") << Complication::SteampunkGears << true;
    QTest::newRow("luxury_chronograph")
        << theme("luxury_chronograph") << Complication::ChronographSubdials << true;
    QTest::newRow("dark_vector") << theme("dark_vector") << Complication::VectorHud << true;
    QTest::newRow("blueprint") << theme("blueprint") << Complication::BlueprintGrid << true;

    AnalogTheme both = theme("luxury_chronograph");
    both.has_gears = true;
    QTest::newRow("sub-dials beat gears") << both << Complication::ChronographSubdials << true;

    // The dial style alone is enough to select the bars, and it also rules out the date window.
    AnalogTheme quorvane_style = theme("quorvane_chronometer");
    quorvane_style.has_quorvane_bars = false;
    QTest::newRow("quorvane style without the flag")
        << quorvane_style << Complication::Quorvane << false;

    // The reverse case: the flag selects the bars on another dial style, yet the date window
    // stays. The date therefore depends on the style, not on the chosen complication.
    AnalogTheme bars_on_classic = theme("classic_swiss");
    bars_on_classic.has_quorvane_bars = true;
    bars_on_classic.has_subdials = true;
    QTest::newRow("bars flag on a classic dial beats sub-dials")
        << bars_on_classic << Complication::Quorvane << true;

    AnalogTheme gears_and_hud = theme("steampunk_gear");
    gears_and_hud.has_crosshair = true;
    gears_and_hud.has_blueprint_grid = true;
    QTest::newRow("gears beat the HUD") << gears_and_hud << Complication::SteampunkGears << true;

    AnalogTheme hud_and_grid = theme("dark_vector");
    hud_and_grid.has_blueprint_grid = true;
    QTest::newRow("HUD beats the grid") << hud_and_grid << Complication::VectorHud << true;
}

void TestAnalogGeometry::complication_choice() {
    QFETCH(AnalogTheme, face);
    QCOMPARE(complication_for(face), column<Complication>("complication"));
    QCOMPARE(shows_date_window(face, true), column<bool>("date_when_shown"));
    // A theme can only withhold the date window, never force it on when the user's setting is off.
    QVERIFY(!shows_date_window(face, false));
}

void TestAnalogGeometry::dial_boxes() {
    const QRectF date = date_window_rect(kCenter, kr);
    // The window spans 0.42 r to 0.64 r right of the centre and is centred on the 3 o'clock line.
    QCOMPARE(date.left(), kC + 0.42 * kr);
    QCOMPARE(date.width(), 0.22 * kr);
    QCOMPARE(date.height(), 0.16 * kr);
    QCOMPARE(date.center().y(), kC);

    const QRectF display = mini_display_rect(kCenter, kr);
    QCOMPARE(display.center().x(), kC);
    // The top lies 0.48 r above the centre and the height is 0.18 r, so the display ends 0.30 r
    // above it.
    QCOMPARE(display.top(), kC - 0.48 * kr);
    QCOMPARE(display.width(), 0.44 * kr);
    QCOMPARE(display.height(), 0.18 * kr);

    const auto centers = subdial_centers(kCenter, kr);
    // The index carries meaning: 0 is the sub-dial at 9 o'clock, 1 at 3 and 2 at 6. Reordering the
    // array would swap the dials for callers that go by index.
    QCOMPARE(centers[0], QPointF(kC - 0.44 * kr, kC));
    QCOMPARE(centers[1], QPointF(kC + 0.44 * kr, kC));
    QCOMPARE(centers[2], QPointF(kC, kC + 0.44 * kr));
}

void TestAnalogGeometry::hand_shapes_data() {
    QTest::addColumn<QPolygonF>("shape");
    QTest::addColumn<QPolygonF>("expected");

    // L = 67.1, w = 8.052 and L = 95.16, w = 7.6128, as on the default dial.
    QTest::newRow("hour") << hour_hand_polygon(67.1)
                          << QPolygonF({{-4.026, 10.065},
                                        {-4.026, -50.325},
                                        {0, -67.1},
                                        {4.026, -50.325},
                                        {4.026, 10.065}});
    // Hands are built around the pivot at the origin, pointing to 12, so the tip has a negative y.
    // The hour hand is 0.12 L wide with its tail at 0.15 L and shoulders at 0.75 L; the minute
    // hand is 0.08 L wide with 0.18 L and 0.85 L. For L = 95.16 that gives a half width of 3.8064,
    // a tail of 17.1288 and shoulders at 80.886.
    QTest::newRow("minute") << minute_hand_polygon(95.16)
                            << QPolygonF({{-3.8064, 17.1288},
                                          {-3.8064, -80.886},
                                          {0, -95.16},
                                          {3.8064, -80.886},
                                          {3.8064, 17.1288}});
}

void TestAnalogGeometry::hand_shapes() {
    QFETCH(QPolygonF, shape);
    QFETCH(QPolygonF, expected);
    // A failed QCOMPARE returns from the test, so the loop below cannot index past the shorter
    // polygon.
    QCOMPARE(shape.size(), expected.size());
    for (qsizetype i = 0; i < shape.size(); ++i) {
        QVERIFY2(QLineF(shape[i], expected[i]).length() < 1e-9, qPrintable(QString::number(i)));
    }
}

void TestAnalogGeometry::ticks_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QPointF>("inner");
    QTest::addColumn<QPointF>("outer");

    // Hour ticks run from 0.82 r to 0.94 r and minute ticks from 0.89 r, so both kinds end on the
    // same circle.
    QTest::newRow("0 is an hour tick at 12")
        << 0 << QPointF(kC, kC - 0.82 * kr) << QPointF(kC, kC - 0.94 * kr);
    QTest::newRow("15 at 3 o'clock")
        << 15 << QPointF(kC + 0.82 * kr, kC) << QPointF(kC + 0.94 * kr, kC);
    QTest::newRow("30 at 6 o'clock")
        << 30 << QPointF(kC, kC + 0.82 * kr) << QPointF(kC, kC + 0.94 * kr);
    QTest::newRow("45 at 9 o'clock")
        << 45 << QPointF(kC - 0.82 * kr, kC) << QPointF(kC - 0.94 * kr, kC);
    // One index is 6 degrees, a sixtieth of a turn. Angles count clockwise from 12, hence sine for
    // x and minus cosine for y; index 59 mirrors index 1 by changing only the sign of the x
    // offset.
    const qreal a = 6.0 * std::numbers::pi / 180.0;
    QTest::newRow("1 is a minute tick")
        << 1 << QPointF(kC + 0.89 * kr * std::sin(a), kC - 0.89 * kr * std::cos(a))
        << QPointF(kC + 0.94 * kr * std::sin(a), kC - 0.94 * kr * std::cos(a));
    QTest::newRow("59 just before 12")
        << 59 << QPointF(kC - 0.89 * kr * std::sin(a), kC - 0.89 * kr * std::cos(a))
        << QPointF(kC - 0.94 * kr * std::sin(a), kC - 0.94 * kr * std::cos(a));
}

void TestAnalogGeometry::ticks() {
    QFETCH(int, index);
    const QLineF line = tick_line(index, kCenter, kr);
    // The first point of the line is the inner end. Distances are checked instead of equality
    // because the coordinates pass through sine and cosine.
    QVERIFY(QLineF(line.p1(), column<QPointF>("inner")).length() < 1e-9);
    QVERIFY(QLineF(line.p2(), column<QPointF>("outer")).length() < 1e-9);
}

void TestAnalogGeometry::blueprint_positions_data() {
    QTest::addColumn<qreal>("center");
    QTest::addColumn<qreal>("dial_radius");

    QTest::newRow("260 window") << 130.0 << 112.24;
    QTest::newRow("208 window") << 104.0 << 88.32;
    QTest::newRow("520 window") << 260.0 << 231.84;
    // On a window that is not square the two axes have different centres but share the radius from
    // the shorter side: 0.92 * 62 = 57.04 around x = 170.
    QTest::newRow("340x140 window, x axis") << 170.0 << 57.04;
}

void TestAnalogGeometry::blueprint_positions() {
    QFETCH(qreal, center);
    QFETCH(qreal, dial_radius);
    const QList<qreal> positions = blueprint_grid_positions(center, dial_radius);
    // The eight lines run from -0.85 r to +0.69 r in steps of 0.22 r, so the grid is not symmetric
    // about the centre. For the 260 window the first lies at 130 - 95.404 = 34.596.
    QCOMPARE(positions.size(), 8);
    for (int k = 0; k < 8; ++k)
        QVERIFY(std::abs(positions[k] - (center + (-0.85 + 0.22 * k) * dial_radius)) < 1e-9);
}

void TestAnalogGeometry::gear_outline_shape() {
    const qreal radius = 0.35 * kr;
    const QPolygonF outline = gear_outline(radius, 14);
    // Four corners for each of 14 teeth; the last point does not repeat the first.
    QCOMPARE(outline.size(), 56);
    const qreal step = 360.0 / 14;
    // Within one pitch the outline goes root, tip, tip, root, at these fractions. The last tenth
    // of the pitch is the valley floor before the next tooth. For k = 1 and j = 2 the corner lies
    // at 1.6 * 25.714 = 41.14 degrees on the full radius.
    const qreal fractions[4] = {0, 0.3, 0.6, 0.9};
    for (int k = 0; k < 14; ++k) {
        for (int j = 0; j < 4; ++j) {
            const QPointF p = outline[4 * k + j];
            const qreal rho = (j == 1 || j == 2) ? radius : 0.8 * radius;
            const qreal a = (k + fractions[j]) * step * std::numbers::pi / 180.0;
            QVERIFY2(QLineF(p, QPointF(rho * std::cos(a), rho * std::sin(a))).length() < 1e-9,
                     qPrintable(QStringLiteral("tooth %1 point %2").arg(k).arg(j + 1)));
        }
    }
}

void TestAnalogGeometry::gear_rotation_values_data() {
    QTest::addColumn<TimeSnapshot>("snapshot");
    QTest::addColumn<qreal>("large");
    QTest::addColumn<qreal>("small");

    // At 7:05:00 both angles are zero, so hours and minutes add nothing; only seconds and
    // milliseconds turn the gears.
    QTest::newRow("t = 0 is unturned") << at(7, 5, 0, 0) << 0.0 << 0.0;
    // The large gear turns 12 degrees a second and the small one 16.8 the other way: 30.5 * 12 =
    // 366 and 30.5 * -16.8 = -512.4. The speeds are in the ratio 14 to 10, the inverse of the
    // tooth counts, so both gears pass teeth at the same rate. Angles are not reduced to one turn.
    QTest::newRow("t = 30.5") << at(7, 5, 30, 500) << 366.0 << -512.4;
    QTest::newRow("t = 1") << at(7, 5, 1, 0) << 12.0 << -16.8;
    QTest::newRow("t = 59.999") << at(7, 5, 59, 999) << 719.988 << -1007.9832;
}

void TestAnalogGeometry::gear_rotation_values() {
    QFETCH(TimeSnapshot, snapshot);
    // An absolute tolerance is used because the first row expects zero, around which a relative
    // comparison leaves no slack.
    QVERIFY(std::abs(gear_rotation(Gear::Large, snapshot) - column<qreal>("large")) < 1e-9);
    QVERIFY(std::abs(gear_rotation(Gear::Small, snapshot) - column<qreal>("small")) < 1e-9);
}

void TestAnalogGeometry::gear_steps_data() {
    QTest::addColumn<qreal>("device_dial_radius");
    QTest::addColumn<int>("steps");
    // The sweep's pace sets the steps at every size: its tip (0.84 / 0.92 r out) moves a pixel
    // in 93.2 ms at scale 1.0, where the small gear's teeth (2 pi 0.26 r / 10 a pitch) would
    // need only 19 steps.
    QTest::newRow("scale 1.0") << 112.24 << 23;
    // Radii are in device pixels, so scale and device pixel ratio both multiply 112.24. A pitch
    // lasts 60 / 28 = 2.143 s; divided by the 93.2 ms the sweep's tip needs for a pixel this gives
    // 23 steps, and twice the radius needs twice as many.
    QTest::newRow("scale 2.0") << 224.48 << 46;
    QTest::newRow("scale 2.0 at ratio 2") << 448.96 << 92;
    // The count must not fall to zero, since it divides the pitch.
    QTest::newRow("a dial too small to draw") << 0.0 << 1;
}

void TestAnalogGeometry::gear_steps() {
    QFETCH(qreal, device_dial_radius);
    QFETCH(int, steps);
    QCOMPARE(gear_steps_per_pitch(device_dial_radius), steps);

    // No tooth tip moves more than a pixel from one step to the next, and a step is no longer
    // than the sweep takes from one paint to the next: a pixel of its tip, or a frame.
    const qreal step_seconds = gear_step_seconds(1, steps);
    // The small gear turns backwards, so the sign is dropped before its travel is compared with a
    // limit.
    const auto radians = [](qreal degrees) {
        return std::abs(degrees) * std::numbers::pi / 180;
    };
    for (const Gear gear : {Gear::Large, Gear::Small}) {
        // Only the radius is used here, so the centre and the time passed in do not matter. At
        // scale 1.0 a step moves the large gear's tips about 0.77 px and the small gear's about
        // 0.80 px.
        const GearPlacement at = gear_placement(gear, QPointF(), device_dial_radius, 0);
        QVERIFY(radians(gear_rotation(gear, step_seconds)) * at.radius <=
                MOTION_STEP_DEVICE_PX + 1e-9);
    }
    // Both lengths are fractions of the face radius, so this turns one into the other: 112.24 /
    // 0.92 * 0.84 = 102.48.
    const qreal second_hand = 0.84 / 0.92 * device_dial_radius;
    // The row with radius zero has no sweep to keep pace with, and the division below would have
    // no finite result.
    if (second_hand > 0) {
        const qreal pixel = MOTION_STEP_DEVICE_PX / (radians(6) * second_hand);
        // The longer of the two times is the bound: when the tip crosses a pixel faster than
        // frames arrive, the frame interval sets the pace.
        QVERIFY(step_seconds <= std::max(pixel, TICK_INTERVAL_MS / 1000.0) + 1e-9);
    }
    // A step begins where the one before it ends, also on the minute's whole pitches (every
    // 15 s), and a minute holds 28 pitches of steps.
    for (const int step : {0, 1, steps - 1, 7 * steps, 28 * steps - 1}) {
        const qreal begins = gear_step_seconds(step, steps);
        // The exact start of a step must already count as that step. If rounding dropped it into
        // the one before, the gears would lag by a step at these moments.
        QCOMPARE(gear_step(begins, steps), step);
        QCOMPARE(gear_step(begins + 0.999 * step_seconds, steps), step);
    }
    // Steps count from the start of the minute, not from the start of a pitch. 15 s is 15 * 28 /
    // 60 = 7 pitches, which is step 161 at 23 steps a pitch.
    QCOMPARE(gear_step(15.0, steps), 7 * steps);
    QCOMPARE(gear_step(59.999, steps), 28 * steps - 1);
}

void TestAnalogGeometry::gear_turns_whole_pitches_data() {
    QTest::addColumn<Gear>("gear");
    QTest::addColumn<int>("teeth");
    QTest::addColumn<qreal>("seconds");
    QTest::addColumn<bool>("looks_unturned");

    // After 15 s the large gear has turned 180 degrees, 7 pitches of 25.714, and the small one
    // -252 degrees, 7 pitches of 36. A minute is 28 pitches for both, so the gears can start again
    // from zero without a visible jump. After 1 s both stand at 0.47 of a pitch and look turned.
    for (const auto& [gear, teeth, name] :
         {std::tuple{Gear::Large, 14, "large"}, std::tuple{Gear::Small, 10, "small"}}) {
        QTest::addRow("%s after a whole minute", name) << gear << teeth << 60.0 << true;
        QTest::addRow("%s after 15 s", name) << gear << teeth << 15.0 << true;
        QTest::addRow("%s after 30.5 s", name) << gear << teeth << 30.5 << false;
        QTest::addRow("%s after 1 s", name) << gear << teeth << 1.0 << false;
    }
}

void TestAnalogGeometry::gear_turns_whole_pitches() {
    QFETCH(Gear, gear);
    QFETCH(int, teeth);
    QFETCH(qreal, seconds);
    // The radius of 40 is arbitrary: whether a turn maps the outline onto itself depends only on
    // the tooth count.
    const QPolygonF outline = gear_outline(40, teeth);
    const QPolygonF turned = QTransform().rotate(gear_rotation(gear, seconds)).map(outline);
    QCOMPARE(same_point_set(turned, outline), column<bool>("looks_unturned"));
}

void TestAnalogGeometry::gear_placements() {
    // 30.5 s is used because its angle, 366 degrees, would show up as 6 if the placement reduced
    // it to one turn.
    const GearPlacement large = gear_placement(Gear::Large, kCenter, kr, 30.5);
    QCOMPARE(large.center, QPointF(kC - 0.28 * kr, kC - 0.22 * kr));
    QCOMPARE(large.radius, 0.35 * kr);
    QCOMPARE(large.teeth, 14);
    QCOMPARE(large.rotation, 366.0);
    QCOMPARE(large.color, u"#B45309"_s);

    const GearPlacement small = gear_placement(Gear::Small, kCenter, kr, 0);
    // The small gear sits below and right of the centre, the large one above and left.
    QCOMPARE(small.center, QPointF(kC + 0.32 * kr, kC + 0.25 * kr));
    QCOMPARE(small.radius, 0.26 * kr);
    QCOMPARE(small.teeth, 10);
    QCOMPARE(small.rotation, 0.0);
    QCOMPARE(small.color, u"#78350F"_s);

    // The gears never touch: centres 0.762 r apart, radii summing to 0.61 r.
    QVERIFY(QLineF(large.center, small.center).length() > large.radius + small.radius);
}

void TestAnalogGeometry::mini_display_and_date_text_data() {
    QTest::addColumn<TimeSnapshot>("snapshot");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("date");

    QTest::newRow("3:07 in the morning") << at(3, 7, 0, 0, 7) << u"03:07"_s << u"07"_s;
    // The text uses a 12-hour clock with two digits and no morning or afternoon mark, so 15:07 and
    // 3:07 read the same.
    QTest::newRow("15:07 drops the afternoon") << at(15, 7, 0, 0, 1) << u"03:07"_s << u"01"_s;
    // Hours 0 and 12 both show as 12; a plain remainder by 12 would give 00.
    QTest::newRow("midnight") << at(0, 0, 0, 0, 31) << u"12:00"_s << u"31"_s;
    // Rows that leave out the day rely on the default of the at helper, which is why they expect
    // 30.
    QTest::newRow("noon") << at(12, 0) << u"12:00"_s << u"30"_s;
    // Seconds are dropped, not rounded: 13:05:59.999 still reads 01:05.
    QTest::newRow("13:05") << at(13, 5, 59, 999, 10) << u"01:05"_s << u"10"_s;
    QTest::newRow("23:59") << at(23, 59) << u"11:59"_s << u"30"_s;
}

void TestAnalogGeometry::mini_display_and_date_text() {
    QFETCH(TimeSnapshot, snapshot);
    QCOMPARE(mini_display_text(snapshot), column<QString>("display"));
    QCOMPARE(date_window_text(snapshot), column<QString>("date"));
}

void TestAnalogGeometry::quorvane_bars() {
    const auto bars = quorvane_bar_rects(kCenter, kr);
    // These are 0.16, 0.28, 0.42 and 0.58 times the default radius, rounded to two decimals, hence
    // the wider tolerance of 0.01 below.
    const qreal heights[4] = {17.96, 31.43, 47.14, 65.10};
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(std::abs(bars[i].height() - heights[i]) < 0.01, qPrintable(QString::number(i)));
        // The bars share a baseline and grow upwards. Each is 0.11 r wide and starts 0.13 r after
        // the last, leaving gaps of 0.02 r.
        QCOMPARE(bars[i].bottom(), kC + 0.68 * kr);
        QCOMPARE(bars[i].width(), 0.11 * kr);
        QVERIFY(std::abs(bars[i].left() - (kC - 0.08 * kr + 0.13 * kr * i)) < 1e-9);
    }
    const QPointF sun = quorvane_sun_center(kCenter, kr);
    // The sun stands over the tallest bar: x is 0.31 r + 0.055 r = 0.365 r right of the centre,
    // and y is 0.10 r - 0.09 r = 0.01 r below it.
    QVERIFY(std::abs(sun.x() - bars[3].center().x()) < 1e-9);
    QVERIFY(std::abs(sun.y() - (bars[3].top() - 0.09 * kr)) < 1e-9);
}

void TestAnalogGeometry::quorvane_wing() {
    // Two curves from the 12 o'clock end of the wing down to its 6 o'clock end and back, the
    // whole of it on the dial and most of it right of the centre line.
    const QPainterPath wing = quorvane_wing_path(kCenter, kr);
    // A path stores one element for the starting point and three for each cubic curve, two control
    // points and an end, so two curves make seven. The points on the path itself are therefore
    // elements 0, 3 and 6.
    QCOMPARE(wing.elementCount(), 7);
    const QPointF top(kC, kC - 0.95 * kr);
    const QPointF bottom(kC, kC + 0.95 * kr);
    QCOMPARE(QPointF(wing.elementAt(0)), top);
    QCOMPARE(QPointF(wing.elementAt(3)), bottom);
    QCOMPARE(QPointF(wing.elementAt(6)), top);
    int right_of_centre = 0;
    for (int i = 0; i <= 100; ++i) {
        // The divisor must be floating-point, as integer division would sample the start for each
        // i below 100.
        const QPointF point = wing.pointAtPercent(i / 100.0);
        QVERIFY2(QLineF(kCenter, point).length() <= 0.95 * kr + 1e-9,
                 qPrintable(QString::number(i)));
        // Points exactly on the centre line, such as both ends of the wing, do not count as right
        // of it.
        right_of_centre += point.x() > kC ? 1 : 0;
    }
    QVERIFY(right_of_centre > 50);
}

// A core application is enough here because nothing is painted; the renderer tests, which draw
// text, run under QGuiApplication.
VELVIX_TEST_MAIN(TestAnalogGeometry, QCoreApplication)

#include "tst_analog_geometry.moc"
