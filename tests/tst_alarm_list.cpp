/*
 * Checks the alarm list's text form in both directions: text that parse_alarms reads into alarms
 * and problems, and text that alarms_text writes and parse_alarms must read back unchanged. Most
 * tests are tables: a slot ending in _data fills the rows, and its partner runs once per row and
 * compares alarms and problems together, so a surplus message fails as surely as a wrong alarm.
 * One test damages written text at random and asks just for valid alarms and no exception. The
 * last two cover an alarm's clock text and the words that announce the next alarm. The test class
 * has no fields, so no test leans on what another left behind.
 */
#include "support/test_home.h"

#include "velvix/core/alarm_list.h"
#include "velvix/core/next_alarm.h"
#include "velvix/core/time_engine.h"

#include <QCoreApplication>
#include <QList>
#include <QRandomGenerator>
#include <QTest>

using namespace velvix;

// QTest columns and QFETCH carry their values as Qt metatypes. Declaring Alarm also covers the
// QList<Alarm> columns below, since a QList of a declared type counts as a metatype itself. The
// macro has to stand outside every namespace, hence the qualified name.
Q_DECLARE_METATYPE(velvix::Alarm)

namespace {

// The defaults match what the parser is expected to give for an entry with nothing but a time: no
// days (which means every day), no label, enabled. A row therefore spells out just what differs.
Alarm alarm(int hour, int minute, QList<int> days = {}, const QString& label = {},
            bool enabled = true) {
    // The values are matched by position, so this line depends on the order hour, minute, days,
    // label, enabled in Alarm.
    return {hour, minute, std::move(days), label, enabled};
}

// A valid entry beside the bad one in each row: it must load whatever the other holds.
const QString kNeighbour = QStringLiteral(R"({"time": "6:15", "label": "neighbour"})");

// The entry is pasted in as raw JSON, without quoting, so a caller passes 42 for a number and
// "07:30" with its quotes for a text. The bad entry always lands in second place, which is why the
// expected problems start with "alarm 2".
QString with_neighbour(const QString& entry) {
    return u'[' + kNeighbour + u',' + entry + u',' + kNeighbour + u']';
}

// Whether every alarm a parse gives is one alarms_text can write and parse_alarms read back.
bool is_valid(const Alarm& a) {
    if (a.hour < 0 || a.hour > 23 || a.minute < 0 || a.minute > 59)
        return false;
    // Days must lie in 1 to 7 and rise strictly, so the one comparison with the day before rejects
    // both wrong order and duplicates: {1, 3, 7} passes, {1, 1} and {3, 1} fail. An empty list
    // passes, as it stands for every day.
    for (qsizetype i = 0; i < a.days.size(); ++i) {
        if (a.days[i] < 1 || a.days[i] > 7 || (i > 0 && a.days[i - 1] >= a.days[i]))
            return false;
    }
    return true;
}

// Gives lists within lists: nested(3) is [[[]]]. The result is well-formed JSON for one level or
// more, so a refusal of it is about depth and not about syntax.
QString nested(int levels) {
    return QString(levels, u'[') + QString(levels, u']');
}

} // namespace

// QTest finds the tests through the private slots and pairs each with the slot of the same name
// plus _data. Renaming one of a pair without the other leaves QFETCH without its columns.
class TestAlarmList : public QObject {
    Q_OBJECT

private slots:
    void valid_lists_data();
    void valid_lists();
    void bad_entries_skipped_data();
    void bad_entries_skipped();
    void unreadable_texts_data();
    void unreadable_texts();
    void round_trip_data();
    void round_trip();
    void written_text_is_compact_and_ordered();
    void damaged_texts_never_throw();
    void time_texts_data();
    void time_texts();
    void next_alarm_as_the_menu_tells_it_data();
    void next_alarm_as_the_menu_tells_it();
};

