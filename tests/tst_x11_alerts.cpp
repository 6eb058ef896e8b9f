#include "support/test_home.h"
#include "support/x11_session.h"

#include "velvix/alerts/alert_geometry.h"
#include "velvix/alerts/badge_font.h"
#include "velvix/core/face_kind.h"
#include "velvix/faces/font_substitutes.h"
#include "velvix/window/window_placement.h"

#include <QColor>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

#include <limits>
#include <nlohmann/json.hpp>

using namespace velvix::test;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);

// The gadget starts at a quiet time of the afternoon, and its wall clock is set to a few seconds
// before the full hour only once its window is up, however long the start took on a loaded
// machine. The wall clock runs on from there; the monotonic clock, which times the alert and the
// toolkit's timers, is left alone so the alert lasts its real 1.5 s.
const QDateTime kQuietAfternoon(QDate(2026, 6, 1), QTime(14, 40, 0));
const QDateTime kBeforeTheHour(QDate(2026, 6, 1), QTime(14, 59, 57));

Status start_before_the_hour(GadgetProcess& gadget, const FakeWallClock& clock) {
    return start_on_fake_clock(gadget, clock, kQuietAfternoon);
}

constexpr QRect kCard(100, 100, 340, 140);
// The double-click geometry of the window tests: the dial about the card's centre.
constexpr QRect kDial(140, 40, 260, 260);

// The border of the default digital theme, in the middle of the card's top edge.
constexpr QPoint kBorderProbe(170, 4);
const QColor kBorderColour(0xC0, 0x84, 0xFC);
int badge_pixels(const QImage& screen, QPoint window_origin) {
    return count_pixels(screen, DEFAULT_BADGE_ROWS.translated(window_origin), is_badge_orange);
}

bool face_shown(const QImage& screen, QPoint window_origin) {
    return colour_distance(screen.pixelColor(window_origin + kBorderProbe), kBorderColour) <= 8;
}

// The default theme's cyan time digits, which show through the alert's translucent layers.
constexpr QRect kTimeArea(16, 31, 308, 67);
int digit_pixels(const QImage& screen, QPoint window_origin) {
    return count_pixels(screen, kTimeArea.translated(window_origin), [](QRgb pixel) {
        return qRed(pixel) < 90 && qGreen(pixel) > 180 && qBlue(pixel) > 180;
    });
}
constexpr int kDigitThreshold = 200;

// A badge is the outline and the text "🔔 3:00 · Top of the Hour" in 8-point bold type:
// several hundred pixels. A stray pixel or two must not count.
constexpr int kBadgeThreshold = 150;

// The emerald palette's secondary colour, #6EE7B7, in which the badge's text and outline are
// drawn: no face comes near it, and the halo draws in the palette's darker greens only.
bool is_badge_mint(QRgb pixel) {
    return qRed(pixel) >= 80 && qRed(pixel) <= 140 && qGreen(pixel) >= 205 && qBlue(pixel) >= 155 &&
           qBlue(pixel) <= 210;
}

QList<QPoint> mint_pixels(const QImage& screen, const QRect& area) {
    QList<QPoint> points;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (is_badge_mint(screen.pixel(x, y)))
                points.append({x, y});
    return points;
}

QString describe(const QRectF& r);

