/*
 * Checks how the step from a painted frame to the next is turned into one of three outcomes: paint
 * nothing, paint a region, or paint the whole window. The table slot turns settings, time, size,
 * pixel ratio and alert state into two frame keys, hands them to the decision in painted-then-next
 * order, and compares outcome and region. Two further slots call the region helpers for hands and
 * digits directly, and one covers the start with no painted frame.
 */
#include "support/test_home.h"

#include "velvix/core/time_engine.h"
#include "velvix/faces/frame_decision.h"

#include <QGuiApplication>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace velvix;

// The table columns need these types known to Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(velvix::Repaint)
Q_DECLARE_METATYPE(velvix::FaceSettings)
Q_DECLARE_METATYPE(velvix::TimeSnapshot)
Q_DECLARE_METATYPE(velvix::AlertState)

namespace {

// Lies outside a window whose origin is (0, 0), so it can mean "no point given"; the table slot
// skips the check for it.
const QPoint kNowhere(-1, -1);

// Year and month are fixed, so two snapshots differ in date only through the day argument.
TimeSnapshot at(int hour, int minute, int second, int millisecond = 0, int day = 30) {
    return TimeEngine::snapshot_at(2026, 8, day, hour, minute, second, millisecond);
}

FaceSettings digital(bool show_seconds = true) {
    FaceSettings s;
    s.mode = FaceKind::Digital;
    s.theme = QStringLiteral("neon_cyber");
    s.show_seconds = show_seconds;
    return s;
}

FaceSettings analog(const char* theme, bool show_seconds = true, bool smooth = true) {
    FaceSettings s;
    s.mode = FaceKind::Analog;
    s.theme = QString::fromLatin1(theme);
    s.show_seconds = show_seconds;
    s.smooth_seconds = smooth;
    return s;
}

// Takes its settings by value, as the two helpers below do, so a row can pair a base with a copy
// that differs in one field.
FaceSettings with_24h(FaceSettings s) {
    s.use_24h = true;
    return s;
}

FaceSettings without_date(FaceSettings s) {
    s.show_date = false;
    return s;
}

FaceSettings with_theme(FaceSettings s, const char* theme) {
    s.theme = QString::fromLatin1(theme);
    return s;
}

// Where a hand of the analog face at 260 x 260 points: distance along the hand from C.
QPoint on_hand(qreal distance, qreal degrees, qreal size = 260) {
    // Degrees run clockwise from 12 o'clock, and y grows downwards, hence the minus before the
    // cosine: distance 90 at 90 degrees gives (220, 130). A negative distance lands on the
    // opposite side of C.
    const qreal c = size / 2;
    const qreal t = degrees * std::numbers::pi / 180;
    return QPointF(c + distance * std::sin(t), c - distance * std::cos(t)).toPoint();
}

} // namespace

class TestFrameDecision : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with decides_by_table through the _data suffix and runs it first to
    // fill the rows.
    void decides_by_table_data();
    void decides_by_table();
    void no_painted_frame_repaints_everything();
    void hand_region_covers_both_positions_and_little_else();
    void digital_damage_starts_at_the_first_changed_digit();
};

