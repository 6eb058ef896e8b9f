#include "support/pulse_server.h"
#include "support/test_home.h"
#include "support/x11_session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>

#include <chrono>

using namespace velvix::test;
using namespace std::chrono_literals;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);
constexpr QRect kCard(100, 100, 340, 140);
const QDateTime kQuietAfternoon(QDate(2026, 6, 1), QTime(14, 40, 0));
const QDateTime kBeforeTheHour(QDate(2026, 6, 1), QTime(14, 59, 57));
const QDateTime kTheHour(QDate(2026, 6, 1), QTime(15, 0, 0));

// Far above the null sink's silence, far below the chime at any volume the rows set.
constexpr double kSoundLevel = 0.01;

Status start_before_the_hour(GadgetProcess& gadget, const FakeWallClock& clock) {
    return start_on_fake_clock(gadget, clock, kQuietAfternoon);
}

} // namespace

class TestX11Chime : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void chime_sounds_once_at_the_mark_data();
    void chime_sounds_once_at_the_mark();
    void without_a_sound_server_the_alert_still_shows();
    void a_ringing_alarm_chimes_again_and_again();

private:
    // Starts the gadget on the sound server, shown, three seconds before the hour on its clock;
    // gives when it reaches the hour, on the recording's time.
    Outcome<std::chrono::milliseconds> heard_gadget_nears_the_hour(GadgetProcess& gadget,
                                                                   const FakeWallClock& clock,
                                                                   const PulseServer& server,
                                                                   const Recorder& recorder);

    X11Session m_session;
};

Outcome<std::chrono::milliseconds>
TestX11Chime::heard_gadget_nears_the_hour(GadgetProcess& gadget, const FakeWallClock& clock,
                                          const PulseServer& server, const Recorder& recorder) {
    using Result = Outcome<std::chrono::milliseconds>;
    for (const auto& [name, value] : server.client_variables())
        gadget.set_environment(name, value);
    if (const Status started = start_before_the_hour(gadget, clock); !started)
        return Result::fail(started.error());
    if (const auto shown = m_session.wait_for_geometry(gadget.window(), kCard); !shown)
        return Result::fail(shown.error());
    if (const Status set = clock.set(kBeforeTheHour); !set)
        return Result::fail(set.error());
    // The real instant the gadget's clock reaches the hour.
    const auto mark = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(
                          QDateTime::currentDateTime().msecsTo(clock.real_time_of(kTheHour)));
    return Result::ok(recorder.recording_time(mark));
}

void TestX11Chime::initTestCase() {
    VERIFY_OK(require_pulse_tools());
    VERIFY_OK(FakeWallClock().launcher());
    VERIFY_OK(m_session.start());
}

void TestX11Chime::chime_sounds_once_at_the_mark_data() {
    QTest::addColumn<bool>("chime");
    QTest::newRow("chime on") << true;
    QTest::newRow("chime off") << false;
}

// The real gadget on a sound server of the test's own passes the top of the hour: with the
// chime on, the sink's monitor hears one sound, starting within 300 ms of the mark; with it
// off, nothing.
void TestX11Chime::chime_sounds_once_at_the_mark() {
    QFETCH(bool, chime);

    PulseServer server;
    VERIFY_OK(server.start());
    Recorder recorder(server);
    VERIFY_OK(recorder.start());

    GadgetHome home;
    VERIFY_OK(
        home.write_native_store(QByteArray("[General]\nchime_volume=80\nsound_hourly_chime=") +
                                (chime ? "true" : "false") + "\n"));
    GadgetProcess gadget(m_session, home, kBinary);
    const FakeWallClock clock;
    const auto mark = heard_gadget_nears_the_hour(gadget, clock, server, recorder);
    VERIFY_OK(mark);
    const std::chrono::milliseconds at = *mark;
    VERIFY_OK(recorder.wait_until_recorded(at + 3000ms, 20s));
    const auto onsets = recorder.sound_onsets(kSoundLevel);
    VERIFY_OK(onsets);
    QStringList heard;
    for (const std::chrono::milliseconds onset : *onsets)
        heard << QString::number((onset - at).count()) + QStringLiteral(" ms");
    const QString seen = QStringLiteral("sounds at %1 from the mark\n%2")
                             .arg(heard.join(QStringLiteral(", ")), gadget.log());
    if (!chime) {
        QVERIFY2(onsets->isEmpty(), qPrintable(seen));
        return;
    }
    QVERIFY2(onsets->size() == 1, qPrintable(seen));
    const std::chrono::milliseconds late = onsets->first() - at;
    qInfo("the chime starts %lld ms after the mark", static_cast<long long>(late.count()));
    // The recorder's windows are 10 ms long: an onset may be reported that much early.
    QVERIFY2(late >= -20ms && late <= 300ms, qPrintable(seen));
}