// Whether the badge's text on screen ends where the whole laid-out text ends: the mint pixels
// clear of the outline's ring, whose right end is where the widest centred line ends (the
// emoji at the start is not mint). Empty when it does; what was seen otherwise.
QString text_mismatch(const QImage& screen, const QRect& window, const QRectF& expected,
                      const velvix::BadgeLayout& layout) {
    const double s = velvix::badge_scale(
        QRectF(QPointF(0, 0), QSizeF(window.size())),
        window.width() > window.height() ? velvix::FaceKind::Digital : velvix::FaceKind::Analog);
    const double ring = layout.border_width + 2;
    const double end = ring + layout.corner_radius / 2;
    const QRectF interior = expected.adjusted(end, ring, -end, -ring);
    QRect glyphs;
    for (const QPoint& point : mint_pixels(screen, window))
        if (interior.contains(QPointF(point) + QPointF(0.5, 0.5)))
            glyphs |= QRect(point, QSize(1, 1));
    if (glyphs.isEmpty())
        return QStringLiteral("no text in the badge");
    const QFontMetricsF metrics(velvix::badge_font(layout.point_size));
    double widest = 0;
    for (const QString& line : layout.lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const double line_end = expected.center().x() + widest / 2;
    if (std::abs(glyphs.right() + 1 - line_end) > 3.0 * s)
        return QStringLiteral("the text ends at %1, the whole line at %2")
            .arg(glyphs.right() + 1)
            .arg(line_end);
    if (glyphs.height() < 0.6 * layout.lines.size() * metrics.height())
        return QStringLiteral("%1 lines in %2 rows").arg(layout.lines.size()).arg(glyphs.height());
    return {};
}

QString describe(const QRectF& r) {
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestX11Alerts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void alert_plays_over_the_face_at_the_hour();
    void hourly_switch_resizes_and_stores_the_mode();
    void badge_grows_with_the_gadget_and_holds_its_text_data();
    void badge_grows_with_the_gadget_and_holds_its_text();
    void alarm_rings_with_its_label_until_clicked();

private:
    X11Session m_session;
};

void TestX11Alerts::initTestCase() {
    velvix::register_font_substitutes();
    VERIFY_OK(FakeWallClock().launcher());
    VERIFY_OK(m_session.start());
}

void TestX11Alerts::alert_plays_over_the_face_at_the_hour() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    const FakeWallClock clock;
    VERIFY_OK(start_before_the_hour(gadget, clock));
    const auto geometry = m_session.wait_for_geometry(gadget.window(), kCard);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, kCard);
    const QPoint origin = kCard.topLeft();

    const auto before =
        poll_until([&] { return m_session.screenshot(); },
                   [&](const QImage& screen) { return face_shown(screen, origin); });
    VERIFY_OK(before);
    QVERIFY2(face_shown(*before, origin), "the card was never drawn");
    QVERIFY2(digit_pixels(*before, origin) >= kDigitThreshold,
             qPrintable(QString::number(digit_pixels(*before, origin))));
    QVERIFY2(badge_pixels(*before, origin) == 0,
             "a badge shows at a quiet time: something raised an alert");
    VERIFY_OK(clock.set(kBeforeTheHour));

    const auto during = poll_until(
        [&] { return m_session.screenshot(); },
        [&](const QImage& screen) { return badge_pixels(screen, origin) >= kBadgeThreshold; },
        std::chrono::milliseconds(15000));
    VERIFY_OK(during);
    const int shown = badge_pixels(*during, origin);
    QVERIFY2(shown >= kBadgeThreshold,
             qPrintable(QStringLiteral("no badge at the hour (%1 badge pixels)\n%2")
                            .arg(shown)
                            .arg(gadget.log())));
    // Drawn over the face, not instead of it: the time still shows through.
    QVERIFY2(digit_pixels(*during, origin) >= kDigitThreshold,
             qPrintable(QString::number(digit_pixels(*during, origin))));

    const auto after =
        poll_until([&] { return m_session.screenshot(); },
                   [&](const QImage& screen) { return badge_pixels(screen, origin) == 0; });
    VERIFY_OK(after);
    QCOMPARE(badge_pixels(*after, origin), 0);
    QVERIFY(face_shown(*after, origin));
}

void TestX11Alerts::hourly_switch_resizes_and_stores_the_mode() {
    GadgetHome home;
    VERIFY_OK(home.write_native_store("[General]\nauto_switch_hourly=true\n"));
    GadgetProcess gadget(m_session, home, kBinary);
    const FakeWallClock clock;
    VERIFY_OK(start_before_the_hour(gadget, clock));

    const auto card = m_session.wait_for_geometry(gadget.window(), kCard);
    VERIFY_OK(card);
    QCOMPARE(*card, kCard);
    const auto before = home.read_settings_json();
    VERIFY_OK(before);
    QVERIFY2(before->value("mode", std::string()) == "digital",
             "the gadget switched at a quiet time");
    VERIFY_OK(clock.set(kBeforeTheHour));

    // The store records the switch first, so a window that did not follow shows as such.
    const auto settings = home.wait_for_settings_json(
        [](const nlohmann::ordered_json& json) {
            // The mode and the two coordinates are three saves.
            return json.value("mode", std::string()) == "analog" &&
                   json.value("window_x", 0) == kDial.x() && json.value("window_y", 0) == kDial.y();
        },
        std::chrono::milliseconds(15000));
    VERIFY_OK(settings);
    QVERIFY2(settings->value("mode", std::string()) == "analog",
             qPrintable(QString::fromStdString(settings->dump()) + gadget.log()));
    QCOMPARE(settings->value("window_x", 0), kDial.x());
    QCOMPARE(settings->value("window_y", 0), kDial.y());
    QCOMPARE(QString::fromStdString(settings->value("analog_theme", std::string())),
             QStringLiteral("classic_swiss"));

    const auto dial = m_session.wait_for_geometry(gadget.window(), kDial);
    VERIFY_OK(dial);
    QCOMPARE(*dial, kDial);
}

