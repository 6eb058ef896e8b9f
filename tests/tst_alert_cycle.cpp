/*
 * Drives a real watch window through its alerts without waiting: the tests replace both clocks the
 * window reads, stop its timer, and call the tick and the paint themselves. The wall clock decides
 * when a mark, an hourly switch or an alarm is due, and the monotonic clock how far a running
 * alert has got. A tick can start an alert, but only a paint ends one, so the order of tick, paint
 * and clock movement matters throughout. Some tests record which alerts start, others compare
 * rendered pixels. Settings files are removed before every row, so each starts from the defaults.
 */
#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/alerts/alert_geometry.h"
#include "velvix/alerts/alert_styles.h"
#include "velvix/alerts/badge_font.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/option_catalogues.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/time_engine.h"
#include "velvix/core/user_folders.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>

using namespace velvix;
using namespace velvix::test;
using Json = nlohmann::ordered_json;

namespace {

// The run helper advances in whole ticks and so rounds up: a run of 1000 ms makes 63 ticks, the
// last at 992 ms, and leaves the clocks 1008 ms further on.
constexpr int kTickMs = 16;

// The fixed day is a Monday, which the alarm rows with weekdays rely on. The time is local, as no
// zone is given.
QDateTime at(int hour, int minute, int second, int millisecond = 0) {
    return QDateTime(QDate(2026, 6, 1), QTime(hour, minute, second, millisecond));
}

// The two clocks the window reads, moved by the test. The monotonic origin is arbitrary.
struct FakeClocks {
    // 10:09:30 lies well away from the hour and the half hour, so a test that sets no time of its
    // own does not meet a mark by chance.
    QDateTime wall = at(10, 9, 30);
    double monotonic = 500.0;

    // The two functions point back into this object, so it must stay where it is and outlive the
    // window that calls them. Because they read the fields at each call, a test can simply assign
    // a new time.
    WindowClocks seam() {
        return {[this] { return wall; },
                [this] {
                    return monotonic;
                }};
    }
    // Moves both clocks together, as real time does. Tests that want them to part, such as a clock
    // set back or an alert run to its end, write to one field directly.
    void advance_ms(int ms) {
        wall = wall.addMSecs(ms);
        monotonic += ms / 1000.0;
    }
};

// The wall time is that of the tick that raised the alert, taken before the clocks move on.
struct AlertStart {
    QString reason;
    QDateTime wall;
};

// The window with its own timer stopped: the test is the only one that ticks and paints.
class Rig {
public:
    // The window gets the store by reference and later changes to the store show in it, so the
    // store must be declared before the rig. Stopping the timer keeps real time from slipping in
    // extra ticks.
    explicit Rig(SettingsManager& store)
        : window(store, clocks.seam()) {
        window.tick_timer()->stop();
    }

    // Grabbing the window runs its paint code at once, with no event loop. That has a side effect:
    // a paint past an alert's duration ends the alert. The fixed pixel format makes images
    // comparable with each other.
    QImage paint() {
        return window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // One tick, then one paint, every 16 ms, like the running gadget; records every alert that
    // starts or restarts on the way.
    QList<AlertStart> run_for_ms(int total_ms) {
        QList<AlertStart> starts;
        for (int elapsed = 0; elapsed < total_ms; elapsed += kTickMs) {
            // The state has to be read before the tick. An alert counts as started if none was
            // active or if its start time changed, which also catches a restart during a running
            // alert. One tick adds at most one entry.
            const double before = window.flash_start_time();
            const bool was_active = window.flash_active();
            window._on_tick();
            if (window.flash_active() && (!was_active || window.flash_start_time() != before))
                starts.append({window.flash_reason(), clocks.wall});
            // The paint follows the tick at the same instant, so an alert starting now is drawn at
            // progress 0. One that has run out ends here, and the next tick finds the way free.
            paint();
            clocks.advance_ms(kTickMs);
        }
        return starts;
    }

    QStringList reasons_for_ms(int total_ms) {
        QStringList reasons;
        for (const AlertStart& start : run_for_ms(total_ms))
            reasons << start.reason;
        return reasons;
    }

    // The clocks must be declared before the window: fields are built in this order and destroyed
    // in reverse, and the window holds functions that read the clocks.
    FakeClocks clocks;
    WatchWindow window;
};

// The overlay alone on a clear image of the window's size, for comparing styles and palettes.
QImage overlay_image(const WatchWindow& window, const QSize& size, double progress,
                     const QString& mode) {
    // Calls the overlay directly, so no alert has to run and no face lies underneath. Progress and
    // the 15:00 snapshot are fixed by the caller and here, which leaves the settings as the only
    // source of difference between two images.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    window._render_flash_overlay(painter, QRectF(image.rect()), progress,
                                 TimeEngine::snapshot_at(2026, 6, 1, 15, 0, 0), mode);
    // The painter has to let go of the image before the image is handed back.
    painter.end();
    return image;
}

// The sum runs from 0 to 765. It measures how much light an effect adds without tying the test to
// a colour.
int brightness(QRgb pixel) {
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

// `under` seen through a layer of `colour` at `alpha`, on premultiplied pixels.
QRgb blended(QRgb under, QColor colour, int alpha) {
    // Red 249 at alpha 192 over red 20 gives 249 * 0.753 + 20 * 0.247, about 192.4, cut to 192.
    // The cut can lose one unit per channel, which the callers' tolerance has to cover.
    const double a = alpha / 255.0;
    const auto mix = [a](int top, int bottom) {
        return static_cast<int>(top * a + bottom * (1 - a));
    };
    return qRgba(mix(colour.red(), qRed(under)), mix(colour.green(), qGreen(under)),
                 mix(colour.blue(), qBlue(under)), mix(255, qAlpha(under)));
}

// Each channel is held to the tolerance by itself, alpha included, so a large error in one cannot
// hide behind three exact ones.
bool close_to(QRgb actual, QRgb expected, int tolerance) {
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance &&
           std::abs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

QString rgba_text(QRgb pixel) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(qRed(pixel))
        .arg(qGreen(pixel))
        .arg(qBlue(pixel))
        .arg(qAlpha(pixel));
}

// The process's local time zone for one test, as the system sets it with TZ.
class LocalZone {
public:
    // Takes effect for the whole process until the object is destroyed, so it must be a named
    // local. As the destructor does the restoring, the old zone also comes back when a failed
    // check leaves the test early.
    explicit LocalZone(const QByteArray& zone)
        : m_old(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ")) {
        // The C library keeps its own reading of TZ, so changing the variable is not enough: tzset
        // makes it look again, here and after the restore.
        qputenv("TZ", zone);
        ::tzset();
    }
    ~LocalZone() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    LocalZone(const LocalZone&) = delete;
    // A copy would restore the zone a second time, possibly in the middle of another zone's life.
    LocalZone& operator=(const LocalZone&) = delete;

private:
    QByteArray m_old;
    // An unset TZ and an empty one both read as an empty byte array, yet they can mean different
    // zones, so whether it was set is kept separately.
    bool m_had;
};

} // namespace

// The fixture has no fields: each test builds its own store and rig. QTest calls init before every
// row, not just once per test.
class TestAlertCycle : public QObject {
    Q_OBJECT

private slots:
    void init();

