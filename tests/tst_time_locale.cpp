/*
 * Checks which locale governs how times are written, and which clock, 12 or 24 hours, follows from
 * it. The first two tests call the functions directly, one with an environment built in memory and
 * one with a locale by name, so the variables of the test process play no part. The other two go
 * through SettingsManager, whose constructor is given no environment here, so they change the
 * process's own variables before they make a store. Since stores leave files behind, the wipe
 * before each row is what makes a first start possible.
 */
#include "support/scoped_environment.h"
#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/core/settings_manager.h"
#include "velvix/core/time_locale.h"
#include "velvix/core/user_folders.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QProcessEnvironment>
#include <QTest>

#include <nlohmann/json.hpp>
#include <optional>

using namespace velvix;
using namespace velvix::test;

namespace {

// Which of the three variables a row sets, and to what; an absent one is unset.
struct LocaleVariables {
    // An absent value and an empty one differ: the first unsets the variable, the second sets it
    // to nothing. Rows fill the fields by position, so {{}, "de_DE.UTF-8", "en_US.UTF-8"} leaves
    // LC_ALL unset and sets LC_TIME and LANG.
    std::optional<QByteArray> lc_all;
    std::optional<QByteArray> lc_time;
    std::optional<QByteArray> lang;
};

// The whole environment of a process with only these locale variables set.
QProcessEnvironment environment_of(const QStringList& entries) {
    // Starts empty rather than as a copy of the system environment, so a row sees only its own
    // entries.
    QProcessEnvironment environment;
    // Splits at the first equals sign. "LC_ALL=" therefore inserts LC_ALL with an empty value,
    // which is not the same as leaving it out, and a later equals sign would stay in the value.
    for (const QString& entry : entries)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    return environment;
}

// What the toolkit's 24-hour answer is for a row: -1 for none.
int clock_of(const std::optional<bool>& uses_24_hours) {
    // This asks whether there is an answer, not what it is: an optional holding false passes on
    // and gives 12.
    if (!uses_24_hours)
        return -1;
    return *uses_24_hours ? 24 : 12;
}

} // namespace

// Qt Test columns need the struct as a metatype. The macro specializes a Qt template, so it stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(LocaleVariables)

class TestTimeLocale : public QObject {
    Q_OBJECT

private slots:
    void init();

    // Qt Test finds a test's table by name: the slot with the same name plus _data runs first.
    // Rename the two together, or the test loses its rows.
    void time_locale_follows_the_environment_data();
    void time_locale_follows_the_environment();
    void clock_of_a_locale_data();
    void clock_of_a_locale();
    void first_start_takes_the_locale_clock_data();
    void first_start_takes_the_locale_clock();
    void a_stored_clock_stays_data();
    void a_stored_clock_stays();
};

// Qt Test calls this before each row, not once per test, so a clock saved by one row cannot reach
// the next. If the wipe fails, the row's test body does not run.
void TestTimeLocale::init() {
    QVERIFY(wipe_stores());
}