void TestFrameDecision::decides_by_table_data() {
    // Column order is the order in which rows stream their values, and the names are the ones
    // QFETCH looks up, so a change here has to be made in both places.
    QTest::addColumn<FaceSettings>("painted_settings");
    QTest::addColumn<TimeSnapshot>("painted_time");
    QTest::addColumn<QSize>("painted_size");
    QTest::addColumn<qreal>("painted_ratio");
    QTest::addColumn<AlertState>("painted_alert");
    QTest::addColumn<FaceSettings>("next_settings");
    QTest::addColumn<TimeSnapshot>("next_time");
    QTest::addColumn<QSize>("next_size");
    QTest::addColumn<qreal>("next_ratio");
    QTest::addColumn<AlertState>("next_alert");
    QTest::addColumn<Repaint>("expected");
    // A point the region must hold, and one it must leave out (kNowhere: no check).
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("outside");

    const QSize card(340, 140);
    const QSize dial(260, 260);
    const auto idle = AlertState::Idle;
    const auto running = AlertState::Running;
    // One size, taken from the painted mode, serves both keys, along with ratio 1.0 and an idle
    // alert. A row built here therefore tests settings and time alone; rows that vary the other
    // inputs are written out further down.
    const auto row = [&](const char* name, const FaceSettings& ps, const TimeSnapshot& pt,
                         const FaceSettings& ns, const TimeSnapshot& nt, Repaint expected,
                         QPoint inside = kNowhere, QPoint outside = kNowhere) {
        const QSize size = ps.mode == FaceKind::Digital ? card : dial;
        QTest::newRow(name) << ps << pt << size << 1.0 << idle << ns << nt << size << 1.0 << idle
                            << expected << inside << outside;
    };

    // The digital card: its texts change once a second, or once a minute without seconds.
    row("digital same second", digital(), at(10, 15, 7, 100), digital(), at(10, 15, 7, 950),
        Repaint::Nothing);
    row("digital next second", digital(), at(10, 15, 7, 950), digital(), at(10, 15, 8, 10),
        Repaint::Region, QPoint(320, 64), QPoint(30, 20));
    // Same instants as the row above: a row holds a single outside point, so the hour and the
    // footer each get their own.
    row("digital next second leaves the hour", digital(), at(10, 15, 7, 950), digital(),
        at(10, 15, 8, 10), Repaint::Region, QPoint(320, 64), QPoint(60, 64));
    row("digital next second leaves the footer", digital(), at(10, 15, 7, 950), digital(),
        at(10, 15, 8, 10), Repaint::Region, QPoint(320, 64), QPoint(300, 121));
    row("digital no seconds within the minute", digital(false), at(10, 15, 7), digital(false),
        at(10, 15, 59, 990), Repaint::Nothing);
    // Without seconds the minute is the last number, so the damage has to reach x 250 and still
    // leave the hour at x 60 alone.
    row("digital no seconds next minute", digital(false), at(10, 15, 59, 990), digital(false),
        at(10, 16, 0, 5), Repaint::Region, QPoint(250, 64), QPoint(60, 64));
    // Going from 9 to 10 changes the text from its first number on, so the damage starts much
    // further left than for a plain second, yet the footer stays out.
    row("digital wider text moves the marker", digital(), at(9, 59, 59, 990), digital(),
        at(10, 0, 0, 5), Repaint::Region, QPoint(40, 64), QPoint(300, 121));
    row("digital date changes", digital(), at(23, 59, 59, 990, 30), digital(), at(0, 0, 0, 5, 31),
        Repaint::Whole);
    // Both keys hold the same instant here and in the next rows, so the changed setting alone has
    // to force the full repaint.
    row("digital 24-hour form", digital(), at(10, 15, 7), with_24h(digital()), at(10, 15, 7),
        Repaint::Whole);
    row("digital date hidden", digital(), at(10, 15, 7), without_date(digital()), at(10, 15, 7),
        Repaint::Whole);
    row("digital theme", digital(), at(10, 15, 7), with_theme(digital(), "dark_oled"),
        at(10, 15, 7), Repaint::Whole);
    // The dial is keyed at the card's 340 x 140 here, so the size does not change and cannot be
    // what causes the full repaint.
    row("mode switch", digital(), at(10, 15, 7), analog("classic_swiss"), at(10, 15, 7),
        Repaint::Whole);

    // The sweep at 260 x 260: the tip (102.48 px out) moves a pixel in 93.2 ms.
    const qreal tip = 102.48;
    // The tip covers 2 * pi * 102.48 / 60 = 10.73 px a second: 85 ms gives 0.91 px, too little to
    // paint, while the 100 ms of the next row give 1.07 px.
    row("sweep below a pixel", analog("classic_swiss"), at(10, 15, 7, 0), analog("classic_swiss"),
        at(10, 15, 7, 85), Repaint::Nothing);
    // At 7.1 s the hand stands at 7.1 * 6 = 42.6 degrees. The outside point has a negative
    // distance, so it lies opposite 262.6, at 82.6 degrees: 60 px out and 40 degrees ahead of the
    // hand.
    row("sweep past a pixel", analog("classic_swiss"), at(10, 15, 7, 0), analog("classic_swiss"),
        at(10, 15, 7, 100), Repaint::Region, on_hand(tip - 2, 42.6), on_hand(-60, 42.6 + 180 + 40));
    row("sweep keeps the far dial", analog("classic_swiss"), at(10, 15, 7, 0),
        analog("classic_swiss"), at(10, 15, 7, 100), Repaint::Region, on_hand(50, 42.5),
        on_hand(90, 200));
    row("ticking hand within a second", analog("classic_swiss", true, false), at(10, 15, 7, 100),
        analog("classic_swiss", true, false), at(10, 15, 7, 990), Repaint::Nothing);
    // Only 10 ms pass, but the second goes from 7 to 8 and the hand jumps to 8 * 6 = 48 degrees.
    row("ticking hand next second", analog("classic_swiss", true, false), at(10, 15, 7, 990),
        analog("classic_swiss", true, false), at(10, 15, 8, 0), Repaint::Region,
        on_hand(tip - 2, 48), on_hand(tip - 2, 200));
    row("no second hand within a second", analog("classic_swiss", false), at(10, 15, 7, 0),
        analog("classic_swiss", false), at(10, 15, 7, 900), Repaint::Nothing);
    // At 10:15:08 the minute hand is at 90 + 0.8 = 90.8 degrees, under a pixel from the inside
    // point. The outside point is where a second hand's tip would be, so a hidden hand must add no
    // damage.
    row("no second hand next second moves the minute hand", analog("classic_swiss", false),
        at(10, 15, 7, 990), analog("classic_swiss", false), at(10, 15, 8, 0), Repaint::Region,
        on_hand(90, 91.3), on_hand(tip - 2, 48));
    row("analog date changes", analog("classic_swiss"), at(23, 59, 59, 990, 30),
        analog("classic_swiss"), at(0, 0, 0, 5, 31), Repaint::Whole);
    // At a full second a smooth and a ticking hand both point at 42 degrees, so the setting itself
    // has to count as a change.
    row("analog smooth setting", analog("classic_swiss"), at(10, 15, 7),
        analog("classic_swiss", true, false), at(10, 15, 7), Repaint::Whole);

    // The gears turn even without a second hand, in steps no longer than the sweep's paints
    // take here: 23 steps of 93.2 ms to a pitch. Step 75 runs from 6.988 s to 7.081 s.
    const QPoint large_gear(130 - 31, 130 - 25);
    const QPoint small_gear(130 + 36, 130 + 28);
    // 7.005 s and 7.045 s both fall in step 75. The next row ends at 7.100 s, past the edge at
    // 7.081 s, and so has to repaint.
    row("gears within a step", analog("steampunk_gear", false), at(10, 15, 7, 5),
        analog("steampunk_gear", false), at(10, 15, 7, 45), Repaint::Nothing);
    row("gears turn", analog("steampunk_gear", false), at(10, 15, 7, 0),
        analog("steampunk_gear", false), at(10, 15, 7, 100), Repaint::Region, large_gear,
        QPoint(130, 240));
    // One millisecond apart but on either side of the minute, which has to count as a new step.
    // The small gear is probed here, the large one in the row above.
    row("gears step at the minute", analog("steampunk_gear", false), at(10, 15, 59, 999),
        analog("steampunk_gear", false), at(10, 16, 0, 0), Repaint::Region, small_gear,
        QPoint(130, 240));
    // Minute 16 puts the hand at 16 * 6 = 96 degrees. No outside point is passed, so that check is
    // skipped.
    row("minute hand at the minute", analog("steampunk_gear", false), at(10, 15, 59, 999),
        analog("steampunk_gear", false), at(10, 16, 0, 0), Repaint::Region, on_hand(90, 96));
    // Within a step the sweep has not moved a pixel; a step takes it along however little it
    // moved, so the hand needs no paints of its own.
    row("sweep within a step", analog("steampunk_gear"), at(10, 15, 7, 5), analog("steampunk_gear"),
        at(10, 15, 7, 45), Repaint::Nothing);
    // The 10 ms cross the step edge at 7.081 s while the tip moves just 0.11 px, so the gears
    // cause this repaint and the hand's strip has to be in it.
    row("a step takes the sweep along", analog("steampunk_gear"), at(10, 15, 7, 75),
        analog("steampunk_gear"), at(10, 15, 7, 85), Repaint::Region, on_hand(tip - 2, 42.5),
        QPoint(130, 240));
    // The maker's mini display shows the minute, 0.39 r above C.
    row("mini display next minute", analog("quorvane_chronometer", false), at(10, 15, 59, 990),
        analog("quorvane_chronometer", false), at(10, 16, 0, 0), Repaint::Region, QPoint(130, 86),
        QPoint(130, 240));

    // From here on the rows spell out all values, because size, ratio or alert differ from what
    // the row helper fixes.
    QTest::newRow("window size") << digital() << at(10, 15, 7) << card << 1.0 << idle << digital()
                                 << at(10, 15, 7) << QSize(425, 175) << 1.0 << idle
                                 << Repaint::Whole << kNowhere << kNowhere;
    QTest::newRow("pixel ratio") << digital() << at(10, 15, 7) << card << 1.0 << idle << digital()
                                 << at(10, 15, 7) << card << 2.0 << idle << Repaint::Whole
                                 << kNowhere << kNowhere;
    QTest::newRow("alert running")
        << digital() << at(10, 15, 7) << card << 1.0 << idle << digital() << at(10, 15, 7) << card
        << 1.0 << running << Repaint::Whole << kNowhere << kNowhere;
    // With an idle alert these 16 ms would need no paint, as the row without a second hand shows.
    // A running alert forces a full repaint even when both keys carry the same state.
    QTest::newRow("every tick of an alert")
        << analog("classic_swiss", false) << at(10, 15, 7, 0) << dial << 1.0 << running
        << analog("classic_swiss", false) << at(10, 15, 7, 16) << dial << 1.0 << running
        << Repaint::Whole << kNowhere << kNowhere;
    // The next frame is already idle and its time text unchanged, so the alert state of the
    // painted frame has to be compared too.
    QTest::newRow("alert ended") << digital() << at(10, 15, 7, 0) << card << 1.0 << running
                                 << digital() << at(10, 15, 7, 16) << card << 1.0 << idle
                                 << Repaint::Whole << kNowhere << kNowhere;
    // At twice the pixels the same sweep is twice as far on screen.
    QTest::newRow("sweep at ratio 2")
        << analog("classic_swiss") << at(10, 15, 7, 0) << dial << 2.0 << idle
        << analog("classic_swiss") << at(10, 15, 7, 50) << dial << 2.0 << idle << Repaint::Region
        << on_hand(tip - 2, 42.3) << kNowhere;
    // In 50 ms the tip moves 0.54 px at ratio 1, below the threshold, but 1.07 px at ratio 2,
    // above it.
    QTest::newRow("same sweep at ratio 1")
        << analog("classic_swiss") << at(10, 15, 7, 0) << dial << 1.0 << idle
        << analog("classic_swiss") << at(10, 15, 7, 50) << dial << 1.0 << idle << Repaint::Nothing
        << kNowhere << kNowhere;
    // Doubling the window doubles the tip's distance from C, so the same 50 ms again give 1.07 px,
    // this time without a higher pixel ratio.
    QTest::newRow("sweep at scale 2")
        << analog("classic_swiss") << at(10, 15, 7, 0) << QSize(520, 520) << 1.0 << idle
        << analog("classic_swiss") << at(10, 15, 7, 50) << QSize(520, 520) << 1.0 << idle
        << Repaint::Region << on_hand(2 * tip, 42.3, 520) << kNowhere;
}

