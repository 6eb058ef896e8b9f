/*
 * Checks the arithmetic that decides how large, how opaque and where the window is: stored scales
 * and opacities are forced into a range, sizes follow from scale and face kind, and positions are
 * centred, pulled onto a screen, snapped to edges or given a default. The rows pass screens in as
 * plain rectangles, so the expected values do not depend on the monitors of the machine running
 * them. Each data function fills a table, and the test of the same name runs once per row. Much of
 * the position arithmetic rests on one sum: the furthest left or top that still fits is the
 * screen's far edge minus the window's size, as in 1600 − 340 = 1260.
 */
#include "support/test_home.h"

#include "velvix/window/window_placement.h"

#include <QGuiApplication>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

using namespace velvix;

// Lets the optional travel through a test table column and be fetched back by type. The macro has
// to stand at global scope, hence outside the anonymous namespace below.
Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

// Ordered comparisons with NaN are false, so a plain clamp would hand it straight back. The rows
// using it therefore expect 1.0, whereas the infinities expect the limit on their own side.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Two screens side by side, of different sizes, with a panel along the bottom of the first.
const QList<QRect> kTwoScreens = {QRect(0, 0, 1600, 870), QRect(1600, 0, 1024, 768)};

} // namespace

// Qt Test finds a table by adding _data to the test's name, so the two slots of a pair must be
// renamed together; otherwise QFETCH has no column to read. The class has no fields, so no test
// depends on what another left behind.
class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void scale_is_kept_to_the_writers_range_data();
    void scale_is_kept_to_the_writers_range();
    void opacity_is_kept_to_the_writers_range_data();
    void opacity_is_kept_to_the_writers_range();
    void mode_round_trip_comes_back_exactly_data();
    void mode_round_trip_comes_back_exactly();
    void centre_is_kept_within_half_a_pixel_data();
    void centre_is_kept_within_half_a_pixel();
    void off_screen_windows_come_onto_the_nearest_screen_data();
    void off_screen_windows_come_onto_the_nearest_screen();
    void a_dragged_window_snaps_to_the_edges_data();
    void a_dragged_window_snaps_to_the_edges();
    void default_place_is_the_first_start_place_on_the_primary_screen_data();
    void default_place_is_the_first_start_place_on_the_primary_screen();
};

void TestWindowPlacement::scale_is_kept_to_the_writers_range_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("used");
    QTest::addColumn<QSize>("digital");

    QTest::newRow("1.0") << 1.0 << 1.0 << QSize(340, 140);
    QTest::newRow("least the writers give") << 0.8 << 0.8 << QSize(272, 112);
    QTest::newRow("most the writers give") << 2.0 << 2.0 << QSize(680, 280);
    // In doubles 340 × 1.15 lands just under 391 and is cut to 390, while 140 × 1.15 comes out as
    // exactly 161. Rounding instead of cutting would make the width 391 and fail here.
    QTest::newRow("1.15 is cut, not rounded") << 1.15 << 1.15 << QSize(390, 161);
    QTest::newRow("50 would cover the screen") << 50.0 << 2.0 << QSize(680, 280);
    QTest::newRow("0.1") << 0.1 << 0.8 << QSize(272, 112);
    QTest::newRow("0") << 0.0 << 0.8 << QSize(272, 112);
    QTest::newRow("negative") << -1.0 << 0.8 << QSize(272, 112);
    QTest::newRow("infinite") << kInf << 2.0 << QSize(680, 280);
    QTest::newRow("minus infinity") << -kInf << 0.8 << QSize(272, 112);
    QTest::newRow("not a number") << kNaN << 1.0 << QSize(340, 140);
}

void TestWindowPlacement::scale_is_kept_to_the_writers_range() {
    QFETCH(double, stored);
    QFETCH(double, used);
    QFETCH(QSize, digital);
    QCOMPARE(usable_scale(stored), used);
    // The raw stored value goes in, not the corrected one, so the size function must limit the
    // scale itself: 50 has to give 680 × 280 without the caller calling usable_scale first.
    QCOMPARE(window_size_for(FaceKind::Digital, stored), digital);
}

