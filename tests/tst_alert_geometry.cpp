/*
 * Checks the numbers behind the alert effects without painting anything: progress, fade, the text
 * badge and the frames of the aurora, sparkle, halo and scan styles. Nearly all tests pair a table
 * of inputs with one call and compare the returned positions, alphas and flags. Elapsed time
 * becomes a progress; progress and intensity give an envelope, which decides the badge's look and
 * whether the overlay can be skipped. The style functions take progress and intensity directly.
 * Text widths come from a made-up measure, so the results do not depend on installed fonts.
 */
#include "support/test_home.h"

#include "velvix/alerts/alert_geometry.h"
#include "velvix/core/time_engine.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace velvix;
using namespace Qt::StringLiterals;

// Lets a FaceKind be stored in a test data column and fetched again. The macro has to stand at
// global scope, hence the full name and its place before the unnamed namespace.
Q_DECLARE_METATYPE(velvix::FaceKind)

namespace {

// Comparisons with NaN are false, so a limit written as simple comparisons can let it through. The
// tables use it to pin down what comes out instead.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The two faces at 100 %: a wide card and a square dial. Rows for other scales give their own
// multiples of these sizes.
const QRectF kDigital(0, 0, 340, 140);
const QRectF kAnalog(0, 0, 260, 260);

// The tolerance is absolute. A NaN result makes the comparison false and so counts as not near.
bool near(double actual, double expected, double tolerance = 0.001) {
    return std::abs(actual - expected) <= tolerance;
}

QString point_text(const QPointF& p) {
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 4).arg(p.y(), 0, 'f', 4);
}

// A macro and not a function, so that a failure returns from the test itself and the message can
// quote the expression. The arguments appear more than once in the expansion, so they must have no
// side effects.
#define COMPARE_NEAR(actual, expected, tolerance)                                                  \
    QVERIFY2(near((actual), (expected), (tolerance)),                                              \
             qPrintable(QStringLiteral("%1 is %2, expected %3")                                    \
                            .arg(QStringLiteral(#actual))                                          \
                            .arg((actual), 0, 'f', 6)                                              \
                            .arg((expected), 0, 'f', 6)))

// Checks each coordinate with near's default tolerance of 0.001, which leaves room for rounded
// expected points.
#define COMPARE_POINT(actual, expected)                                                            \
    QVERIFY2(                                                                                      \
        near((actual).x(), (expected).x()) && near((actual).y(), (expected).y()),                  \
        qPrintable(point_text(actual) + QStringLiteral(", expected ") + point_text(expected)))

} // namespace

// The slots with the suffix _data fill the rows for the slot of the same name. Three tests without
// a table check a single moment with fixed numbers.
class TestAlertGeometry : public QObject {
    Q_OBJECT

private slots:
    void mode_decides_outline_and_head_path_data();
    void mode_decides_outline_and_head_path();
    void progress_counts_short_durations_as_a_tenth_data();
    void progress_counts_short_durations_as_a_tenth();
    void intensity_and_alpha_stay_in_range_data();
    void intensity_and_alpha_stay_in_range();
    void envelope_and_badge_fade_data();
    void envelope_and_badge_fade();
    void overlay_skips_the_faded_tail_data();
    void overlay_skips_the_faded_tail();
    void badge_layout_data();
    void badge_layout();
    void badge_text_fits_before_it_is_elided_data();
    void badge_text_fits_before_it_is_elided();
    void badge_text_data();
    void badge_text();
    void aurora_head_makes_one_clockwise_lap_data();
    void aurora_head_makes_one_clockwise_lap();
    void aurora_layers_data();
    void aurora_layers();
    void particle_pattern_is_fixed_by_index_data();
    void particle_pattern_is_fixed_by_index();
    void particle_zero_half_way();
    void particles_hide_at_the_ends_data();
    void particles_hide_at_the_ends();
    void breathing_halo_data();
    void breathing_halo();
    void breathing_halo_layers_at_the_first_peak();
    void holographic_scan_data();
    void holographic_scan();
};

// Mode text is compared exactly: "Digital" with a capital and a null string both mean the dial.
void TestAlertGeometry::mode_decides_outline_and_head_path_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<FaceKind>("face");
    QTest::addColumn<bool>("card_outline");

    QTest::newRow("digital") << QStringLiteral("digital") << FaceKind::Digital << true;
    QTest::newRow("analog") << QStringLiteral("analog") << FaceKind::Analog << false;
    // Any other stored mode shows the dial, and its alerts follow the dial too.
    QTest::newRow("capitalised") << QStringLiteral("Digital") << FaceKind::Analog << false;
    QTest::newRow("empty") << QString() << FaceKind::Analog << false;
}

void TestAlertGeometry::mode_decides_outline_and_head_path() {
    QFETCH(QString, mode);
    QFETCH(FaceKind, face);
    QFETCH(bool, card_outline);

    QCOMPARE(face_kind_of(mode), face);
    // The shape is reduced to a yes or no, so the rows for the dial state just that the outline is
    // not the rounded card.
    QCOMPARE(alert_outline_shape(face) == OutlineShape::RoundedCard, card_outline);
}

