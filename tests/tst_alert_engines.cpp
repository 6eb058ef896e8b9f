/*
 * Checks when the interval and hourly-switch engines report a clock mark, and which mode and
 * themes a switch then moves to. Readings are built from plain wall-clock fields, so no test waits
 * for real time. The static checks judge one reading by itself. The engine objects add a latch
 * that keeps a mark from being reported twice, and can also take the previous reading to catch a
 * mark that fell between two ticks. Engines are created inside each test, because a latch left
 * over from another test would change the answers. The later tests feed modes, theme keys and key
 * lists to the static next-state function, which needs no engine object.
 */
#include "support/test_home.h"

#include "velvix/core/time_engine.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QTest>
#include <QTimeZone>

#include <optional>

using namespace velvix;
using namespace Qt::StringLiterals;

namespace {

// Copies the date and time fields as shown and drops the zone. A UTC value therefore serves as a
// zone-free wall clock, while a Berlin value gives the hour that Berlin clocks show, including the
// jumps on daylight saving days.
TimeSnapshot at(const QDateTime& wall) {
    const QDate d = wall.date();
    const QTime t = wall.time();
    return TimeEngine::snapshot_at(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                                   t.msec());
}

// The date is fixed at 5 May 2026, so two readings built here differ in time of day alone. Tests
// that need another date go through the QDateTime overload.
TimeSnapshot at(int hour, int minute, int second = 0, int millisecond = 0) {
    return TimeEngine::snapshot_at(2026, 5, 5, hour, minute, second, millisecond);
}

// UTC has no daylight saving gaps, so addSecs and addMSecs on the result move the shown time by
// exactly that amount on whatever machine runs the test.
QDateTime wall(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// The milliseconds at which a 16 ms timer started on the second samples it, and its last one.
QList<int> tick_milliseconds() {
    // Gives 64 values: 0, 16, and so on up to 992 are 63 of them, and 999 is added because it is
    // not a multiple of 16 and marks the end of the second.
    QList<int> ticks;
    for (int ms = 0; ms < 1000; ms += 16)
        ticks.append(ms);
    ticks.append(999);
    return ticks;
}

// A null QString in a data row stands for "no mark".
void compare_mark(const std::optional<QString>& actual, const QString& expected) {
    // QCOMPARE returns from this helper and not from the calling test: a mismatch marks the test
    // failed, but the caller's next lines still run. Presence is compared first, so the mark is
    // read when there is one. The test is isNull and not isEmpty, so an empty non-null string
    // would demand a mark.
    QCOMPARE(actual.has_value(), !expected.isNull());
    if (actual)
        QCOMPARE(*actual, expected);
}

// The key after `key` in `keys`, the last one wrapping to the first.
QString after(const QStringList& keys, const QString& key) {
    // A key that is not in the list gives indexOf = -1, so (-1 + 1) % size = 0 picks the first
    // key. For the last of three keys, (2 + 1) % 3 = 0 wraps in the same way. The list must not be
    // empty, or the remainder divides by zero.
    return keys.at((keys.indexOf(key) + 1) % keys.size());
}

// The schedule under which half hours are reported too. The spelling must match exactly: the row
// with "Hourly_And_Half" expects silence at 10:30.
const QString kBoth = QStringLiteral("hourly_and_half");
const QString kHourlyOnly = QStringLiteral("hourly_only");

} // namespace

// Qt Test runs the private slots as tests in the order of declaration. A slot whose name ends in
// _data is not a test itself: it fills the table for the slot of the same name, which then runs
// once per row. A new pair must keep that naming.
class TestAlertEngines : public QObject {
    Q_OBJECT

private slots:
    void interval_marks_data();
    void interval_marks();
    void interval_mark_reported_once_in_its_second();
    void unreported_half_hour_leaves_latch_alone();
    void same_mark_next_day_reported_again();
    void engines_keep_their_own_latches();

    void hourly_marks_data();
    void hourly_marks();
    void switch_reported_once_per_hour();

    void mark_after_the_latched_one_data();
    void mark_after_the_latched_one();
    void latches_are_independent();

    void mark_passed_between_two_ticks_data();
    void mark_passed_between_two_ticks();
    void clock_set_back_never_repeats_a_mark();
    void berlin_daylight_saving_days_data();
    void berlin_daylight_saving_days();
    void next_state_data();
    void next_state();
    void unchanged_themes_returned_as_passed();
    void explicit_key_lists_data();
    void explicit_key_lists();
    void rotate_all_alternates_over_the_hours();
    void builtin_lists_follow_the_registries();
};

// The rows judge one reading with no earlier one to compare with, so a mark counts in its own
// second and not later in the minute. The late cases belong to mark_passed_between_two_ticks.
void TestAlertEngines::interval_marks_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");