// With no sound server the gadget stays silent, says so once, and plays its alert as ever.
void TestX11Chime::without_a_sound_server_the_alert_still_shows() {
    GadgetHome home;
    VERIFY_OK(home.write_native_store("[General]\nsound_hourly_chime=true\n"));
    GadgetProcess gadget(m_session, home, kBinary);
    gadget.set_environment(QStringLiteral("PULSE_SERVER"),
                           QStringLiteral("unix:") + home.path() + QStringLiteral("/no-server"));
    const FakeWallClock clock;
    VERIFY_OK(start_before_the_hour(gadget, clock));
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), kCard));
    VERIFY_OK(clock.set(kBeforeTheHour));

    const auto during =
        poll_until([&] { return m_session.screenshot(); },
                   [&](const QImage& screen) {
                       return count_pixels(screen, DEFAULT_BADGE_ROWS.translated(kCard.topLeft()),
                                           is_badge_orange) >= 150;
                   },
                   15s);
    VERIFY_OK(during);
    QVERIFY2(count_pixels(*during, DEFAULT_BADGE_ROWS.translated(kCard.topLeft()),
                          is_badge_orange) >= 150,
             qPrintable(QStringLiteral("no badge at the hour\n") + gadget.log()));
    QVERIFY(gadget.running());
    QCOMPARE(gadget.log().count(QStringLiteral("the chime stays silent")), 1);
}

// A ringing alarm sounds the chime every few seconds until it is dismissed.
void TestX11Chime::a_ringing_alarm_chimes_again_and_again() {
    PulseServer server;
    VERIFY_OK(server.start());
    Recorder recorder(server);
    VERIFY_OK(recorder.start());

    GadgetHome home;
    VERIFY_OK(home.write_native_store(
        "[General]\nsound_hourly_chime=true\ninterval_flash_enabled=false\n"
        "alarms=\"[{\\\"time\\\": \\\"15:00\\\", \\\"label\\\": \\\"Tea\\\"}]\"\n"));
    GadgetProcess gadget(m_session, home, kBinary);
    const FakeWallClock clock;
    const auto mark = heard_gadget_nears_the_hour(gadget, clock, server, recorder);
    VERIFY_OK(mark);
    const std::chrono::milliseconds at = *mark;

    // Three chimes in the first ten seconds of the ring, four seconds apart.
    VERIFY_OK(recorder.wait_until_recorded(at + 10s, 30s));
    const auto onsets = recorder.sound_onsets(kSoundLevel);
    VERIFY_OK(onsets);
    QStringList heard;
    for (const std::chrono::milliseconds onset : *onsets)
        heard << QString::number((onset - at).count()) + QStringLiteral(" ms");
    QVERIFY2(onsets->size() == 3, qPrintable(heard.join(QStringLiteral(", ")) + gadget.log()));
    for (qsizetype i = 1; i < onsets->size(); ++i) {
        const auto apart = (*onsets)[i] - (*onsets)[i - 1];
        QVERIFY2(apart >= 3800ms && apart <= 4300ms, qPrintable(heard.join(QStringLiteral(", "))));
    }
}

VELVIX_TEST_MAIN(TestX11Chime, QCoreApplication)
#include "tst_x11_chime.moc"