void TestTimeLocale::time_locale_follows_the_environment_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("script");

    // The C locale has no script of its own.
    const int none = QLocale::AnyScript;
    // Held as int because a value streamed into a row must have exactly the type of its column;
    // the casts of GreekScript and JapaneseScript below are there for the same reason.
    const int latin = QLocale::LatinScript;
    const int cyrillic = QLocale::CyrillicScript;
    QTest::newRow("nothing set") << QStringList() << "C" << none;
    QTest::newRow("LANG alone") << QStringList{"LANG=de_DE.UTF-8"} << "de_DE" << latin;
    QTest::newRow("LC_TIME over LANG")
        << QStringList{"LANG=en_US.UTF-8", "LC_TIME=de_DE.UTF-8"} << "de_DE" << latin;
    // All three values differ, so the name that comes back shows which variable won.
    QTest::newRow("LC_ALL over LC_TIME")
        << QStringList{"LANG=en_US.UTF-8", "LC_TIME=de_DE.UTF-8", "LC_ALL=fi_FI.UTF-8"} << "fi_FI"
        << latin;
    QTest::newRow("an empty LC_ALL counts as unset")
        << QStringList{"LC_ALL=", "LC_TIME=ru_RU.UTF-8", "LANG=en_US.UTF-8"} << "ru_RU" << cyrillic;
    QTest::newRow("an empty LC_TIME counts as unset")
        << QStringList{"LC_TIME=", "LANG=el_GR.UTF-8"} << "el_GR" << int(QLocale::GreekScript);
    // C is an answer, not a missing value: the search stops there and does not fall through to
    // German in LANG.
    QTest::newRow("C.UTF-8 over a language")
        << QStringList{"LC_ALL=C.UTF-8", "LANG=de_DE.UTF-8"} << "C" << none;
    QTest::newRow("POSIX") << QStringList{"LC_TIME=POSIX", "LANG=de_DE.UTF-8"} << "C" << none;
    QTest::newRow("C") << QStringList{"LANG=C"} << "C" << none;
    // The other categories and the message languages say nothing of how dates are written.
    QTest::newRow("LC_NUMERIC and LC_MESSAGES do not count")
        << QStringList{"LC_NUMERIC=de_DE.UTF-8", "LC_MESSAGES=fi_FI.UTF-8", "LANG=en_GB.UTF-8"}
        << "en_GB" << latin;
    QTest::newRow("LANGUAGE does not count") << QStringList{"LANGUAGE=de:en"} << "C" << none;
    QTest::newRow("another codeset")
        << QStringList{"LANG=el_GR.ISO-8859-7"} << "el_GR" << int(QLocale::GreekScript);
    QTest::newRow("no codeset") << QStringList{"LANG=ja_JP"} << "ja_JP"
                                << int(QLocale::JapaneseScript);
    // The territory is filled in from the language, so the name comes back longer than what was
    // set.
    QTest::newRow("a language alone") << QStringList{"LANG=de"} << "de_DE" << latin;
    // The name is sr_RS with or without the modifier; only the script column tells this row from
    // the one for plain Serbian.
    QTest::newRow("@latin picks the script") << QStringList{"LANG=sr_RS@latin"} << "sr_RS" << latin;
    QTest::newRow("@latin after a codeset")
        << QStringList{"LANG=sr_RS.UTF-8@latin"} << "sr_RS" << latin;
    QTest::newRow("Serbian without a modifier")
        << QStringList{"LANG=sr_RS.UTF-8"} << "sr_RS" << cyrillic;
    QTest::newRow("another modifier is left aside")
        << QStringList{"LANG=de_DE.UTF-8@euro"} << "de_DE" << latin;
    QTest::newRow("an unknown name") << QStringList{"LANG=xx_YY.UTF-8"} << "C" << none;
}

void TestTimeLocale::time_locale_follows_the_environment() {
    QFETCH(QStringList, environment);
    QFETCH(QString, name);
    QFETCH(int, script);
    const QLocale locale = time_locale(environment_of(environment));
    QCOMPARE(locale.name(), name);
    QCOMPARE(int(locale.script()), script);
}

void TestTimeLocale::clock_of_a_locale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("clock");

    // The C locale says nothing of the user: the program keeps its own default.
    QTest::newRow("C") << "C" << -1;
    QTest::newRow("de_DE") << "de_DE" << 24;
    QTest::newRow("en_US") << "en_US" << 12;
    QTest::newRow("en_GB") << "en_GB" << 24;
    QTest::newRow("fi_FI, H.mm") << "fi_FI" << 24;
    QTest::newRow("ru_RU") << "ru_RU" << 24;
    QTest::newRow("el_GR, h:mm AP") << "el_GR" << 12;
    QTest::newRow("ja_JP, H:mm") << "ja_JP" << 24;
    QTest::newRow("ko_KR, AP h:mm") << "ko_KR" << 12;
    // A day period the toolkit leaves untranslated, before a 12-hour hour: "Bh:mm".
    QTest::newRow("zh_TW") << "zh_TW" << 12;
    QTest::newRow("zh_CN") << "zh_CN" << 24;
}

void TestTimeLocale::clock_of_a_locale() {
    QFETCH(QString, locale);
    QFETCH(int, clock);
    // The optional is folded into one int first, so that "no answer" can be compared with a table
    // value like the two clocks.
    QCOMPARE(clock_of(locale_uses_24_hour_clock(QLocale(locale))), clock);
}

