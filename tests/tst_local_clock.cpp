#include "support/pinned_zone.h"

#include "velvix/core/local_clock.h"
#include "velvix/core/time_engine.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using namespace velvix;

namespace {

[[maybe_unused]] const bool kZonePinned = velvix::test::pin_zone("Europe/Berlin");

qint64 utc_ms(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC)
        .toMSecsSinceEpoch();
}

// What the C library's local time makes of the instant, field by field.
QString reading(const TimeSnapshot& s) {
    return QStringLiteral("%1-%2-%3 %4 %5:%6:%7.%8")
        .arg(s.year)
        .arg(s.month, 2, 10, QLatin1Char('0'))
        .arg(s.day, 2, 10, QLatin1Char('0'))
        .arg(s.day_short)
        .arg(s.hour_24, 2, 10, QLatin1Char('0'))
        .arg(s.minute, 2, 10, QLatin1Char('0'))
        .arg(s.second, 2, 10, QLatin1Char('0'))
        .arg(s.millisecond, 3, 10, QLatin1Char('0'));
}

QString library_reading(qint64 ms) {
    return reading(TimeEngine::snapshot_of(QDateTime::fromMSecsSinceEpoch(ms)));
}

} // namespace

class TestLocalClock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reads_the_local_wall_clock_data();
    void reads_the_local_wall_clock();
    void looks_the_offset_up_once_a_span();
    void a_forgotten_offset_follows_a_new_zone();
    void a_zone_the_database_cannot_name_is_looked_up_each_minute();
    void cleanup();
};

void TestLocalClock::initTestCase() {
    const QDateTime summer(QDate(2026, 7, 15), QTime(12, 0), Qt::UTC);
    if (summer.toLocalTime().offsetFromUtc() != 7200)
        QSKIP("the Europe/Berlin zone is not installed");
}

void TestLocalClock::cleanup() {
    velvix::test::pin_zone("Europe/Berlin");
}

void TestLocalClock::reads_the_local_wall_clock_data() {
    QTest::addColumn<qint64>("instant");
    QTest::addColumn<QString>("expected");

    QTest::newRow("summer afternoon")
        << utc_ms(2026, 6, 1, 13, 0, 0, 250) << "2026-06-01 MON 15:00:00.250";
    QTest::newRow("last of winter time")
        << utc_ms(2026, 3, 29, 0, 59, 59, 999) << "2026-03-29 SUN 01:59:59.999";
    QTest::newRow("first of summer time")
        << utc_ms(2026, 3, 29, 1, 0) << "2026-03-29 SUN 03:00:00.000";
    QTest::newRow("last of summer time")
        << utc_ms(2026, 10, 25, 0, 59, 59, 999) << "2026-10-25 SUN 02:59:59.999";
    QTest::newRow("the hour again") << utc_ms(2026, 10, 25, 1, 0) << "2026-10-25 SUN 02:00:00.000";
    QTest::newRow("new year") << utc_ms(2026, 12, 31, 23, 0) << "2027-01-01 FRI 00:00:00.000";
    QTest::newRow("before the epoch")
        << utc_ms(1969, 12, 31, 23, 59, 59, 500) << "1970-01-01 THU 00:59:59.500";
}

// Every row alone and all of them in turn on one clock, which jumps between spans as a clock
// set by hand would: each reading is the C library's.
void TestLocalClock::reads_the_local_wall_clock() {
    QFETCH(qint64, instant);
    QFETCH(QString, expected);

    QCOMPARE(library_reading(instant), expected);
    LocalClock fresh;
    QCOMPARE(reading(fresh.at(instant)), expected);
    static LocalClock shared;
    QCOMPARE(reading(shared.at(instant)), expected);
    qint64 now = instant;
    LocalClock injected([&now] { return now; });
    QCOMPARE(reading(injected.now()), expected);
}

void TestLocalClock::looks_the_offset_up_once_a_span() {
    qint64 now = utc_ms(2026, 6, 1, 0, 0);
    LocalClock clock([&now] { return now; });
    // A reading a minute for the rest of summer time: one look-up.
    const qint64 autumn = utc_ms(2026, 10, 25, 1, 0);
    int readings = 0;
    for (; now < autumn; now += 60 * 1000, ++readings) {
        if (readings % 5000 == 0)
            QCOMPARE(reading(clock.now()), library_reading(now));
        else
            (void)clock.now();
    }
    QVERIFY(readings > 200000);
    QCOMPARE(clock.offset_lookups(), 1);

    // The transition starts a span; a clock set back over it starts the old one again.
    now = autumn;
    QCOMPARE(reading(clock.now()), "2026-10-25 SUN 02:00:00.000");
    QCOMPARE(clock.offset_lookups(), 2);
    now = autumn + 3600 * 1000;
    QCOMPARE(reading(clock.now()), "2026-10-25 SUN 03:00:00.000");
    QCOMPARE(clock.offset_lookups(), 2);
    now = autumn - 1;
    QCOMPARE(reading(clock.now()), "2026-10-25 SUN 02:59:59.999");
    QCOMPARE(clock.offset_lookups(), 3);
}

void TestLocalClock::a_forgotten_offset_follows_a_new_zone() {
    const qint64 instant = utc_ms(2026, 6, 1, 13, 0);
    LocalClock clock;
    QCOMPARE(reading(clock.at(instant)), "2026-06-01 MON 15:00:00.000");

    velvix::test::pin_zone("America/New_York");
    // Until it is told, the clock keeps the offset it holds; the window's watch tells it.
    QCOMPARE(reading(clock.at(instant)), "2026-06-01 MON 15:00:00.000");
    clock.forget_offset();
    QCOMPARE(reading(clock.at(instant)), "2026-06-01 MON 09:00:00.000");
    QCOMPARE(reading(clock.at(instant)), library_reading(instant));
}

// A zone named by its file's path is applied by the C library, but the zone database cannot
// name it: the offset is then trusted only to the end of its minute, where transitions fall.
void TestLocalClock::a_zone_the_database_cannot_name_is_looked_up_each_minute() {
    velvix::test::pin_zone("/usr/share/zoneinfo/Asia/Tokyo");
    qint64 now = utc_ms(2026, 6, 1, 13, 0, 10);
    if (QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc() != 9 * 3600)
        QSKIP("the C library does not read zone files by path");
    if (QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::fromMSecsSinceEpoch(now)) == 9 * 3600)
        QSKIP("the zone database names this zone");
    LocalClock clock([&now] { return now; });
    QCOMPARE(reading(clock.now()), "2026-06-01 MON 22:00:10.000");
    now += 40 * 1000;
    QCOMPARE(reading(clock.now()), "2026-06-01 MON 22:00:50.000");
    QCOMPARE(clock.offset_lookups(), 1);
    now += 20 * 1000;
    QCOMPARE(reading(clock.now()), "2026-06-01 MON 22:01:10.000");
    QCOMPARE(clock.offset_lookups(), 2);
    QCOMPARE(reading(clock.now()), library_reading(now));
}

QTEST_GUILESS_MAIN(TestLocalClock)
#include "tst_local_clock.moc"