void TestAlarmList::valid_lists_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Alarm>>("expected");

    // Text with nothing in it counts as a list without alarms and raises no problem, unlike text
    // that is cut short.
    QTest::newRow("empty text") << QString() << QList<Alarm>{};
    QTest::newRow("blank text") << QStringLiteral(" \n\t ") << QList<Alarm>{};
    QTest::newRow("empty list") << QStringLiteral("[]") << QList<Alarm>{};
    QTest::newRow("every member")
        << QStringLiteral(
               R"([{"time": "07:30", "days": [1,2,3,4,5], "label": "Stand-up", "enabled": true}])")
        << QList<Alarm>{alarm(7, 30, {1, 2, 3, 4, 5}, QStringLiteral("Stand-up"))};
    QTest::newRow("time only: every day, no label, enabled")
        << QStringLiteral(R"([{"time": "07:30"}])") << QList<Alarm>{alarm(7, 30)};
    QTest::newRow("hour of one digit")
        << QStringLiteral(R"([{"time": "7:05"}])") << QList<Alarm>{alarm(7, 5)};
    // Both spellings of the hour give the same alarm, and the two equal alarms both stay: the list
    // is not cleared of duplicates.
    QTest::newRow("midnight") << QStringLiteral(R"([{"time": "00:00"}, {"time": "0:00"}])")
                              << QList<Alarm>{alarm(0, 0), alarm(0, 0)};
    QTest::newRow("last minute of the day")
        << QStringLiteral(R"([{"time": "23:59"}])") << QList<Alarm>{alarm(23, 59)};
    QTest::newRow("disabled") << QStringLiteral(R"([{"time": "08:00", "enabled": false}])")
                              << QList<Alarm>{alarm(8, 0, {}, {}, false)};
    QTest::newRow("days folded and sorted")
        << QStringLiteral(R"([{"time": "08:00", "days": [7, 1, 7, 3, 1]}])")
        << QList<Alarm>{alarm(8, 0, {1, 3, 7})};
    QTest::newRow("empty days: every day")
        << QStringLiteral(R"([{"time": "08:00", "days": []}])") << QList<Alarm>{alarm(8, 0)};
    QTest::newRow("unknown members ignored")
        << QStringLiteral(
               R"([{"sound": {"file": "bell.ogg", "volume": [1, 2]}, "time": "08:00", "x": null}])")
        << QList<Alarm>{alarm(8, 0)};
    QTest::newRow("label beyond ASCII")
        << QStringLiteral(R"([{"time": "08:00", "label": "Kaffee \u2615 \u00e4"}])")
        << QList<Alarm>{alarm(8, 0, {}, QStringLiteral("Kaffee \u2615 \u00e4"))};
    // The times are deliberately out of order, so sorting by time would fail here. Only the days
    // within an alarm are sorted.
    QTest::newRow("list order kept")
        << QStringLiteral(R"([{"time": "22:00"}, {"time": "06:00"}, {"time": "12:00"}])")
        << QList<Alarm>{alarm(22, 0), alarm(6, 0), alarm(12, 0)};
}

void TestAlarmList::valid_lists() {
    QFETCH(QString, text);
    QFETCH(QList<Alarm>, expected);

    const AlarmList list = parse_alarms(text);
    // The problems are compared first because their text says why an entry was refused, which
    // tells more than two differing alarm lists.
    QCOMPARE(list.problems, QStringList{});
    QCOMPARE(list.alarms, expected);
}