void TestWindowPlacement::opacity_is_kept_to_the_writers_range_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("used");

    QTest::newRow("solid") << 1.0 << 1.0;
    QTest::newRow("the dialog's least") << 0.3 << 0.3;
    QTest::newRow("half") << 0.5 << 0.5;
    // Values under the range rise to 0.3 rather than falling back to solid; only the NaN row goes
    // to 1.0 without being above the range.
    QTest::newRow("0 would be invisible and still take clicks") << 0.0 << 0.3;
    QTest::newRow("-3") << -3.0 << 0.3;
    QTest::newRow("0.29") << 0.29 << 0.3;
    QTest::newRow("7") << 7.0 << 1.0;
    QTest::newRow("infinite") << kInf << 1.0;
    QTest::newRow("minus infinity") << -kInf << 0.3;
    QTest::newRow("not a number") << kNaN << 1.0;
}

void TestWindowPlacement::opacity_is_kept_to_the_writers_range() {
    QFETCH(double, stored);
    QFETCH(double, used);
    // QCOMPARE on doubles allows a tiny relative error, far smaller than the gap between 0.29 and
    // 0.3, so the row just under the limit still tells the two apart.
    QCOMPARE(usable_opacity(stored), used);
}

void TestWindowPlacement::mode_round_trip_comes_back_exactly_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("dial");

    // At scale 1.0 the sizes differ by even amounts: the dial's centre is the card's own.
    QTest::newRow("1.0 from (100, 100)") << 1.0 << QPoint(100, 100) << QPoint(140, 40);
    // The offset depends on the two sizes alone: (340 − 260) / 2 = 40 and (140 − 260) / 2 = −60,
    // the same as from (100, 100). A negative start must not change how it is rounded.
    QTest::newRow("1.0 at a negative position") << 1.0 << QPoint(-300, -20) << QPoint(-260, -80);
    // 272 × 112 and 208 × 208: 32 and −48.
    QTest::newRow("0.8") << 0.8 << QPoint(100, 100) << QPoint(132, 52);
    // 390 × 161 and 299 × 299: half pixels, dropped toward zero both ways.
    QTest::newRow("1.15") << 1.15 << QPoint(100, 100) << QPoint(145, 31);
    // 425 × 175 and 325 × 325.
    QTest::newRow("1.25") << 1.25 << QPoint(100, 100) << QPoint(150, 25);
    QTest::newRow("1.25 at odd coordinates") << 1.25 << QPoint(7, 3) << QPoint(57, -72);
    // 411 × 169 and 314 × 314.
    QTest::newRow("1.21") << 1.21 << QPoint(100, 100) << QPoint(148, 28);
    QTest::newRow("2.0") << 2.0 << QPoint(0, 0) << QPoint(80, -120);
}

void TestWindowPlacement::mode_round_trip_comes_back_exactly() {
    QFETCH(double, scale);
    QFETCH(QPoint, start);
    QFETCH(QPoint, dial);

    const QSize card_size = window_size_for(FaceKind::Digital, scale);
    const QSize dial_size = window_size_for(FaceKind::Analog, scale);
    QRect window(start, card_size);
    // A day of hourly switches: every second one comes back to the card, where it started.
    for (int hour = 0; hour < 24; ++hour) {
        // For an odd difference the direction of rounding matters. At 1.15 the way out adds 45.5
        // cut to 45, and the way back adds −45.5 cut to −45, which cancels. Rounding down both
        // times would add 45 and then −46, moving the card one pixel left on every round trip.
        const QPoint analog = centred_top_left(window, dial_size);
        QCOMPARE(analog, dial);
        // The next pass starts from this result, not from the original rectangle, so an error of
        // one pixel would add up over the twelve round trips instead of being hidden.
        window = QRect(centred_top_left(QRect(analog, dial_size), card_size), card_size);
        QCOMPARE(window.topLeft(), start);
    }
}

