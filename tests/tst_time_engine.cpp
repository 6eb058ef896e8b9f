/*
 * Checks how the time engine turns a moment into a TimeSnapshot, and a snapshot into clock texts
 * and hand angles. Snapshots come from plain fields through snapshot_at, from a QDateTime through
 * snapshot_of, or from the system clock through capture_now. The tests compare their fields
 * directly or pass them on to get_digital_strings and get_analog_angles. The process asks for the
 * Europe/Berlin zone before the tests start, and initTestCase records in m_berlin whether its
 * rules apply; the two tests built on Berlin's offsets skip otherwise. Name and date texts are
 * tested under several locales, since they must stay English.
 */
#include "support/pinned_zone.h"
#include "support/test_home.h"

#include "velvix/core/time_engine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QTest>
#include <QTimeZone>

#include <clocale>
#include <ctime>
#include <tuple>

using namespace velvix;

namespace {

// Called for its effect on the process's zone; the result is not read, hence the attribute. As a
// namespace-scope initialiser it runs before the test slots read local time.
[[maybe_unused]] const bool kZonePinned = velvix::test::pin_zone("Europe/Berlin");

// True when the C library really applies Berlin's rules (its zone files are installed).
bool berlin_rules_apply() {
    // Two probes are needed: Berlin is 3600 s ahead of UTC in January and 7200 s in July. A
    // fallback to UTC fails the first check, while a fixed one-hour offset passes it and fails the
    // second.
    const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    const QDateTime summer(QDate(2026, 7, 15), QTime(12, 0), Qt::UTC);
    return winter.toLocalTime().offsetFromUtc() == 3600 &&
           summer.toLocalTime().offsetFromUtc() == 7200;
}

// Switches the default locale, and the C locale when the machine has it, to a language whose
// names differ from English; restores both when it goes out of scope.
class ForeignLocale {
public:
    // The old default is saved before this body runs: m_saved is default-constructed first, and a
    // default-constructed QLocale takes the current default.
    explicit ForeignLocale(QLocale::Language language, const char* c_locale) {
        QLocale::setDefault(QLocale(language));
        // With a null second argument setlocale only asks. Its answer may be overwritten by the
        // next setlocale call, so the text is copied into m_saved_c_locale before the switch.
        if (const char* current = std::setlocale(LC_ALL, nullptr))
            m_saved_c_locale = current;
        // On a machine without this locale the call returns null and changes nothing; the Qt half
        // of the switch is still in force.
        std::setlocale(LC_ALL, c_locale);
    }
    ~ForeignLocale() {
        QLocale::setDefault(m_saved);
        std::setlocale(LC_ALL, m_saved_c_locale.constData());
    }
    // A copy would restore the saved locales a second time, at a moment of its own.
    ForeignLocale(const ForeignLocale&) = delete;
    ForeignLocale& operator=(const ForeignLocale&) = delete;

private:
    QLocale m_saved;
    // Used if the query gives null; "C" is the locale in which a C program starts.
    QByteArray m_saved_c_locale = "C";
};

struct LocaleCase {
    QLocale::Language language;
    const char* c_locale;
};

// German changes every name; Turkish upper-cases "i" to a dotted capital when asked to.
const LocaleCase kLocales[] = {
    {QLocale::English, "C.UTF-8"},
    {QLocale::German, "de_DE.UTF-8"},
    {QLocale::Turkish, "tr_TR.UTF-8"},
};

using WallClock = std::tuple<int, int, int, int, int, int, int>;

// Tuples compare from the first element on, so the fields must run from year down to millisecond
// for `<` to mean "earlier": 2026-12-31 23:59:59.999 comes before 2027-01-01 00:00:00.000 because
// the year decides.
WallClock wall_clock(const TimeSnapshot& s) {
    return {s.year, s.month, s.day, s.hour_24, s.minute, s.second, s.millisecond};
}

} // namespace