    void top_of_the_hour_with_defaults_data();
    void top_of_the_hour_with_defaults();
    void schedule_decides_the_half_hour_data();
    void schedule_decides_the_half_hour();
    void disabled_alerts_still_switch_hourly();
    void two_windows_each_take_the_mark_data();
    void two_windows_each_take_the_mark();
    void running_alert_swallows_a_mark_data();
    void running_alert_swallows_a_mark();
    void hourly_switch_raises_its_own_alert_data();
    void hourly_switch_raises_its_own_alert();
    void trigger_during_an_alert_restarts_it();
    void alert_ends_at_the_first_paint_past_its_duration_data();
    void alert_ends_at_the_first_paint_past_its_duration();
    void intensity_zero_draws_nothing_data();
    void intensity_zero_draws_nothing();
    void unknown_palette_and_style_fall_back();
    void overlay_restores_the_painter_data();
    void overlay_restores_the_painter();
    void badge_pill_reaches_the_painter_data();
    void badge_pill_reaches_the_painter();
    void aurora_head_reaches_the_painter_data();
    void aurora_head_reaches_the_painter();
    void scan_line_is_drawn_inside_the_face_only();
    void apply_auto_switch_data();
    void apply_auto_switch();
    void late_tick_still_alerts_once_data();
    void late_tick_still_alerts_once();
    void clock_set_back_never_repeats_a_mark();
    void daylight_saving_nights_data();
    void daylight_saving_nights();
    void alarm_rings_with_its_label_until_clicked_data();
    void alarm_rings_with_its_label_until_clicked();
    void alarm_stops_ringing_after_a_minute();
    void snoozed_alarm_rings_again_five_minutes_later();
    void alarm_and_mark_of_one_minute_both_show();
    void unreadable_alarms_are_skipped_and_the_rest_ring();
};

void TestAlertCycle::init() {
    // A store would otherwise pick up what an earlier row saved. If the files cannot be removed,
    // the row fails here and not later with a puzzling value.
    QVERIFY(remove_store_files());
}

void TestAlertCycle::top_of_the_hour_with_defaults_data() {
    QTest::addColumn<bool>("use_24h");
    QTest::addColumn<QString>("badge");

    QTest::newRow("12-hour") << false << QStringLiteral("🔔 3:00 · Top of the Hour");
    QTest::newRow("24-hour") << true << QStringLiteral("🔔 15:00 · Top of the Hour");
}

void TestAlertCycle::top_of_the_hour_with_defaults() {
    QFETCH(bool, use_24h);
    QFETCH(QString, badge);

    SettingsManager store;
    store.set_held(settings::use_24h_format, use_24h);
    Rig rig(store);
    // One tick 10 ms before the hour shows that nothing starts early, and that the mark is
    // reported when the minute changes under a running window.
    rig.clocks.wall = at(14, 59, 59, 990);
    rig.window._on_tick();
    QVERIFY(!rig.window.flash_active());

    rig.clocks.wall = at(15, 0, 0, 0);
    // Kept to show that the alert's start is stamped with the monotonic clock, which no change of
    // the wall clock can disturb.
    const double started = rig.clocks.monotonic;
    rig.window._on_tick();
    QVERIFY(rig.window.flash_active());
    QCOMPARE(rig.window.flash_reason(), QStringLiteral("Top of the Hour"));
    QCOMPARE(rig.window.flash_duration(), 1.5);
    QCOMPARE(rig.window.flash_start_time(), started);
    QCOMPARE(rig.window.badge_text_for(TimeEngine::snapshot_of(rig.clocks.wall)), badge);

    // Even once the alert is over, the rest of that second brings no second one.
    rig.clocks.monotonic += 1.6;
    // Only the monotonic clock has moved: 1.6 s is past the 1.5 s duration, so this paint ends the
    // alert while the wall clock still shows 15:00:00.
    rig.paint();
    QVERIFY(!rig.window.flash_active());
    rig.clocks.wall = at(15, 0, 0, 16);
    // 984 ms make 62 ticks, from 15:00:00.016 to 15:00:00.992, so all of them fall into the second
    // that has already been reported.
    QCOMPARE(rig.reasons_for_ms(984), QStringList());
}

void TestAlertCycle::schedule_decides_the_half_hour_data() {
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("reason");

    QTest::newRow("half hours on")
        << QStringLiteral("hourly_and_half") << 30 << QStringLiteral("Half-Hour Mark (:30)");
    QTest::newRow("hours only, :30") << QStringLiteral("hourly_only") << 30 << QString();
    // An unknown schedule behaves like hours only: it must not fail and must not add the half
    // hour.
    QTest::newRow("unknown schedule, :30") << QStringLiteral("every_minute") << 30 << QString();
    QTest::newRow("hours only, :00")
        << QStringLiteral("hourly_only") << 0 << QStringLiteral("Top of the Hour");
    QTest::newRow("no mark at :15") << QStringLiteral("hourly_and_half") << 15 << QString();
}

void TestAlertCycle::schedule_decides_the_half_hour() {
    QFETCH(QString, schedule);
    QFETCH(int, minute);
    QFETCH(QString, reason);

    SettingsManager store;
    store.set_held(settings::interval_flash_mode, schedule.toStdString());
    Rig rig(store);
    // The window's first tick falls right on the mark, with no tick before it. A mark is taken
    // from the current time and does not need an observed change of minute.
    rig.clocks.wall = at(10, minute, 0);
    // An empty reason in the row means that no alert at all is expected, not an alert without
    // text.
    const QStringList expected = reason.isEmpty() ? QStringList() : QStringList{reason};
    QCOMPARE(rig.reasons_for_ms(1000), expected);
}

void TestAlertCycle::disabled_alerts_still_switch_hourly() {
    SettingsManager store;
    store.set_held(settings::interval_flash_enabled, false);
    store.set_held(settings::auto_switch_hourly, true);
    Rig rig(store);
    // The window size shows which face is up: 340 by 140 for the digital one, 260 by 260 for the
    // analog one. The later size check proves that the switch reached the window and not just the
    // store.
    QCOMPARE(rig.window.size(), QSize(340, 140));

    rig.clocks.wall = at(15, 0, 0);
    // With alerts disabled the switch changes the face silently: its own alert is left out as well
    // as the mark's.
    QCOMPARE(rig.reasons_for_ms(1000), QStringList());
    QCOMPARE(QString::fromStdString(store.held(settings::mode).get<std::string>()),
             QStringLiteral("analog"));
    QCOMPARE(rig.window.size(), QSize(260, 260));

    // The default schedule includes the half hour, so the quiet here comes from the disabled
    // setting.
    rig.clocks.wall = at(15, 30, 0);
    QCOMPARE(rig.reasons_for_ms(1000), QStringList());
}

void TestAlertCycle::two_windows_each_take_the_mark_data() {
    QTest::addColumn<bool>("alerts_on");
    QTest::addColumn<bool>("switch_on");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<QString>("mode");

    QTest::newRow("interval alert")
        << true << false << QStringList{QStringLiteral("Top of the Hour")} << "digital";
    QTest::newRow("hourly switch") << false << true << QStringList() << "analog";
}

// Two gadgets on the same clock, the second ticking through the mark after the first: what one
// reported must not keep the other from reporting it too.
void TestAlertCycle::two_windows_each_take_the_mark() {
    QFETCH(bool, alerts_on);
    QFETCH(bool, switch_on);
    QFETCH(QStringList, reasons);
    QFETCH(QString, mode);

    SettingsManager first_store;
    SettingsManager second_store;
    for (SettingsManager* store : {&first_store, &second_store}) {
        store->set_held(settings::interval_flash_enabled, alerts_on);
        store->set_held(settings::auto_switch_hourly, switch_on);
    }
    // Each rig has its own clocks and its own store, so anything that one window's report could
    // take away from the other would have to be shared state inside the program.
    Rig first(first_store);
    Rig second(second_store);
    for (Rig* rig : {&first, &second}) {
        rig->clocks.wall = at(14, 59, 59, 990);
        // 1010 ms make 64 ticks, from 14:59:59.990 to 15:00:00.998. The first window finishes this
        // run before the second starts, so the second meets a mark that was already reported
        // elsewhere.
        QCOMPARE(rig->reasons_for_ms(1010), reasons);
        QCOMPARE(
            QString::fromStdString(rig->window.settings().held(settings::mode).get<std::string>()),
            mode);
    }
}

void TestAlertCycle::running_alert_swallows_a_mark_data() {
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("intensity");
    QTest::addColumn<QStringList>("reasons");

    const QString preview = QStringLiteral("Live Preview");
    const QString half = QStringLiteral("Half-Hour Mark (:30)");
    QTest::newRow("1.5 s runs through :30:00") << 1.5 << 1.0 << QStringList{preview};
    // An alert at intensity 0 draws nothing but still runs its time, so it holds the mark back
    // just like a visible one.
    QTest::newRow("invisible alerts block too") << 1.5 << 0.0 << QStringList{preview};
    // Ends at :30:00.4, while the mark's second still lasts.
    QTest::newRow("0.8 s ends inside the mark") << 0.8 << 1.0 << QStringList{preview, half};
    QTest::newRow("0.1 s ends before the mark") << 0.1 << 1.0 << QStringList{preview, half};
}

void TestAlertCycle::running_alert_swallows_a_mark() {
    QFETCH(double, duration);
    QFETCH(double, intensity);
    QFETCH(QStringList, reasons);

    SettingsManager store;
    store.set_held(settings::flash_intensity, intensity);
    Rig rig(store);
    // The preview starts 0.4 s before the half hour. At 1.5 s it ends at 10:30:01.1, when the
    // mark's second is over. At 0.1 s it is gone 0.3 s before the mark.
    rig.clocks.wall = at(10, 29, 59, 600);
    rig.window.trigger_visual_flash(duration, QStringLiteral("Live Preview"));
    // The preview is triggered by hand before the run, and the run records only what a tick
    // starts, so its reason is put in first.
    QStringList seen{rig.window.flash_reason()};
    for (const AlertStart& start : rig.run_for_ms(2400)) {
        seen << start.reason;
        // Whatever the run starts must start within second 0. A mark that a running alert
        // outlasted is given up and not made good later.
        QCOMPARE(start.wall.time().second(), 0);
    }
    QCOMPARE(seen, reasons);
}

void TestAlertCycle::hourly_switch_raises_its_own_alert_data() {
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<QString>("analog_theme");

    const QString to_analog = QStringLiteral("Hourly Switch · Switched to Analog Mode");
    const QString top = QStringLiteral("Top of the Hour");
    // The switch comes first and its alert starts at 15:00:00. At 0.8 s it is over while that
    // second still lasts, so the hour follows. At 1.5 s it covers the rest of the second, and the
    // hour's own alert is dropped.
    QTest::newRow("0.8 s: switch, then the hour")
        << QStringLiteral("toggle_mode") << 0.8 << QStringList{to_analog, top}
        << QStringLiteral("classic_swiss");
    QTest::newRow("1.5 s: only the switch")
        << QStringLiteral("toggle_mode") << 1.5 << QStringList{to_analog}
        << QStringLiteral("classic_swiss");
    // The stored dial is the default one; the rotation takes the registry's next.
    const QStringList dials = get_analog_theme_keys();
    // The remainder wraps from the last dial back to the first. Taking the name from the registry
    // keeps the row right when dials are added or reordered.
    const QString next_dial = dials.at((dials.indexOf(u"classic_swiss") + 1) % dials.size());
    QTest::newRow("rotate all from digital")
        << QStringLiteral("rotate_all") << 1.5
        << QStringList{QStringLiteral("Hourly Switch · Analog · ") + next_dial} << next_dial;
}

void TestAlertCycle::hourly_switch_raises_its_own_alert() {
    QFETCH(QString, behaviour);
    QFETCH(double, duration);
    QFETCH(QStringList, reasons);
    QFETCH(QString, analog_theme);

    SettingsManager store;
    store.set_held(settings::auto_switch_hourly, true);
    store.set_held(settings::auto_switch_mode, behaviour.toStdString());
    store.set_held(settings::flash_duration, duration);
    Rig rig(store);
    rig.clocks.wall = at(15, 0, 0);
    // 2500 ms is enough for the switch's alert to end and for any wrongly delayed second alert to
    // appear.
    const QList<AlertStart> starts = rig.run_for_ms(2500);

    QStringList seen;
    for (const AlertStart& start : starts) {
        seen << start.reason;
        QCOMPARE(start.wall.time().hour(), 15);
        QCOMPARE(start.wall.time().second(), 0);
    }
    QCOMPARE(seen, reasons);
    // The switch has to reach the settings as well as the screen, so the stored mode and dial are
    // checked besides the window's size.
    QCOMPARE(store.get(settings::mode), QStringLiteral("analog"));
    QCOMPARE(store.get(settings::analog_theme), analog_theme);
    QCOMPARE(rig.window.size(), QSize(260, 260));
}

void TestAlertCycle::trigger_during_an_alert_restarts_it() {
    SettingsManager store;
    Rig rig(store);
    // Starting at zero keeps the sums simple and also shows that 0.0 is an ordinary start time,
    // not a sign that no alert is running.
    rig.clocks.monotonic = 0.0;
    rig.window.trigger_visual_flash(1.5, QStringLiteral("Live Preview"));
    rig.clocks.monotonic = 1.0;
    rig.paint();
    // Without a duration the stored one applies, by default 1.5 s. The second alert therefore runs
    // from 1.0 to 2.5, and the first one's end at 1.5 no longer counts.
    rig.window.trigger_visual_flash(std::nullopt, QStringLiteral("Settings Preview"));
    QCOMPARE(rig.window.flash_reason(), QStringLiteral("Settings Preview"));
    QCOMPARE(rig.window.flash_start_time(), 1.0);

    // Past the first alert's end, but not the second's.
    rig.clocks.monotonic = 2.0;
    rig.paint();
    QVERIFY(rig.window.flash_active());
    // Exactly at 2.5 the progress is 1 and the alert is still up. It takes a paint later than
    // that, here at 2.51, to end it.
    rig.clocks.monotonic = 2.5;
    rig.paint();
    QVERIFY(rig.window.flash_active());
    rig.clocks.monotonic = 2.51;
    rig.paint();
    QVERIFY(!rig.window.flash_active());
}

void TestAlertCycle::alert_ends_at_the_first_paint_past_its_duration_data() {
    QTest::addColumn<QString>("stored"); // as JSON text, empty for the default
    QTest::addColumn<bool>("given");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("held");    // what the window keeps as the duration
    QTest::addColumn<double>("lasting"); // how long the alert really runs

    // The held and the lasting value differ for a given duration below a tenth of a second: the
    // window keeps the number it was given, but the alert runs for 0.1 s. That floor also keeps
    // zero and negative durations from serving as a divisor.
    QTest::newRow("default") << QString() << false << 0.0 << 1.5 << 1.5;
    QTest::newRow("stored 0.8") << QStringLiteral("0.8") << false << 0.0 << 0.8 << 0.8;
    QTest::newRow("stored as text") << QStringLiteral("\"abc\"") << false << 0.0 << 1.5 << 1.5;
    // A stored duration is read within its range; a given one is taken as it comes.
    QTest::newRow("stored 0") << QStringLiteral("0") << false << 0.0 << 0.1 << 0.1;
    QTest::newRow("given 0") << QString() << true << 0.0 << 0.0 << 0.1;
    QTest::newRow("given negative") << QString() << true << -2.0 << -2.0 << 0.1;
    QTest::newRow("given below a tenth") << QString() << true << 0.04 << 0.04 << 0.1;
    QTest::newRow("given beats stored") << QStringLiteral("0.8") << true << 3.0 << 3.0 << 3.0;
}

void TestAlertCycle::alert_ends_at_the_first_paint_past_its_duration() {
    QFETCH(QString, stored);
    QFETCH(bool, given);
    QFETCH(double, duration);
    QFETCH(double, held);
    QFETCH(double, lasting);

    SettingsManager store;
    if (!stored.isEmpty())
        store.set_held(settings::flash_duration, Json::parse(stored.toStdString()));
    Rig rig(store);
    rig.clocks.monotonic = 0.0;
    // An empty optional asks for the stored duration and differs from a given 0, so the row needs
    // the separate flag.
    rig.window.trigger_visual_flash(given ? std::optional<double>(duration) : std::nullopt,
                                    QStringLiteral("Live Preview"));
    QCOMPARE(rig.window.flash_duration(), held);

    // Ticks never end an alert; only a paint does.
    rig.clocks.monotonic = lasting + 5.0;
    // The clock jumps far past the end for this tick and is set back below. That works because no
    // paint comes in between, and a paint is what would have ended the alert.
    rig.window._on_tick();
    QVERIFY(rig.window.flash_active());

    rig.clocks.monotonic = lasting;
    rig.paint();
    QVERIFY2(rig.window.flash_active(), "ended at progress 1");
    // One ten-thousandth beyond the end is enough, so the two paints enclose the limit closely for
    // 0.1 s as well as for 3 s.
    rig.clocks.monotonic = lasting * 1.0001;
    rig.paint();
    QVERIFY2(!rig.window.flash_active(), "still running past its duration");
}

void TestAlertCycle::intensity_zero_draws_nothing_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("mode");