void TestWindowPlacement::centre_is_kept_within_half_a_pixel_data() {
    QTest::addColumn<QRect>("current");
    QTest::addColumn<QSize>("size");

    // The scales mix even and odd size differences; the odd ones are where the centre cannot be
    // kept exactly.
    for (const double scale : {0.8, 0.93, 1.0, 1.15, 1.25, 1.4, 1.5, 1.77, 2.0}) {
        const QSize card = window_size_for(FaceKind::Digital, scale);
        const QSize dial = window_size_for(FaceKind::Analog, scale);
        QTest::addRow("card to dial at %g", scale) << QRect(QPoint(100, 100), card) << dial;
        QTest::addRow("dial to card at %g", scale) << QRect(QPoint(33, 47), dial) << card;
        QTest::addRow("card to the largest card from %g", scale)
            << QRect(QPoint(500, 300), card) << window_size_for(FaceKind::Digital, 2.0);
    }
}

void TestWindowPlacement::centre_is_kept_within_half_a_pixel() {
    QFETCH(QRect, current);
    QFETCH(QSize, size);
    const QPoint top_left = centred_top_left(current, size);
    // Halving the width as a double keeps the half pixel. QRect::center() returns whole pixels and
    // would blur the very difference being measured.
    const double old_x = current.x() + current.width() / 2.0;
    const double old_y = current.y() + current.height() / 2.0;
    const double new_x = top_left.x() + size.width() / 2.0;
    const double new_y = top_left.y() + size.height() / 2.0;
    // Half a pixel is the best whole coordinates can promise: if the widths differ by 91, the
    // ideal shift is 45.5 and either neighbour is 0.5 away.
    QVERIFY2(std::abs(new_x - old_x) <= 0.5 && std::abs(new_y - old_y) <= 0.5,
             qPrintable(QStringLiteral("centre (%1, %2) became (%3, %4)")
                            .arg(old_x)
                            .arg(old_y)
                            .arg(new_x)
                            .arg(new_y)));
}