    QTest::newRow("top of the hour") << QTime(10, 0) << kBoth << "hourly";
    // Milliseconds do not matter to the check: 10:00:00.999 is still second 0 of the hour.
    QTest::newRow("end of the top second") << QTime(10, 0, 0, 999) << kBoth << "hourly";
    QTest::newRow("top, hourly only") << QTime(10, 0) << kHourlyOnly << "hourly";
    // A null schedule still gives the hourly mark; the schedule decides about half hours alone.
    QTest::newRow("top, unknown schedule") << QTime(10, 0) << QString() << "hourly";
    QTest::newRow("midnight") << QTime(0, 0) << kBoth << "hourly";
    QTest::newRow("half hour") << QTime(10, 30) << kBoth << "half_hourly";
    QTest::newRow("end of the half-hour second") << QTime(23, 30, 0, 999) << kBoth << "half_hourly";
    QTest::newRow("half hour, hourly only") << QTime(10, 30) << kHourlyOnly << QString();
    QTest::newRow("half hour, other case")
        << QTime(10, 30) << QStringLiteral("Hourly_And_Half") << QString();
    // An empty but non-null schedule, unlike the null one above. It does not count as the schedule
    // with half hours.
    QTest::newRow("half hour, empty schedule") << QTime(10, 30) << QString("") << QString();
    QTest::newRow("one second late") << QTime(10, 0, 1) << kBoth << QString();
    QTest::newRow("end of the top minute") << QTime(10, 0, 59) << kBoth << QString();
    QTest::newRow("quarter past") << QTime(10, 15) << kBoth << QString();
    // One millisecond before the mark. A check that rounded to the nearest second would report
    // 10:30 too early.
    QTest::newRow("just before half") << QTime(10, 29, 59, 999) << kBoth << QString();
    QTest::newRow("one second after half") << QTime(10, 30, 1) << kBoth << QString();
}

// On an empty latch, should_trigger gives the same answer as check_interval.
void TestAlertEngines::interval_marks() {
    QFETCH(QTime, time);
    QFETCH(QString, mode);
    QFETCH(QString, expected);

    // The function runs afresh for each row, so this engine starts with an empty latch and the
    // mark of an earlier row cannot silence it.
    IntervalAlertEngine interval_engine;

    const TimeSnapshot s = at(time.hour(), time.minute(), time.second(), time.msec());
    compare_mark(IntervalAlertEngine::check_interval(s, mode), expected);
    compare_mark(interval_engine.should_trigger(s, mode), expected);
}

// Feeds the ticks of one second to the static check and to one engine. The static check has to
// answer "hourly" 64 times while the engine answers at 0 ms alone, which shows that the silence
// comes from the latch and not from the check.
void TestAlertEngines::interval_mark_reported_once_in_its_second() {
    IntervalAlertEngine interval_engine;
    for (const int ms : tick_milliseconds()) {
        const TimeSnapshot s = at(10, 0, 0, ms);
        compare_mark(IntervalAlertEngine::check_interval(s), QStringLiteral("hourly"));
        compare_mark(interval_engine.should_trigger(s),
                     ms == 0 ? QStringLiteral("hourly") : QString());
    }
}

void TestAlertEngines::unreported_half_hour_leaves_latch_alone() {
    IntervalAlertEngine interval_engine;
    // A half hour refused by the schedule must not be latched. If it were, the same reading with
    // the wider schedule on the next line would be taken for a repeat and stay silent.
    compare_mark(interval_engine.should_trigger(at(10, 30), kHourlyOnly), QString());
    compare_mark(interval_engine.should_trigger(at(10, 30), kBoth), QStringLiteral("half_hourly"));

    // The same rule from the other side: 10:00 is latched, 10:30 is refused, then the clock shows
    // 10:00:00.500 again. Had the refused 10:30 replaced the latch, 10:00 would be reported a
    // second time.
    IntervalAlertEngine hours_only;
    compare_mark(hours_only.should_trigger(at(10, 0), kHourlyOnly), QStringLiteral("hourly"));
    compare_mark(hours_only.should_trigger(at(10, 30), kHourlyOnly), QString());
    compare_mark(hours_only.should_trigger(at(10, 0, 0, 500), kHourlyOnly), QString());
}

void TestAlertEngines::same_mark_next_day_reported_again() {
    IntervalAlertEngine interval_engine;
    compare_mark(interval_engine.should_trigger(at(wall(2026, 5, 5, 10, 0))),
                 QStringLiteral("hourly"));
    // No schedule is passed here, yet the half hour is expected: the default argument reports half
    // hours as well.
    compare_mark(interval_engine.should_trigger(at(wall(2026, 5, 5, 10, 30))),
                 QStringLiteral("half_hourly"));
    // The hour and minute equal those of the first call, so the date has to be part of what tells
    // two marks apart.
    compare_mark(interval_engine.should_trigger(at(wall(2026, 5, 6, 10, 0))),
                 QStringLiteral("hourly"));
}

