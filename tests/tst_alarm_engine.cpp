/*
 * Drives the alarm engine with hand-made clock readings and checks which alarms and snoozes ring,
 * when, and how often. Table rows either give the engine a single step between two readings or
 * list spans of time that are walked tick by tick. In both cases the engine gets the alarm list,
 * the current reading, the previous one if there was one, and the real milliseconds elapsed. The
 * gap between clock movement and real time is what tells a stall from a jump of the clock. An
 * engine remembers earlier rings and pending snoozes, so each row builds a fresh one and uses it
 * for all of that row's calls.
 */
#include "support/test_home.h"

#include "velvix/core/alarm_engine.h"
#include "velvix/core/alarm_list.h"
#include "velvix/core/time_engine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <optional>

using namespace velvix;

// Lets an Alarm travel through QVariant, which the test tables need for their Alarm columns. The
// macro has to stand at global scope, outside the namespaces below.
Q_DECLARE_METATYPE(velvix::Alarm)

namespace {

// Used both as the step of the simulated clock and as the real time reported to the engine, so an
// ordinary tick shows no jump.
constexpr int kTickMs = 16;

// Dates and times in the rows are wall-clock readings; UTC only carries the fields.
QDateTime wall(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

// 4 May 2026 is a Monday.
QDateTime monday(int hour, int minute, int second = 0, int ms = 0) {
    return wall(2026, 5, 4, hour, minute, second, ms);
}

// 5 May 2026 is a Tuesday, which is number 2 in an alarm's day list.
QDateTime tuesday(int hour, int minute, int second = 0, int ms = 0) {
    return wall(2026, 5, 5, hour, minute, second, ms);
}

// Copies only the date and time fields and drops the zone. The Berlin test relies on this: two
// instants an hour apart in the autumn night give the same snapshot.
TimeSnapshot at(const QDateTime& reading) {
    const QDate d = reading.date();
    const QTime t = reading.time();
    return TimeEngine::snapshot_at(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                                   t.msec());
}

// An invalid QDateTime in a table row stands for "no previous reading", because a row can't leave
// a column out. It becomes nullopt, the form the engine takes on its first tick.
std::optional<TimeSnapshot> at_if_valid(const QDateTime& reading) {
    if (!reading.isValid())
        return std::nullopt;
    return at(reading);
}

// An empty `days` means every day, as the Sunday row below checks. Otherwise the numbers run from
// 1 for Monday to 7 for Sunday. The braces fill Alarm by position, so a change in its field order
// must be followed here.
Alarm alarm(int hour, int minute, const QString& label, QList<int> days = {}, bool enabled = true) {
    return {hour, minute, std::move(days), label, enabled};
}

// Reduces rings to strings so that one comparison covers which alarms rang, their order, and
// whether each was a snooze. A failure then prints readable labels.
QStringList labels(const QList<AlarmRing>& rings) {
    QStringList out;
    for (const AlarmRing& ring : rings)
        out << ring.alarm.label + (ring.snoozed ? QStringLiteral(" snoozed") : QString());
    return out;
}

// "07:35:00.006 A snoozed": the reading a ring came on, and what rang.
QString ring_text(const TimeSnapshot& now, const AlarmRing& ring) {
    // The milliseconds are kept on purpose: they pin a ring to one exact tick, so a ring one tick
    // late, at .022 instead of .006, fails the comparison.
    return QTime(now.hour_24, now.minute, now.second, now.millisecond)
               .toString(QStringLiteral("HH:mm:ss.zzz ")) +
           ring.alarm.label + (ring.snoozed ? QStringLiteral(" snoozed") : QString());
}

// Ticks every 16 ms of real time through each span in turn: the clock is set to the span's
// start, then runs for its seconds. `on_tick` gets each reading and what rang on it.
void walk(AlarmEngine& engine, const QList<Alarm>& alarms, const QList<QDateTime>& starts,
          const QList<int>& seconds,
          const std::function<void(const QDateTime&, const QList<AlarmRing>&)>& on_tick) {
    // Declared outside the span loop so that it survives from one span to the next. The first tick
    // of a later span is then compared with the last tick of the span before, with only 16 ms of
    // real time between them, and the engine sees a clock that was set.
    std::optional<TimeSnapshot> previous;
    for (qsizetype span = 0; span < starts.size(); ++span) {
        const QDateTime end = starts[span].addSecs(seconds[span]);
        // The end is exclusive. A span of 5 s from 07:29:58 has 313 ticks, at 0, 16, up to 4992
        // ms, and so ends at 07:30:02.992.
        for (QDateTime now = starts[span]; now < end; now = now.addMSecs(kTickMs)) {
            const TimeSnapshot reading = at(now);
            // `due` has returned before `on_tick` runs, so the callback may call `snooze` on the
            // same engine. The new snooze is first looked at on the following tick.
            on_tick(now, engine.due(alarms, reading, previous, kTickMs));
            previous = reading;
        }
    }
}

} // namespace

// The test framework pairs each slot with the slot of the same name plus `_data`, which fills its
// table; the two slots without such a partner run once. Q_OBJECT in a .cpp file is also why the
// generated .moc file is included at the end.
class TestAlarmEngine : public QObject {
    Q_OBJECT

private slots:
    void rings_between_two_readings_data();
    void rings_between_two_readings();
    void each_occurrence_rings_once_data();
    void each_occurrence_rings_once();
    void berlin_daylight_saving_nights_data();
    void berlin_daylight_saving_nights();