void TestFrameDecision::decides_by_table() {
    QFETCH(FaceSettings, painted_settings);
    QFETCH(TimeSnapshot, painted_time);
    QFETCH(QSize, painted_size);
    QFETCH(qreal, painted_ratio);
    QFETCH(AlertState, painted_alert);
    QFETCH(FaceSettings, next_settings);
    QFETCH(TimeSnapshot, next_time);
    QFETCH(QSize, next_size);
    QFETCH(qreal, next_ratio);
    QFETCH(AlertState, next_alert);
    QFETCH(Repaint, expected);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, outside);

    // Both keys come from the same function, so they can differ only where the row's inputs do.
    const FrameKey painted =
        frame_key(painted_time, painted_settings, painted_size, painted_ratio, painted_alert);
    const FrameKey next = frame_key(next_time, next_settings, next_size, next_ratio, next_alert);
    const FrameDecision decision = decide_frame(painted, next);
    QCOMPARE(decision.repaint, expected);
    // The region is filled for a partial repaint alone. It is empty for Whole as well as for
    // Nothing, so an empty region must not be read as "no paint needed"; the repaint value
    // decides.
    QCOMPARE(decision.region.isEmpty(), expected != Repaint::Region);
    // Points are in window coordinates, not device pixels: the ratio 2 row probes the same 260 x
    // 260 dial.
    if (inside != kNowhere)
        QVERIFY2(
            decision.region.contains(inside),
            qPrintable(QStringLiteral("(%1, %2) not repainted").arg(inside.x()).arg(inside.y())));
    if (outside != kNowhere)
        QVERIFY2(
            !decision.region.contains(outside),
            qPrintable(
                QStringLiteral("(%1, %2) repainted needlessly").arg(outside.x()).arg(outside.y())));
    // A repainted region never reaches outside the window.
    QVERIFY((decision.region - QRegion(QRect(QPoint(0, 0), next_size))).isEmpty());
}