// Two windows on one clock: each engine reports the mark once, whatever the other reported.
void TestAlertEngines::engines_keep_their_own_latches() {
    // The second pair of engines is created later within the same second, as when another window
    // opens at 10:00:00.400. A latch shared through a static variable would already be set and
    // would silence the new engines.
    IntervalAlertEngine first_alerts;
    HourlyAutoSwitchEngine first_switches;
    compare_mark(first_alerts.should_trigger(at(10, 0)), QStringLiteral("hourly"));
    QVERIFY(first_switches.should_switch(at(10, 0)));

    IntervalAlertEngine second_alerts;
    compare_mark(second_alerts.should_trigger(at(10, 0, 0, 400)), QStringLiteral("hourly"));
    QVERIFY(!first_switches.should_switch(at(10, 0, 0, 400)));

    HourlyAutoSwitchEngine second_switches;
    QVERIFY(second_switches.should_switch(at(10, 0, 0, 800)));
    // Both alert engines have now reported 10:00 at different moments, and each must stay silent
    // for the rest of that second.
    compare_mark(first_alerts.should_trigger(at(10, 0, 0, 800)), QString());
    compare_mark(second_alerts.should_trigger(at(10, 0, 0, 800)), QString());
    QVERIFY(!second_switches.should_switch(at(10, 0, 0, 900)));

    // The next mark is new to both.
    compare_mark(first_alerts.should_trigger(at(10, 30)), QStringLiteral("half_hourly"));
    compare_mark(second_alerts.should_trigger(at(10, 30)), QStringLiteral("half_hourly"));
}

// Same kind of table as for the interval marks, but the answer is a plain bool, and a half hour
// never counts as a switch.
void TestAlertEngines::hourly_marks_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("expected");

    QTest::newRow("top of the hour") << QTime(10, 0) << true;
    QTest::newRow("end of the top second") << QTime(10, 0, 0, 999) << true;
    QTest::newRow("midnight") << QTime(0, 0) << true;
    QTest::newRow("one second late") << QTime(10, 0, 1) << false;
    QTest::newRow("half hour") << QTime(10, 30) << false;
    QTest::newRow("just before the hour") << QTime(10, 59, 59, 999) << false;
}

void TestAlertEngines::hourly_marks() {
    QFETCH(QTime, time);
    QFETCH(bool, expected);

    HourlyAutoSwitchEngine switch_engine;

    const TimeSnapshot s = at(time.hour(), time.minute(), time.second(), time.msec());
    // The static check and a fresh engine must agree, because an empty latch has nothing to
    // suppress.
    QCOMPARE(HourlyAutoSwitchEngine::check_hourly(s), expected);
    QCOMPARE(switch_engine.should_switch(s), expected);
}

void TestAlertEngines::switch_reported_once_per_hour() {
    HourlyAutoSwitchEngine switch_engine;
    for (const int ms : tick_milliseconds()) {
        QVERIFY(HourlyAutoSwitchEngine::check_hourly(at(10, 0, 0, ms)));
        QCOMPARE(switch_engine.should_switch(at(10, 0, 0, ms)), ms == 0);
    }
    // After 64 ticks at 10:00 the latch holds that hour. The half hour gives no switch, and the
    // next full hour must still get through on the same engine.
    QVERIFY(!switch_engine.should_switch(at(10, 30)));
    QVERIFY(switch_engine.should_switch(at(11, 0)));
}

// The first four rows each change one field of the latched mark: month, year, day or hour. A latch
// that left out one of these fields would take that row for a repeat and swallow a real mark.
void TestAlertEngines::mark_after_the_latched_one_data() {
    QTest::addColumn<QDateTime>("later");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<bool>("switched");

    // The latched mark is 2026-05-05 10:00 in every row.
    QTest::newRow("same day and hour, next month") << wall(2026, 6, 5, 10, 0) << "hourly" << true;
    QTest::newRow("same month, day and hour, next year")
        << wall(2027, 5, 5, 10, 0) << "hourly" << true;
    QTest::newRow("same hour, next day") << wall(2026, 5, 6, 10, 0) << "hourly" << true;
    QTest::newRow("next hour") << wall(2026, 5, 5, 11, 0) << "hourly" << true;
    QTest::newRow("half hour") << wall(2026, 5, 5, 10, 30) << "half_hourly" << false;
    // 10:00:00.984 is still in the mark's second, so the static checks would accept it. The latch
    // alone makes this reading silent.
    QTest::newRow("same mark") << wall(2026, 5, 5, 10, 0).addMSecs(984) << QString() << false;
}

void TestAlertEngines::mark_after_the_latched_one() {
    QFETCH(QDateTime, later);
    QFETCH(QString, interval);
    QFETCH(bool, switched);

    IntervalAlertEngine interval_engine;
    HourlyAutoSwitchEngine switch_engine;

    // Sets both latches before the reading under test. The two checks that follow confirm that
    // 10:00 was really reported; without that, the later answers would say nothing about the
    // latch.
    const TimeSnapshot latched = at(wall(2026, 5, 5, 10, 0));
    compare_mark(interval_engine.should_trigger(latched), QStringLiteral("hourly"));
    QVERIFY(switch_engine.should_switch(latched));

    compare_mark(interval_engine.should_trigger(at(later)), interval);
    QCOMPARE(switch_engine.should_switch(at(later)), switched);
}