    void snooze_between_two_readings_data();
    void snooze_between_two_readings();
    void snoozes_over_time_data();
    void snoozes_over_time();
    void snoozed_rings_come_after_the_list();
    void cancelled_snoozes_never_ring();
};

void TestAlarmEngine::rings_between_two_readings_data() {
    QTest::addColumn<QList<Alarm>>("alarms");
    QTest::addColumn<QDateTime>("previous"); // invalid: the first tick
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("real_elapsed_ms");
    QTest::addColumn<QStringList>("expected");

    const QList<Alarm> half_past = {alarm(7, 30, QStringLiteral("A"))};
    const auto row = [](const char* name, const QList<Alarm>& alarms, const QDateTime& previous,
                        const QDateTime& now, qint64 real_elapsed_ms, const QStringList& expected) {
        // The values must be streamed in the order in which the columns were added, and with
        // exactly their types. This is why the elapsed time is a qint64 parameter, not an int.
        QTest::newRow(name) << alarms << previous << now << real_elapsed_ms << expected;
    };
    const QStringList a = {QStringLiteral("A")};
    const QStringList none;

    // The basic crossing: 07:29:59.990 plus 16 ms is 07:30:00.006, so the start of the alarm's
    // minute lies between the two readings.
    row("on time", half_past, tuesday(7, 29, 59, 990), tuesday(7, 30, 0, 6), 16, a);
    row("a tick 1.5 s late", half_past, tuesday(7, 29, 59, 500), tuesday(7, 30, 1), 1500, a);
    row("a stall of 40 s over the minute", half_past, tuesday(7, 29, 45), tuesday(7, 30, 25), 40000,
        a);
    // A minute of real time has passed, but the reading 07:30:59.900 is still inside the alarm's
    // minute, so the alarm rings late. In the next row the clock already shows 07:31:05 and the
    // alarm counts as missed.
    row("a stall landing in the minute's last second", half_past, tuesday(7, 29, 59, 900),
        tuesday(7, 30, 59, 900), 60000, a);
    row("a stall of 70 s past the minute", half_past, tuesday(7, 29, 55), tuesday(7, 31, 5), 70000,
        none);
    // With no previous reading there is no interval to search. These three rows fix the rule for a
    // first tick: the alarm rings from 07:30:00.000 to 07:30:00.999 and no longer at 07:30:01.000.
    row("first tick at the minute's start", half_past, QDateTime(), tuesday(7, 30), 0, a);
    row("first tick at the end of the first second", half_past, QDateTime(), tuesday(7, 30, 0, 999),
        0, a);
    row("first tick a second in", half_past, QDateTime(), tuesday(7, 30, 1), 0, none);
    row("both readings in the minute", half_past, tuesday(7, 30, 0, 6), tuesday(7, 30, 0, 22), 16,
        none);
    row("both readings before the minute", half_past, tuesday(7, 29, 58, 974),
        tuesday(7, 29, 58, 990), 16, none);
    // The reading stands on 07:30:00 exactly, yet nothing rings: a clock that moves backwards does
    // not count as reaching the minute.
    row("clock stepped back onto the minute", half_past, tuesday(7, 30, 30), tuesday(7, 30), 16,
        none);
    row("clock stepped back over the minute", half_past, tuesday(7, 31, 10), tuesday(7, 29, 50), 16,
        none);
    // An hour of real time, as after a suspend: a stall, not a jump of the clock.
    row("an hour asleep over the minute", half_past, tuesday(7, 0), tuesday(8, 0), 3600 * 1000,
        none);

    // The 19:30 entry makes sure that hours are compared on the 24-hour clock, not as 7:30 in both
    // halves of the day.
    row("only the alarm of that minute",
        {alarm(7, 29, QStringLiteral("07:29")), alarm(7, 30, QStringLiteral("07:30")),
         alarm(7, 31, QStringLiteral("07:31")), alarm(19, 30, QStringLiteral("19:30"))},
        tuesday(7, 29, 59, 990), tuesday(7, 30, 0, 6), 16, {QStringLiteral("07:30")});
    row("disabled alarm",
        {alarm(7, 30, QStringLiteral("off"), {}, false), alarm(7, 30, QStringLiteral("on"))},
        tuesday(7, 29, 59, 990), tuesday(7, 30, 0, 6), 16, {QStringLiteral("on")});
    row("every-day alarm on a Sunday", half_past, wall(2026, 5, 10, 7, 29, 59, 990),
        wall(2026, 5, 10, 7, 30, 0, 6), 16, a);
    row("weekday alarm on its day", {alarm(7, 30, QStringLiteral("Tue"), {2})},
        tuesday(7, 29, 59, 990), tuesday(7, 30, 0, 6), 16, {QStringLiteral("Tue")});
    row("weekday alarm on the other days",
        {alarm(7, 30, QStringLiteral("not Tue"), {1, 3, 4, 5, 6, 7})}, tuesday(7, 29, 59, 990),
        tuesday(7, 30, 0, 6), 16, none);

    // Midnight: the weekday is the one of the alarm's minute.
    row("Tuesday's midnight alarm at midnight", {alarm(0, 0, QStringLiteral("Tue"), {2})},
        monday(23, 59, 59, 990), tuesday(0, 0, 0, 6), 16, {QStringLiteral("Tue")});
    // The tick starts on Monday but reaches 00:00 on Tuesday, so an alarm for day 1 must stay
    // silent. Monday's own midnight was the one a day earlier.
    row("Monday's midnight alarm as Monday ends", {alarm(0, 0, QStringLiteral("Mon"), {1})},
        monday(23, 59, 59, 990), tuesday(0, 0, 0, 6), 16, none);
    row("Monday's 23:59 alarm on Monday", {alarm(23, 59, QStringLiteral("Mon"), {1})},
        monday(23, 58, 59, 990), monday(23, 59, 0, 6), 16, {QStringLiteral("Mon")});
    row("Monday's 23:59 alarm on Tuesday", {alarm(23, 59, QStringLiteral("Mon"), {1})},
        tuesday(23, 58, 59, 990), tuesday(23, 59, 0, 6), 16, none);
    row("Monday's 23:59 alarm as the clock passes midnight",
        {alarm(23, 59, QStringLiteral("Mon"), {1})}, monday(23, 59, 59, 990), tuesday(0, 0, 0, 6),
        16, none);
    row("a late tick over midnight onto Tuesday's alarm", {alarm(0, 0, QStringLiteral("Tue"), {2})},
        monday(23, 59, 40), tuesday(0, 0, 20), 40000, {QStringLiteral("Tue")});
    // 1 June 2026 is a Monday.
    row("over the end of a month", {alarm(0, 0, QStringLiteral("Mon"), {1})},
        wall(2026, 5, 31, 23, 59, 59, 990), wall(2026, 6, 1, 0, 0, 0, 6), 16,
        {QStringLiteral("Mon")});

    row("two alarms in one minute, in list order",
        {alarm(7, 30, QStringLiteral("B")), alarm(7, 30, QStringLiteral("A"))},
        tuesday(7, 29, 59, 990), tuesday(7, 30, 0, 6), 16,
        {QStringLiteral("B"), QStringLiteral("A")});
    row("two alarms in one minute, the other order",
        {alarm(7, 30, QStringLiteral("A")), alarm(7, 30, QStringLiteral("B"))},
        tuesday(7, 29, 59, 990), tuesday(7, 30, 0, 6), 16,
        {QStringLiteral("A"), QStringLiteral("B")});
    // Two equal entries ring once, not twice. Entries that differ in their label, as in the two
    // rows before, ring separately.
    row("the same alarm twice in the list", {half_past.first(), half_past.first()},
        tuesday(7, 29, 59, 990), tuesday(7, 30, 0, 6), 16, a);

    // The Berlin spring night: 01:59:59.990 CET, then 16 ms later 03:00:00.006 CEST.
    const QList<Alarm> night = {
        alarm(1, 59, QStringLiteral("01:59")), alarm(2, 0, QStringLiteral("02:00")),
        alarm(2, 30, QStringLiteral("02:30")), alarm(2, 59, QStringLiteral("02:59")),
        alarm(3, 0, QStringLiteral("03:00")),  alarm(3, 1, QStringLiteral("03:01")),
    };
    // The clock moves by 1 h and 16 ms while 16 ms of real time pass, so an hour was skipped. The
    // alarms from 02:00 to 03:00 ring together on this reading; 01:59 had already begun before it
    // and 03:01 is still ahead.
    row("spring night: the lost hour's alarms ring at 03:00", night,
        wall(2026, 3, 29, 1, 59, 59, 990), wall(2026, 3, 29, 3, 0, 0, 6), 16,
        {QStringLiteral("02:00"), QStringLiteral("02:30"), QStringLiteral("02:59"),
         QStringLiteral("03:00")});
    // 02:00 lies at the new reading, but the clock went backwards to get there, so neither it nor
    // any other alarm of the repeated hour rings.
    row("autumn night: the clock goes back an hour", night, wall(2026, 10, 25, 2, 59, 59, 990),
        wall(2026, 10, 25, 2, 0, 0, 6), 16, none);

    const QList<Alarm> around_a_jump = {alarm(7, 15, QStringLiteral("07:15")),
                                        alarm(8, 30, QStringLiteral("08:30")),
                                        alarm(11, 0, QStringLiteral("11:00"))};
    // The clock moves by 3:00:00.016, which less 16 ms of real time is a jump of exactly three
    // hours. That is still short enough for skipped alarms to ring. 07:15 was over before the jump
    // and 11:00 has not come yet.
    row("clock jumped three hours ahead", around_a_jump, tuesday(7, 59, 29, 984),
        tuesday(10, 59, 30), 16, {QStringLiteral("08:30")});
    // Here the jump is 3 h and 1 s, too long to make up for, so the skipped 08:30 stays silent.
    // 11:00 still rings because the new reading, 11:00:00.990, is within its first second.
    row("clock jumped a second more than three hours ahead", around_a_jump, tuesday(7, 59, 59, 974),
        tuesday(11, 0, 0, 990), 16, {QStringLiteral("11:00")});
    // The clock was already at 07:28:40, so 07:28 was not skipped and must not ring. The jump
    // passes the start of 07:29 and lands in 07:30, and both ring.
    row("clock jumped 90 s ahead",
        {alarm(7, 28, QStringLiteral("07:28")), alarm(7, 29, QStringLiteral("07:29")),
         alarm(7, 30, QStringLiteral("07:30"))},
        tuesday(7, 28, 40), tuesday(7, 30, 10, 16), 16,
        {QStringLiteral("07:29"), QStringLiteral("07:30")});
    // 30 minutes of stall and 90 minutes of jump: only the last 91 minutes count as skipped.
    row("clock jumped ahead after a long stall", around_a_jump, tuesday(7, 0), tuesday(9, 0),
        30 * 60 * 1000, {QStringLiteral("08:30")});
    // The skipped stretch covers two dates, and each skipped minute is matched against the weekday
    // of its own date: 23:30 against Monday, 00:15 against Tuesday.
    row("clock jumped over midnight",
        {alarm(23, 30, QStringLiteral("Mon 23:30"), {1}),
         alarm(23, 30, QStringLiteral("Tue 23:30"), {2}),
         alarm(0, 15, QStringLiteral("Tue 00:15"), {2}),
         alarm(0, 15, QStringLiteral("Mon 00:15"), {1})},
        monday(23, 10), tuesday(1, 10), 16,
        {QStringLiteral("Mon 23:30"), QStringLiteral("Tue 00:15")});
}

void TestAlarmEngine::rings_between_two_readings() {
    QFETCH(QList<Alarm>, alarms);
    QFETCH(QDateTime, previous);
    QFETCH(QDateTime, now);
    QFETCH(qint64, real_elapsed_ms);
    QFETCH(QStringList, expected);

    AlarmEngine engine;
    const QList<AlarmRing> rings =
        engine.due(alarms, at(now), at_if_valid(previous), real_elapsed_ms);
    QCOMPARE(labels(rings), expected);
    // Checks the capacity and not just the size: a list that had reserved room would be empty too,
    // but would have allocated memory. This holds the engine to no allocation on a tick without
    // rings.
    if (expected.isEmpty())
        QCOMPARE(rings.capacity(), 0);
    // Rung once: the next tick, 16 ms on, rings nothing and allocates nothing.
    const QList<AlarmRing> next = engine.due(alarms, at(now.addMSecs(kTickMs)), at(now), kTickMs);
    QCOMPARE(labels(next), QStringList{});
    QCOMPARE(next.capacity(), 0);
}

void TestAlarmEngine::each_occurrence_rings_once_data() {
    QTest::addColumn<QList<Alarm>>("alarms");
    QTest::addColumn<QList<QDateTime>>("starts");
    QTest::addColumn<QList<int>>("seconds");
    QTest::addColumn<QStringList>("expected");

    const QList<Alarm> half_past = {alarm(7, 30, QStringLiteral("A"))};
    // The second span starts at 07:29:43 and runs through 07:30 again. The engine has to remember
    // that this occurrence already rang, since the two readings alone look like a normal crossing.
    QTest::newRow("clock set back 20 s over the minute")
        << half_past << QList<QDateTime>{tuesday(7, 29, 58), tuesday(7, 29, 43)}
        << QList<int>{5, 30} << QStringList{QStringLiteral("Tue 07:30:00.000 A")};
    QTest::newRow("clock set back an hour and run through it again")
        << half_past << QList<QDateTime>{tuesday(7, 29, 58), tuesday(6, 30, 3)}
        << QList<int>{5, 3600} << QStringList{QStringLiteral("Tue 07:30:00.000 A")};
    // Each span ends at 07:30:00.982 and the next starts again at 07:29:59.990, so the minute is
    // crossed three times. Only the first crossing rings.
    QTest::newRow("clock set back to the minute's start again and again")
        << half_past
        << QList<QDateTime>{tuesday(7, 29, 59, 990), tuesday(7, 29, 59, 990),
                            tuesday(7, 29, 59, 990)}
        << QList<int>{1, 1, 1} << QStringList{QStringLiteral("Tue 07:30:00.006 A")};
    // The memory of past rings must include the date, or the second day would be silent. The jump
    // between the spans is nearly a day, well over three hours, so it rings nothing itself.
    QTest::newRow("the same minute the next day")
        << half_past << QList<QDateTime>{tuesday(7, 29, 58), wall(2026, 5, 6, 7, 29, 58)}
        << QList<int>{5, 5}
        << QStringList{QStringLiteral("Tue 07:30:00.000 A"), QStringLiteral("Wed 07:30:00.000 A")};
    // Same weekday and same time, seven days on: remembering just the weekday and the minute would
    // wrongly suppress this ring. Both expected strings read "Tue" because the date itself is not
    // printed.
    QTest::newRow("the same minute a week later")
        << half_past << QList<QDateTime>{tuesday(7, 29, 58), wall(2026, 5, 12, 7, 29, 58)}
        << QList<int>{5, 5}
        << QStringList{QStringLiteral("Tue 07:30:00.000 A"), QStringLiteral("Tue 07:30:00.000 A")};

    // Monday and Wednesday only, the minute walked through on each day of a week.
    QList<QDateTime> week;
    for (int day = 4; day <= 10; ++day)
        week << wall(2026, 5, day, 7, 29, 58);
    // The parentheses in `QList<int>(7, 5)` matter: they make seven spans of 5 s, one for each
    // day, whereas braces would make a list of the two numbers 7 and 5.
    QTest::newRow("a weekday alarm through a week")
        << QList<Alarm>{alarm(7, 30, QStringLiteral("A"), {1, 3})} << week << QList<int>(7, 5)
        << QStringList{QStringLiteral("Mon 07:30:00.000 A"), QStringLiteral("Wed 07:30:00.000 A")};
    // The label is part of what tells occurrences apart, so A's ring must not silence B. The
    // second span then checks that both are remembered when the clock is set back.
    QTest::newRow("two alarms alike but for their labels")
        << QList<Alarm>{alarm(7, 30, QStringLiteral("A")), alarm(7, 30, QStringLiteral("B"))}
        << QList<QDateTime>{tuesday(7, 29, 58), tuesday(7, 29, 58)} << QList<int>{5, 5}
        << QStringList{QStringLiteral("Tue 07:30:00.000 A"), QStringLiteral("Tue 07:30:00.000 B")};
}

// From 07:29:58 the 16 ms ticks reach the minute on its first millisecond.
void TestAlarmEngine::each_occurrence_rings_once() {
    QFETCH(QList<Alarm>, alarms);
    QFETCH(QList<QDateTime>, starts);
    QFETCH(QList<int>, seconds);
    QFETCH(QStringList, expected);

    AlarmEngine engine;
    QStringList rung;
    walk(engine, alarms, starts, seconds, [&](const QDateTime& now, const QList<AlarmRing>& rings) {
        // The C locale keeps the day names in English on every machine, to match strings such as
        // "Tue" in the table.
        for (const AlarmRing& ring : rings)
            rung << QLocale::c().toString(now.date(), QStringLiteral("ddd ")) +
                        ring_text(at(now), ring);
    });
    QCOMPARE(rung, expected);
}

void TestAlarmEngine::berlin_daylight_saving_nights_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("expected");