    // The rows come from the registry of styles, so a new style is tested in both modes without a
    // change here.
    for (const auto& [style, option] : ALERT_STYLES) {
        for (const QString& mode : {MODE_DIGITAL, MODE_ANALOG})
            QTest::addRow("%s, %s", qPrintable(style), qPrintable(mode)) << style << mode;
    }
}

void TestAlertCycle::intensity_zero_draws_nothing() {
    QFETCH(QString, style);
    QFETCH(QString, mode);

    SettingsManager store;
    store.set_held(settings::mode, mode.toStdString());
    store.set_held(settings::flash_style, style.toStdString());
    store.set_held(settings::flash_intensity, 0.0);
    Rig rig(store);
    // Painted before the alert starts. The wall clock then stays put while only the monotonic one
    // moves, so the face underneath is the same in every frame and the images can be compared
    // exactly.
    const QImage plain = rig.paint();

    rig.window.trigger_visual_flash(1.0, QStringLiteral("Live Preview"));
    for (const double progress : {0.0, 0.35, 0.5, 0.9}) {
        // The alert lasts 1.0 s, so seconds since the start and progress are the same number.
        rig.clocks.monotonic = rig.window.flash_start_time() + progress;
        QCOMPARE(rig.paint(), plain);
        // Drawing nothing must not be mistaken for having ended: the alert still holds its place.
        QVERIFY(rig.window.flash_active());
    }

    // The same frame at full intensity does change, so the comparison above can fail.
    store.set_held(settings::flash_intensity, 1.0);
    rig.clocks.monotonic = rig.window.flash_start_time() + 0.35;
    QVERIFY(rig.paint() != plain);
}

