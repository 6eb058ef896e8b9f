/*
 * Pins down the texts DateNames makes of a date, in the default English and in a range of locales.
 * One table compares the finished date and weekday texts, the other the format string that
 * date_format_of derives from a locale. Both spell out what Qt's locale data yields, so different
 * data there can fail a row with no change in DateNames. The other tests cover equality, dates
 * that do not exist, and the way TimeEngine::get_digital_strings passes the names on.
 */
#include "support/test_home.h"

#include "velvix/core/date_names.h"
#include "velvix/core/time_engine.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTest>

using namespace velvix;

class TestDateNames : public QObject {
    Q_OBJECT

private slots:
    void names_and_order_data();
    void names_and_order();
    void date_format_of_data();
    void date_format_of();
    void english_is_the_fixed_tables();
    void a_date_that_does_not_exist_has_no_texts();
    void equal_when_they_write_alike();
    void digital_strings_take_the_names();
};

void TestDateNames::names_and_order_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("date_text");
    QTest::addColumn<QString>("weekday");

    // The two dates have a day of two digits and a day of one, which tells a padded day from a
    // plain one: for 5 March the C locale gives "MAR 05", en_US "MAR 5".
    const QDate wednesday(2026, 9, 30);
    const QDate thursday(2026, 3, 5);
    // The C locale is the program's own English, to the byte.
    QTest::newRow("C") << "C" << wednesday << "SEP 30, 2026"
                       << "WEDNESDAY";
    QTest::newRow("C, a day of one digit") << "C" << thursday << "MAR 05, 2026"
                                           << "THURSDAY";
    // Month, day, year.
    QTest::newRow("en_US") << "en_US" << wednesday << "SEP 30, 2026"
                           << "WEDNESDAY";
    QTest::newRow("en_US, a day of one digit") << "en_US" << thursday << "MAR 5, 2026"
                                               << "THURSDAY";
    // Day, month, year.
    QTest::newRow("en_GB") << "en_GB" << wednesday << "30 SEPT 2026"
                           << "WEDNESDAY";
    QTest::newRow("de_DE") << "de_DE" << wednesday << "30. SEPT. 2026"
                           << "MITTWOCH";
    // Capitals go beyond ASCII: the ä of März has to become Ä.
    QTest::newRow("de_DE, März") << "de_DE" << thursday << "5. MÄRZ 2026"
                                 << "DONNERSTAG";
    // The weekday on its own, not the form inside a date ("keskiviikkona").
    QTest::newRow("fi_FI") << "fi_FI" << wednesday << "30. SYYSK. 2026"
                           << "KESKIVIIKKO";
    // Literal text in the format is written without its quotes and in capitals like the rest: "d
    // MMM yyyy 'г'." gives "30 СЕНТ. 2026 Г."
    QTest::newRow("ru_RU") << "ru_RU" << wednesday << "30 СЕНТ. 2026 Г."
                           << "СРЕДА";
    // Greek capitals drop their accents: Τετάρτη.
    QTest::newRow("el_GR") << "el_GR" << wednesday << "30 ΣΕΠ 2026"
                           << "ΤΕΤΑΡΤΗ";
    QTest::newRow("da_DK, without the weekday's 'den'") << "da_DK" << wednesday << "30. SEP. 2026"
                                                        << "ONSDAG";
    // Year, month, day.
    QTest::newRow("ja_JP") << "ja_JP" << wednesday << "2026年9月30日"
                           << "水曜日";
    QTest::newRow("ko_KR") << "ko_KR" << wednesday << "2026년 9월 30일"
                           << "수요일";
    QTest::newRow("hu_HU, the day's dot kept") << "hu_HU" << wednesday << "2026. SZEPT. 30."
                                               << "SZERDA";
}

void TestDateNames::names_and_order() {
    QFETCH(QString, locale);
    QFETCH(QDate, date);
    QFETCH(QString, date_text);
    QFETCH(QString, weekday);
    const DateNames names{QLocale(locale)};
    // The time of day is arbitrary, as neither text contains it.
    const TimeSnapshot snapshot =
        TimeEngine::snapshot_at(date.year(), date.month(), date.day(), 18, 30);
    QCOMPARE(names.date_text(snapshot), date_text);
    QCOMPARE(names.weekday_text(snapshot), weekday);
}