    const QStringList each_on_its_minute = {
        QStringLiteral("01:30 at 01:30"), QStringLiteral("02:00 at 02:00"),
        QStringLiteral("02:30 at 02:30"), QStringLiteral("02:59 at 02:59"),
        QStringLiteral("03:00 at 03:00"), QStringLiteral("03:30 at 03:30"),
    };
    // The spring night has no 02:00 to 02:59: their alarms ring at 03:00, in list order. The
    // autumn night shows them twice; they ring the first time only.
    QTest::newRow("spring, 29 March 2026")
        << QDate(2026, 3, 29)
        << QStringList{QStringLiteral("01:30 at 01:30"), QStringLiteral("02:00 at 03:00"),
                       QStringLiteral("02:30 at 03:00"), QStringLiteral("02:59 at 03:00"),
                       QStringLiteral("03:00 at 03:00"), QStringLiteral("03:30 at 03:30")};
    QTest::newRow("autumn, 25 October 2026") << QDate(2026, 10, 25) << each_on_its_minute;
    QTest::newRow("an ordinary night") << QDate(2026, 6, 14) << each_on_its_minute;
}

// The night from 01:00 to 04:00 as Berlin shows it, one reading every 100 ms of real time.
void TestAlarmEngine::berlin_daylight_saving_nights() {
    QFETCH(QDate, day);
    QFETCH(QStringList, expected);

    const QTimeZone berlin("Europe/Berlin");
    // Fails early if the system has no data for this zone, instead of letting the loop below run
    // on invalid times.
    QVERIFY(berlin.isValid());
    QList<Alarm> alarms;
    // Each alarm is labelled with its own time, so "02:30 at 03:00" shows both when it was set for
    // and when it rang.
    for (const QTime time :
         {QTime(1, 30), QTime(2, 0), QTime(2, 30), QTime(2, 59), QTime(3, 0), QTime(3, 30)})
        alarms << alarm(time.hour(), time.minute(), time.toString(QStringLiteral("HH:mm")));

    constexpr int kStepMs = 100;
    AlarmEngine engine;
    QStringList rung;
    std::optional<TimeSnapshot> previous;
    const QDateTime end(day, QTime(4, 0), berlin);
    // Steps through absolute time, so the loop follows the night's real length: two hours in
    // spring, four in autumn and three otherwise. Adding to a plain wall-clock time would miss the
    // skipped and the repeated hour.
    for (QDateTime instant(day, QTime(1, 0), berlin); instant < end;
         instant = instant.addMSecs(kStepMs)) {
        // The engine gets nothing but the fields Berlin's clocks show, with no UTC offset. It has
        // to recognise the change of time from the elapsed 100 ms alone.
        const TimeSnapshot now = at(instant.toTimeZone(berlin));
        for (const AlarmRing& ring : engine.due(alarms, now, previous, kStepMs))
            rung << ring.alarm.label + QStringLiteral(" at ") +
                        QTime(now.hour_24, now.minute).toString(QStringLiteral("HH:mm"));
        previous = now;
    }
    QCOMPARE(rung, expected);
}