// At 10:00 the interval engine is asked first, at 11:00 the switch engine. Using both orders shows
// that neither engine uses up a mark for the other.
void TestAlertEngines::latches_are_independent() {
    IntervalAlertEngine interval_engine;
    HourlyAutoSwitchEngine switch_engine;
    compare_mark(interval_engine.should_trigger(at(10, 0)), QStringLiteral("hourly"));
    QVERIFY(switch_engine.should_switch(at(10, 0)));
    compare_mark(interval_engine.should_trigger(at(10, 0, 0, 16)), QString());
    QVERIFY(!switch_engine.should_switch(at(10, 0, 0, 16)));

    QVERIFY(switch_engine.should_switch(at(11, 0)));
    compare_mark(interval_engine.should_trigger(at(11, 0)), QStringLiteral("hourly"));
}

// Each row is a pair of consecutive readings. A mark is expected when the earlier reading lies
// before it and the later one falls within the mark's minute, even if its own second was never
// sampled.
void TestAlertEngines::mark_passed_between_two_ticks_data() {
    QTest::addColumn<QDateTime>("previous");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<bool>("switched");

    // Builds a moment in May 2026 from day and time. The row over the end of the month needs June
    // and so spells out its dates.
    const auto t = [](int day, int hour, int minute, int second, int ms = 0) {
        return QDateTime(QDate(2026, 5, day), QTime(hour, minute, second, ms), Qt::UTC);
    };
    QTest::newRow("on time") << t(5, 9, 59, 59, 984) << t(5, 10, 0, 0) << kBoth << "hourly" << true;
    // No reading falls in second 0 here: 09:59:59.500 is followed by 10:00:01. Judged by itself
    // the later reading gives no mark; the earlier one shows that 10:00 was passed.
    QTest::newRow("a tick 1.5 s late")
        << t(5, 9, 59, 59, 500) << t(5, 10, 0, 1) << kBoth << "hourly" << true;
    QTest::newRow("a stall of 59 s")
        << t(5, 9, 59, 30) << t(5, 10, 0, 29) << kBoth << "hourly" << true;
    // The latest case still reported: 10:00:59.900 is a full minute after the earlier reading, but
    // its minute is still that of the mark.
    QTest::newRow("landing in the mark's last second")
        << t(5, 9, 59, 59, 900) << t(5, 10, 0, 59, 900) << kBoth << "hourly" << true;
    // One tick in 10:01 is too late. The mark is dropped rather than reported under a time that no
    // longer matches it.
    QTest::newRow("past the mark's minute")
        << t(5, 9, 59, 59) << t(5, 10, 1, 0) << kBoth << QString() << false;
    QTest::newRow("half hour, late")
        << t(5, 10, 29, 59) << t(5, 10, 30, 2) << kBoth << "half_hourly" << false;
    QTest::newRow("half hour, late, hours only")
        << t(5, 10, 29, 59) << t(5, 10, 30, 2) << kHourlyOnly << QString() << false;
    // The engine is new, so its latch is empty. The silence has to come from the earlier reading,
    // which already lies past 10:00.
    QTest::newRow("both ticks inside the minute")
        << t(5, 10, 0, 10) << t(5, 10, 0, 10, 16) << kBoth << QString() << false;
    // The later reading is the mark's own second and would count without an earlier reading.
    // Because the clock came from 10:00:30, the mark was not passed in the forward direction.
    QTest::newRow("stepping back onto the mark")
        << t(5, 10, 0, 30) << t(5, 10, 0, 0) << kBoth << QString() << false;
    QTest::newRow("stepping back over midnight")
        << t(6, 0, 0, 5) << t(5, 23, 59, 58) << kBoth << QString() << false;
    // The time of day drops from 23:59:59.900 to 00:00:00.500 although time moves forward, so the
    // date must take part in the comparison.
    QTest::newRow("over midnight")
        << t(5, 23, 59, 59, 900) << t(6, 0, 0, 0, 500) << kBoth << "hourly" << true;
    // The day number falls from 31 to 1, so comparing days without the month would look like a
    // step back.
    QTest::newRow("over the end of a month")
        << QDateTime(QDate(2026, 5, 31), QTime(23, 59, 59), Qt::UTC)
        << QDateTime(QDate(2026, 6, 1), QTime(0, 0, 3), Qt::UTC) << kBoth << "hourly" << true;
}

void TestAlertEngines::mark_passed_between_two_ticks() {
    QFETCH(QDateTime, previous);
    QFETCH(QDateTime, now);
    QFETCH(QString, schedule);
    QFETCH(QString, interval);
    QFETCH(bool, switched);

    IntervalAlertEngine interval_engine;
    HourlyAutoSwitchEngine switch_engine;

    // The earlier reading goes last, after the schedule; should_switch takes no schedule and has
    // it second. Swapping the two readings would turn each forward tick into a step back.
    compare_mark(interval_engine.should_trigger(at(now), schedule, at(previous)), interval);
    QCOMPARE(switch_engine.should_switch(at(now), at(previous)), switched);
    // Reported once: the next tick, inside the same minute, reports nothing.
    const QDateTime next = now.addMSecs(16);
    // The reading that was current becomes the earlier one, as in a running clock. In the row that
    // steps back onto the mark this asks for more than the latch: 10:00 was not reported, and
    // going from 10:00:00.000 to 10:00:00.016 must still not report it.
    compare_mark(interval_engine.should_trigger(at(next), schedule, at(now)), QString());
    QVERIFY(!switch_engine.should_switch(at(next), at(now)));
}