void TestTimeLocale::first_start_takes_the_locale_clock_data() {
    QTest::addColumn<LocaleVariables>("variables");
    QTest::addColumn<bool>("use_24h");

    QTest::newRow("de_DE") << LocaleVariables{"de_DE.UTF-8", {}, {}} << true;
    QTest::newRow("en_US") << LocaleVariables{"en_US.UTF-8", {}, {}} << false;
    QTest::newRow("ja_JP") << LocaleVariables{"ja_JP.UTF-8", {}, {}} << true;
    QTest::newRow("el_GR") << LocaleVariables{"el_GR.UTF-8", {}, {}} << false;
    // A C locale gives no answer, as the table above has it, so false here is the program's own
    // default and not a 12-hour locale.
    QTest::newRow("C.UTF-8") << LocaleVariables{"C.UTF-8", {}, {}} << false;
    QTest::newRow("nothing set") << LocaleVariables{} << false;
    QTest::newRow("LC_TIME decides, not LANG")
        << LocaleVariables{{}, "de_DE.UTF-8", "en_US.UTF-8"} << true;
    QTest::newRow("LC_ALL decides, not LC_TIME")
        << LocaleVariables{"en_US.UTF-8", "de_DE.UTF-8", {}} << false;
}

// A store made fresh, with neither file on disk, takes the locale's clock, and saves it.
void TestTimeLocale::first_start_takes_the_locale_clock() {
    QFETCH(LocaleVariables, variables);
    QFETCH(bool, use_24h);
    // Declared before the stores, so it is destroyed after them. All three variables are handled
    // in every row, absent ones too, or a value from the shell that runs the tests could decide
    // the clock.
    ScopedEnvironment environment;
    environment.set("LC_ALL", variables.lc_all);
    environment.set("LC_TIME", variables.lc_time);
    environment.set("LANG", variables.lang);

    SettingsManager sm;
    QCOMPARE(sm.get(settings::use_24h_format), use_24h);
    // Nothing else differs from a first start's table.
    nlohmann::ordered_json expected = DEFAULT_SETTINGS;
    // Replacing one key in the defaults and comparing whole tables shows that the locale touches
    // the clock alone.
    expected["use_24h_format"] = use_24h;
    COMPARE_JSON(sm.all(), expected);
    // Making and reading a store must not write the settings file; it appears only with the save
    // below.
    QVERIFY(!QFileInfo::exists(SETTINGS_FILE()));

    sm.save();
    COMPARE_JSON(read_settings_file()["use_24h_format"], use_24h);
    const SettingsManager again;
    QCOMPARE(again.get(settings::use_24h_format), use_24h);
}

void TestTimeLocale::a_stored_clock_stays_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<bool>("backup_only");

    // In each row the stored clock is the opposite of the locale's own, so a store that asked the
    // locale again would fail.
    QTest::newRow("12 hours under de_DE") << false << QByteArray("de_DE.UTF-8") << false;
    QTest::newRow("24 hours under en_US") << true << QByteArray("en_US.UTF-8") << false;
    // A start that finds only the backup is no first start.
    QTest::newRow("12 hours in the backup alone, under de_DE")
        << false << QByteArray("de_DE.UTF-8") << true;
    QTest::newRow("24 hours in the backup alone, under en_US")
        << true << QByteArray("en_US.UTF-8") << true;
}

// A store on disk keeps the clock it holds, whatever the locale.
void TestTimeLocale::a_stored_clock_stays() {
    QFETCH(bool, stored);
    QFETCH(QByteArray, locale);
    QFETCH(bool, backup_only);
    {
        // The first store lives in its own block, so it and its environment are gone before the
        // second environment is set. C.UTF-8 keeps a real locale's clock out of what is written.
        ScopedEnvironment environment;
        environment.set("LC_ALL", QByteArray("C.UTF-8"));
        SettingsManager sm;
        sm.set(settings::use_24h_format, stored);
        sm.flush();
    }
    if (backup_only)
        forget_native_store();
    // Checks the setup: with the native file still there, a backup row would pass without the
    // backup being read.
    QCOMPARE(QFileInfo::exists(native_store_file()), !backup_only);

    ScopedEnvironment environment;
    environment.set("LC_ALL", locale);
    const SettingsManager sm;
    QCOMPARE(sm.get(settings::use_24h_format), stored);
}

VELVIX_TEST_MAIN(TestTimeLocale, QCoreApplication)
#include "tst_time_locale.moc"