void TestAlarmEngine::snooze_between_two_readings_data() {
    QTest::addColumn<QDateTime>("previous"); // invalid: the first tick
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("real_elapsed_ms");
    QTest::addColumn<bool>("rings");
    QTest::addColumn<bool>("still_pending");

    // Snoozed at 07:30:00.006, so due at 07:35:00.006.
    QTest::newRow("just before it")
        << tuesday(7, 34, 59, 990) << tuesday(7, 35, 0, 5) << qint64{15} << false << true;
    // Reaching the due time exactly is enough. One millisecond earlier, at 07:35:00.005 in the row
    // before, the snooze must neither ring nor be dropped.
    QTest::newRow("reaching it") << tuesday(7, 34, 59, 990) << tuesday(7, 35, 0, 6) << qint64{16}
                                 << true << false;
    QTest::newRow("a tick after it")
        << tuesday(7, 34, 59, 996) << tuesday(7, 35, 0, 12) << qint64{16} << true << false;
    QTest::newRow("late by a stall of 40 s")
        << tuesday(7, 34, 50) << tuesday(7, 35, 30) << qint64{40000} << true << false;
    // The snooze is 60.004 s late without any jump of the clock, so it is missed. It must also be
    // dropped, or it would remain pending after its time.
    QTest::newRow("a stall of 70 s past it")
        << tuesday(7, 34, 50) << tuesday(7, 36, 0, 10) << qint64{70000} << false << false;
    // The due time was skipped by the clock and not slept through, so the snooze rings although
    // the clock is far past it. The four-hour jump in the next row is too long for that, and the
    // snooze is dropped without ringing.
    QTest::newRow("clock jumped an hour over it")
        << tuesday(7, 34) << tuesday(8, 34) << qint64{16} << true << false;
    QTest::newRow("clock jumped four hours over it")
        << tuesday(7, 34) << tuesday(11, 34) << qint64{16} << false << false;
    // The due time is a clock reading, not a countdown. With the clock back at 06:34 it is ahead
    // again, so the snooze stays pending.
    QTest::newRow("clock set back before it")
        << tuesday(7, 34) << tuesday(6, 34) << qint64{16} << false << true;
    // A first tick has no interval to search, so the snooze gets a one-second window: half a
    // second late rings, exactly one second late in the next row is a miss.
    QTest::newRow("first tick on it")
        << QDateTime() << tuesday(7, 35, 0, 500) << qint64{0} << true << false;
    QTest::newRow("first tick a second after it")
        << QDateTime() << tuesday(7, 35, 1, 6) << qint64{0} << false << false;
}

