#include "support/test_home.h"

#include "velvix/core/face_kind.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/frame_decision.h"
#include "velvix/faces/wake_plan.h"

#include <QGuiApplication>
#include <QTest>

using namespace velvix;

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// A reading `ms` milliseconds into 30 August 2026, local wall time.
TimeSnapshot at_ms(qint64 ms) {
    const qint64 day_ms = ((ms % kDayMs) + kDayMs) % kDayMs;
    return TimeEngine::snapshot_at(
        2026, 8, 30, static_cast<int>(day_ms / 3600000), static_cast<int>(day_ms / 60000 % 60),
        static_cast<int>(day_ms / 1000 % 60), static_cast<int>(day_ms % 1000));
}

qint64 ms_of(int hour, int minute, int second, int millisecond) {
    return ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
}

} // namespace

class TestWakePlan : public QObject {
    Q_OBJECT

private slots:
    void wakes_on_the_first_change_data();
    void wakes_on_the_first_change();
    void digital_sleeps_to_its_next_change_data();
    void digital_sleeps_to_its_next_change();
    void an_animation_takes_every_frame();
};

void TestWakePlan::wakes_on_the_first_change_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<double>("scale");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("seconds");
    QTest::addColumn<bool>("smooth");

    const int digital = int(FaceKind::Digital);
    const int analog = int(FaceKind::Analog);
    QTest::newRow("digital seconds") << digital << "neon_cyber" << 1.0 << 1.0 << true << true;
    QTest::newRow("digital 2.0 hidpi") << digital << "neon_cyber" << 2.0 << 2.0 << true << true;
    QTest::newRow("digital no seconds") << digital << "neon_cyber" << 1.0 << 1.0 << false << true;
    QTest::newRow("analog sweep") << analog << "classic_swiss" << 1.0 << 1.0 << true << true;
    QTest::newRow("analog sweep 2.0") << analog << "classic_swiss" << 2.0 << 1.0 << true << true;
    QTest::newRow("analog sweep hidpi") << analog << "classic_swiss" << 1.0 << 2.0 << true << true;
    QTest::newRow("analog ticking") << analog << "classic_swiss" << 1.0 << 1.0 << true << false;
    QTest::newRow("analog no second hand")
        << analog << "classic_swiss" << 1.0 << 1.0 << false << true;
    QTest::newRow("steampunk 1.0") << analog << "steampunk_gear" << 1.0 << 1.0 << true << true;
    QTest::newRow("steampunk 2.0") << analog << "steampunk_gear" << 2.0 << 1.0 << true << true;
    QTest::newRow("steampunk ticking") << analog << "steampunk_gear" << 2.0 << 2.0 << true << false;
    QTest::newRow("maker's dial") << analog << "quorvane_signature" << 1.0 << 1.0 << true << true;
}