void TestX11Alerts::badge_grows_with_the_gadget_and_holds_its_text_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("text");

    // The hourly switch to the theme with the longest key: the longest text a badge shows.
    const QByteArray to_digital = "auto_switch_mode=rotate_digital\ndigital_theme=dark_oled\n";
    const QByteArray to_analog = "auto_switch_mode=rotate_analog\nanalog_theme=blueprint\n";
    const QString digital_text =
        QStringLiteral("🔔 3:00 · Hourly Switch · Digital Theme · quorvane_corporate");
    const QString analog_text =
        QStringLiteral("🔔 3:00 · Hourly Switch · Analog Theme · quorvane_chronometer");
    for (const double scale : {0.8, 2.0}) {
        QTest::addRow("card at %d %%", int(scale * 100))
            << QStringLiteral("digital") << scale << to_digital << digital_text;
        QTest::addRow("dial at %d %%", int(scale * 100))
            << QStringLiteral("analog") << scale << to_analog << analog_text;
    }
}

// The badge on the screen is the pill the layout gives for the gadget's size, grown with it,
// and its text is drawn whole inside it.
void TestX11Alerts::badge_grows_with_the_gadget_and_holds_its_text() {
    QFETCH(QString, mode);
    QFETCH(double, scale);
    QFETCH(QByteArray, settings);
    QFETCH(QString, text);

    const velvix::FaceKind face = velvix::face_kind_of(mode);
    const QRect window(QPoint(40, 40), velvix::window_size_for(face, scale));
    GadgetHome home;
    VERIFY_OK(home.write_native_store(
        "[General]\nmode=" + mode.toUtf8() + "\nscale=" + QByteArray::number(scale) +
        "\nwindow_x=40\nwindow_y=40\nauto_switch_hourly=true\n" + settings +
        "flash_style=breathing_halo\nflash_color=emerald_glow\nflash_duration=3.0\n"));
    GadgetProcess gadget(m_session, home, kBinary);
    const FakeWallClock clock;
    VERIFY_OK(start_before_the_hour(gadget, clock));
    const auto geometry = m_session.wait_for_geometry(gadget.window(), window);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, window);
    VERIFY_OK(clock.set(kBeforeTheHour));

    // The frame where the badge is at its full strength: the most mint pixels of the alert.
    QImage best;
    qsizetype most = 0;
    const auto faded = poll_until([&] { return m_session.screenshot(); },
                                  [&](const QImage& screen) {
                                      const qsizetype shown = mint_pixels(screen, window).size();
                                      if (shown > most) {
                                          most = shown;
                                          best = screen;
                                      }
                                      return most >= kBadgeThreshold && shown < most / 2;
                                  },
                                  std::chrono::milliseconds(20000));
    VERIFY_OK(faded);
    QVERIFY2(most >= kBadgeThreshold,
             qPrintable(QStringLiteral("no badge (%1 pixels)\n").arg(most) + gadget.log()));
    const auto after =
        poll_until([&] { return m_session.screenshot(); },
                   [&](const QImage& screen) { return mint_pixels(screen, window).isEmpty(); });
    VERIFY_OK(after);

    const velvix::BadgeLayout layout =
        velvix::fitted_badge_layout(QRectF(QPointF(0, 0), QSizeF(window.size())), face, text);
    QVERIFY2(!layout.elided, qPrintable(layout.text()));
    const QRectF expected = layout.box.translated(window.topLeft());
    const double s = velvix::badge_scale(QRectF(QPointF(0, 0), QSizeF(window.size())), face);
    QVERIFY(expected.height() >= velvix::BADGE_HEIGHT * s - 1e-9);

    QRect outline;
    for (const QPoint& point : mint_pixels(best, window))
        if (!is_badge_mint(after->pixel(point)))
            outline |= QRect(point, QSize(1, 1));
    // The outline's stroke reaches half its width past the box, and antialiasing a pixel more.
    const double reach = layout.border_width / 2 + 1.5;
    const QString seen = describe(outline) + QStringLiteral(" on screen, ") + describe(expected) +
                         QStringLiteral(" laid out");
    QVERIFY2(std::abs(outline.top() - expected.top()) <= reach &&
                 std::abs(outline.bottom() + 1 - expected.bottom()) <= reach &&
                 std::abs(outline.left() - expected.left()) <= reach &&
                 std::abs(outline.right() + 1 - expected.right()) <= reach,
             qPrintable(seen));

    const QString text_seen = text_mismatch(best, window, expected, layout);
    QVERIFY2(text_seen.isEmpty(), qPrintable(text_seen + QStringLiteral("; ") + seen));
}