void TestAlarmList::bad_entries_skipped_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("problem");

    // Each entry is the second of three; the problem names its place.
    QTest::newRow("a number") << QStringLiteral("42") << "alarm 2: 42 is not an object";
    QTest::newRow("a text") << QStringLiteral(R"("07:30")")
                            << R"(alarm 2: "07:30" is not an object)";
    QTest::newRow("null") << QStringLiteral("null") << "alarm 2: null is not an object";
    QTest::newRow("a list") << QStringLiteral(R"(["07:30"])")
                            << R"(alarm 2: ["07:30"] is not an object)";
    QTest::newRow("no time") << QStringLiteral(R"({"label": "x"})") << "alarm 2: no time";
    QTest::newRow("hour past the day") << QStringLiteral(R"({"time": "25:00"})")
                                       << R"(alarm 2: time "25:00" is not a time of day)";
    QTest::newRow("hour 24") << QStringLiteral(R"({"time": "24:00"})")
                             << R"(alarm 2: time "24:00" is not a time of day)";
    QTest::newRow("minute 60") << QStringLiteral(R"({"time": "7:60"})")
                               << R"(alarm 2: time "7:60" is not a time of day)";
    // The hour may have one digit but the minute needs two: "7:05" loads in valid_lists, "7:5" is
    // refused here.
    QTest::newRow("minute of one digit")
        << QStringLiteral(R"({"time": "7:5"})") << R"(alarm 2: time "7:5" is not a time of day)";
    QTest::newRow("with seconds") << QStringLiteral(R"({"time": "07:30:00"})")
                                  << R"(alarm 2: time "07:30:00" is not a time of day)";
    QTest::newRow("three-digit hour") << QStringLiteral(R"({"time": "007:30"})")
                                      << R"(alarm 2: time "007:30" is not a time of day)";
    QTest::newRow("space before") << QStringLiteral(R"({"time": " 7:30"})")
                                  << R"(alarm 2: time " 7:30" is not a time of day)";
    QTest::newRow("negative hour") << QStringLiteral(R"({"time": "-1:30"})")
                                   << R"(alarm 2: time "-1:30" is not a time of day)";
    QTest::newRow("dot for colon") << QStringLiteral(R"({"time": "07.30"})")
                                   << R"(alarm 2: time "07.30" is not a time of day)";
    QTest::newRow("with AM") << QStringLiteral(R"({"time": "7:30 AM"})")
                             << R"(alarm 2: time "7:30 AM" is not a time of day)";
    QTest::newRow("empty time") << QStringLiteral(R"({"time": ""})")
                                << R"(alarm 2: time "" is not a time of day)";
    // The digits read 7:30 in another script, so this row fails if the parser takes any Unicode
    // digit for a digit. The problem quotes the decoded characters, not the escapes.
    QTest::newRow("Arabic-Indic digits")
        << QStringLiteral(R"({"time": "\u0667:\u0663\u0660"})")
        << QStringLiteral("alarm 2: time \"\u0667:\u0663\u0660\" is not a time of day");
    QTest::newRow("time as a number")
        << QStringLiteral(R"({"time": 730})") << "alarm 2: time 730 is not a time of day";
    // The entry has a space after the comma and the message has none: a bad value is quoted as
    // JSON written out again, not as a copy of the source text.
    QTest::newRow("time as a list")
        << QStringLiteral(R"({"time": [7, 30]})") << "alarm 2: time [7,30] is not a time of day";
    QTest::newRow("day 0") << QStringLiteral(R"({"time": "7:30", "days": [1, 0]})")
                           << "alarm 2: day 0 is not a weekday from 1 (Monday) to 7 (Sunday)";
    QTest::newRow("day 8") << QStringLiteral(R"({"time": "7:30", "days": [8]})")
                           << "alarm 2: day 8 is not a weekday from 1 (Monday) to 7 (Sunday)";
    QTest::newRow("negative day") << QStringLiteral(R"({"time": "7:30", "days": [-1]})")
                                  << "alarm 2: day -1 is not a weekday from 1 (Monday) to 7 "
                                     "(Sunday)";
    QTest::newRow("day as text")
        << QStringLiteral(R"({"time": "7:30", "days": ["1"]})")
        << R"(alarm 2: day "1" is not a weekday from 1 (Monday) to 7 (Sunday))";
    QTest::newRow("day as a fraction")
        << QStringLiteral(R"({"time": "7:30", "days": [1.5]})")
        << "alarm 2: day 1.5 is not a weekday from 1 (Monday) to 7 (Sunday)";
    // The value is whole and in range, yet it is refused because it is written as a real number.
    // Just integers count as days.
    QTest::newRow("day as a whole real")
        << QStringLiteral(R"({"time": "7:30", "days": [2.0]})")
        << "alarm 2: day 2.0 is not a weekday from 1 (Monday) to 7 (Sunday)";
    // A loose conversion would turn true into 1 and load a Monday alarm.
    QTest::newRow("day as true")
        << QStringLiteral(R"({"time": "7:30", "days": [true]})")
        << "alarm 2: day true is not a weekday from 1 (Monday) to 7 (Sunday)";
    // The number is 2^64 + 1, which would wrap round to 1, a valid Monday, in 64 bits. It arrives
    // as a floating-point value instead, hence the rounded form in the message.
    QTest::newRow("day beyond 64 bits")
        << QStringLiteral(R"({"time": "7:30", "days": [18446744073709551617]})")
        << "alarm 2: day 1.8446744073709552e+19 is not a weekday from 1 (Monday) to 7 (Sunday)";
    QTest::newRow("day 2^32 + 3, 3 in an int")
        << QStringLiteral(R"({"time": "7:30", "days": [4294967299]})")
        << "alarm 2: day 4294967299 is not a weekday from 1 (Monday) to 7 (Sunday)";
    QTest::newRow("days as a number") << QStringLiteral(R"({"time": "7:30", "days": 1})")
                                      << "alarm 2: days 1 is not a list of weekdays";
    // A null is not the same as a missing member: without "days" the alarm rings every day, with
    // null the entry is refused.
    QTest::newRow("days as null") << QStringLiteral(R"({"time": "7:30", "days": null})")
                                  << "alarm 2: days null is not a list of weekdays";
    QTest::newRow("label as a number")
        << QStringLiteral(R"({"time": "7:30", "label": 5})") << "alarm 2: label 5 is not text";
    QTest::newRow("enabled as text") << QStringLiteral(R"({"time": "7:30", "enabled": "yes"})")
                                     << R"(alarm 2: enabled "yes" is not true or false)";
    QTest::newRow("enabled as a number") << QStringLiteral(R"({"time": "7:30", "enabled": 1})")
                                         << "alarm 2: enabled 1 is not true or false";
    // The quoted value is cut after 40 characters: the opening quote and 39 of the 5000 nines. The
    // closing quote falls away with the rest, so the ellipsis follows the last nine directly.
    QTest::newRow("long value quoted short")
        << QStringLiteral(R"({"time": ")") + QString(5000, u'9') + QStringLiteral(R"("})")
        << QStringLiteral("alarm 2: time \"") + QString(39, u'9') +
               QStringLiteral("\u2026 is not a time of day");
}