// Plays a running clock that is set back several times, and counts the reports instead of checking
// single ticks. The counters add up over the whole test, so a repeated mark in any of the runs
// shows in the final numbers.
void TestAlertEngines::clock_set_back_never_repeats_a_mark() {
    IntervalAlertEngine interval_engine;
    HourlyAutoSwitchEngine switch_engine;
    QDateTime now = wall(2026, 5, 5, 9, 59).addSecs(59);
    // Empty on the first tick, when there is nothing to compare with. It is not reset when the
    // clock is set back, so the engines see the backward step as it happens.
    std::optional<TimeSnapshot> previous;
    int alerts = 0;
    int switches = 0;
    const auto run_for = [&](int seconds) {
        // Five seconds are 313 ticks, from 0 to 4992 ms, and move the clock by 5.008 s. The first
        // run goes from 09:59:59 to just past 10:00:04.
        for (int ms = 0; ms < seconds * 1000; ms += 16) {
            alerts += interval_engine.should_trigger(at(now), kBoth, previous) ? 1 : 0;
            switches += switch_engine.should_switch(at(now), previous) ? 1 : 0;
            // Must come after both engines were asked and before the clock advances. Set earlier,
            // both readings would be equal and no mark would seem to be passed.
            previous = at(now);
            now = now.addMSecs(16);
        }
    };
    run_for(5);
    QCOMPARE(alerts, 1);
    QCOMPARE(switches, 1);
    // Set back by 30 s and by an hour and a half: the marks passed again were reported already.
    now = now.addSecs(-30);
    // The clock restarts at about 09:59:34 and 40 s carry it over 10:00 again, which the latch
    // must suppress.
    run_for(40);
    now = now.addSecs(-90 * 60);
    run_for(5);
    // The clock never showed 09:30 before, since the first run began at 09:59:59.
    now = wall(2026, 5, 5, 9, 29).addSecs(59);
    run_for(5);
    // The second alert is 09:30, passed in the last run. It is earlier than the 10:00 reported
    // before, so an engine that accepts nothing but later marks would fail here. A half hour is no
    // switch, which keeps that count at 1.
    QCOMPARE(alerts, 2);
    QCOMPARE(switches, 1);
    // Being set back must not block the engine: the next hour it has not reported still gives a
    // switch.
    QVERIFY(switch_engine.should_switch(at(wall(2026, 5, 5, 11, 0))));
}

void TestAlertEngines::berlin_daylight_saving_days_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<QStringList>("switches");

    // Built by loop in clock order, since the test compares whole lists: 48 marks and 24 hours for
    // an ordinary day.
    QStringList every_mark;
    QStringList every_hour;
    for (int hour = 0; hour < 24; ++hour) {
        every_hour << QTime(hour, 0).toString(QStringLiteral("HH:mm"));
        every_mark << QTime(hour, 0).toString(QStringLiteral("HH:mm"))
                   << QTime(hour, 30).toString(QStringLiteral("HH:mm"));
    }
    // The spring day has no 02:00 to 02:59; the autumn day shows them twice, reported once.
    QStringList spring_marks = every_mark;
    // 46 marks and 23 hours remain. 03:00 stays, as it is the first minute shown after 01:59.
    spring_marks.removeAll(QStringLiteral("02:00"));
    spring_marks.removeAll(QStringLiteral("02:30"));
    QStringList spring_hours = every_hour;
    spring_hours.removeAll(QStringLiteral("02:00"));
    QTest::newRow("spring, 29 March 2026") << QDate(2026, 3, 29) << spring_marks << spring_hours;
    QTest::newRow("autumn, 25 October 2026") << QDate(2026, 10, 25) << every_mark << every_hour;
    QTest::newRow("an ordinary day") << QDate(2026, 6, 14) << every_mark << every_hour;
}

