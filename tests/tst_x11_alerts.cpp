#include "support/test_home.h"
#include "support/x11_session.h"

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QTest>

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
    if (const Status set = clock.set(kQuietAfternoon); !set)
        return set;
    const auto launcher = clock.launcher();
    if (!launcher)
        return Status::fail(launcher.error());
    gadget.set_launcher(*launcher);
    return gadget.start();
}

constexpr QRect kCard(100, 100, 340, 140);
// The double-click geometry of the window tests: the dial about the card's centre.
constexpr QRect kDial(140, 40, 260, 260);

// The badge of a digital window at scale 1.0: 190 × 23 at (75, 6). Only its lower rows are
// counted, where the aurora's head, which runs along the card's top edge, never shows orange.
constexpr QRect kBadgeRows(75, 14, 190, 15);
// The border of the default digital theme, in the middle of the card's top edge.
constexpr QPoint kBorderProbe(170, 4);
const QColor kBorderColour(0xC0, 0x84, 0xFC);
// The quorvane_glow palette's secondary colour, in which the badge's text and outline are drawn.
// No colour of the default digital face comes near it.
bool is_badge_orange(QRgb pixel) {
    return qRed(pixel) >= 170 && qGreen(pixel) >= 80 && qGreen(pixel) <= 150 && qBlue(pixel) <= 60;
}

int badge_pixels(const QImage& screen, QPoint window_origin) {
    return count_pixels(screen, kBadgeRows.translated(window_origin), is_badge_orange);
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

} // namespace

class TestX11Alerts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void alert_plays_over_the_face_at_the_hour();
    void hourly_switch_resizes_and_stores_the_mode();

private:
    X11Session m_session;
};

void TestX11Alerts::initTestCase() {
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

VELVIX_TEST_MAIN(TestX11Alerts, QCoreApplication)
#include "tst_x11_alerts.moc"