// Progress is elapsed time divided by the duration, where a duration below 0.1 counts as 0.1. With
// a duration of 0, 0.05 / 0.1 gives 0.5 and no division by zero.
void TestAlertGeometry::progress_counts_short_durations_as_a_tenth_data() {
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("draws");

    QTest::newRow("half of 1.5 s") << 0.75 << 1.5 << 0.5 << true;
    QTest::newRow("at the start") << 0.0 << 1.5 << 0.0 << true;
    // Both ends belong to the alert: progress 0 and progress 1 still draw, while 1.001 does not.
    QTest::newRow("exactly at the end") << 1.5 << 1.5 << 1.0 << true;
    QTest::newRow("just past the end") << 1.5015 << 1.5 << 1.001 << false;
    QTest::newRow("zero duration") << 0.05 << 0.0 << 0.5 << true;
    QTest::newRow("negative duration") << 0.05 << -3.0 << 0.5 << true;
    QTest::newRow("below a tenth") << 0.05 << 0.04 << 0.5 << true;
    // NaN is treated like a duration that is too short: 0.2 / 0.1 = 2, which is past the end, so a
    // damaged setting cannot keep an alert running.
    QTest::newRow("NaN duration") << 0.2 << kNaN << 2.0 << false;
    // A negative progress is passed on as it is and not raised to 0; it is the drawing check that
    // rejects it.
    QTest::newRow("clock before the start") << -0.01 << 1.0 << -0.01 << false;
}

void TestAlertGeometry::progress_counts_short_durations_as_a_tenth() {
    QFETCH(double, elapsed);
    QFETCH(double, duration);
    QFETCH(double, progress);
    QFETCH(bool, draws);

    const double actual = alert_progress(elapsed, duration);
    // The raw progress is compared as well as the decision, since two progress values outside the
    // range would both just say "no".
    COMPARE_NEAR(actual, progress, 1e-9);
    QCOMPARE(alert_progress_draws(actual), draws);
}

void TestAlertGeometry::intensity_and_alpha_stay_in_range_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("intensity");
    QTest::addColumn<int>("full_alpha"); // alert_alpha(255 · intensity)

    // 255 · 0.7 = 178.5, and the fraction is cut off.
    QTest::newRow("in range") << 0.7 << 0.7 << 178;
    QTest::newRow("above one") << 2.0 << 1.0 << 255;
    QTest::newRow("huge") << 1e300 << 1.0 << 255;
    QTest::newRow("negative") << -0.5 << 0.0 << 0;
    // A NaN intensity counts as full strength, whereas a NaN alpha, checked below, counts as 0.
    QTest::newRow("NaN") << kNaN << 1.0 << 255;
}

void TestAlertGeometry::intensity_and_alpha_stay_in_range() {
    QFETCH(double, stored);
    QFETCH(double, intensity);
    QFETCH(int, full_alpha);

    QCOMPARE(sane_intensity(stored), intensity);
    QCOMPARE(alert_alpha(255.0 * sane_intensity(stored)), full_alpha);
    // Truncation, not rounding, and every out-of-range value held to 0..255.
    QCOMPARE(alert_alpha(5.99), 5);
    QCOMPARE(alert_alpha(255.9), 255);
    QCOMPARE(alert_alpha(1e12), 255);
    QCOMPARE(alert_alpha(-3.0), 0);
    QCOMPARE(alert_alpha(kNaN), 0);
}

// The expected envelopes fit sin(π·p) · (1 − p) · intensity: at 0.5 that is 1 · 0.5 = 0.5. The
// factor (1 − p) moves the peak forward from the middle to about 0.354.
void TestAlertGeometry::envelope_and_badge_fade_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("intensity");
    QTest::addColumn<double>("envelope");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("pill");
    QTest::addColumn<int>("border");
    QTest::addColumn<int>("text");

    // The border and text values fit a fade of 1.8 times the envelope: 0.5 gives 0.9, then 230 ·
    // 0.9 = 207 and 255 · 0.9 = 229.5, cut to 229. The pill is already at 255, as it saturates
    // much sooner.
    QTest::newRow("half way") << 0.5 << 1.0 << 0.5 << true << 255 << 207 << 229;
    // Here 1.8 · 0.57923 would be 1.04; the fade is held at 1, so border and text reach their full
    // 230 and 255.
    QTest::newRow("peak, fade saturates") << 0.354 << 1.0 << 0.57923 << true << 255 << 230 << 255;
    QTest::newRow("half way, half intensity") << 0.5 << 0.5 << 0.25 << true << 255 << 103 << 114;
    QTest::newRow("start") << 0.0 << 1.0 << 0.0 << false << 0 << 0 << 0;
    QTest::newRow("end") << 1.0 << 1.0 << 0.0 << false << 0 << 0 << 0;
    QTest::newRow("intensity 0") << 0.5 << 0.0 << 0.0 << false << 0 << 0 << 0;
    // The badge shows from progress 0.0045 to 0.933 at full intensity, 0.009 to 0.905 at half.
    QTest::newRow("before 0.0045") << 0.0044 << 1.0 << 0.01376 << false << 25 << 5 << 6;
    QTest::newRow("after 0.0045") << 0.0046 << 1.0 << 0.01439 << true << 26 << 5 << 6;
    // The pill's alpha is 25, the same as in the hidden row at 0.0044. Visibility is therefore not
    // decided by the truncated alpha but by the envelope: 0.01400 shows, 0.01376 does not.
    QTest::newRow("up to 0.933") << 0.933 << 1.0 << 0.01400 << true << 25 << 5 << 6;
    QTest::newRow("past 0.933") << 0.934 << 1.0 << 0.01359 << false << 24 << 5 << 6;
    QTest::newRow("half, before 0.009") << 0.0088 << 0.5 << 0.01370 << false << 25 << 5 << 6;
    QTest::newRow("half, after 0.009") << 0.0092 << 0.5 << 0.01432 << true << 26 << 5 << 6;
    QTest::newRow("half, up to 0.905") << 0.905 << 0.5 << 0.01397 << true << 25 << 5 << 6;
    QTest::newRow("half, past 0.905") << 0.906 << 0.5 << 0.01368 << false << 25 << 5 << 6;
}