// A whole Berlin day, from the midnight before to the one after, one reading every 700 ms of
// real time, each turned into the wall clock Berlin shows.
void TestAlertEngines::berlin_daylight_saving_days() {
    QFETCH(QDate, day);
    QFETCH(QStringList, alerts);
    QFETCH(QStringList, switches);

    IntervalAlertEngine interval_engine;
    HourlyAutoSwitchEngine switch_engine;

    // An unknown zone name or missing time zone data gives an invalid QTimeZone, so this is
    // checked before any time is computed with it.
    const QTimeZone berlin("Europe/Berlin");
    QVERIFY(berlin.isValid());
    // Starting 5 s before midnight puts the crossing to 00:00 inside the run. Ending 5 s before
    // the next midnight keeps that day's 00:00 out of the lists.
    const QDateTime start = QDateTime(day, QTime(0, 0), berlin).addSecs(-5);
    // Midnight is looked up in the zone and not reached by adding 24 hours, so the run covers 23
    // real hours in spring and 25 in autumn.
    const QDateTime end = QDateTime(day.addDays(1), QTime(0, 0), berlin).addSecs(-5);
    QStringList seen_alerts;
    QStringList seen_switches;
    std::optional<TimeSnapshot> previous;
    // A step of 700 ms is shorter than a second, so each second is sampled at least once while the
    // readings fall at varying milliseconds.
    for (QDateTime instant = start; instant < end; instant = instant.addMSecs(700)) {
        // The engines get nothing but the shown fields. In spring they see 01:59:59 followed by
        // 03:00:00, in autumn 02:59:59 followed by 02:00:00, which looks like a clock set back by
        // an hour.
        const TimeSnapshot now = at(instant.toTimeZone(berlin));
        // Hour and minute suffice to name the mark, because a report is expected within the mark's
        // own minute.
        const QString shown = QTime(now.hour_24, now.minute).toString(QStringLiteral("HH:mm"));
        if (interval_engine.should_trigger(now, kBoth, previous))
            seen_alerts << shown;
        if (switch_engine.should_switch(now, previous))
            seen_switches << shown;
        previous = now;
    }
    // Comparing lists checks order and number as well: a mark reported twice in the autumn hour
    // would appear twice and fail.
    QCOMPARE(seen_alerts, alerts);
    QCOMPARE(seen_switches, switches);
}

// Four inputs are followed by the four fields expected back. The behaviour comes first in the
// table but is the fourth argument of the call.
void TestAlertEngines::next_state_data() {
    QTest::addColumn<QString>("switch_mode");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("digital");
    QTest::addColumn<QString>("analog");
    QTest::addColumn<QString>("next_mode");
    QTest::addColumn<QString>("next_digital");
    QTest::addColumn<QString>("next_analog");
    QTest::addColumn<QString>("description");

    QTest::newRow("toggle from digital") << "toggle_mode"
                                         << "digital"
                                         << "neon_cyber"
                                         << "classic_swiss"
                                         << "analog"
                                         << "neon_cyber"
                                         << "classic_swiss"
                                         << "Switched to Analog Mode";
    QTest::newRow("toggle from analog") << "toggle_mode"
                                        << "analog"
                                        << "neon_cyber"
                                        << "classic_swiss"
                                        << "digital"
                                        << "neon_cyber"
                                        << "classic_swiss"
                                        << "Switched to Digital Mode";
    // Just the exact text "digital" leads to analog. "Digital" is handled like any other mode and
    // leads to digital.
    QTest::newRow("toggle from another value") << "toggle_mode"
                                               << "Digital"
                                               << "neon_cyber"
                                               << "classic_swiss"
                                               << "digital"
                                               << "neon_cyber"
                                               << "classic_swiss"
                                               << "Switched to Digital Mode";
    // The rotations follow the registries: the theme after the current one, the last
    // wrapping to the first.
    const QStringList digital = get_digital_theme_keys();
    const QStringList analog = get_analog_theme_keys();
    // Rotating one kind names it "Digital Theme" or "Analog Theme" in the description; the
    // rotate_all rows below expect the shorter "Digital" or "Analog". The key itself follows, not
    // a display name.
    const QString dig_rotation = QStringLiteral("Digital Theme \u00B7 ");
    const QString ana_rotation = QStringLiteral("Analog Theme \u00B7 ");
    // Rotating the digital themes also moves to digital mode, even when the dial was shown. The
    // dial's theme is kept.
    QTest::newRow("rotate digital wraps, from analog")
        << "rotate_digital"
        << "analog" << digital.last() << "classic_swiss"
        << "digital" << digital.first() << "classic_swiss" << dig_rotation + digital.first();
    QTest::newRow("rotate digital, from digital")
        << "rotate_digital"
        << "digital"
        << "neon_cyber"
        << "classic_swiss"
        << "digital" << after(digital, u"neon_cyber"_s) << "classic_swiss"
        << dig_rotation + after(digital, u"neon_cyber"_s);
    // A key the registry does not hold counts as standing before the first one, so the rotation
    // begins at the first theme.
    QTest::newRow("rotate analog, unknown key")
        << "rotate_analog"
        << "digital"
        << "neon_cyber"
        << "no_such_dial"
        << "analog"
        << "neon_cyber" << analog.first() << ana_rotation + analog.first();
    QTest::newRow("rotate analog wraps")
        << "rotate_analog"
        << "analog"
        << "neon_cyber" << analog.last() << "analog"
        << "neon_cyber" << analog.first() << ana_rotation + analog.first();
    // The mode flips, and the theme that advances is the one of the mode being entered. Here the
    // dial appears with its next theme while the digital theme waits for its own turn.
    QTest::newRow("rotate all from digital")
        << "rotate_all"
        << "digital"
        << "neon_cyber"
        << "classic_swiss"
        << "analog"
        << "neon_cyber" << after(analog, u"classic_swiss"_s)
        << QStringLiteral("Analog \u00B7 ") + after(analog, u"classic_swiss"_s);
    QTest::newRow("rotate all from analog")
        << "rotate_all"
        << "analog"
        << "neon_cyber"
        << "modern_minimal"
        << "digital" << after(digital, u"neon_cyber"_s) << "modern_minimal"
        << QStringLiteral("Digital \u00B7 ") + after(digital, u"neon_cyber"_s);
    // An empty mode is not "digital", so it goes the same way as analog: to digital, with the
    // digital theme advanced.
    QTest::newRow("rotate all from another value")
        << "rotate_all"
        << ""
        << "glassmorphism"
        << "modern_minimal"
        << "digital" << after(digital, u"glassmorphism"_s) << "modern_minimal"
        << QStringLiteral("Digital \u00B7 ") + after(digital, u"glassmorphism"_s);
    // An empty behaviour falls back to the plain toggle and leaves both themes alone.
    QTest::newRow("empty behaviour from digital") << ""
                                                  << "digital"
                                                  << "neon_cyber"
                                                  << "classic_swiss"
                                                  << "analog"
                                                  << "neon_cyber"
                                                  << "classic_swiss"
                                                  << "Switched to Analog Mode";
    QTest::newRow("empty behaviour from analog") << ""
                                                 << "analog"
                                                 << "neon_cyber"
                                                 << "classic_swiss"
                                                 << "digital"
                                                 << "neon_cyber"
                                                 << "classic_swiss"
                                                 << "Switched to Digital Mode";
    // Behaviour names are matched with their case. One that is not recognised toggles the mode and
    // does not rotate.
    QTest::newRow("behaviour in another case") << "Rotate_All"
                                               << "digital"
                                               << "neon_cyber"
                                               << "classic_swiss"
                                               << "analog"
                                               << "neon_cyber"
                                               << "classic_swiss"
                                               << "Switched to Analog Mode";
}