// Across a minute boundary, from a reading off any step: the frame at each wake differs from the
// one painted at the tick before, and none before the wake does, so a change is neither missed
// nor late.
void TestWakePlan::wakes_on_the_first_change() {
    QFETCH(int, mode);
    QFETCH(QString, theme);
    QFETCH(double, scale);
    QFETCH(qreal, ratio);
    QFETCH(bool, seconds);
    QFETCH(bool, smooth);

    FaceSettings settings;
    settings.mode = FaceKind(mode);
    settings.theme = theme;
    settings.show_seconds = seconds;
    settings.smooth_seconds = smooth;
    const bool digital = settings.mode == FaceKind::Digital;
    const QSize size(
        static_cast<int>((digital ? DIGITAL_BASE_WIDTH : ANALOG_BASE_WIDTH) * scale),
        static_cast<int>((digital ? DIGITAL_BASE_HEIGHT : ANALOG_BASE_HEIGHT) * scale));
    const auto key = [&](qint64 ms) {
        return frame_key(at_ms(ms), settings, size, ratio, AlertState::Idle);
    };

    qint64 now = ms_of(14, 59, 58, 3);
    int wakes = 0;
    while (now < ms_of(15, 0, 2, 0) || wakes < 4) {
        const FrameKey painted = key(now);
        const int sleep = milliseconds_to_next_change(at_ms(now), settings, size, ratio, false,
                                                      WATCHED_LONGEST_SLEEP_MS);
        QVERIFY(sleep >= 1 && sleep <= WATCHED_LONGEST_SLEEP_MS);
        // Nothing changes while it sleeps, checked at every millisecond for a sleep short
        // enough, else at the last one before the wake; but steps finer than a frame are taken
        // a frame at a time, and a change is never more than a frame late.
        const bool paced = sleep <= ANIMATION_FRAME_MS;
        QVERIFY(sleep >= ANIMATION_FRAME_MS || (now + sleep) % 1000 == 0);
        for (qint64 t = sleep > 80 ? now + sleep - 1 : now + 1; t < now + sleep && !paced; ++t)
            QVERIFY2(
                decide_frame(painted, key(t)).repaint == Repaint::Nothing,
                qPrintable(QStringLiteral("changed %1 ms before the wake").arg(now + sleep - t)));
        const qint64 wake = now + sleep;
        // Every wake shows a change.
        QVERIFY2(decide_frame(painted, key(wake)).repaint != Repaint::Nothing,
                 qPrintable(QStringLiteral("woke at %1 for nothing").arg(wake % 60000)));
        now = wake;
        ++wakes;
    }
    QVERIFY(wakes >= 4);
}

void TestWakePlan::digital_sleeps_to_its_next_change_data() {
    QTest::addColumn<bool>("seconds");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("millisecond");
    QTest::addColumn<int>("longest");
    QTest::addColumn<int>("sleep");

    const int watched = WATCHED_LONGEST_SLEEP_MS;
    const int unwatched = UNWATCHED_LONGEST_SLEEP_MS;
    QTest::newRow("on the second") << true << 41 << 0 << watched << 1000;
    QTest::newRow("a quarter in") << true << 41 << 250 << watched << 750;
    QTest::newRow("a millisecond before") << true << 41 << 999 << watched << 1;
    // Without seconds the card changes once a minute: the sleep lasts to the minute, where
    // steps of the clock are reported; elsewhere the clock is still read each second.
    QTest::newRow("no seconds, a quarter in") << false << 41 << 250 << watched << 18750;
    QTest::newRow("no seconds, on the minute") << false << 0 << 0 << watched << 60000;
    QTest::newRow("no seconds, a millisecond before") << false << 59 << 999 << watched << 1;
    QTest::newRow("no seconds, unwatched") << false << 41 << 250 << unwatched << 750;
    QTest::newRow("no seconds, unwatched on the second") << false << 41 << 0 << unwatched << 1000;
}

void TestWakePlan::digital_sleeps_to_its_next_change() {
    QFETCH(bool, seconds);
    QFETCH(int, second);
    QFETCH(int, millisecond);
    QFETCH(int, longest);
    QFETCH(int, sleep);

    FaceSettings settings;
    settings.show_seconds = seconds;
    QCOMPARE(milliseconds_to_next_change(at_ms(ms_of(15, 0, second, millisecond)), settings,
                                         QSize(340, 140), 1.0, false, longest),
             sleep);
}

void TestWakePlan::an_animation_takes_every_frame() {
    FaceSettings settings;
    settings.mode = FaceKind::Analog;
    settings.theme = QStringLiteral("steampunk_gear");
    QCOMPARE(milliseconds_to_next_change(at_ms(ms_of(15, 0, 0, 500)), settings, QSize(520, 520),
                                         2.0, true, WATCHED_LONGEST_SLEEP_MS),
             ANIMATION_FRAME_MS);
}

// The card's damage is measured with its fonts.
VELVIX_TEST_MAIN(TestWakePlan, QGuiApplication)
#include "tst_wake_plan.moc"