void TestX11Alerts::alarm_rings_with_its_label_until_clicked() {
    const QRect window(QPoint(40, 40), velvix::window_size_for(velvix::FaceKind::Digital, 1.0));
    GadgetHome home;
    // The half-hour and hour marks stay quiet, so that only the alarm shows a badge.
    VERIFY_OK(home.write_native_store(
        "[General]\nmode=digital\nwindow_x=40\nwindow_y=40\ninterval_flash_enabled=false\n"
        "flash_style=breathing_halo\nflash_color=emerald_glow\n"
        "alarms=\"[{\\\"time\\\": \\\"15:00\\\", \\\"label\\\": \\\"Stand-up\\\"}]\"\n"));
    GadgetProcess gadget(m_session, home, kBinary);
    const FakeWallClock clock;
    VERIFY_OK(start_before_the_hour(gadget, clock));
    const auto geometry = m_session.wait_for_geometry(gadget.window(), window);
    VERIFY_OK(geometry);
    QVERIFY2(mint_pixels(*m_session.screenshot(), window).isEmpty(), "a badge before the alarm");
    VERIFY_OK(clock.set(kBeforeTheHour));

    const auto ringing = poll_until(
        [&] { return m_session.screenshot(); },
        [&](const QImage& screen) { return mint_pixels(screen, window).size() >= kBadgeThreshold; },
        std::chrono::milliseconds(15000));
    VERIFY_OK(ringing);
    QVERIFY2(mint_pixels(*ringing, window).size() >= kBadgeThreshold,
             qPrintable(QStringLiteral("the alarm never rang\n") + gadget.log()));
    const auto rang_at = std::chrono::steady_clock::now();

    // Its badge, with its label, holds at full strength on every frame past 5 s.
    const velvix::BadgeLayout layout =
        velvix::fitted_badge_layout(QRectF(QPointF(0, 0), QSizeF(window.size())),
                                    velvix::FaceKind::Digital, QStringLiteral("⏰ 3:00 · Stand-up"));
    const QRectF expected = layout.box.translated(window.topLeft());
    qsizetype least = std::numeric_limits<qsizetype>::max();
    QImage last;
    const auto held = poll_until([&] { return m_session.screenshot(); },
                                 [&](const QImage& screen) {
                                     least = std::min(least, mint_pixels(screen, window).size());
                                     last = screen;
                                     return std::chrono::steady_clock::now() - rang_at >=
                                            std::chrono::milliseconds(5500);
                                 },
                                 std::chrono::milliseconds(8000));
    VERIFY_OK(held);
    QVERIFY2(least >= kBadgeThreshold,
             qPrintable(QStringLiteral("the badge faded to %1 pixels while ringing").arg(least)));
    const QString text_seen = text_mismatch(last, window, expected, layout);
    QVERIFY2(text_seen.isEmpty(), qPrintable(text_seen));

    // A click on the gadget dismisses it.
    VERIFY_OK(m_session.move_pointer(window.center()));
    VERIFY_OK(m_session.press(MouseButton::Left));
    VERIFY_OK(m_session.release(MouseButton::Left));
    const auto dismissed =
        poll_until([&] { return m_session.screenshot(); },
                   [&](const QImage& screen) { return mint_pixels(screen, window).isEmpty(); });
    VERIFY_OK(dismissed);
    QVERIFY2(mint_pixels(*dismissed, window).isEmpty(), "the alarm rings on after the click");
    QCOMPARE(*m_session.client_geometry(gadget.window()), window);
}

VELVIX_TEST_MAIN(TestX11Alerts, QGuiApplication)
#include "tst_x11_alerts.moc"