void TestAlarmEngine::snooze_between_two_readings() {
    QFETCH(QDateTime, previous);
    QFETCH(QDateTime, now);
    QFETCH(qint64, real_elapsed_ms);
    QFETCH(bool, rings);
    QFETCH(bool, still_pending);

    const Alarm a = alarm(7, 30, QStringLiteral("A"));
    AlarmEngine engine;
    QVERIFY(!engine.has_snoozes());
    engine.snooze(a, at(tuesday(7, 30, 0, 6)));
    QVERIFY(engine.has_snoozes());

    const QList<AlarmRing> rung = engine.due({a}, at(now), at_if_valid(previous), real_elapsed_ms);
    // Comparing whole rings checks the snoozed flag as well as the alarm. The 07:30 alarm is also
    // in the list passed to `due`, so this would show a second, unsnoozed ring too.
    const QList<AlarmRing> expected = rings ? QList<AlarmRing>{{a, true}} : QList<AlarmRing>{};
    QCOMPARE(rung, expected);
    QCOMPARE(engine.has_snoozes(), still_pending);
    // Once: after a ring or a miss, the next tick rings nothing.
    if (!still_pending)
        QCOMPARE(engine.due({a}, at(now.addMSecs(kTickMs)), at(now), kTickMs), QList<AlarmRing>{});
}