void TestAlarmList::bad_entries_skipped() {
    QFETCH(QString, entry);
    QFETCH(QString, problem);

    const AlarmList list = parse_alarms(with_neighbour(entry));
    // Exactly one problem is expected per bad entry, so a parser that reported the same entry
    // twice would fail.
    QCOMPARE(list.problems, QStringList{problem});
    const Alarm neighbour = alarm(6, 15, {}, QStringLiteral("neighbour"));
    QCOMPARE(list.alarms, (QList<Alarm>{neighbour, neighbour}));
}

void TestAlarmList::unreadable_texts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QString>("problem");

    // Bytes are counted from 1. JSON allows no further digit after a leading zero, so the 0 is a
    // complete number and the 7 at byte 2 is the first thing out of place.
    QTest::newRow("not JSON") << QStringLiteral("07:30 every day") << 0
                              << "alarm list: not JSON (error at byte 2); no alarms loaded";
    QTest::newRow("cut short") << QStringLiteral(R"([{"time": "07:30")") << 0
                               << "alarm list: not JSON (it ends too soon); no alarms loaded";
    // The list takes bytes 1 to 19 and the space byte 20, so the stray x is byte 21. The alarm in
    // front of it was readable but is dropped too: a syntax error anywhere voids the whole text.
    QTest::newRow("text after the list")
        << QStringLiteral(R"([{"time": "07:30"}] x)") << 0
        << "alarm list: not JSON (error at byte 21); no alarms loaded";
    QTest::newRow("only an opening bracket")
        << QStringLiteral("[") << 0 << "alarm list: not JSON (it ends too soon); no alarms loaded";
    QTest::newRow("two lists") << QStringLiteral(R"([] [])") << 0
                               << "alarm list: not JSON (error at byte 4); no alarms loaded";
    QTest::newRow("an object") << QStringLiteral(R"({"time": "07:30"})") << 0
                               << R"(alarm list: {"time":"07:30"} is not a list of alarms; no )"
                                  "alarms loaded";
    QTest::newRow("a number") << QStringLiteral("3") << 0
                              << "alarm list: 3 is not a list of alarms; no alarms loaded";
    QTest::newRow("null") << QStringLiteral("null") << 0
                          << "alarm list: null is not a list of alarms; no alarms loaded";
    QTest::newRow("a text") << QStringLiteral(R"("[]")") << 0
                            << R"(alarm list: "[]" is not a list of alarms; no alarms loaded)";

    // The bounds: nesting, size and count.
    // The list and the alarm's object are two levels.
    const auto with_member = [](int levels) {
        return QStringLiteral(R"([{"time": "07:30", "x": )") + nested(levels) +
               QStringLiteral("}]");
    };
    QTest::newRow("nested as deep as allowed")
        << with_member(MAX_ALARM_NESTING - 2) << 1 << QString();
    QTest::newRow("nested one deeper")
        << with_member(MAX_ALARM_NESTING - 1) << 0
        << "alarm list: nested deeper than 16 levels; no alarms loaded";
    // This text is 60000 characters long, under the 65536 bytes of the size limit, so the message
    // must be the one about nesting.
    QTest::newRow("nested 30000 deep")
        << nested(30000) << 0 << "alarm list: nested deeper than 16 levels; no alarms loaded";
    QTest::newRow("larger than 64 KiB") << QStringLiteral(R"([{"time": "07:30", "label": ")") +
                                               QString(70000, u'a') + QStringLiteral(R"("}])")
                                        << 0 << "alarm list: larger than 64 KiB; no alarms loaded";
    // 30000 characters that take three bytes each in UTF-8.
    QTest::newRow("larger than 64 KiB in UTF-8 only")
        << QStringLiteral(R"([{"time": "07:30", "label": ")") + QString(30000, u'\u2615') +
               QStringLiteral(R"("}])")
        << 0 << "alarm list: larger than 64 KiB; no alarms loaded";
    QString many = QStringLiteral("[");
    // Each round adds 18 characters, 2701 in all with the bracket, so the text stays far below the
    // size limit and only the count is out of bounds. The last comma is then overwritten with the
    // closing bracket.
    for (int i = 0; i < 150; ++i)
        many += QStringLiteral(R"({"time": "07:30"},)");
    many.back() = u']';
    // Too many alarms is the one bound that still loads something: the first 100 are kept and a
    // single problem gives the full count.
    QTest::newRow("more than 100 alarms")
        << many << 100 << "alarm list: 150 alarms; only the first 100 are read";
    // Commas alone are not JSON either, so the expected message shows that size is judged before
    // syntax.
    QTest::newRow("a million commas")
        << QString(1000000, u',') << 0 << "alarm list: larger than 64 KiB; no alarms loaded";
}