void TestAlertEngines::next_state() {
    QFETCH(QString, switch_mode);
    QFETCH(QString, mode);
    QFETCH(QString, digital);
    QFETCH(QString, analog);
    QFETCH(QString, next_mode);
    QFETCH(QString, next_digital);
    QFETCH(QString, next_analog);
    QFETCH(QString, description);

    // No key lists are passed, so the rotations run over the built-in registries from which the
    // rows took their expected keys.
    const NextState next =
        HourlyAutoSwitchEngine::compute_next_state(mode, digital, analog, switch_mode);
    QCOMPARE(next.mode, next_mode);
    QCOMPARE(next.digital_theme, next_digital);
    QCOMPARE(next.analog_theme, next_analog);
    QCOMPARE(next.description, description);
}

// A theme that is not rotated must come back exactly as it went in, without being checked against
// the registry or replaced by a default.
void TestAlertEngines::unchanged_themes_returned_as_passed() {
    const QString unknown = QStringLiteral("Not_A_Theme");

    NextState next =
        HourlyAutoSwitchEngine::compute_next_state(QStringLiteral("digital"), unknown, QString());
    QCOMPARE(next.digital_theme, unknown);
    QVERIFY(next.analog_theme.isNull());

    // The digital key is null and is the one rotated, so it becomes the first theme. The unknown
    // dial key is not rotated and must survive.
    next = HourlyAutoSwitchEngine::compute_next_state(QStringLiteral("analog"), QString(), unknown,
                                                      QStringLiteral("rotate_digital"));
    QCOMPARE(next.digital_theme, get_digital_theme_keys().first());
    QCOMPARE(next.analog_theme, unknown);

    next = HourlyAutoSwitchEngine::compute_next_state(QStringLiteral("digital"), QString(""),
                                                      QString(), QStringLiteral("rotate_analog"));
    QCOMPARE(next.analog_theme, get_analog_theme_keys().first());
    // QString compares null and empty as equal, so QCOMPARE could not tell them apart. Testing
    // isNull and isEmpty separately proves that the empty string was not turned into a null one.
    QVERIFY(!next.digital_theme.isNull());
    QVERIFY(next.digital_theme.isEmpty());
}

void TestAlertEngines::explicit_key_lists_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expected");

    // "a" stands at 0 and 2. Counting from the first place gives "b"; counting from the second
    // would give "c".
    QTest::newRow("first occurrence") << QStringList{"a", "b", "a", "c"} << "a"
                                      << "b";
    QTest::newRow("last wraps to first") << QStringList{"a", "b", "c"} << "c"
                                         << "a";
    QTest::newRow("single key") << QStringList{"only"} << "only"
                                << "only";
    QTest::newRow("unknown key") << QStringList{"a", "b"} << "z"
                                 << "a";
    QTest::newRow("null key") << QStringList{"a", "b"} << QString() << "a";
    // Null equals "" in a QString comparison, so a plain search would find the first entry and
    // move on to "b". The null key has to count as unknown instead, which gives the first entry,
    // the empty one.
    QTest::newRow("null key, empty entry") << QStringList{"", "b"} << QString() << "";
    // "neon_cyber" is also a built-in key, but what follows it must come from the given list.
    QTest::newRow("given list wins over the built-in one")
        << QStringList{"x", "neon_cyber", "classic_swiss"} << "neon_cyber"
        << "classic_swiss";
    QTest::newRow("empty list means the built-in one")
        << QStringList{} << "retro_arcade" << after(get_digital_theme_keys(), u"retro_arcade"_s);
}