void TestAlertGeometry::envelope_and_badge_fade() {
    QFETCH(double, progress);
    QFETCH(double, intensity);
    QFETCH(double, envelope);
    QFETCH(bool, visible);
    QFETCH(int, pill);
    QFETCH(int, border);
    QFETCH(int, text);

    // The badge is given the computed envelope and not the rounded one from the row, since the
    // rows near the limits differ by less than a thousandth.
    const double actual = alert_envelope(progress, intensity);
    COMPARE_NEAR(actual, envelope, 0.00001);
    const BadgeLook look = badge_look(actual);
    QCOMPARE(look.visible, visible);
    QCOMPARE(look.pill_alpha, pill);
    QCOMPARE(look.border_alpha, border);
    QCOMPARE(look.text_alpha, text);
}

// Skipping takes two things together: an envelope that has nearly vanished and a progress past
// 0.96. Either one by itself is not enough.
void TestAlertGeometry::overlay_skips_the_faded_tail_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("intensity");
    QTest::addColumn<bool>("skipped");

    // At full intensity the overlay draws nothing at all from progress 0.9748 on.
    QTest::newRow("0.9747") << 0.9747 << 1.0 << false;
    QTest::newRow("0.9748") << 0.9748 << 1.0 << true;
    QTest::newRow("exactly 1") << 1.0 << 1.0 << true;
    // The envelope is 0.5 · 0.003 = 0.0015, below the limit, but half way through the alert must
    // go on.
    QTest::newRow("faint but early") << 0.5 << 0.003 << false;
    // Intensity 0 still runs the style up to 0.96; it draws nothing visible there.
    QTest::newRow("intensity 0 at 0.5") << 0.5 << 0.0 << false;
    // Exactly 0.96 is still drawn; the next row is just beyond it and is skipped.
    QTest::newRow("intensity 0 at 0.96") << 0.96 << 0.0 << false;
    QTest::newRow("intensity 0 past 0.96") << 0.9601 << 0.0 << true;
}

void TestAlertGeometry::overlay_skips_the_faded_tail() {
    QFETCH(double, progress);
    QFETCH(double, intensity);
    QFETCH(bool, skipped);

    QCOMPARE(overlay_skipped(alert_envelope(progress, intensity), progress), skipped);
}

namespace {

// Each character is 0.6 of a point wide and a line is 1.875 points high: 15 at 8 points.
BadgeMeasure fixed_measure() {
    // Three functions in the order the struct expects: width of a text, height of a line, and a
    // text shortened to fit a room. Simple proportions make the expected boxes computable by hand.
    return {
        [](double point_size, const QString& text) { return 0.6 * point_size * text.size(); },
        [](double point_size) { return 1.875 * point_size; },
        [](double point_size, const QString& text, double room) {
            // The count of characters that fit is rounded down. At 6.4 points one takes 3.84, so a
            // room of 100 holds 26: a longer text keeps 25 and the ellipsis takes the last place.
            // A text of exactly the fitting length stays whole.
            const auto fitting = static_cast<qsizetype>(room / (0.6 * point_size));
            return text.size() <= fitting ? text : text.left(fitting - 1) + u'\u2026';
        },
    };
}

} // namespace