void TestAlarmList::unreadable_texts() {
    QFETCH(QString, text);
    QFETCH(int, loaded);
    QFETCH(QString, problem);

    const AlarmList list = parse_alarms(text);
    QCOMPARE(list.alarms.size(), loaded);
    // A null QString means that no problem is expected. An empty but non-null one would stand for
    // a problem with an empty text, so rows that expect none must use QString().
    QCOMPARE(list.problems, problem.isNull() ? QStringList{} : QStringList{problem});
}

void TestAlarmList::round_trip_data() {
    QTest::addColumn<QList<Alarm>>("alarms");

    QTest::newRow("none") << QList<Alarm>{};
    QTest::newRow("defaults") << QList<Alarm>{Alarm{}};
    QTest::newRow("every field") << QList<Alarm>{
        alarm(7, 30, {1, 2, 3, 4, 5}, QStringLiteral("Stand-up"))};
    QTest::newRow("edges of the day")
        << QList<Alarm>{alarm(0, 0), alarm(23, 59, {7}), alarm(12, 0, {1, 7})};
    // All seven days are kept as a list of seven. They must not be folded into the empty list,
    // although both ring every day.
    QTest::newRow("disabled, every weekday")
        << QList<Alarm>{alarm(6, 5, {1, 2, 3, 4, 5, 6, 7}, {}, false)};
    // Quotes, a backslash and control characters need escaping, the bell lies beyond 16 bits and
    // takes two UTF-16 units, and the last label would close the list early if it were written
    // unescaped.
    QTest::newRow("labels that need escapes")
        << QList<Alarm>{alarm(9, 0, {}, QStringLiteral("\"quoted\" \\ back\nline\ttab")),
                        alarm(9, 1, {}, QStringLiteral("\u2615 \U0001F514 \u00e4\u00df")),
                        alarm(9, 2, {}, QStringLiteral("]}, {\"time\": \"1:00\"}"))};
    QList<Alarm> full;
    // Varies all the fields while keeping each alarm valid. For i = 9 this gives 9:03 (63 % 60),
    // day 3 (9 % 7 + 1), "alarm 9" and disabled, as 9 divides by 3.
    for (int i = 0; i < MAX_ALARMS; ++i)
        full << alarm(i % 24, (i * 7) % 60, {i % 7 + 1}, QStringLiteral("alarm %1").arg(i),
                      i % 3 != 0);
    QTest::newRow("as many as are read") << full;
}