// Qt Test calls initTestCase once, ahead of the other slots. m_berlin starts false, so the
// zone-dependent tests would skip rather than fail if that step did not set it.
class TestTimeEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void twelve_hour_dial_data();
    void twelve_hour_dial();
    void month_names_in_english_data();
    void month_names_in_english();
    void weekday_names_in_english_data();
    void weekday_names_in_english();
    void impossible_date_has_no_names();

    void snapshot_of_reads_local_time_data();
    void snapshot_of_reads_local_time();
    void daylight_saving_follows_local_clock_data();
    void daylight_saving_follows_local_clock();
    void capture_now_reads_the_local_clock();

    void time_and_ampm_texts_data();
    void time_and_ampm_texts();
    void date_and_day_texts_data();
    void date_and_day_texts();

    void hand_angles_data();
    void hand_angles();
    void hands_stay_within_one_turn();

private:
    bool m_berlin = false;
};

void TestTimeEngine::initTestCase() {
    m_berlin = berlin_rules_apply();
}

// The hours where the 12-hour dial turns over: 0 and 12 both read 12 but differ in is_pm, and 13
// is back at 1.
void TestTimeEngine::twelve_hour_dial_data() {
    QTest::addColumn<int>("hour_24");
    QTest::addColumn<int>("hour_12");
    QTest::addColumn<bool>("is_pm");

    QTest::newRow("midnight") << 0 << 12 << false;
    QTest::newRow("01") << 1 << 1 << false;
    QTest::newRow("11") << 11 << 11 << false;
    QTest::newRow("noon") << 12 << 12 << true;
    QTest::newRow("13") << 13 << 1 << true;
    QTest::newRow("23") << 23 << 11 << true;
}

void TestTimeEngine::twelve_hour_dial() {
    QFETCH(int, hour_24);
    QFETCH(int, hour_12);
    QFETCH(bool, is_pm);

    const TimeSnapshot s = TimeEngine::snapshot_at(2026, 8, 30, hour_24, 41, 7, 250);
    QCOMPARE(s.hour_24, hour_24);
    QCOMPARE(s.hour_12, hour_12);
    QCOMPARE(s.is_pm, is_pm);
    QCOMPARE(s.minute, 41);
    QCOMPARE(s.second, 7);
    QCOMPARE(s.millisecond, 250);
}

void TestTimeEngine::month_names_in_english_data() {
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("month_name");
    QTest::addColumn<QString>("month_short");

    const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
    const char* shorts[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int month = 1; month <= 12; ++month) {
        QTest::newRow(shorts[month - 1]) << month << QString::fromLatin1(names[month - 1])
                                         << QString::fromLatin1(shorts[month - 1]);
    }
}

void TestTimeEngine::month_names_in_english() {
    QFETCH(int, month);
    QFETCH(QString, month_name);
    QFETCH(QString, month_short);

    for (const LocaleCase& locale : kLocales) {
        // Declared inside the loop so that it ends with the iteration. A failing QCOMPARE returns
        // from the function, and the destructor still restores the locales for the next test.
        const ForeignLocale foreign(locale.language, locale.c_locale);
        // Two ways into a snapshot are tried, from bare fields and from a QDateTime. The QDateTime
        // is in local time, so its date is kept in whatever zone is active and no Berlin check is
        // needed.
        const TimeSnapshot fields = TimeEngine::snapshot_at(2026, month, 15, 12, 0);
        const TimeSnapshot instant =
            TimeEngine::snapshot_of(QDateTime(QDate(2026, month, 15), QTime(12, 0)));
        for (const TimeSnapshot& s : {fields, instant}) {
            QCOMPARE(s.month, month);
            QCOMPARE(s.month_name, month_name);
            QCOMPARE(s.month_short, month_short);
        }
    }
}