// The card's pill has a fixed width, the dial's grows with its text. Both are 23 high at 100 %:
// one line of 15 and 8 more.
void TestAlertGeometry::badge_layout_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<FaceKind>("face");
    QTest::addColumn<int>("length");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<double>("point_size");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("elided");

    // On the card the pill spans the header row, 10 short of each side, whatever the text;
    // 300 of room hold 62 characters at 8 points.
    QTest::newRow("card, short") << kDigital << FaceKind::Digital << 20 << QRectF(10, 8.5, 320, 23)
                                 << 8.0 << 1 << false;
    // 62 characters are 62 · 4.8 = 297.6 wide; one more would need 302.4 and no longer fit the
    // 300.
    QTest::newRow("card, at the room")
        << kDigital << FaceKind::Digital << 62 << QRectF(10, 8.5, 320, 23) << 8.0 << 1 << false;
    // Everything doubles with the card, the text size included, so the proportions stay the same.
    QTest::newRow("card at 200 %") << QRectF(0, 0, 680, 280) << FaceKind::Digital << 20
                                   << QRectF(20, 17, 640, 46) << 16.0 << 1 << false;
    QTest::newRow("card at 80 %") << QRectF(0, 0, 272, 112) << FaceKind::Digital << 20
                                  << QRectF(8, 6.8, 256, 18.4) << 6.4 << 1 << false;
    // The rectangle's origin is simply added: 10 + 10 = 20 and 20 + 8.5 = 28.5.
    QTest::newRow("offset card") << QRectF(10, 20, 340, 140) << FaceKind::Digital << 20
                                 << QRectF(20, 28.5, 320, 23) << 8.0 << 1 << false;
    // On the dial the pill holds its text, 10 clear of each end, over the brand: its middle
    // 37.14 above the centre (130, 130). At 200 % the dial's texts grow 2.0656 times.
    QTest::newRow("dial, short") << kAnalog << FaceKind::Analog << 20 << QRectF(72, 81.36, 116, 23)
                                 << 8.0 << 1 << false;
    // The text is 20 · 0.6 · 16.525 = 198.3 wide, plus 10 · 2.0656 at each end makes 239.61. The
    // distance above the centre grows by the same factor: 37.14 · 2.0656 = 76.72, so the pill's
    // middle is at 183.28.
    QTest::newRow("dial at 200 %") << QRectF(0, 0, 520, 520) << FaceKind::Analog << 20
                                   << QRectF(140.2, 159.53, 239.61, 47.51) << 16.525 << 1 << false;
}

void TestAlertGeometry::badge_layout() {
    QFETCH(QRectF, rect);
    QFETCH(FaceKind, face);
    QFETCH(int, length);
    QFETCH(QRectF, box);
    QFETCH(double, point_size);
    QFETCH(int, lines);
    QFETCH(bool, elided);

    // The prefix velvix:: is required: inside the class the name badge_layout means the test slot
    // and hides the function. The text is one run of x without a separator, so it could not be
    // split.
    const BadgeLayout layout =
        velvix::badge_layout(rect, face, QString(length, u'x'), fixed_measure());
    COMPARE_NEAR(layout.box.left(), box.left(), 0.01);
    COMPARE_NEAR(layout.box.top(), box.top(), 0.01);
    COMPARE_NEAR(layout.box.width(), box.width(), 0.01);
    COMPARE_NEAR(layout.box.height(), box.height(), 0.01);
    COMPARE_NEAR(layout.point_size, point_size, 0.01);
    QCOMPARE(layout.lines.size(), lines);
    QCOMPARE(layout.elided, elided);
    // Corner and border must follow the same scale that the library itself reports for this
    // rectangle and face.
    const double s = badge_scale(rect, face);
    COMPARE_NEAR(layout.corner_radius, BADGE_CORNER_RADIUS * s, 1e-9);
    COMPARE_NEAR(layout.border_width, BADGE_BORDER_WIDTH * s, 1e-9);
}

// A text too wide for one line is set smaller, then on two lines at a separator, and elided
// only where neither holds it.
void TestAlertGeometry::badge_text_fits_before_it_is_elided_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<FaceKind>("face");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // The size is given as a range, so a row fixes how far the text shrinks without demanding an
    // exact step.
    QTest::addColumn<double>("least_size");
    QTest::addColumn<double>("most_size");
    QTest::addColumn<bool>("elided");

    // Three characters wide, with a space on each side of the dot. It disappears where the line is
    // broken, as the expected lines show.
    const QString sep = u" \u00B7 "_s;
    const QString a(30, u'a');
    const QString b(30, u'b');
    const QString c(10, u'c');
    // 68 characters: 326.4 at 8 points in 300 of room, 295 at 7.23.
    QTest::newRow("card, smaller") << kDigital << FaceKind::Digital << a + sep + b + u"ccccc"_s
                                   << QStringList{a + sep + b + u"ccccc"_s} << 7.2 << 7.3 << false;
    // 100 characters do not fit one line at 6.4 points: two, at the better separator.
    QTest::newRow("card, two lines")
        << kDigital << FaceKind::Digital << a + sep + a + sep + b + sep + u"cc"_s
        << QStringList{a + sep + a, b + sep + u"cc"_s} << 7.8 << 7.9 << false;
    QTest::newRow("dial, two lines")
        << kAnalog << FaceKind::Analog << a + sep + b << QStringList{a, b} << 7.9 << 8.0 << false;
    // 40 characters are 192 at 8 points, in 180 of room.
    QTest::newRow("dial, two lines, smaller") << kAnalog << FaceKind::Analog << a + c + sep + c
                                              << QStringList{a + c, c} << 7.3 << 7.4 << false;
    // Even at the smallest size of 6.4, 60 characters would need 230.4. The long line is cut and
    // the short one stays whole; cutting either one sets the elided flag.
    QTest::newRow("dial, two lines elided")
        << kAnalog << FaceKind::Analog << a + a + sep + c
        << QStringList{(a + a).left(46) + u'\u2026', c} << 6.4 << 6.4 << true;
    // Without a space the text can only be elided.
    QTest::newRow("dial, one word")
        << kAnalog << FaceKind::Analog << a + a + a << QStringList{(a + a).left(47) + u'\u2026'}
        << 6.4 << 6.4 << true;
}