void TestAlertCycle::unknown_palette_and_style_fall_back() {
    SettingsManager store;
    Rig rig(store);
    const QSize size(340, 140);
    // The look with untouched settings serves as the reference for all the comparisons below.
    const QImage signature = overlay_image(rig.window, size, 0.35, MODE_DIGITAL);

    store.set_held(settings::flash_color, "no_such_palette");
    QCOMPARE(overlay_image(rig.window, size, 0.35, MODE_DIGITAL), signature);
    // A value of the wrong type has to fall back like an unknown name and must not throw.
    store.set_held(settings::flash_color, 42);
    QCOMPARE(overlay_image(rig.window, size, 0.35, MODE_DIGITAL), signature);
    // A palette that does exist must change the picture. Without this, an overlay that ignored the
    // setting would pass the checks above.
    store.set_held(settings::flash_color, "emerald_glow");
    QVERIFY(overlay_image(rig.window, size, 0.35, MODE_DIGITAL) != signature);

    // Goes back to the palette that draws the reference look, so that from here on the style is
    // the only thing that varies.
    store.set_held(settings::flash_color, "quorvane_glow");
    store.set_held(settings::flash_style, "no_such_style");
    QCOMPARE(overlay_image(rig.window, size, 0.35, MODE_DIGITAL), signature);
    store.set_held(settings::flash_style, "particle_sparkles");
    QVERIFY(overlay_image(rig.window, size, 0.35, MODE_DIGITAL) != signature);
}

void TestAlertCycle::overlay_restores_the_painter_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("progress");

    // Three points in time and three modes per style, one of them unknown, since a style may take
    // different drawing paths in each. The unknown mode still has to draw and to restore the
    // painter.
    for (const auto& [style, option] : ALERT_STYLES) {
        QTest::addRow("%s, digital", qPrintable(style)) << style << MODE_DIGITAL << 0.35;
        QTest::addRow("%s, analog", qPrintable(style)) << style << MODE_ANALOG << 0.6;
        QTest::addRow("%s, other mode", qPrintable(style))
            << style << QStringLiteral("sideways") << 0.15;
    }
}