void TestAlarmList::round_trip() {
    QFETCH(QList<Alarm>, alarms);

    // The expected alarms are compared with the parse of their own text, so a writer and a reader
    // that both dropped a field would still be caught here.
    const QString text = alarms_text(alarms);
    const AlarmList list = parse_alarms(text);
    QCOMPARE(list.problems, QStringList{});
    QCOMPARE(list.alarms, alarms);
    // Written again, the text is the same: nothing drifts over saves.
    QCOMPARE(alarms_text(list.alarms), text);
}

void TestAlarmList::written_text_is_compact_and_ordered() {
    // The exact text is pinned down: no spaces, the members in a fixed order, the hour padded to
    // two digits. Empty days and labels are written out and not left out.
    QCOMPARE(alarms_text({}), QStringLiteral("[]"));
    QCOMPARE(alarms_text({alarm(7, 30, {1, 2, 3, 4, 5}, QStringLiteral("Stand-up")),
                          alarm(6, 5, {}, {}, false)}),
             QStringLiteral(R"([{"time":"07:30","days":[1,2,3,4,5],"label":"Stand-up",)"
                            R"("enabled":true},{"time":"06:05","days":[],"label":"",)"
                            R"("enabled":false}])"));
}

// A written list damaged byte by byte, as a hand edit or a torn file might: the parse never
// throws, and whatever it loads is a valid alarm.
void TestAlarmList::damaged_texts_never_throw() {
    const QString text =
        alarms_text({alarm(7, 30, {1, 2, 3, 4, 5}, QStringLiteral("Stand-up")),
                     alarm(23, 59, {7}, QStringLiteral("late"), false), alarm(0, 0)});
    // Brackets, punctuation, digits and the letters of true, false and null make damage that often
    // stays close to JSON and so gets deeper into the parser than random bytes would. The
    // backslash and u can form broken escapes, and the last character takes two bytes in UTF-8.
    const QString pieces = QStringLiteral("[]{}\",:0123456789-.etruflasn \\u\u00e4");
    // The fixed seed gives the same 5000 texts on every run, so a failure can be repeated.
    QRandomGenerator random(20260329);
    for (int round = 0; round < 5000; ++round) {
        QString damaged = text;
        const int edits = 1 + static_cast<int>(random.bounded(4));
        for (int e = 0; e < edits; ++e) {
            // The position is drawn from the current length, because earlier edits may have
            // changed it. At most four characters can be removed, so the text never runs empty and
            // bounded never gets zero.
            const auto at =
                static_cast<qsizetype>(random.bounded(static_cast<int>(damaged.size())));
            const QChar piece = pieces.at(random.bounded(static_cast<int>(pieces.size())));
            switch (random.bounded(3)) {
            case 0:
                damaged[at] = piece;
                break;
            case 1:
                damaged.insert(at, piece);
                break;
            default:
                damaged.remove(at, 1);
                break;
            }
        }
        // Declared outside the try so that the loop below can look at the result.
        AlarmList list;
        try {
            // The catch turns an exception into a failure that shows the text behind it. QFAIL
            // leaves the test at once, so the first bad text is the one reported.
            list = parse_alarms(damaged);
        } catch (...) {
            QFAIL(qPrintable(QStringLiteral("threw on: ") + damaged));
        }
        for (const Alarm& a : list.alarms) {
            if (!is_valid(a))
                QFAIL(qPrintable(QStringLiteral("invalid alarm from: ") + damaged));
        }
    }
}

