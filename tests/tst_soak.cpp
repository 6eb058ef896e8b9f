#include "support/store_checks.h"
#include "support/test_home.h"
#include "support/x11_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <nlohmann/json.hpp>

using namespace velvix::test;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Two minutes unless VELVIX_SOAK_SECONDS asks for more (600 for the full ten minutes). The
// memory is compared from the end of the first minute on, and two hourly switches take 97.5
// real seconds (see kFastHours), so a run is never shorter than 100 seconds.
int soak_seconds() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("VELVIX_SOAK_SECONDS", &ok);
    return std::max(ok ? asked : 120, 100);
}

constexpr qint64 kWarmUpMs = 60000;
constexpr qint64 kGrowthLimitKib = 1024;

// The wall clock runs forty times fast from five minutes before three, so the first hour comes
// 7.5 real seconds in, once even a slow sanitized start is done, and then one every 90 real
// seconds; the monotonic clock, which drives the 16 ms timer and times the alerts,
// keeps its real pace, so the window repaints 62 times a real second as always. The switch and
// the alerts fire only within one fake second (hh:00:00, hh:30:00), here 25 real
// milliseconds: always more than one tick, even a late one. At sixty times a fake second is
// barely longer than a tick, and at ninety or more it is shorter; since an hour is then a
// whole number of ticks, a mark that missed its tick once missed it every hour.
const QStringList kFastHours = faketime_launcher(QStringLiteral("2026-06-01 14:55:00 x40"));

QString stored_mode(const GadgetHome& home) {
    const auto settings = home.read_settings_json();
    return settings ? QString::fromStdString(settings->value("mode", std::string())) : QString();
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

public:
    // Qt Test's watchdog ends any test function after five minutes; the soak runs longer on
    // demand. The watchdog reads the variable when the first function starts.
    TestSoak() {
        if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((soak_seconds() + 120) * 1000));
    }

private slots:
    void initTestCase();
    void window_runs_for_hours_without_growing();

private:
    // Whether the window's picture changes within a few seconds: the clock is drawn afresh.
    bool repaints(const GadgetProcess& gadget) const;

    X11Session m_session;
};

void TestSoak::initTestCase() {
    VERIFY_OK(require_faketime());
    VERIFY_OK(m_session.start());
}

bool TestSoak::repaints(const GadgetProcess& gadget) const {
    const auto area = m_session.client_geometry(gadget.window());
    const auto first = m_session.screenshot();
    if (!area || !first)
        return false;
    const QImage before = first->copy(*area);
    const auto changed =
        poll_until([&] { return m_session.screenshot(); },
                   [&](const QImage& screen) { return screen.copy(*area) != before; },
                   std::chrono::milliseconds(3000));
    return changed && changed->copy(*area) != before;
}

void TestSoak::window_runs_for_hours_without_growing() {
    const int seconds = soak_seconds();
    GadgetHome home;
    // The analog face's second hand sweeps, so every repaint shows a new picture; the hourly
    // switch toggles the face, and the alerts play at every full and half hour.
    VERIFY_OK(home.write_native_store("[General]\nmode=analog\nauto_switch_hourly=true\n"
                                      "smooth_second_hand=true\n"));
    GadgetProcess gadget(m_session, home, kBinary);
    gadget.set_launcher(kFastHours);
    VERIFY_OK(gadget.start());
    const qint64 pid = gadget.pid();

    QElapsedTimer clock;
    clock.start();
    QString mode = stored_mode(home);
    int mode_changes = 0;
    int repaint_checks = 0;
    std::optional<qint64> at_warm_up;
    qint64 last = 0;
    qint64 highest = 0;
    qint64 next_sample = 0;
    qint64 next_repaint_check = 5000;
    while (clock.elapsed() < seconds * 1000LL) {
        QTest::qWait(200);
        const QString now = stored_mode(home);
        if (!now.isEmpty() && now != mode) {
            if (!mode.isEmpty())
                ++mode_changes;
            mode = now;
        }
        if (clock.elapsed() >= next_sample) {
            const auto resident = resident_kib(pid);
            QVERIFY2(resident, qPrintable(QStringLiteral("the gadget is gone after %1 s\n%2")
                                              .arg(clock.elapsed() / 1000)
                                              .arg(gadget.log())));
            last = *resident;
            if (clock.elapsed() >= kWarmUpMs) {
                if (!at_warm_up)
                    at_warm_up = last;
                highest = std::max(highest, last);
            }
            next_sample += 1000;
        }
        if (clock.elapsed() >= next_repaint_check) {
            QVERIFY2(repaints(gadget), qPrintable(QStringLiteral("the window stopped changing "
                                                                 "after %1 s")
                                                      .arg(clock.elapsed() / 1000)));
            ++repaint_checks;
            next_repaint_check += 30000;
        }
    }
    QVERIFY(at_warm_up);
    const qint64 growth = last - *at_warm_up;
    qInfo("%d s, %.1f fake hours: %d mode changes, %d repaint checks; resident %lld KiB "
          "after the first minute, %lld KiB at the end (growth %lld KiB, highest %lld KiB)%s",
          seconds, seconds * 40.0 / 3600.0, mode_changes, repaint_checks,
          static_cast<long long>(*at_warm_up), static_cast<long long>(last),
          static_cast<long long>(growth), static_cast<long long>(highest),
          kSanitized ? "; sanitizer build, so the bound is not checked" : "");

    QVERIFY2(mode_changes >= 2, qPrintable(QStringLiteral("the hourly switch changed the mode %1 "
                                                          "time(s)\n%2")
                                               .arg(mode_changes)
                                               .arg(gadget.log())));
    VERIFY_OK(check_backup_file(home.settings_json_path()));
    // AddressSanitizer keeps freed memory in quarantine, so resident memory grows there by
    // design; the bound applies to the plain build.
    if (!kSanitized)
        QVERIFY2(growth < kGrowthLimitKib,
                 qPrintable(QStringLiteral("resident memory grew by %1 KiB after the first "
                                           "minute")
                                .arg(growth)));
}

VELVIX_TEST_MAIN(TestSoak, QCoreApplication)
#include "tst_soak.moc"