void TestAlertCycle::overlay_restores_the_painter() {
    QFETCH(QString, style);
    QFETCH(QString, mode);
    QFETCH(double, progress);

    SettingsManager store;
    store.set_held(settings::flash_style, style.toStdString());
    Rig rig(store);

    QImage image(260, 260, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Unusual values on purpose: if the overlay reset the painter to its defaults and did not
    // restore it, the pen, brush and font would differ from these.
    const QPen pen(QColor(200, 10, 10), 7.0);
    const QBrush brush(QColor(10, 10, 200));
    const QFont font(QStringLiteral("Courier New"), 13);
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.setFont(font);
    // Covers just part of the 260 by 260 image. An overlay that replaced the clip with its own,
    // and did not narrow it, would paint outside this square and show up in the count below.
    painter.setClipRect(QRect(10, 10, 100, 100));
    const QRegion clip = painter.clipRegion();

    rig.window._render_flash_overlay(painter, QRectF(image.rect()), progress,
                                     TimeEngine::snapshot_at(2026, 6, 1, 15, 0, 0), mode);
    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.brush(), brush);
    QCOMPARE(painter.font(), font);
    QVERIFY(painter.hasClipping());
    QCOMPARE(painter.clipRegion(), clip);
    painter.end();

    // The overlay did draw, and only inside the caller's clip.
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The image started fully transparent, so any pixel with alpha was drawn by the
            // overlay.
            if (qAlpha(image.pixel(x, y)) == 0)
                continue;
            ++(QRect(10, 10, 100, 100).contains(x, y) ? inside : outside);
        }
    }
    // Guards the other checks: an overlay that drew nothing would leave the painter and the
    // outside untouched without proving anything.
    QVERIFY(inside > 0);
    QCOMPARE(outside, 0);
}

void TestAlertCycle::badge_pill_reaches_the_painter_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("reason");

    const QString preview = QStringLiteral("Live Preview");
    const QString long_reason =
        QStringLiteral("Hourly Switch · Switched to Analog Mode with the Next Themes");
    QTest::newRow("digital") << MODE_DIGITAL << 1.0 << QSize(340, 140) << preview;
    QTest::newRow("digital at 2.0") << MODE_DIGITAL << 2.0 << QSize(680, 280) << preview;
    QTest::newRow("analog") << MODE_ANALOG << 1.0 << QSize(260, 260) << preview;
    QTest::newRow("analog at 0.8") << MODE_ANALOG << 0.8 << QSize(208, 208) << preview;
    QTest::newRow("analog, long reason") << MODE_ANALOG << 1.0 << QSize(260, 260) << long_reason;
}

void TestAlertCycle::badge_pill_reaches_the_painter() {
    QFETCH(QString, mode);
    QFETCH(double, scale);
    QFETCH(QSize, size);
    QFETCH(QString, reason);

    SettingsManager store;
    store.set_held(settings::mode, mode.toStdString());
    store.set_held(settings::scale, scale);
    Rig rig(store);
    // The box below is computed from the size in the row, so the window must really have it. At
    // scale 2.0 the digital face is 680 by 280, at 0.8 the analog one 208 by 208.
    QCOMPARE(rig.window.size(), size);
    const QImage plain = rig.paint();

    // The long reason is passed as it is. Both the window and the expected box have to fit it to
    // the face, so the probes move with the fitted pill.
    rig.window.trigger_visual_flash(1.0, reason);
    rig.clocks.monotonic = rig.window.flash_start_time() + 0.5;
    const QImage frame = rig.paint();

    // Just inside the pill's left end at its middle row, clear of the centred text; just left
    // of it; and just below it.
    const QRectF box =
        fitted_badge_layout(QRectF(QPointF(0, 0), QSizeF(size)), face_kind_of(mode),
                            rig.window.badge_text_for(TimeEngine::snapshot_of(rig.clocks.wall)))
            .box;
    // The probes stay near the pill's edge, so they catch a pill that is shifted or has the wrong
    // size by a few pixels. The lower one sits half the pill's height in from the left, where a
    // round end has reached the bottom edge.
    const int middle = qRound(box.center().y());
    const QPoint inside(qRound(box.left()) + 3, middle);
    const QPoint left_of(qRound(box.left()) - 3, middle);
    const QPoint below(qRound(box.left() + box.height() / 2),
                       static_cast<int>(std::ceil(box.bottom())) + 2);

    // At progress 0.5 the pill is #070B14 and opaque: nothing under it shows through.
    const QRgb expected = QColor(0x07, 0x0B, 0x14).rgb();
    QVERIFY2(close_to(frame.pixel(inside), expected, 6),
             qPrintable(rgba_text(frame.pixel(inside)) + QStringLiteral(", expected about ") +
                        rgba_text(expected)));
    // Outside the pill the frame may differ a little, since the rest of the alert draws there too.
    // Hence 24 per channel here against 6 inside, where the pill covers everything.
    for (const QPoint& outside : {left_of, below}) {
        QVERIFY2(
            close_to(frame.pixel(outside), plain.pixel(outside), 24),
            qPrintable(QStringLiteral("(%1, %2): %3, was %4")
                           .arg(outside.x())
                           .arg(outside.y())
                           .arg(rgba_text(frame.pixel(outside)), rgba_text(plain.pixel(outside)))));
    }
}

void TestAlertCycle::aurora_head_reaches_the_painter_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QPoint>("head");
    QTest::addColumn<QPoint>("elsewhere");

    // Pixels within the spark around the computed heads (252, 130), (8, 130), (236, 4) and
    // (4, 96.8), just outside the face, where nothing else of the alert reaches; and the same
    // spot at the far side of the face.
    QTest::newRow("analog, 3 o'clock") << MODE_ANALOG << 0.25 << QPoint(254, 130) << QPoint(5, 130);
    QTest::newRow("analog, 9 o'clock") << MODE_ANALOG << 0.75 << QPoint(5, 130) << QPoint(254, 130);
    QTest::newRow("digital, top edge") << MODE_DIGITAL << 0.25 << QPoint(236, 2) << QPoint(104, 2);
    QTest::newRow("digital, left edge") << MODE_DIGITAL << 0.9 << QPoint(2, 96) << QPoint(337, 43);
}

void TestAlertCycle::aurora_head_reaches_the_painter() {
    QFETCH(QString, mode);
    QFETCH(double, progress);
    QFETCH(QPoint, head);
    QFETCH(QPoint, elsewhere);

    SettingsManager store;
    store.set_held(settings::mode, mode.toStdString());
    Rig rig(store);
    const QImage plain = rig.paint();
    rig.window.trigger_visual_flash(1.0, QStringLiteral("Live Preview"));
    rig.clocks.monotonic = rig.window.flash_start_time() + progress;
    const QImage frame = rig.paint();

    // The gain over the plain frame is measured, not the brightness itself, so the face's own
    // pixels cancel out.
    const int gain_at_head = brightness(frame.pixel(head)) - brightness(plain.pixel(head));
    const int gain_elsewhere =
        brightness(frame.pixel(elsewhere)) - brightness(plain.pixel(elsewhere));
    // Out of a possible 765, the head must add more than 300 and the far side less than 80. The
    // wide gap tells a moving head from a glow around the whole face.
    QVERIFY2(gain_at_head > 300,
             qPrintable(QStringLiteral("head: %1 -> %2")
                            .arg(rgba_text(plain.pixel(head)), rgba_text(frame.pixel(head)))));
    QVERIFY2(gain_elsewhere < 80, qPrintable(QStringLiteral("elsewhere: %1 -> %2")
                                                 .arg(rgba_text(plain.pixel(elsewhere)),
                                                      rgba_text(frame.pixel(elsewhere)))));
}