void TestAlertGeometry::badge_text_fits_before_it_is_elided() {
    QFETCH(QRectF, rect);
    QFETCH(FaceKind, face);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(double, least_size);
    QFETCH(double, most_size);
    QFETCH(bool, elided);

    const BadgeMeasure measure = fixed_measure();
    const BadgeLayout layout = velvix::badge_layout(rect, face, text, measure);
    QCOMPARE(layout.lines, lines);
    QCOMPARE(layout.elided, elided);
    // The slack of 1e-9 matters for the rows whose range is the single value 6.4, where a rounding
    // error would otherwise fail the test.
    QVERIFY2(layout.point_size >= least_size - 1e-9 && layout.point_size <= most_size + 1e-9,
             qPrintable(QString::number(layout.point_size)));
    // Measures the lines at the size the layout chose, with the same measure it was given. This
    // catches a layout that shrinks the text but returns another size.
    for (const QString& line : layout.lines)
        QVERIFY(measure.advance(layout.point_size, line) <= layout.text_room + 1e-9);
    // Two lines must also fit in height, so the box has to grow with the number of lines.
    QVERIFY(layout.box.height() >=
            layout.lines.size() * measure.line_height(layout.point_size) - 1e-9);
}

// The 12-hour form has no leading zero and no morning or afternoon mark; the 24-hour form pads the
// hour to two digits.
void TestAlertGeometry::badge_text_data() {
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<bool>("use_24h");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");

    QTest::newRow("12-hour, top of the hour")
        << 15 << 0 << false << QStringLiteral("Top of the Hour")
        << QStringLiteral("🔔 3:00 · Top of the Hour");
    QTest::newRow("24-hour, top of the hour")
        << 15 << 0 << true << QStringLiteral("Top of the Hour")
        << QStringLiteral("🔔 15:00 · Top of the Hour");
    // Hour 0 has to read 12 on a 12-hour clock, not 0.
    QTest::newRow("12-hour, half past midnight")
        << 0 << 30 << false << QStringLiteral("Half-Hour Mark (:30)")
        << QStringLiteral("🔔 12:30 · Half-Hour Mark (:30)");
    QTest::newRow("24-hour, morning keeps its zero")
        << 9 << 5 << true << QStringLiteral("Live Preview")
        << QStringLiteral("🔔 09:05 · Live Preview");
    // An empty reason is replaced by a general text, so the badge does not end in a bare
    // separator.
    QTest::newRow("empty reason") << 10 << 0 << false << QString()
                                  << QStringLiteral("🔔 10:00 · Interval Alert");
    // The reason may contain the separator itself and is passed through unchanged. Those
    // separators are places where the layout can later break the line.
    QTest::newRow("hourly switch")
        << 11 << 0 << false << QStringLiteral("Hourly Switch · Analog · modern_minimal")
        << QStringLiteral("🔔 11:00 · Hourly Switch · Analog · modern_minimal");
}

void TestAlertGeometry::badge_text() {
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(bool, use_24h);
    QFETCH(QString, reason);
    QFETCH(QString, text);

    const TimeSnapshot snapshot = TimeEngine::snapshot_at(2026, 6, 1, hour, minute, 0, 0);
    // As with the layout, velvix:: is needed to reach the function behind the slot of the same
    // name.
    QCOMPARE(velvix::badge_text(snapshot, use_24h, reason), text);
}

// The head follows the outline at even speed, measured by length and not by side. On the card it
// starts at the top-left corner, on the dial at 12 o'clock, and progress 1 returns to the start.
void TestAlertGeometry::aurora_head_makes_one_clockwise_lap_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<FaceKind>("face");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QPointF>("head");

    // The 340 × 140 card is 332 × 132, so the lap is 928 pixels long.
    QTest::newRow("card, start at the top-left corner")
        << kDigital << FaceKind::Digital << 0.0 << QPointF(4, 4);
    // 0.25 · 928 = 232 along the top edge, and 4 + 232 = 236.
    QTest::newRow("card, 0.25") << kDigital << FaceKind::Digital << 0.25 << QPointF(236, 4);
    // 0.4 · 928 = 371.2. After the top edge of 332 there are 39.2 left to go down, so y = 4 + 39.2
    // = 43.2.
    QTest::newRow("card, 0.4 on the right edge")
        << kDigital << FaceKind::Digital << 0.4 << QPointF(336, 43.2);
    QTest::newRow("card, 0.5 bottom-right corner")
        << kDigital << FaceKind::Digital << 0.5 << QPointF(336, 136);
    QTest::newRow("card, 0.75") << kDigital << FaceKind::Digital << 0.75 << QPointF(104, 136);
    // 0.9 · 928 = 835.2. Top, right and bottom take 796, and the remaining 39.2 lead up from 136
    // to 96.8.
    QTest::newRow("card, 0.9") << kDigital << FaceKind::Digital << 0.9 << QPointF(4, 96.8);
    QTest::newRow("card, back at the start")
        << kDigital << FaceKind::Digital << 1.0 << QPointF(4, 4);

    // R = 260 / 2 − 8 = 122 about (130, 130).
    QTest::newRow("dial, 12 o'clock") << kAnalog << FaceKind::Analog << 0.0 << QPointF(130, 8);
    QTest::newRow("dial, 3 o'clock") << kAnalog << FaceKind::Analog << 0.25 << QPointF(252, 130);
    QTest::newRow("dial, 6 o'clock") << kAnalog << FaceKind::Analog << 0.5 << QPointF(130, 252);
    QTest::newRow("dial, 9 o'clock") << kAnalog << FaceKind::Analog << 0.75 << QPointF(8, 130);
    QTest::newRow("dial, back at 12") << kAnalog << FaceKind::Analog << 1.0 << QPointF(130, 8);
    // The radius is 520 / 2 − 8 = 252. The inset stays 8 pixels at double size instead of growing
    // to 16.
    QTest::newRow("dial at scale 2")
        << QRectF(0, 0, 520, 520) << FaceKind::Analog << 0.25 << QPointF(512, 260);
}