void TestFrameDecision::no_painted_frame_repaints_everything() {
    // The same key is used twice below: without a painted frame it gives Whole, against itself
    // Nothing, so the missing frame is what makes the difference.
    const FrameKey next =
        frame_key(at(10, 15, 7), digital(), QSize(340, 140), 1.0, AlertState::Idle);
    QCOMPARE(decide_frame(std::nullopt, next).repaint, Repaint::Whole);
    QCOMPARE(decide_frame(next, next).repaint, Repaint::Nothing);
}

void TestFrameDecision::hand_region_covers_both_positions_and_little_else() {
    const QPointF c(130, 130);
    const QRegion region = swept_hand_region(c, -20, 100, 1, 45, 47);
    // Tests the start, the middle and the end of the swing from 20 px behind C to 100 px out. The
    // middle angle would expose a region made of the two end positions with a gap between them.
    for (const qreal degrees : {45.0, 46.0, 47.0})
        for (qreal d = -20; d <= 100; d += 5)
            QVERIFY(region.contains(on_hand(d, degrees)));
    // A hand at 45° in one box would cover a quarter of the window; the chain keeps to a
    // strip along the hand.
    qint64 area = 0;
    // The rectangles of a QRegion do not overlap, so their areas can simply be added.
    for (const QRect& box : region)
        area += qint64(box.width()) * box.height();
    // 120 is the hand's length from -20 to 100, and 30 the mean strip width that the area must
    // stay below.
    QVERIFY2(area < 120 * 30, qPrintable(QString::number(area)));
}