void TestAlertCycle::scan_line_is_drawn_inside_the_face_only() {
    SettingsManager store;
    store.set_held(settings::mode, "analog");
    store.set_held(settings::flash_style, "holographic_scan");
    Rig rig(store);
    const QImage plain = rig.paint();
    // With a duration of 1.0 s, half a second puts the line halfway down the 260 pixel dial, at y
    // = 130.
    rig.window.trigger_visual_flash(1.0, QStringLiteral("Live Preview"));
    rig.clocks.monotonic = rig.window.flash_start_time() + 0.5;
    const QImage frame = rig.paint();

    // The line lies at y = 130; a fifth of the way across, its gradient is the secondary colour
    // #F97316 at alpha 192, over the dark dial.
    const QPoint on_line(52, 130);
    // The dial must be dark at this spot, or the blended colour could come close to what was there
    // already and the next check would show little.
    QVERIFY(brightness(plain.pixel(on_line)) < 200);
    const QRgb expected = blended(plain.pixel(on_line), QColor(0xF9, 0x73, 0x16), 192);
    QVERIFY2(close_to(frame.pixel(on_line), expected, 10),
             qPrintable(rgba_text(frame.pixel(on_line)) + QStringLiteral(", expected about ") +
                        rgba_text(expected)));
    // Above the line only the faint curtain lies over the dial.
    const QPoint above(52, 118);
    // Only 12 pixels higher the frame must be nearly unchanged, which shows that a thin line was
    // drawn and not a filled area.
    QVERIFY2(close_to(frame.pixel(above), plain.pixel(above), 30),
             qPrintable(rgba_text(frame.pixel(above)) + QStringLiteral(", was ") +
                        rgba_text(plain.pixel(above))));
    // The line spans the window's full width, but the clip keeps it inside the dial's circle.
    QCOMPARE(qAlpha(plain.pixel(5, 130)), 0);
    // The pixel lies outside the round dial and was transparent before, so any alpha here would
    // mean that the line ran past the clip.
    QCOMPARE(qAlpha(frame.pixel(5, 130)), 0);
}

void TestAlertCycle::apply_auto_switch_data() {
    QTest::addColumn<QString>("new_mode");
    QTest::addColumn<QString>("digital_theme");
    QTest::addColumn<QString>("analog_theme");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<QString>("mode_after");
    QTest::addColumn<QString>("digital_after");
    QTest::addColumn<QString>("analog_after");
    QTest::addColumn<QSize>("size");

    // An empty theme name means leave that theme alone. With the current mode and no theme there
    // is nothing to store, so the file must not be written, yet the window still repaints.
    QTest::newRow("current mode, no themes: only a repaint")
        << QStringLiteral("digital") << QString() << QString() << false << QStringLiteral("digital")
        << QStringLiteral("neon_cyber") << QStringLiteral("classic_swiss") << QSize(340, 140);
    QTest::newRow("new mode and digital theme")
        << QStringLiteral("analog") << QStringLiteral("retro_arcade") << QString() << true
        << QStringLiteral("analog") << QStringLiteral("retro_arcade")
        << QStringLiteral("classic_swiss") << QSize(260, 260);
    // The theme name is stored as it was given. What the caller passes is not checked against the
    // registry here.
    QTest::newRow("same mode, analog theme unvalidated")
        << QStringLiteral("digital") << QString() << QStringLiteral("not_a_theme") << true
        << QStringLiteral("digital") << QStringLiteral("neon_cyber")
        << QStringLiteral("not_a_theme") << QSize(340, 140);
}