void TestAlarmEngine::snoozes_over_time_data() {
    QTest::addColumn<Alarm>("snoozed");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QList<QDateTime>>("snooze_at"); // at the first tick from each
    QTest::addColumn<QStringList>("expected");

    // The ticks run from 07:29:59.990 in steps of 16 ms; five minutes are 18750 of them, so a
    // snooze rings exactly five minutes after the tick it was made on.
    const Alarm a = alarm(7, 30, QStringLiteral("A"));
    QTest::newRow("snoozed as it rings")
        << a << tuesday(7, 29, 59, 990) << 15 * 60 << QList<QDateTime>{tuesday(7, 30)}
        << QStringList{QStringLiteral("07:30:00.006 A"), QStringLiteral("07:35:00.006 A snoozed")};
    // The first tick at or after 07:30:41.500 is number 2595, which is 41520 ms after the start
    // and reads 07:30:41.510. The five minutes count from that tick, not from the time the alarm
    // rang.
    QTest::newRow("snoozed 41.5 s after it rang")
        << a << tuesday(7, 29, 59, 990) << 15 * 60 << QList<QDateTime>{tuesday(7, 30, 41, 500)}
        << QStringList{QStringLiteral("07:30:00.006 A"), QStringLiteral("07:35:41.510 A snoozed")};
    QTest::newRow("snoozed again as the snooze rings")
        << a << tuesday(7, 29, 59, 990) << 15 * 60
        << QList<QDateTime>{tuesday(7, 30), tuesday(7, 35, 0, 6)}
        << QStringList{QStringLiteral("07:30:00.006 A"), QStringLiteral("07:35:00.006 A snoozed"),
                       QStringLiteral("07:40:00.006 A snoozed")};
    // The second snooze replaces the first: nothing rings at 07:35:00.006, and the five minutes
    // start over at 07:33:00.006.
    QTest::newRow("snoozed again before the snooze rang")
        << a << tuesday(7, 29, 59, 990) << 15 * 60
        << QList<QDateTime>{tuesday(7, 30), tuesday(7, 33, 0, 6)}
        << QStringList{QStringLiteral("07:30:00.006 A"), QStringLiteral("07:38:00.006 A snoozed")};
    // Monday's alarm snoozed into Tuesday still rings: a snooze is of the ring it was made from.
    QTest::newRow("snoozed over midnight into a day not the alarm's")
        << alarm(23, 58, QStringLiteral("Mon"), {1}) << monday(23, 57, 59, 990) << 10 * 60
        << QList<QDateTime>{monday(23, 58)}
        << QStringList{QStringLiteral("23:58:00.006 Mon"),
                       QStringLiteral("00:03:00.006 Mon snoozed")};
}