void TestAlarmList::time_texts_data() {
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("twelve");
    QTest::addColumn<QString>("twenty_four");

    // On the 12-hour clock hours 0 and 12 both show as 12, and 13 becomes 1. The text carries no
    // AM or PM, so midnight and noon read alike. The 24-hour form pads the hour, the 12-hour form
    // does not.
    QTest::newRow("midnight") << 0 << 0 << "12:00"
                              << "00:00";
    QTest::newRow("after midnight") << 0 << 5 << "12:05"
                                    << "00:05";
    QTest::newRow("morning") << 7 << 30 << "7:30"
                             << "07:30";
    QTest::newRow("before noon") << 11 << 59 << "11:59"
                                 << "11:59";
    QTest::newRow("noon") << 12 << 0 << "12:00"
                          << "12:00";
    QTest::newRow("one in the afternoon") << 13 << 1 << "1:01"
                                          << "13:01";
    QTest::newRow("last minute") << 23 << 59 << "11:59"
                                 << "23:59";
}

void TestAlarmList::time_texts() {
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(QString, twelve);
    QFETCH(QString, twenty_four);

    const Alarm a = alarm(hour, minute);
    QCOMPARE(alarm_time_text(a, false), twelve);
    QCOMPARE(alarm_time_text(a, true), twenty_four);
}

void TestAlarmList::next_alarm_as_the_menu_tells_it_data() {
    QTest::addColumn<QString>("alarms");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<bool>("use_24h");
    QTest::addColumn<QString>("told");

    // Monday 1 June 2026.
    QTest::newRow("none") << QStringLiteral("[]") << 10 << 0 << false << QString();
    QTest::newRow("only a disabled one")
        << QStringLiteral(R"([{"time":"11:00","enabled":false}])") << 10 << 0 << false << QString();
    QTest::newRow("later today") << QStringLiteral(R"([{"time":"19:30","label":"Run"}])") << 10 << 0
                                 << false << QStringLiteral("today 7:30 PM · Run");
    QTest::newRow("later today, 24-hour") << QStringLiteral(R"([{"time":"19:30"}])") << 10 << 0
                                          << true << QStringLiteral("today 19:30");
    // Its own minute has begun: the next is tomorrow's.
    QTest::newRow("this minute") << QStringLiteral(R"([{"time":"10:00"}])") << 10 << 0 << false
                                 << QStringLiteral("tomorrow 10:00 AM");
    // The Tuesday alarm at 06:00 is the earliest by clock time but 20 hours away. The winner at
    // 12:15 stands last in the list, so neither clock time alone nor list order decides.
    QTest::newRow("the soonest of several")
        << QStringLiteral(R"([{"time":"23:00"},{"time":"06:00","days":[2]},{"time":"12:15"}])")
        << 10 << 0 << false << QStringLiteral("today 12:15 PM");
    QTest::newRow("on its days only") << QStringLiteral(R"([{"time":"07:00","days":[4,5]}])") << 10
                                      << 0 << true << QStringLiteral("Thu 07:00");
    // At 10:00 on Monday this Monday's 09:00 has passed, so the next one is seven days on. It is
    // named by its weekday and not as "today".
    QTest::newRow("a week on") << QStringLiteral(R"([{"time":"09:00","days":[1]}])") << 10 << 0
                               << true << QStringLiteral("Mon 09:00");
    QTest::newRow("midnight, 12-hour") << QStringLiteral(R"([{"time":"00:00"}])") << 23 << 59
                                       << false << QStringLiteral("tomorrow 12:00 AM");
}

void TestAlarmList::next_alarm_as_the_menu_tells_it() {
    QFETCH(QString, alarms);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(bool, use_24h);
    QFETCH(QString, told);

    // The second is 30, inside the minute and not at its start. That is what makes an alarm set
    // for this very minute count as begun.
    const TimeSnapshot now = TimeEngine::snapshot_at(2026, 6, 1, hour, minute, 30);
    const std::optional<UpcomingAlarm> next = next_alarm(parse_alarms(alarms).alarms, now);
    // An empty expectation means that no alarm is coming. This check also guards the next lines,
    // where the optional may be read only if it holds a value.
    QCOMPARE(next.has_value(), !told.isEmpty());
    if (next)
        QCOMPARE(upcoming_alarm_text(*next, now, use_24h), told);
}

// Nothing here opens a window, so the core application is enough. The .moc include must follow,
// because the Q_OBJECT class is defined in this source file and not in a header.
VELVIX_TEST_MAIN(TestAlarmList, QCoreApplication)
#include "tst_alarm_list.moc"