void TestAlertCycle::apply_auto_switch() {
    QFETCH(QString, new_mode);
    QFETCH(QString, digital_theme);
    QFETCH(QString, analog_theme);
    QFETCH(bool, writes);
    QFETCH(QString, mode_after);
    QFETCH(QString, digital_after);
    QFETCH(QString, analog_after);
    QFETCH(QSize, size);

    SettingsManager store;
    Rig rig(store);
    rig.window.show();
    // Paint events reach only a window that is on screen. The pending ones are worked off before
    // the counter is installed, so the count starts with what the switch causes.
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    QCoreApplication::processEvents();

    int paints = 0;
    // Looks at each event on its way to the window and passes it on, so the counting leaves the
    // window's behaviour as it is.
    struct PaintCounter : QObject {
        int* count = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++*count;
            return QObject::eventFilter(watched, event);
        }
    } counter;
    counter.count = &paints;
    rig.window.installEventFilter(&counter);
    // With the file gone, its presence afterwards tells whether the switch wrote the settings. The
    // removal is itself checked, so the file must have been there until now.
    QVERIFY(QFile::remove(SETTINGS_FILE()));

    rig.window.apply_auto_switch(new_mode, digital_theme, analog_theme,
                                 QStringLiteral("ignored description"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    QVERIFY(paints > 0);
    QCOMPARE(QFile::exists(SETTINGS_FILE()), writes);
    QCOMPARE(store.get(settings::mode), mode_after);
    QCOMPARE(store.get(settings::digital_theme), digital_after);
    QCOMPARE(store.get(settings::analog_theme), analog_after);
    QCOMPARE(rig.window.size(), size);
    rig.window.removeEventFilter(&counter);
}

void TestAlertCycle::late_tick_still_alerts_once_data() {
    QTest::addColumn<int>("stall_ms");
    QTest::addColumn<QStringList>("reasons");

    const QStringList top{QStringLiteral("Top of the Hour")};
    // The first run ends at 9:59:59.660, and the stall counts from there. 1500 ms leads to
    // 10:00:01.160 and 59000 ms to 10:00:58.660, both still in the mark's minute. 61000 ms leads
    // to 10:01:00.660, where the mark has lapsed.
    QTest::newRow("on time") << 16 << top;
    QTest::newRow("1.5 s stall over the mark") << 1500 << top;
    QTest::newRow("half a minute") << 30000 << top;
    QTest::newRow("just under a minute") << 59000 << top;
    QTest::newRow("past the mark's minute") << 61000 << QStringList();
}

// The machine stalls (a suspend, a long save) from just before 10:00 until after its first
// second: both clocks move on at once, and the first tick afterwards still sees the mark.
void TestAlertCycle::late_tick_still_alerts_once() {
    QFETCH(int, stall_ms);
    QFETCH(QStringList, reasons);

    const auto over_the_stall = [stall_ms](Rig& rig) {
        rig.clocks.wall = at(9, 59, 59, 500);
        // Taken in a statement of its own, because in a sum of two runs C++ does not fix which one
        // goes first. These alerts are kept in the result, so one that came before the hour would
        // fail the row.
        const QStringList before = rig.reasons_for_ms(160);
        rig.clocks.advance_ms(stall_ms);
        return before + rig.reasons_for_ms(3000);
    };
    {
        // The block ends this window and its store before init removes the files, so nothing of
        // the first half can reach the second.
        SettingsManager plain;
        Rig alone(plain);
        QCOMPARE(over_the_stall(alone), reasons);
    }

    // With the switch on, its own 1.5 s alert stands for the mark, late or not.
    init();
    SettingsManager store;
    store.set_held(settings::auto_switch_hourly, true);
    Rig rig(store);
    const QStringList expected =
        reasons.isEmpty() ? QStringList()
                          : QStringList{QStringLiteral("Hourly Switch · Switched to Analog Mode")};
    QCOMPARE(over_the_stall(rig), expected);
    // When the stall runs past the mark's minute the switch is skipped too, not made up for later,
    // and the face stays digital.
    QCOMPARE(QString::fromStdString(store.held(settings::mode).get<std::string>()),
             reasons.isEmpty() ? QStringLiteral("digital") : QStringLiteral("analog"));
}

// The wall clock is set back 20 s after the hour, so it shows 10:00:00 again a little later;
// neither the alert nor the switch comes twice. The switch's own alert runs over the mark the
// first time, and the mark must still count as reported.
void TestAlertCycle::clock_set_back_never_repeats_a_mark() {
    SettingsManager store;
    store.set_held(settings::auto_switch_hourly, true);
    // Rotating within the digital themes leaves a trace each time: a second switch would change
    // the theme again, whereas the mode would look the same.
    store.set_held(settings::auto_switch_mode, "rotate_digital");
    Rig rig(store);
    rig.clocks.wall = at(9, 59, 59, 800);
    QCOMPARE(rig.reasons_for_ms(3000).size(), 1);
    const Json theme = store.held(settings::digital_theme);

    // The first run ended at 10:00:02.808, so the clock now shows 9:59:42.808, and the 25 seconds
    // that follow carry it past 10:00:00 once more. The monotonic clock is not set back, just as
    // on a real machine.
    rig.clocks.wall = rig.clocks.wall.addSecs(-20);
    QCOMPARE(rig.reasons_for_ms(25000), QStringList());
    // The list of alerts alone would miss a switch that came without an alert, so the theme is
    // compared as well.
    COMPARE_JSON(store.held(settings::digital_theme), theme);
}

void TestAlertCycle::daylight_saving_nights_data() {
    QTest::addColumn<QDateTime>("from_utc");
    QTest::addColumn<bool>("auto_switch");
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<QStringList>("alerts");

    // Autumn: 03:00 CEST becomes 02:00 CET at 01:00 UTC, so the local clock shows 02:00 to
    // 02:59 twice. Spring: 02:00 CET becomes 03:00 CEST at 01:00 UTC.
    const QDateTime autumn(QDate(2026, 10, 24), QTime(23, 59, 50), Qt::UTC);
    const QDateTime spring(QDate(2026, 3, 29), QTime(0, 59, 50), Qt::UTC);
    const QString sw = QStringLiteral("Hourly Switch");
    const QString top = QStringLiteral("Top of the Hour");
    const QString half = QStringLiteral("Half-Hour Mark (:30)");
    QTest::newRow("autumn, half hours")
        << autumn << false << QStringLiteral("hourly_and_half")
        << QStringList{"02:00 " + top, "02:30 " + half, "03:00 " + top};
    QTest::newRow("autumn, hours only, with the switch")
        << autumn << true << QStringLiteral("hourly_only")
        << QStringList{"02:00 " + sw, "03:00 " + sw};
    QTest::newRow("autumn, half hours, with the switch")
        << autumn << true << QStringLiteral("hourly_and_half")
        << QStringList{"02:00 " + sw, "02:30 " + half, "03:00 " + sw};
    QTest::newRow("spring, half hours")
        << spring << false << QStringLiteral("hourly_and_half")
        << QStringList{"03:00 " + top, "03:30 " + half, "04:00 " + top, "04:30 " + half,
                       "05:00 " + top};
    QTest::newRow("spring, hours only, with the switch")
        << spring << true << QStringLiteral("hourly_only")
        << QStringList{"03:00 " + sw, "04:00 " + sw, "05:00 " + sw};
}

// Two and a half hours of a Berlin night around each change, one tick every two seconds (each
// one a late tick, which the marks must survive): every mark once, on the local clock, and
// nothing for the hour the autumn clock shows a second time.
void TestAlertCycle::daylight_saving_nights() {
    QFETCH(QDateTime, from_utc);
    QFETCH(bool, auto_switch);
    QFETCH(QString, schedule);
    QFETCH(QStringList, alerts);

    // Must come before the window's first tick, and must be named so that it lasts to the end of
    // the test.
    const LocalZone berlin("Europe/Berlin");
    SettingsManager store;
    store.set_held(settings::auto_switch_hourly, auto_switch);
    store.set_held(settings::interval_flash_mode, schedule.toStdString());
    Rig rig(store);
    rig.clocks.wall = from_utc;
    QStringList seen;
    // 4500 ticks of 2 s are two and a half hours, ending at 03:29 local time in autumn and 05:29
    // in spring. That is just before another half hour, so the lists stop where they do.
    for (int tick = 0; tick < 150 * 30; ++tick) {
        // The same test for a new alert as in the rig's own run. It is repeated here because that
        // run moves in 16 ms steps and paints each one, which would be far too slow for a whole
        // night.
        const double before = rig.window.flash_start_time();
        const bool was_active = rig.window.flash_active();
        rig.window._on_tick();
        if (rig.window.flash_active() && (!was_active || rig.window.flash_start_time() != before)) {
            // Keeps the part before the first separator, so the rows need not name the face each
            // switch leads to: "Hourly Switch · Switched to Analog Mode" becomes "Hourly Switch".
            const QString reason = rig.window.flash_reason().section(QStringLiteral(" · "), 0, 0);
            seen << rig.clocks.wall.toLocalTime().toString(QStringLiteral("HH:mm ")) + reason;
        }
        // Only a paint ends an alert; the face needs no paint otherwise.
        if (rig.window.flash_active())
            rig.paint();
        rig.clocks.advance_ms(2000);
    }
    // Comparing by hand lets the failure print the full list of what was seen.
    QVERIFY2(seen == alerts, qPrintable(seen.join(QStringLiteral(", "))));
}

namespace {

// Ticks (and paints while an alert shows) every `step_ms` for `total_ms`: the alarm tests
// follow a minute or more without painting every frame.
void run_in_steps(Rig& rig, int total_ms, int step_ms) {
    // Ticks at the start of each step and then moves the clocks, so the final time itself is not
    // ticked: 1500 ms in steps of 250 makes six ticks, the last one at 1250.
    for (int elapsed = 0; elapsed < total_ms; elapsed += step_ms) {
        rig.window._on_tick();
        if (rig.window.flash_active())
            rig.paint();
        rig.clocks.advance_ms(step_ms);
    }
}

} // namespace

void TestAlertCycle::alarm_rings_with_its_label_until_clicked_data() {
    QTest::addColumn<QString>("alarms");
    QTest::addColumn<bool>("use_24h");
    QTest::addColumn<QString>("badge");

    const QString standup =
        QStringLiteral(R"([{"time": "07:30", "days": [], "label": "Stand-up", "enabled": true}])");
    QTest::newRow("12-hour") << standup << false << QStringLiteral("⏰ 7:30 · Stand-up");
    QTest::newRow("24-hour") << standup << true << QStringLiteral("⏰ 07:30 · Stand-up");
    QTest::newRow("no label") << QStringLiteral(R"([{"time": "7:30"}])") << false
                              << QStringLiteral("⏰ 7:30 · Alarm");
    // 1 June 2026 is a Monday.
    QTest::newRow("on its day") << QStringLiteral(R"([{"time": "07:30", "days": [1, 3]}])") << true
                                << QStringLiteral("⏰ 07:30 · Alarm");
}

void TestAlertCycle::alarm_rings_with_its_label_until_clicked() {
    QFETCH(QString, alarms);
    QFETCH(bool, use_24h);
    QFETCH(QString, badge);

    SettingsManager store;
    store.set_held(settings::alarms, alarms.toStdString());
    store.set_held(settings::use_24h_format, use_24h);
    Rig rig(store);
    rig.clocks.wall = at(7, 29, 59, 900);
    // The tick at 07:29:59.900 proves that the alarm is not early. The 13 ticks that follow cross
    // 07:30:00, which the eighth of them is the first to see, at 12 ms past.
    rig.window._on_tick();
    QVERIFY(!rig.window.alarm_ringing());
    rig.run_for_ms(200);
    QVERIFY(rig.window.alarm_ringing());
    QVERIFY(rig.window.flash_active());
    QCOMPARE(rig.window.badge_text_for(TimeEngine::snapshot_of(rig.clocks.wall)), badge);

    // It holds past the alert's own 1.5 s, its badge at full strength on every frame.
    run_in_steps(rig, 5200, 50);
    QVERIFY(rig.window.alarm_ringing());
    QVERIFY(rig.window.flash_active());
    QCOMPARE(rig.window.badge_text_for(TimeEngine::snapshot_of(rig.clocks.wall)), badge);
    // Kept because a left press on the window must only stop the alarm here: the window must not
    // have moved after the click.
    const QPoint place = rig.window.pos();

    QTest::mouseClick(&rig.window, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!rig.window.alarm_ringing());
    QCOMPARE(rig.window.pos(), place);
    // The click stops the ringing at once, but the alert on screen goes, as always, with the next
    // paint.
    rig.paint();
    QVERIFY(!rig.window.flash_active());
    // Nothing rings again in that minute, nor the next day's minute on a day it skips.
    run_in_steps(rig, 20000, 100);
    // Only the ringing is checked, not whether an alert is showing, because the half-hour mark of
    // this minute may bring its own once the alarm is out of the way.
    QVERIFY(!rig.window.alarm_ringing());
}

void TestAlertCycle::alarm_stops_ringing_after_a_minute() {
    SettingsManager store;
    store.set_held(settings::alarms, std::string(R"([{"time": "07:30"}])"));
    // The half-hour mark of that minute would play once the alarm ends.
    store.set_held(settings::interval_flash_enabled, false);
    Rig rig(store);
    rig.clocks.wall = at(7, 29, 59, 900);
    // The times run like this: the alarm starts at 07:30:00.012, still rings at 07:30:59.108 after
    // the next 59 seconds, and must be quiet by 07:31:00.608.
    run_in_steps(rig, 200, 16);
    QVERIFY(rig.window.alarm_ringing());
    run_in_steps(rig, 59000, 250);
    QVERIFY(rig.window.alarm_ringing());
    run_in_steps(rig, 1500, 250);
    QVERIFY(!rig.window.alarm_ringing());
    rig.paint();
    QVERIFY(!rig.window.flash_active());
}

void TestAlertCycle::snoozed_alarm_rings_again_five_minutes_later() {
    SettingsManager store;
    store.set_held(settings::alarms, std::string(R"([{"time": "07:30", "label": "Wake"}])"));
    Rig rig(store);
    rig.clocks.wall = at(7, 29, 59, 900);
    run_in_steps(rig, 2100, 16);
    QVERIFY(rig.window.alarm_ringing());
    // The snooze counts from this moment, 07:30:02.012, and not from the alarm's own time.
    rig.window.snooze_alarm();
    QVERIFY(!rig.window.alarm_ringing());

    // 07:30:02 now: quiet until 07:35:02, then ringing with the same label.
    run_in_steps(rig, 5 * 60 * 1000 - 500, 250);
    QVERIFY(!rig.window.alarm_ringing());
    run_in_steps(rig, 1000, 250);
    QVERIFY(rig.window.alarm_ringing());
    // The badge still shows the alarm's set time, 7:30, and not the 7:35 at which it rings again.
    QCOMPARE(rig.window.badge_text_for(TimeEngine::snapshot_of(rig.clocks.wall)),
             QStringLiteral("⏰ 7:30 · Wake"));
    rig.window.dismiss_alarm();
    // Dismissing ends the matter, unlike a snooze: six more minutes cover a whole further snooze
    // period without a ring.
    run_in_steps(rig, 6 * 60 * 1000, 1000);
    QVERIFY(!rig.window.alarm_ringing());
}

void TestAlertCycle::alarm_and_mark_of_one_minute_both_show() {
    SettingsManager store;
    store.set_held(settings::alarms, std::string(R"([{"time": "15:00", "label": "Tea"}])"));
    Rig rig(store);
    rig.clocks.wall = at(14, 59, 59, 950);
    rig.window._on_tick();
    // Moves from 14:59:59.950 to 15:00:00.010, so the next tick finds the alarm and the hour due
    // together. The alarm goes first.
    rig.clocks.advance_ms(60);
    rig.window._on_tick();
    QVERIFY(rig.window.alarm_ringing());
    QCOMPARE(rig.window.badge_text_for(TimeEngine::snapshot_of(rig.clocks.wall)),
             QStringLiteral("⏰ 3:00 · Tea"));
    run_in_steps(rig, 3000, 50);
    rig.window.dismiss_alarm();
    // It is 15:00:03 by now, past the mark's second, and the mark still shows. An alarm puts the
    // mark off, whereas an ordinary running alert makes it lapse.
    QCOMPARE(rig.reasons_for_ms(100), QStringList{QStringLiteral("Top of the Hour")});
    QCOMPARE(rig.window.badge_text_for(TimeEngine::snapshot_of(rig.clocks.wall)),
             QStringLiteral("🔔 3:00 · Top of the Hour"));
}

void TestAlertCycle::unreadable_alarms_are_skipped_and_the_rest_ring() {
    SettingsManager store;
    // The three pieces join into one list: an impossible time, a day outside 1 to 7, and a good
    // alarm. The second has the same time as the third but no label, so the badge tells which of
    // them rang.
    store.set_held(settings::alarms, std::string(R"([{"time": "25:99", "label": "Never"},)"
                                                 R"( {"time": "07:30", "days": [9]},)"
                                                 R"( {"time": "07:30", "label": "Still"}])"));
    Rig rig(store);
    rig.clocks.wall = at(7, 29, 59, 900);
    run_in_steps(rig, 200, 16);
    QVERIFY(rig.window.alarm_ringing());
    QCOMPARE(rig.window.badge_text_for(TimeEngine::snapshot_of(rig.clocks.wall)),
             QStringLiteral("⏰ 7:30 · Still"));
    // The stored text is kept as it was: nothing of it is lost.
    QCOMPARE(store.get(settings::alarms).count(QStringLiteral("Never")), 1);
}

// The tests create and grab real widgets, which need a QApplication.
VELVIX_TEST_MAIN(TestAlertCycle, QApplication)

#include "tst_alert_cycle.moc"