// Each list is used for its own mode only: the other one holds nothing that could match.
void TestAlertEngines::explicit_key_lists() {
    QFETCH(QStringList, keys);
    QFETCH(QString, current);
    QFETCH(QString, expected);

    // The other mode gets this one-entry list and the same word as its theme. Searching the wrong
    // list would give "decoy" instead of the expected key.
    const QStringList decoy = {QStringLiteral("decoy")};
    const bool builtin = keys.isEmpty();

    const NextState digital = HourlyAutoSwitchEngine::compute_next_state(
        QStringLiteral("analog"), current, QStringLiteral("decoy"),
        QStringLiteral("rotate_digital"), keys, decoy);
    QCOMPARE(digital.digital_theme, expected);
    QCOMPARE(digital.analog_theme, QStringLiteral("decoy"));

    // The row with the empty list uses digital keys from the registry, so it has no meaning for
    // the analog half below.
    if (builtin)
        return;
    const NextState analog = HourlyAutoSwitchEngine::compute_next_state(
        QStringLiteral("digital"), QStringLiteral("decoy"), current,
        QStringLiteral("rotate_analog"), decoy, keys);
    QCOMPARE(analog.analog_theme, expected);
    QCOMPARE(analog.digital_theme, QStringLiteral("decoy"));
    QCOMPARE(analog.description, QStringLiteral("Analog Theme \u00B7 ") + expected);
}

void TestAlertEngines::rotate_all_alternates_over_the_hours() {
    const QStringList digital = get_digital_theme_keys();
    const QStringList analog = get_analog_theme_keys();
    const QString dig_1 = after(digital, u"neon_cyber"_s);
    const QString ana_1 = after(analog, u"classic_swiss"_s);
    // The two kinds take turns: the dial theme advances in steps 1 and 3, the digital one in steps
    // 2 and 4. The last field, the description, is left empty because the loop does not compare
    // it.
    const NextState expected[] = {
        {u"analog"_s, u"neon_cyber"_s, ana_1, {}},
        {u"digital"_s, dig_1, ana_1, {}},
        {u"analog"_s, dig_1, after(analog, ana_1), {}},
        {u"digital"_s, after(digital, dig_1), after(analog, ana_1), {}},
    };

    NextState state{QStringLiteral("digital"),
                    QStringLiteral("neon_cyber"),
                    QStringLiteral("classic_swiss"),
                    {}};
    // Each result is the input of the next step, as over successive hours, so a wrong step also
    // upsets the ones after it.
    for (const NextState& step : expected) {
        state = HourlyAutoSwitchEngine::compute_next_state(
            state.mode, state.digital_theme, state.analog_theme, QStringLiteral("rotate_all"));
        QCOMPARE(state.mode, step.mode);
        QCOMPARE(state.digital_theme, step.digital_theme);
        QCOMPARE(state.analog_theme, step.analog_theme);
    }
}

// Without key lists the rotation must walk the registries in their order, the last theme
// wrapping to the first, whatever the number of themes of each.
void TestAlertEngines::builtin_lists_follow_the_registries() {
    const QStringList digital = get_digital_theme_keys();
    const QStringList analog = get_analog_theme_keys();
    // With a single theme the next key would equal the current one, and the loops below could not
    // tell a rotation from no change.
    QVERIFY(digital.size() > 1);
    QVERIFY(analog.size() > 1);

    for (qsizetype i = 0; i < digital.size(); ++i) {
        // The registries may differ in size, so the index is wrapped to stay inside the other
        // list.
        const QString kept = analog.at(i % analog.size());
        const NextState next = HourlyAutoSwitchEngine::compute_next_state(
            QStringLiteral("digital"), digital.at(i), kept, QStringLiteral("rotate_digital"));
        QCOMPARE(next.digital_theme, digital.at((i + 1) % digital.size()));
        QCOMPARE(next.analog_theme, kept);
    }
    for (qsizetype i = 0; i < analog.size(); ++i) {
        const QString kept = digital.at(i % digital.size());
        const NextState next = HourlyAutoSwitchEngine::compute_next_state(
            QStringLiteral("analog"), kept, analog.at(i), QStringLiteral("rotate_analog"));
        QCOMPARE(next.analog_theme, analog.at((i + 1) % analog.size()));
        QCOMPARE(next.digital_theme, kept);
    }
}

// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp file: its
// generated meta-object code must be compiled together with it.
VELVIX_TEST_MAIN(TestAlertEngines, QCoreApplication)
#include "tst_alert_engines.moc"