void TestFrameDecision::digital_damage_starts_at_the_first_changed_digit() {
    const QRectF card(0, 0, 340, 140);
    // Calls the damage function directly, because the exact edges of its rectangle matter here and
    // the table only probes single points.
    const auto damage = [&](const TimeSnapshot& from, const TimeSnapshot& to) {
        return digital_time_damage(
            card, frame_key(from, digital(), card.size().toSize(), 1.0, AlertState::Idle),
            frame_key(to, digital(), card.size().toSize(), 1.0, AlertState::Idle));
    };
    // The first digit to change moves left from pair to pair: the last digit of the seconds, then
    // of the minutes (15 to 16), then of the hour (10 to 11). The left edges have to follow in
    // that order.
    const QRect seconds = damage(at(10, 15, 7), at(10, 15, 8));
    const QRect minutes = damage(at(10, 15, 59), at(10, 16, 0));
    const QRect hours = damage(at(10, 59, 59), at(11, 0, 0));
    QVERIFY2(seconds.left() > minutes.left(), qPrintable(QString::number(seconds.left())));
    QVERIFY2(minutes.left() > hours.left(), qPrintable(QString::number(minutes.left())));
    for (const QRect& band : {seconds, minutes, hours}) {
        // QRect::right() is left + width - 1, so 339 is the last column of the 340 wide card: the
        // damage runs from the first changed digit to the edge.
        QCOMPARE(band.right(), 339);
        // Together the three vertical checks demand that rows 31 to 98 are covered and that the
        // band ends above row 112, clear of the footer point at y 121 used in the table.
        QVERIFY(band.top() <= 31);
        QVERIFY(band.bottom() >= 98);
        QVERIFY(band.bottom() < 112);
    }
}

// A Q_OBJECT class defined in a .cpp file needs its generated .moc included after the class, as
// done below; without it the meta-object code is missing at link time.
VELVIX_TEST_MAIN(TestFrameDecision, QGuiApplication)

#include "tst_frame_decision.moc"