void TestTimeEngine::weekday_names_in_english_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("day_name");
    QTest::addColumn<QString>("day_short");

    QTest::newRow("MON") << QDate(2026, 8, 24) << "Monday"
                         << "MON";
    QTest::newRow("TUE") << QDate(2026, 8, 25) << "Tuesday"
                         << "TUE";
    QTest::newRow("WED") << QDate(2026, 8, 26) << "Wednesday"
                         << "WED";
    QTest::newRow("THU") << QDate(2026, 8, 27) << "Thursday"
                         << "THU";
    // The weekday where Turkish matters: upper-casing "Fri" by Turkish rules gives a dotted
    // capital I, which is not the expected "FRI".
    QTest::newRow("FRI") << QDate(2026, 8, 28) << "Friday"
                         << "FRI";
    QTest::newRow("SAT") << QDate(2026, 8, 29) << "Saturday"
                         << "SAT";
    QTest::newRow("SUN") << QDate(2026, 8, 30) << "Sunday"
                         << "SUN";
    QTest::newRow("leap day") << QDate(2024, 2, 29) << "Thursday"
                              << "THU";
}

void TestTimeEngine::weekday_names_in_english() {
    QFETCH(QDate, date);
    QFETCH(QString, day_name);
    QFETCH(QString, day_short);

    for (const LocaleCase& locale : kLocales) {
        const ForeignLocale foreign(locale.language, locale.c_locale);
        const TimeSnapshot fields =
            TimeEngine::snapshot_at(date.year(), date.month(), date.day(), 9, 30);
        const TimeSnapshot instant = TimeEngine::snapshot_of(QDateTime(date, QTime(9, 30)));
        for (const TimeSnapshot& s : {fields, instant}) {
            QCOMPARE(s.day, date.day());
            QCOMPARE(s.day_name, day_name);
            QCOMPARE(s.day_short, day_short);
        }
    }
}

// 30 February does not exist. The numbers come back as given, not moved on to 2 March, while the
// four names are empty, the month's included, though month 2 taken alone would have one.
void TestTimeEngine::impossible_date_has_no_names() {
    const TimeSnapshot s = TimeEngine::snapshot_at(2026, 2, 30, 10, 0);
    QCOMPARE(s.month, 2);
    QCOMPARE(s.day, 30);
    QVERIFY(s.month_name.isEmpty());
    QVERIFY(s.month_short.isEmpty());
    QVERIFY(s.day_name.isEmpty());
    QVERIFY(s.day_short.isEmpty());
}

void TestTimeEngine::snapshot_of_reads_local_time_data() {
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<QString>("day_short");

    QTest::newRow("summer, from UTC")
        << QDateTime(QDate(2026, 7, 1), QTime(10, 0, 0, 999), Qt::UTC)
        << QDateTime(QDate(2026, 7, 1), QTime(12, 0, 0, 999)) << "WED";
    // Berlin is one hour ahead in winter, so 23:30 on 31 December becomes 00:30 on 1 January 2027,
    // and year, month and day change together.
    QTest::newRow("new year, from UTC")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 30, 15, 1), Qt::UTC)
        << QDateTime(QDate(2027, 1, 1), QTime(0, 30, 15, 1)) << "FRI";
    // 04:00 at five hours behind UTC is 09:00 UTC, which is 10:00 in Berlin, still on winter time
    // on 1 March.
    QTest::newRow("from a fixed offset")
        << QDateTime(QDate(2026, 3, 1), QTime(4, 0), QTimeZone(-5 * 3600))
        << QDateTime(QDate(2026, 3, 1), QTime(10, 0)) << "SUN";
    QTest::newRow("already local") << QDateTime(QDate(2026, 9, 5), QTime(23, 59, 59, 999))
                                   << QDateTime(QDate(2026, 9, 5), QTime(23, 59, 59, 999)) << "SAT";
}