void TestWindowPlacement::off_screen_windows_come_onto_the_nearest_screen_data() {
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QRect>("window");
    // An empty optional means the window must be left where it is, which is distinct from being
    // moved to its own position.
    QTest::addColumn<std::optional<QPoint>>("moved_to");

    const QList<QRect> one = {QRect(0, 0, 1600, 900)};
    const QSize card(340, 140);
    QTest::newRow("wholly on the screen stays")
        << one << QRect(QPoint(100, 100), card) << std::optional<QPoint>();
    // At (1260, 760) the card's last column is 1599 and its last row 899, both still on the
    // screen. The next row starts one pixel further right and has to move.
    QTest::newRow("touching the right edge stays")
        << one << QRect(QPoint(1260, 760), card) << std::optional<QPoint>();
    QTest::newRow("one pixel over the right edge")
        << one << QRect(QPoint(1261, 100), card) << std::optional<QPoint>(QPoint(1260, 100));
    QTest::newRow("window_x=2200 on a 1600-pixel screen")
        << one << QRect(QPoint(2200, 100), card) << std::optional<QPoint>(QPoint(1260, 100));
    QTest::newRow("window_x=-5000")
        << one << QRect(QPoint(-5000, 300), card) << std::optional<QPoint>(QPoint(0, 300));
    // Being partly visible is not enough: 140 − 106 leaves 34 rows on the screen, yet the window
    // is still brought down to 0.
    QTest::newRow("a 34-pixel strip above the top")
        << one << QRect(QPoint(400, -106), card) << std::optional<QPoint>(QPoint(400, 0));
    QTest::newRow("far off below and left")
        << one << QRect(QPoint(-16777215, 16777215), card) << std::optional<QPoint>(QPoint(0, 760));
    // The width cannot fit, since 600 − 680 is −80, so the left edge wins and x becomes 0. The
    // height does fit, and y is limited to 400 − 280 = 120.
    QTest::newRow("larger than the screen keeps its corner on it")
        << QList<QRect>{QRect(0, 0, 600, 400)} << QRect(QPoint(300, 300), QSize(680, 280))
        << std::optional<QPoint>(QPoint(0, 120));

    // Two screens: spanning both is fully visible; a screen that is gone leaves its windows
    // to the nearest one that remains.
    QTest::newRow("spanning two screens stays")
        << kTwoScreens << QRect(QPoint(1500, 200), card) << std::optional<QPoint>();
    // The card reaches down to 840 on a screen ending at 768, so it rises to 768 − 140 = 628. It
    // must not go to the taller first screen, which it does not touch.
    QTest::newRow("below the shorter screen goes to the one it overlaps most")
        << kTwoScreens << QRect(QPoint(1700, 700), card)
        << std::optional<QPoint>(QPoint(1700, 628));
    QTest::newRow("under the first screen's panel")
        << kTwoScreens << QRect(QPoint(200, 800), card) << std::optional<QPoint>(QPoint(200, 730));
    // The limit includes the screen's own offset: 1600 + 1024 − 340 = 2284.
    QTest::newRow("where a third screen was, right of both")
        << kTwoScreens << QRect(QPoint(2900, 50), card) << std::optional<QPoint>(QPoint(2284, 50));
    QTest::newRow("where a screen above the first was")
        << kTwoScreens << QRect(QPoint(300, -900), card) << std::optional<QPoint>(QPoint(300, 0));
    QTest::newRow("no screen at all: left alone")
        << QList<QRect>() << QRect(QPoint(2200, 100), card) << std::optional<QPoint>();
}

void TestWindowPlacement::off_screen_windows_come_onto_the_nearest_screen() {
    QFETCH(QList<QRect>, areas);
    QFETCH(QRect, window);
    QFETCH(std::optional<QPoint>, moved_to);

    const std::optional<QPoint> placed = position_on_screens(window, areas);
    QCOMPARE(placed.has_value(), moved_to.has_value());
    // The has_value comparison above has already failed the row if only one side is empty, so past
    // this point both optionals hold a point and may be dereferenced.
    if (!placed)
        return;
    QCOMPARE(*placed, *moved_to);
    // Wherever it lands, it is wholly on one of the screens.
    const QRect result(*placed, window.size());
    // A window wider or taller than an area can never be contained in it, so such an area counts
    // as passed. For the oversized row the exact position is therefore checked only by the
    // comparison above.
    bool inside = false;
    for (const QRect& area : areas)
        inside = inside || area.contains(result) ||
                 (window.width() > area.width() || window.height() > area.height());
    QVERIFY(inside);
}