void TestAlarmEngine::snoozes_over_time() {
    QFETCH(Alarm, snoozed);
    QFETCH(QDateTime, start);
    QFETCH(int, seconds);
    QFETCH(QList<QDateTime>, snooze_at);
    QFETCH(QStringList, expected);

    AlarmEngine engine;
    QStringList rung;
    walk(engine, {snoozed}, {start}, {seconds},
         [&](const QDateTime& now, const QList<AlarmRing>& rings) {
             for (const AlarmRing& ring : rings)
                 rung << ring_text(at(now), ring);
             // Uses >= because ticks need not land on the listed time: 07:30:00.000 is served by
             // the tick at 07:30:00.006. The times must be in ascending order, as only the first
             // is looked at and then removed.
             if (!snooze_at.isEmpty() && now >= snooze_at.first()) {
                 engine.snooze(snoozed, at(now));
                 snooze_at.removeFirst();
             }
         });
    QCOMPARE(rung, expected);
    // The spans run on beyond the last expected ring, so a snooze still pending here would be one
    // that never rang.
    QVERIFY(!engine.has_snoozes());
}

void TestAlarmEngine::snoozed_rings_come_after_the_list() {
    const Alarm a = alarm(7, 30, QStringLiteral("A"));
    const Alarm b = alarm(7, 31, QStringLiteral("B"));
    const Alarm c = alarm(7, 35, QStringLiteral("C"));
    const Alarm d = alarm(7, 35, QStringLiteral("D"));
    const QList<Alarm> alarms = {a, b, c, d};

    AlarmEngine engine;
    // B is snoozed first but due later than A.
    engine.snooze(b, at(tuesday(7, 30)));
    // Due at 07:34:59, while B is due at 07:35:00. The single step of 2006 ms below passes both of
    // these and the start of 07:35, so all four rings come from one call.
    engine.snooze(a, at(tuesday(7, 29, 59)));
    const QList<AlarmRing> rings =
        engine.due(alarms, at(tuesday(7, 35, 0, 6)), at(tuesday(7, 34, 58)), 2006);
    QCOMPARE(labels(rings),
             (QStringList{QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("A snoozed"),
                          QStringLiteral("B snoozed")}));
    QVERIFY(!engine.has_snoozes());
}

void TestAlarmEngine::cancelled_snoozes_never_ring() {
    const Alarm a = alarm(7, 30, QStringLiteral("A"));
    AlarmEngine engine;
    engine.snooze(a, at(tuesday(7, 30)));
    engine.snooze(alarm(8, 0, QStringLiteral("B")), at(tuesday(7, 31)));
    QVERIFY(engine.has_snoozes());
    engine.cancel_snoozes();
    QVERIFY(!engine.has_snoozes());
    int rings = 0;
    // Runs from 07:34:50 to 07:35:20, past 07:35:00 when A's snooze would have been due. A stays
    // in the list, but its own minute, 07:30, is already over.
    walk(engine, {a}, {tuesday(7, 34, 50)}, {30},
         [&](const QDateTime&, const QList<AlarmRing>& rung) { rings += rung.size(); });
    QCOMPARE(rings, 0);
}

VELVIX_TEST_MAIN(TestAlarmEngine, QCoreApplication)
#include "tst_alarm_engine.moc"