void TestTimeEngine::snapshot_of_reads_local_time() {
    if (!m_berlin)
        QSKIP("the Europe/Berlin zone is not installed");
    QFETCH(QDateTime, instant);
    QFETCH(QDateTime, local);
    QFETCH(QString, day_short);

    const TimeSnapshot s = TimeEngine::snapshot_of(instant);
    QCOMPARE(s.year, local.date().year());
    QCOMPARE(s.month, local.date().month());
    QCOMPARE(s.day, local.date().day());
    QCOMPARE(s.hour_24, local.time().hour());
    QCOMPARE(s.minute, local.time().minute());
    QCOMPARE(s.second, local.time().second());
    QCOMPARE(s.millisecond, local.time().msec());
    QCOMPARE(s.day_short, day_short);
}

void TestTimeEngine::daylight_saving_follows_local_clock_data() {
    QTest::addColumn<QDateTime>("before");
    QTest::addColumn<QString>("time_before");
    QTest::addColumn<double>("hour_angle_before");
    QTest::addColumn<QString>("time_after");
    QTest::addColumn<double>("hour_angle_after");

    // The two instants are 00:59:59 and 01:00:00 UTC. The first hour angle is 1 x 30 + 59 x 0.5 +
    // 59 / 120 = 59.99167 degrees, the second 3 x 30 = 90.
    QTest::newRow("spring forward, 01:59:59 CET to 03:00:00 CEST")
        << QDateTime(QDate(2026, 3, 29), QTime(0, 59, 59), Qt::UTC) << "01:59:59"
        << 59.991666666666667 << "03:00:00" << 90.0;
    // Here the local hour from 02:00 repeats and the hour hand goes back: 2 x 30 + 59 x 0.5 + 59 /
    // 120 = 89.99167 degrees, then 60.
    QTest::newRow("fall back, 02:59:59 CEST to 02:00:00 CET")
        << QDateTime(QDate(2026, 10, 25), QTime(0, 59, 59), Qt::UTC) << "02:59:59"
        << 89.991666666666667 << "02:00:00" << 60.0;
}

void TestTimeEngine::daylight_saving_follows_local_clock() {
    if (!m_berlin)
        QSKIP("the Europe/Berlin zone is not installed");
    QFETCH(QDateTime, before);
    QFETCH(QString, time_before);
    QFETCH(double, hour_angle_before);
    QFETCH(QString, time_after);
    QFETCH(double, hour_angle_after);

    const TimeSnapshot first = TimeEngine::snapshot_of(before);
    // Added to a UTC time, so exactly one second passes whatever the local clock does.
    const TimeSnapshot second = TimeEngine::snapshot_of(before.addSecs(1));

    // The argument for seconds is left out; the expected texts require it to default to on.
    QCOMPARE(TimeEngine::get_digital_strings(first, true).time, time_before);
    QCOMPARE(TimeEngine::get_digital_strings(second, true).time, time_after);
    QCOMPARE(first.day, before.date().day());
    QCOMPARE(second.day, before.date().day());
    QCOMPARE(TimeEngine::get_analog_angles(first).hour, hour_angle_before);
    QCOMPARE(TimeEngine::get_analog_angles(second).hour, hour_angle_after);
    QCOMPARE(TimeEngine::get_analog_angles(second).minute, 0.0);
}

void TestTimeEngine::capture_now_reads_the_local_clock() {
    const ForeignLocale foreign(QLocale::German, "de_DE.UTF-8");

    const TimeSnapshot before = TimeEngine::snapshot_of(QDateTime::currentDateTime());
    const TimeSnapshot now = TimeEngine::capture_now();
    const TimeSnapshot after = TimeEngine::snapshot_of(QDateTime::currentDateTime());

    // At the end of daylight saving the local clock can go from 02:59:59 to 02:00:00 between the
    // readings. The outer two then no longer bracket the middle one, so the test is skipped.
    if (wall_clock(after) < wall_clock(before))
        QSKIP("the wall clock went back during the test");
    QVERIFY(wall_clock(before) <= wall_clock(now));
    QVERIFY(wall_clock(now) <= wall_clock(after));

    // Rebuilds the derived members from the captured fields through the other entry point; seconds
    // are left out because no compared member depends on them.
    const TimeSnapshot same_day =
        TimeEngine::snapshot_at(now.year, now.month, now.day, now.hour_24, now.minute);
    QCOMPARE(now.month_name, same_day.month_name);
    QCOMPARE(now.month_short, same_day.month_short);
    QCOMPARE(now.day_name, same_day.day_name);
    QCOMPARE(now.day_short, same_day.day_short);
    QCOMPARE(now.hour_12, same_day.hour_12);
    QCOMPARE(now.is_pm, same_day.is_pm);
}