void TestAlertGeometry::aurora_head_makes_one_clockwise_lap() {
    QFETCH(QRectF, rect);
    QFETCH(FaceKind, face);
    QFETCH(double, progress);
    QFETCH(QPointF, head);

    COMPARE_POINT(aurora_head(rect, progress, face), head);
    // The complete frame must place the head at the same point as the separate function, so the
    // two cannot drift apart.
    COMPARE_POINT(aurora_frame(rect, progress, 1.0, face).head, head);
}

// Two fades run side by side. Ambient glow and border fall with 1 − p and reach 0 at the end; the
// head's three alphas fit 1 − 0.6 · p and end at 40 % of their start.
void TestAlertGeometry::aurora_layers_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("intensity");
    QTest::addColumn<bool>("ambient_drawn");
    QTest::addColumn<int>("ambient");
    QTest::addColumn<bool>("strong");
    QTest::addColumn<int>("border");
    QTest::addColumn<int>("head_secondary");
    QTest::addColumn<int>("head_primary");
    QTest::addColumn<int>("spark");

    // Half way the head is at 0.7 of its start values: 230 gives 161, 120 gives 84 and 255 gives
    // 178.5, cut to 178.
    QTest::newRow("half way") << 0.5 << 1.0 << true << 27 << true << 50 << 161 << 84 << 178;
    QTest::newRow("start") << 0.0 << 1.0 << true << 55 << true << 100 << 230 << 120 << 255;
    // The sweep is still strong at the end, though its ambient glow and border are gone.
    QTest::newRow("end") << 1.0 << 1.0 << false << 0 << true << 0 << 92 << 48 << 102;
    // The intensity is multiplied in before the fraction is cut: 230 · 0.7 · 0.5 = 80.5 gives 80.
    QTest::newRow("half intensity") << 0.5 << 0.5 << true << 13 << true << 25 << 80 << 42 << 89;
    QTest::newRow("intensity 0") << 0.5 << 0.0 << false << 0 << false << 0 << 0 << 0 << 0;
}

void TestAlertGeometry::aurora_layers() {
    QFETCH(double, progress);
    QFETCH(double, intensity);
    QFETCH(bool, ambient_drawn);
    QFETCH(int, ambient);
    QFETCH(bool, strong);
    QFETCH(int, border);
    QFETCH(int, head_secondary);
    QFETCH(int, head_primary);
    QFETCH(int, spark);

    const AuroraFrame frame = aurora_frame(kAnalog, progress, intensity, FaceKind::Analog);
    QCOMPARE(frame.ambient.drawn, ambient_drawn);
    QCOMPARE(frame.ambient.alpha, ambient);
    COMPARE_NEAR(frame.ambient.radius, 260.0 / 1.5, 1e-9);
    QCOMPARE(frame.strong, strong);
    QCOMPARE(frame.border_alpha, border);
    QCOMPARE(frame.head_secondary_alpha, head_secondary);
    QCOMPARE(frame.head_primary_alpha, head_primary);
    QCOMPARE(frame.spark_alpha, spark);
    // The dial is square and cannot show which side counts. The card can: its radius comes from
    // the longer side, 340.
    COMPARE_NEAR(aurora_frame(kDigital, progress, intensity, FaceKind::Digital).ambient.radius,
                 340.0 / 1.5, 1e-9);
}

// A particle's look depends on its index alone and not on random numbers, so repainting gives the
// same pattern. The angles fit 15 + 137.5 · index, the sizes repeat every three, and in the rows
// the colour alternates with even and odd.
void TestAlertGeometry::particle_pattern_is_fixed_by_index_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("drift_factor");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("secondary");
    QTest::addColumn<bool>("cross");

    QTest::newRow("0") << 0 << 15.0 << 0.5 << 0.8 << 2.5 << true << true;
    // 37 · 1 leaves 37 of 50, so the speed is 0.5 + 37 / 50 = 1.24. 19 · 1 leaves 19 of 30, so the
    // drift factor is 0.8 + 19 / 30 = 1.4333.
    QTest::newRow("1") << 1 << 152.5 << 1.24 << 1.4333 << 4.0 << false << false;
    QTest::newRow("2") << 2 << 290.0 << 0.98 << 1.0667 << 5.5 << true << false;
    QTest::newRow("3") << 3 << 67.5 << 0.72 << 1.7 << 2.5 << false << true;
    // The remainders are taken on whole numbers: 37 · 23 = 851 leaves 1, 19 · 23 = 437 leaves 17.
    QTest::newRow("23") << 23 << 297.5 << 0.52 << 1.3667 << 5.5 << false << false;
    QTest::newRow("21, the last cross") << 21 << 22.5 << 1.04 << 1.1 << 2.5 << false << true;
}

