#include "support/test_home.h"
#include "support/wall_clock_step.h"
#include "support/x11_session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace velvix::test;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);
constexpr QRect kCard(100, 100, 340, 140);
constexpr int kBadgeThreshold = 150;

// The default theme's cyan time digits.
bool is_digit_cyan(QRgb pixel) {
    return qRed(pixel) < 90 && qGreen(pixel) > 180 && qBlue(pixel) > 180;
}

// The gadget's wall clock as an offset from the real one, changed while it runs.
class MovableClock {
public:
    MovableClock()
        : m_file(m_dir.filePath(QStringLiteral("offset"))) {}

    QString file() const { return m_file; }

    // Puts the gadget's clock at `wall` now; it runs on at the real pace from there.
    bool set(const QDateTime& wall) {
        m_offset_ms = QDateTime::currentDateTime().msecsTo(wall);
        return write();
    }
    bool step_ms(qint64 ms) {
        m_offset_ms += ms;
        return write();
    }
    QDateTime now() const { return QDateTime::currentDateTime().addMSecs(m_offset_ms); }

private:
    bool write() {
        QSaveFile out(m_file);
        const QByteArray text = (m_offset_ms < 0 ? QByteArray("-") : QByteArray("+")) +
                                QByteArray::number(std::abs(m_offset_ms) / 1000.0, 'f', 3) + "\n";
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
    }

    QTemporaryDir m_dir;
    QString m_file;
    qint64 m_offset_ms = 0;
};

// The next full hour after now plus a margin, as the gadget's clock should show it.
QDateTime next_hour_after(const QDateTime& from) {
    QDateTime hour = from.addSecs(3600);
    hour.setTime(QTime(hour.time().hour(), 0));
    return hour;
}

} // namespace

class TestX11ClockSteps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void stepping_over_the_mark_still_alerts_once();
    void a_step_shows_at_once_while_the_card_sleeps_a_minute();

private:
    X11Session m_session;
};

void TestX11ClockSteps::initTestCase() {
    VERIFY_OK(require_faketime());
    if (faketime_library().isEmpty())
        QFAIL("libfaketime.so.1 is missing: sudo apt-get install -y faketime");
    VERIFY_OK(m_session.start());
}