void TestTimeEngine::time_and_ampm_texts_data() {
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("use_24h");
    QTest::addColumn<bool>("show_seconds");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("ampm");

    // 12-hour texts carry no leading zero on the hour ("6:30:05"), 24-hour texts do ("00:07:00");
    // minutes and seconds have two digits in both. In 24-hour form the AM/PM text is empty.
    QTest::newRow("18:30:05 24h seconds") << 18 << 30 << 5 << true << true << "18:30:05"
                                          << "";
    QTest::newRow("18:30:05 24h") << 18 << 30 << 5 << true << false << "18:30"
                                  << "";
    QTest::newRow("18:30:05 12h seconds") << 18 << 30 << 5 << false << true << "6:30:05"
                                          << "PM";
    QTest::newRow("18:30:05 12h") << 18 << 30 << 5 << false << false << "6:30"
                                  << "PM";
    QTest::newRow("00:07:00 12h seconds") << 0 << 7 << 0 << false << true << "12:07:00"
                                          << "AM";
    QTest::newRow("00:07:00 24h seconds") << 0 << 7 << 0 << true << true << "00:07:00"
                                          << "";
    QTest::newRow("12:00:00 12h seconds") << 12 << 0 << 0 << false << true << "12:00:00"
                                          << "PM";
    QTest::newRow("11:59:59 12h seconds") << 11 << 59 << 59 << false << true << "11:59:59"
                                          << "AM";
    QTest::newRow("09:05:03 24h seconds") << 9 << 5 << 3 << true << true << "09:05:03"
                                          << "";
}

void TestTimeEngine::time_and_ampm_texts() {
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    QFETCH(bool, use_24h);
    QFETCH(bool, show_seconds);
    QFETCH(QString, time);
    QFETCH(QString, ampm);

    // The 999 ms must be cut off, not rounded up: 18:30:05.999 still reads 18:30:05.
    const TimeSnapshot s = TimeEngine::snapshot_at(2026, 8, 30, hour, minute, second, 999);
    const DigitalStrings strings = TimeEngine::get_digital_strings(s, use_24h, show_seconds);
    QCOMPARE(strings.time, time);
    QCOMPARE(strings.ampm, ampm);
}

void TestTimeEngine::date_and_day_texts_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("date_text");
    QTest::addColumn<QString>("day_text");

    QTest::newRow("day below ten") << QDate(2026, 9, 5) << "SEP 05, 2026"
                                   << "SATURDAY";
    QTest::newRow("sunday") << QDate(2026, 8, 30) << "AUG 30, 2026"
                            << "SUNDAY";
    QTest::newRow("friday") << QDate(2027, 1, 1) << "JAN 01, 2027"
                            << "FRIDAY";
    QTest::newRow("wednesday") << QDate(2026, 12, 2) << "DEC 02, 2026"
                               << "WEDNESDAY";
}