void TestAlertGeometry::particle_pattern_is_fixed_by_index() {
    QFETCH(int, index);
    QFETCH(double, angle);
    QFETCH(double, speed);
    QFETCH(double, drift_factor);
    QFETCH(double, size);
    QFETCH(bool, secondary);
    QFETCH(bool, cross);

    // At p = 1 the sine of the distance is 1 and the drift is −45 times its factor.
    const SparkleParticle particle = sparkle_particle(kAnalog, 1.0, 1.0, index);
    // Reduced to one turn first, since 15 + 137.5 · 23 = 3177.5 is the same direction as the 297.5
    // in the row.
    COMPARE_NEAR(std::fmod(particle.angle_degrees, 360.0), angle, 1e-9);
    COMPARE_NEAR(particle.speed, speed, 1e-9);
    COMPARE_NEAR(particle.distance, 92.0 * speed, 1e-9);
    // The tolerance is wider here because the row's factor is rounded to four places, and
    // multiplying by 45 enlarges that error to about 0.0015.
    COMPARE_NEAR(particle.drift, -45.0 * drift_factor, 0.002);
    QCOMPARE(particle.size, size);
    QCOMPARE(particle.secondary_colour, secondary);
    QCOMPARE(particle.cross, cross);
}

void TestAlertGeometry::particle_zero_half_way() {
    const SparkleParticle particle = sparkle_particle(kAnalog, 0.5, 1.0, 0);
    COMPARE_NEAR(particle.distance, 34.284, 0.001);
    COMPARE_NEAR(particle.drift, -19.972, 0.001);
    // The angle is 15 degrees, so x = 130 + 34.284 · cos 15° = 163.116. For y the drift is added
    // to the sine part: 130 + 8.873 − 19.972 = 118.901. A negative drift therefore lifts the
    // spark.
    COMPARE_POINT(particle.position, QPointF(163.116, 118.901));
    QCOMPARE(particle.alpha, 122);
    QVERIFY(particle.drawn);
    QCOMPARE(particle.cross_alpha, 97);

    // Intensity scales the alpha before truncation; below 6 the particle is skipped.
    QCOMPARE(sparkle_particle(kAnalog, 0.5, 0.5, 0).alpha, 61);
    // The alpha is not set to 0 when the particle is too faint; the drawn flag has to be read as
    // well.
    const SparkleParticle faint = sparkle_particle(kAnalog, 0.5, 0.04, 0);
    QCOMPARE(faint.alpha, 4);
    QVERIFY(!faint.drawn);
}

// The particles need time to appear and the ambient glow does not: at progress 0 the glow is at
// its full 45 while no particle shows.
void TestAlertGeometry::particles_hide_at_the_ends_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("intensity");
    QTest::addColumn<bool>("ambient_drawn");
    QTest::addColumn<int>("ambient");
    QTest::addColumn<int>("drawn");

    QTest::newRow("start: ambient glow only") << 0.0 << 1.0 << true << 45 << 0;
    QTest::newRow("end: nothing") << 1.0 << 1.0 << false << 0 << 0;
    // The same progress as the row below, where 24 particles show, so here the intensity alone
    // makes them vanish.
    QTest::newRow("intensity 0: nothing") << 0.35 << 0.0 << false << 0 << 0;
    // The glow fits 45 · (1 − p): 45 · 0.65 = 29.25, cut to 29.
    QTest::newRow("0.35: every spark") << 0.35 << 1.0 << true << 29 << 24;
}

void TestAlertGeometry::particles_hide_at_the_ends() {
    QFETCH(double, progress);
    QFETCH(double, intensity);
    QFETCH(bool, ambient_drawn);
    QFETCH(int, ambient);
    QFETCH(int, drawn);

    const AmbientGlow glow = sparkle_ambient(kAnalog, progress, intensity);
    QCOMPARE(glow.drawn, ambient_drawn);
    QCOMPARE(glow.alpha, ambient);
    COMPARE_NEAR(glow.radius, 260.0 / 1.6, 1e-9);
    int count = 0;
    for (int index = 0; index < SPARKLE_COUNT; ++index) {
        const SparkleParticle particle = sparkle_particle(kAnalog, progress, intensity, index);
        // The flag and the alpha must agree for each index: 6 is the first value that is drawn.
        QCOMPARE(particle.drawn, particle.alpha > 5);
        QVERIFY(particle.alpha >= 0 && particle.alpha <= 255);
        count += particle.drawn ? 1 : 0;
    }
    QCOMPARE(count, drawn);
}