void TestWindowPlacement::a_dragged_window_snaps_to_the_edges_data() {
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QPoint>("dragged_to");
    QTest::addColumn<QPoint>("shown_at");

    // A panel of 30 px at the bottom of a 1600 x 900 screen.
    const QList<QRect> one = {QRect(0, 0, 1600, 870)};
    QTest::newRow("far from every edge") << one << QPoint(400, 300) << QPoint(400, 300);
    // Twelve pixels is the last distance that snaps and thirteen the first that does not, on
    // either side of the edge. These rows are tied to DRAG_SNAP_REACH_PX and need new numbers if
    // it changes.
    QTest::newRow("12 px from the left") << one << QPoint(12, 300) << QPoint(0, 300);
    QTest::newRow("13 px from the left") << one << QPoint(13, 300) << QPoint(13, 300);
    QTest::newRow("past the left edge") << one << QPoint(-12, 300) << QPoint(0, 300);
    // Snapping is not the same as bringing a window back on screen: one dragged further past the
    // edge than the reach stays partly outside.
    QTest::newRow("13 px past it") << one << QPoint(-13, 300) << QPoint(-13, 300);
    QTest::newRow("near the top") << one << QPoint(400, 7) << QPoint(400, 0);
    QTest::newRow("near the right") << one << QPoint(1600 - 340 - 10, 300) << QPoint(1260, 300);
    QTest::newRow("onto the panel's edge") << one << QPoint(400, 870 - 140 + 9) << QPoint(400, 730);
    // Both axes snap in one call, from opposite sides: x goes from 1265 back to 1260 and y from
    // 719 on to 730.
    QTest::newRow("into the bottom-right corner")
        << one << QPoint(1600 - 340 + 5, 870 - 140 - 11) << QPoint(1260, 730);
    QTest::newRow("second screen's left edge")
        << kTwoScreens << QPoint(1600 + 8, 200) << QPoint(1600, 200);
    QTest::newRow("second screen's bottom, shorter than the first")
        << kTwoScreens << QPoint(1800, 768 - 140 + 4) << QPoint(1800, 628);
    QTest::newRow("on no screen: left alone") << one << QPoint(2000, 1000) << QPoint(2000, 1000);
    // At (5, 5) a screen at the origin would pull the window to its corner; with an empty list
    // there is no edge to snap to.
    QTest::newRow("no screen at all") << QList<QRect>() << QPoint(5, 5) << QPoint(5, 5);
}

void TestWindowPlacement::a_dragged_window_snaps_to_the_edges() {
    QFETCH(QList<QRect>, areas);
    QFETCH(QPoint, dragged_to);
    QFETCH(QPoint, shown_at);
    const QSize card(340, 140);
    QCOMPARE(snapped_to_edges(QRect(dragged_to, card), areas, DRAG_SNAP_REACH_PX), shown_at);
}

void TestWindowPlacement::default_place_is_the_first_start_place_on_the_primary_screen_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("primary");
    QTest::addColumn<QPoint>("place");

    const QSize card(340, 140);
    QTest::newRow("primary at the origin") << card << QRect(0, 0, 1600, 870) << QPoint(100, 100);
    QTest::newRow("dial at 1.25") << QSize(325, 325) << QRect(0, 0, 1600, 870) << QPoint(100, 100);
    // The start place is (100, 100) on the whole desktop, not relative to the primary screen, and
    // is then limited to that screen. Here x rises to 1600, not 1700, and y stays at 100.
    QTest::newRow("primary right of another screen")
        << card << QRect(1600, 0, 1024, 768) << QPoint(1600, 100);
    QTest::newRow("primary below another") << card << QRect(0, 900, 1920, 1040) << QPoint(100, 900);
    // The screen ends at x = 0, so the furthest left that fits is 0 − 340 = −340, while y = 100
    // already fits.
    QTest::newRow("primary left of the origin")
        << card << QRect(-1280, 0, 1280, 1024) << QPoint(-340, 100);
    // Both axes run out of room before 100: 400 − 340 and 200 − 140 both leave 60.
    QTest::newRow("a small primary") << card << QRect(0, 0, 400, 200) << QPoint(60, 60);
    QTest::newRow("primary narrower than the window")
        << card << QRect(0, 0, 300, 600) << QPoint(0, 100);
    // A default QRect is empty, and the start place comes back without being limited to it.
    QTest::newRow("no screen") << card << QRect() << QPoint(100, 100);
}

void TestWindowPlacement::default_place_is_the_first_start_place_on_the_primary_screen() {
    QFETCH(QSize, size);
    QFETCH(QRect, primary);
    QFETCH(QPoint, place);

    QCOMPARE(default_place(size, primary), place);
}

// The class is declared in this source file, so the moc output has to be included after it;
// without that include the Q_OBJECT parts would be undefined at link time.
VELVIX_TEST_MAIN(TestWindowPlacement, QGuiApplication)
#include "tst_window_placement.moc"