void TestTimeEngine::date_and_day_texts() {
    QFETCH(QDate, date);
    QFETCH(QString, date_text);
    QFETCH(QString, day_text);

    for (const LocaleCase& locale : kLocales) {
        const ForeignLocale foreign(locale.language, locale.c_locale);
        const TimeSnapshot s =
            TimeEngine::snapshot_at(date.year(), date.month(), date.day(), 18, 30, 5);
        // Date and day must not depend on the time options, so the four combinations are tried
        // under three locales, 12 rounds per row.
        for (const bool use_24h : {false, true}) {
            for (const bool show_seconds : {false, true}) {
                const DigitalStrings strings =
                    TimeEngine::get_digital_strings(s, use_24h, show_seconds);
                QCOMPARE(strings.date, date_text);
                QCOMPARE(strings.day, day_text);
            }
        }
    }
}

void TestTimeEngine::hand_angles_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("smooth_seconds");
    QTest::addColumn<double>("hour");
    QTest::addColumn<double>("minute");
    QTest::addColumn<double>("second");

    // Hour: 10 x 30 + 9 x 0.5 + 30 / 120 = 304.75. Minute: 9 x 6 + 30 x 0.1 = 57. Second: 30.25 x
    // 6 = 181.5 when smooth, and 30 x 6 = 180 in the stepping row. The milliseconds move the
    // second hand and neither of the others.
    QTest::newRow("10:09:30.250 smooth")
        << QTime(10, 9, 30, 250) << true << 304.75 << 57.0 << 181.5;
    QTest::newRow("10:09:30.250 stepping")
        << QTime(10, 9, 30, 250) << false << 304.75 << 57.0 << 180.0;
    QTest::newRow("15:45:00.500 smooth") << QTime(15, 45, 0, 500) << true << 112.5 << 270.0 << 3.0;
    QTest::newRow("12:00:00.000 smooth") << QTime(12, 0) << true << 0.0 << 0.0 << 0.0;
    QTest::newRow("00:00:00.000 smooth") << QTime(0, 0) << true << 0.0 << 0.0 << 0.0;
    // The last millisecond of the day, just short of a full turn: the second hand stands at 59.999
    // x 6 = 359.994.
    QTest::newRow("23:59:59.999 smooth")
        << QTime(23, 59, 59, 999) << true << 359.99166666666667 << 359.9 << 359.994;
}

void TestTimeEngine::hand_angles() {
    QFETCH(QTime, time);
    QFETCH(bool, smooth_seconds);
    QFETCH(double, hour);
    QFETCH(double, minute);
    QFETCH(double, second);

    const TimeSnapshot s = TimeEngine::snapshot_at(2026, 8, 30, time.hour(), time.minute(),
                                                   time.second(), time.msec());
    const HandAngles angles = TimeEngine::get_analog_angles(s, smooth_seconds);
    // QCOMPARE on doubles allows a small relative error, which covers the rounding in
    // 359.99166666666667. Against an expected 0.0 that leaves no room, so noon and midnight must
    // give exactly zero.
    QCOMPARE(angles.hour, hour);
    QCOMPARE(angles.minute, minute);
    QCOMPARE(angles.second, second);
}

// Runs through the 86,400 seconds of a day at .999, close to the end of the second, where a smooth
// hand is furthest on. The plain `if` with QFAIL names the offending time; 360 itself is out of
// range.
void TestTimeEngine::hands_stay_within_one_turn() {
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute = 0; minute < 60; ++minute) {
            for (int second = 0; second < 60; ++second) {
                const TimeSnapshot s =
                    TimeEngine::snapshot_at(2026, 8, 30, hour, minute, second, 999);
                const HandAngles angles = TimeEngine::get_analog_angles(s);
                for (const double angle : {angles.hour, angles.minute, angles.second}) {
                    if (angle < 0.0 || angle >= 360.0)
                        QFAIL(qPrintable(QStringLiteral("%1 at %2:%3:%4.999")
                                             .arg(angle)
                                             .arg(hour)
                                             .arg(minute)
                                             .arg(second)));
                }
            }
        }
    }
}

// The moc output is included after the class definition because the class lives in this file.
VELVIX_TEST_MAIN(TestTimeEngine, QCoreApplication)
#include "tst_time_engine.moc"