// The wall clock jumps 3 s forward from just before an hour to just after its first second, as
// a suspend or a busy machine makes it do; then, after the alert, it is set back 20 s, so the
// gadget sees the hour come round again. One alert, then none.
void TestX11ClockSteps::stepping_over_the_mark_still_alerts_once() {
    MovableClock clock;
    const QDateTime hour = next_hour_after(QDateTime::currentDateTime());
    QVERIFY(clock.set(hour.addSecs(-8)));

    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    gadget.set_wall_clock_file(clock.file());
    VERIFY_OK(gadget.start());
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), kCard));
    const QPoint origin = kCard.topLeft();
    const auto badge = [&](const QImage& screen) {
        return count_pixels(screen, DEFAULT_BADGE_ROWS.translated(origin), is_badge_orange);
    };
    QVERIFY2(clock.now() < hour.addSecs(-2),
             "the gadget took too long to start; the hour came before the step");

    // Put the gadget's clock at hh:59:58.3 and wait for the frame it paints there, then step it
    // 3 s on, to hh:00:01.3 or a little later: no tick of the gadget ever reads the mark's
    // first second.
    const auto before_set = m_session.screenshot();
    VERIFY_OK(before_set);
    QVERIFY(clock.set(hour.addMSecs(-1700)));
    const auto at_set = poll_until(
        [&] { return m_session.screenshot(); },
        [&](const QImage& screen) { return screen.copy(kCard) != before_set->copy(kCard); },
        std::chrono::milliseconds(3000));
    VERIFY_OK(at_set);
    QVERIFY2(at_set->copy(kCard) != before_set->copy(kCard),
             "the window did not change after its clock was set forward");
    QVERIFY2(clock.now() < hour, "the hour came before the step");
    QVERIFY(clock.step_ms(3000));

    const auto during =
        poll_until([&] { return m_session.screenshot(); },
                   [&](const QImage& screen) { return badge(screen) >= kBadgeThreshold; },
                   std::chrono::milliseconds(8000));
    VERIFY_OK(during);
    QVERIFY2(badge(*during) >= kBadgeThreshold,
             qPrintable(QStringLiteral("no alert after the clock stepped over the hour (%1 badge "
                                       "pixels)\n%2")
                            .arg(badge(*during))
                            .arg(gadget.log())));
    const auto after = poll_until([&] { return m_session.screenshot(); },
                                  [&](const QImage& screen) { return badge(screen) == 0; });
    VERIFY_OK(after);
    QCOMPARE(badge(*after), 0);

    // Back to hh:59:45 or so; the hour comes round again within 20 s and raises nothing. The
    // screen is watched for the badge until the gadget's clock is 3 s past the hour.
    QVERIFY(clock.step_ms(-20000));
    QVERIFY(clock.now() < hour);
    const auto again =
        poll_until([&] { return m_session.screenshot(); },
                   [&](const QImage& screen) { return badge(screen) >= kBadgeThreshold; },
                   std::chrono::milliseconds(clock.now().msecsTo(hour.addSecs(3))));
    VERIFY_OK(again);
    QVERIFY2(badge(*again) < kBadgeThreshold,
             qPrintable(QStringLiteral("the hour alerted again after the clock was set back (%1 "
                                       "badge pixels)")
                            .arg(badge(*again))));
    QVERIFY(gadget.running());
}

// The card without seconds sleeps to its next minute. The gadget's clock is moved three hours
// on two seconds into a minute, and the kernel told of a step, as it is when the clock is set by
// hand, by NTP or on a resume: the new hour shows within a second or so, not 58 s later.
void TestX11ClockSteps::a_step_shows_at_once_while_the_card_sleeps_a_minute() {
    MovableClock clock;
    QDateTime start = QDateTime::currentDateTime().addSecs(60);
    start.setTime(QTime(10, start.time().minute(), 1));
    QVERIFY(clock.set(start));

    GadgetHome home;
    VERIFY_OK(home.write_native_store("[General]\nshow_seconds=false\n"));
    GadgetProcess gadget(m_session, home, kBinary);
    gadget.set_wall_clock_file(clock.file());
    VERIFY_OK(gadget.start());
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), kCard));
    const auto shown = poll_until(
        [&] { return m_session.screenshot(); },
        [&](const QImage& screen) { return count_pixels(screen, kCard, is_digit_cyan) > 500; });
    VERIFY_OK(shown);
    const QImage before = shown->copy(kCard);
    if (clock.now().time().second() > 30)
        QSKIP("the gadget took too long to start; its minute is nearly over");

    QVERIFY(clock.step_ms(3 * 3600 * 1000));
    if (!step_wall_clock_in_place())
        QSKIP(errno == EPERM ? "telling the kernel of a step needs CAP_SYS_TIME"
                             : "the wall clock cannot be set here");
    const auto after =
        poll_until([&] { return m_session.screenshot(); },
                   [&](const QImage& screen) { return screen.copy(kCard) != before; },
                   std::chrono::milliseconds(5000));
    VERIFY_OK(after);
    QVERIFY2(after->copy(kCard) != before,
             qPrintable(QStringLiteral("the card still showed the old hour at %1\n%2")
                            .arg(clock.now().toString(u"HH:mm:ss"), gadget.log())));
    QVERIFY2(clock.now().time().second() < 45,
             "the change came with the next minute, not with the step");
    QVERIFY(gadget.running());
}

VELVIX_TEST_MAIN(TestX11ClockSteps, QCoreApplication)
#include "tst_x11_clock_steps.moc"