// Where a row's name quotes a format, that is the locale's long date and the second column is what
// must remain of it. For de_DE, "dddd, d. MMMM yyyy" loses "dddd, " and MMMM shrinks to MMM,
// leaving "d. MMM yyyy".
void TestDateNames::date_format_of_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");

    // The long date without the weekday and what goes with it, the month abbreviated.
    QTest::newRow("de_DE, dddd, d. MMMM yyyy") << "de_DE"
                                               << "d. MMM yyyy";
    QTest::newRow("en_US, dddd, MMMM d, yyyy") << "en_US"
                                               << "MMM d, yyyy";
    QTest::newRow("ja_JP, yyyy年M月d日dddd") << "ja_JP"
                                             << "yyyy年M月d日";
    QTest::newRow("hu_HU, yyyy. MMMM d., dddd") << "hu_HU"
                                                << "yyyy. MMM d.";
    // The result is still a format string, so literal text keeps its quotes, and the dot after
    // them stays too.
    QTest::newRow("ru_RU, dddd, d MMMM yyyy 'г'.") << "ru_RU"
                                                   << "d MMM yyyy 'г'.";
    // The quoted 'den' belongs to the weekday and goes with it, whereas the 'de' of pt_BR stands
    // between day, month and year and stays.
    QTest::newRow("da_DK, dddd 'den' d. MMMM yyyy") << "da_DK"
                                                    << "d. MMM yyyy";
    // Text joined to the weekday without quotes is dropped along with it.
    QTest::newRow("th_TH, ddddที่ d MMMM yyyy") << "th_TH"
                                              << "d MMM yyyy";
    QTest::newRow("pt_BR, dddd, d 'de' MMMM 'de' yyyy") << "pt_BR"
                                                        << "d 'de' MMM 'de' yyyy";
    QTest::newRow("sc_IT, a quoted word before a weekday at the end")
        << "sc_IT"
        << "d 'de' MMM 'de' 'su' yyyy";
    // The first d is the day number and the quoted one is plain text; taking the quoted one for a
    // field would spoil the date.
    QTest::newRow("lt_LT, the day's own 'd'. kept") << "lt_LT"
                                                    << "yyyy 'm'. MMM d 'd'.";
    QTest::newRow("mn_MN, a word after a weekday at the end") << "mn_MN"
                                                              << "yyyy 'оны' MMM'ын' d";
    // With no weekday to remove, the month is still abbreviated and the two-digit dd is left
    // alone.
    QTest::newRow("ms_BN, no weekday") << "ms_BN"
                                       << "dd MMM yyyy";
}

void TestDateNames::date_format_of() {
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QCOMPARE(DateNames::date_format_of(QLocale(locale)), format);
}

// The default names are the snapshot's own English, on every day of a year.
void TestDateNames::english_is_the_fixed_tables() {
    const DateNames english;
    QVERIFY(english.is_english());
    // Walks all 365 days and stops when addDays reaches 2027, so each month and weekday name is
    // met.
    for (QDate d(2026, 1, 1); d.year() == 2026; d = d.addDays(1)) {
        const TimeSnapshot s = TimeEngine::snapshot_at(d.year(), d.month(), d.day(), 9, 0);
        // The fixed English pads the day to two digits: 5 becomes "05", 30 stays "30".
        const QString day =
            d.day() < 10 ? u'0' + QString::number(d.day()) : QString::number(d.day());
        // month_short is compared as it stands while day_name is put in capitals first, so the
        // snapshot has to hold the month in capitals already.
        QCOMPARE(english.date_text(s), s.month_short + u' ' + day + QStringLiteral(", 2026"));
        QCOMPARE(english.weekday_text(s), s.day_name.toUpper());
    }
}

void TestDateNames::a_date_that_does_not_exist_has_no_texts() {
    const DateNames german{QLocale(QStringLiteral("de_DE"))};
    // February 2026 has 28 days. Both texts must come out empty, not half filled or moved on to
    // March.
    const TimeSnapshot s = TimeEngine::snapshot_at(2026, 2, 30, 10, 0);
    QCOMPARE(german.date_text(s), QString());
    QCOMPARE(german.weekday_text(s), QString());
}

void TestDateNames::equal_when_they_write_alike() {
    const DateNames german{QLocale(QStringLiteral("de_DE"))};
    // The encoding suffix, as found in LC_ALL, makes no difference to the names.
    QVERIFY(german == DateNames(QLocale(QStringLiteral("de_DE.UTF-8"))));
    QVERIFY(!(german == DateNames()));
    // The language alone does not make two names equal: the territory can change what is written.
    QVERIFY(!(german == DateNames(QLocale(QStringLiteral("de_AT")))));
    // The C locale and default construction must count as the same English, or a choice between
    // them would look like a change of language.
    QVERIFY(DateNames(QLocale::c()) == DateNames());
    QVERIFY(DateNames(QLocale::c()).is_english());
    QVERIFY(!german.is_english());
}

// The time and the marker stay as they are; only the footer's texts change language.
void TestDateNames::digital_strings_take_the_names() {
    const TimeSnapshot s = TimeEngine::snapshot_at(2026, 9, 30, 18, 30, 5);
    // This overload takes no names and gives the program's English; the one below takes DateNames
    // as its second argument.
    const DigitalStrings english = TimeEngine::get_digital_strings(s, false, true);
    const DigitalStrings german = TimeEngine::get_digital_strings(
        s, DateNames(QLocale(QStringLiteral("de_DE"))), false, true);
    QCOMPARE(german.time, english.time);
    QCOMPARE(german.ampm, english.ampm);
    QCOMPARE(german.date, QStringLiteral("30. SEPT. 2026"));
    QCOMPARE(german.day, QStringLiteral("MITTWOCH"));
    // Default names passed explicitly must match the overload without names, so the two cannot
    // drift apart.
    const DigitalStrings named_english =
        TimeEngine::get_digital_strings(s, DateNames(), false, true);
    QCOMPARE(named_english.date, english.date);
    QCOMPARE(named_english.day, english.day);
}

// Only strings are compared and nothing is painted, so a QCoreApplication is enough.
VELVIX_TEST_MAIN(TestDateNames, QCoreApplication)
#include "tst_date_names.moc"