// The halo swells twice, with a standstill at 2/3 between the two, and the second breath is much
// weaker. The strongest point comes before the peak at 1/3 because the overall fade already pulls
// the value down there.
void TestAlertGeometry::breathing_halo_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("intensity");
    QTest::addColumn<double>("breath");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("first peak, 1/3") << 1.0 / 3.0 << 1.0 << 0.7324 << true;
    QTest::newRow("strongest, 0.305") << 0.305 << 1.0 << 0.7460 << true;
    QTest::newRow("dead at 2/3") << 2.0 / 3.0 << 1.0 << 0.0 << false;
    QTest::newRow("second breath, 0.862") << 0.862 << 1.0 << 0.1034 << true;
    QTest::newRow("start") << 0.0 << 1.0 << 0.0 << false;
    QTest::newRow("end") << 1.0 << 1.0 << 0.0 << false;
    QTest::newRow("intensity 0") << 1.0 / 3.0 << 0.0 << 0.0 << false;
    // Drawn from 0.0214 to 0.6338 and from 0.703 to 0.9916.
    QTest::newRow("0.0213") << 0.0213 << 1.0 << 0.00994 << false;
    QTest::newRow("0.0214") << 0.0214 << 1.0 << 0.01004 << true;
    QTest::newRow("0.6338") << 0.6338 << 1.0 << 0.01002 << true;
    QTest::newRow("0.6339") << 0.6339 << 1.0 << 0.00996 << false;
    QTest::newRow("0.7029") << 0.7029 << 1.0 << 0.00997 << false;
    QTest::newRow("0.703") << 0.703 << 1.0 << 0.01002 << true;
    QTest::newRow("0.9916") << 0.9916 << 1.0 << 0.01005 << true;
    QTest::newRow("0.9917") << 0.9917 << 1.0 << 0.00993 << false;
}

void TestAlertGeometry::breathing_halo() {
    QFETCH(double, progress);
    QFETCH(double, intensity);
    QFETCH(double, breath);
    QFETCH(bool, drawn);

    const HaloFrame frame = halo_frame(kAnalog, progress, intensity);
    // The tolerance of 0.0001 is wider than the distance of the close rows from the limit, so it
    // is the drawn flag that really tests the limit.
    COMPARE_NEAR(frame.breath, breath, 0.0001);
    QCOMPARE(frame.drawn, drawn);
}

void TestAlertGeometry::breathing_halo_layers_at_the_first_peak() {
    // Both faces must give the same alphas and the same border width, which does not scale with
    // the face. The radius alone follows the longer side and is therefore compared as a ratio.
    for (const QRectF& rect : {kAnalog, kDigital}) {
        const HaloFrame frame = halo_frame(rect, 1.0 / 3.0, 1.0);
        const double side = std::max(rect.width(), rect.height());
        COMPARE_NEAR(frame.radius / side, 0.7599, 0.0001);
        COMPARE_NEAR(frame.border_width, 5.93, 0.001);
        QCOMPARE(frame.glow_alpha, 80);
        QCOMPARE(frame.primary_alpha, 43);
        QCOMPARE(frame.border_alpha, 175);
    }
}

// The line falls evenly from the top edge to the bottom. Curtain, core and centre fade to 60 % of
// their start values, while the border fades out completely.
void TestAlertGeometry::holographic_scan_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("intensity");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("curtain");
    QTest::addColumn<int>("core");
    QTest::addColumn<int>("centre");
    QTest::addColumn<int>("border");

    // Half way the factor is 0.8, so 70 gives 56, 240 gives 192 and 255 gives 204. The border
    // halves from 160 to 80.
    QTest::newRow("half way on 260 x 260")
        << kAnalog << 0.5 << 1.0 << 130.0 << 56 << 192 << 204 << 80;
    QTest::newRow("start") << kAnalog << 0.0 << 1.0 << 0.0 << 70 << 240 << 255 << 160;
    QTest::newRow("end") << kAnalog << 1.0 << 1.0 << 260.0 << 42 << 144 << 153 << 0;
    // The card is 140 high, so a quarter is 35. The centre value is 255 · 0.9 = 229.5, cut to 229.
    QTest::newRow("digital, a quarter in")
        << kDigital << 0.25 << 1.0 << 35.0 << 63 << 216 << 229 << 120;
    QTest::newRow("intensity 0") << kAnalog << 0.5 << 0.0 << 130.0 << 0 << 0 << 0 << 0;
}

void TestAlertGeometry::holographic_scan() {
    QFETCH(QRectF, rect);
    QFETCH(double, progress);
    QFETCH(double, intensity);
    QFETCH(double, y);
    QFETCH(int, curtain);
    QFETCH(int, core);
    QFETCH(int, centre);
    QFETCH(int, border);

    const ScanFrame frame = scan_frame(rect, progress, intensity);
    COMPARE_NEAR(frame.y, y, 1e-9);
    // The curtain is a band 24 high that hangs above the line, with its lower edge on it. At the
    // start it lies wholly above the face, from −24 to 0.
    QCOMPARE(frame.curtain, QRectF(rect.left(), y - 24.0, rect.width(), 24.0));
    QCOMPARE(frame.curtain_alpha, curtain);
    QCOMPARE(frame.core_alpha, core);
    QCOMPARE(frame.centre_alpha, centre);
    QCOMPARE(frame.border_alpha, border);
}

// A QCoreApplication is enough, because the geometry is plain arithmetic and the measure uses no
// fonts. The .moc include that follows supplies the meta-object code of the class declared in this
// .cpp file.
VELVIX_TEST_MAIN(TestAlertGeometry, QCoreApplication)

#include "tst_alert_geometry.moc"
