/*
 * Checks the theme registries, the flash palettes, the auto-switch options and two default
 * settings against values written out here. The expected values stand as rows in the `_data`
 * slots; the slot of the matching name runs once per row, looks up a record by key or position and
 * compares it with the row. Theme order is mostly judged through shipped_of, while the palette and
 * option tables are held to exact sizes and positions. Several lookups are compared by address as
 * well as by value, because callers get the stored record itself.
 */
#include "support/test_home.h"

#include "velvix/core/option_catalogues.h"
#include "velvix/core/settings_schema.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"

#include <QCoreApplication>
#include <QTest>

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>

using namespace velvix;
using namespace Qt::StringLiterals;

using OptionalColour = std::optional<QString>;
// Registers the optional with Qt's meta-type system, which addColumn and QFETCH use to store and
// check a column. The macro must stand at global scope, outside the anonymous namespace, and
// before the type is first used in a column.
Q_DECLARE_METATYPE(OptionalColour)

namespace {

// Emoji are spelled as code points so that a typo here cannot mirror one in the registries.
QString cp(std::initializer_list<char32_t> points) {
    // The size counts code points, not UTF-16 units: {0x1F579, 0xFE0F} passes 2 yet yields a
    // QString of length 3, since a point above 0xFFFF becomes a surrogate pair.
    return QString::fromUcs4(points.begin(), static_cast<qsizetype>(points.size()));
}

// The order is part of the expectation: registry_order and theme_labels compare positions in this
// list. A new theme may stay out of it, as shipped_of drops unknown keys, but a renamed or moved
// one has to be changed here too.
const QStringList kDigitalKeys = {u"quorvane_corporate"_s, u"neon_cyber"_s,   u"minimalist_led"_s,
                                  u"classic_segment"_s,    u"retro_arcade"_s, u"glassmorphism"_s,
                                  u"dark_oled"_s};

const QStringList kAnalogKeys = {
    u"quorvane_chronometer"_s, u"classic_swiss"_s, u"modern_minimal"_s, u"steampunk_gear"_s,
    u"luxury_chronograph"_s,   u"dark_vector"_s,   u"blueprint"_s};

// The shipped themes among `keys`, in the registry's order: a theme added later may stand
// anywhere, while the shipped ones keep their keys and their order.
QStringList shipped_of(const QStringList& keys, const QStringList& shipped) {
    QStringList found;
    // Walks the registry's keys rather than the shipped ones, so the result keeps the registry's
    // order: {quorvane_corporate, extra, neon_cyber} gives {quorvane_corporate, neon_cyber}. A
    // missing key leaves the result short and a repeated one appears twice, so a comparison with
    // the full shipped list fails in both cases.
    for (const QString& key : keys) {
        if (shipped.contains(key))
            found << key;
    }
    return found;
}

// A failing QVERIFY returns from this helper alone: the failure is recorded for the running row,
// but the caller goes on with its next line. Because of the trim, a description made of blanks
// counts as empty.
void verify_one_line_description(const QString& description) {
    QVERIFY(!description.trimmed().isEmpty());
    QVERIFY(!description.contains(QLatin1Char('\n')));
}

} // namespace

// Qt Test runs the private slots in declaration order, and for a slot `x` it first calls `x_data`,
// if there is one, to fill the table. Keep the two names in step, or the test runs without its
// rows and QFETCH has nothing to fetch.
class TestThemes : public QObject {
    Q_OBJECT

private slots:
    void digital_theme_fields_data();
    void digital_theme_fields();
    void analog_theme_fields_data();
    void analog_theme_fields();

    void registry_order();
    void key_lists_are_fresh_copies();

    void digital_lookup_data();
    void digital_lookup();
    void analog_lookup_data();
    void analog_lookup();
    void lookup_without_key_gives_maker_theme();

    void theme_labels_data();
    void theme_labels();

    void glow_and_subdial_presence();

    void flash_palettes_data();
    void flash_palettes();
    void named_options_data();
    void named_options();
    void settings_defaults_are_first_entries_data();
    void settings_defaults_are_first_entries();
};

// Row values are streamed in column order and must match the column types, so a new column needs a
// value at the same place in the seven rows. digital_theme_fields repeats the column names as
// strings, so a misspelt one is noticed at run time, not by the compiler.
void TestThemes::digital_theme_fields_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("bg_gradient_start");
    QTest::addColumn<QString>("bg_gradient_end");
    QTest::addColumn<QString>("border_color");
    QTest::addColumn<int>("border_width");
    QTest::addColumn<bool>("card_shadow");
    QTest::addColumn<QString>("text_time_color");
    QTest::addColumn<QString>("text_seconds_color");
    QTest::addColumn<QString>("text_ampm_color");
    QTest::addColumn<QString>("text_date_color");
    QTest::addColumn<QString>("text_day_color");
    QTest::addColumn<OptionalColour>("glow_color");
    QTest::addColumn<int>("glow_radius");
    QTest::addColumn<QString>("font_family");
    QTest::addColumn<bool>("is_seven_segment");
    QTest::addColumn<bool>("is_glassmorphism");
    QTest::addColumn<double>("acrylic_opacity");

    QTest::newRow("quorvane_corporate")
        << u"quorvane_corporate"_s << u"Quorvane Corporate Edition"_s << cp({0x1F3E2})
        << u"#07152B"_s << u"#0E2750"_s << u"#F97316"_s << 2 << true << u"#FFFFFF"_s << u"#FB923C"_s
        << u"#38BDF8"_s << u"#E0F2FE"_s << u"#F97316"_s << OptionalColour(u"#F97316"_s) << 12
        << u"Segoe UI"_s << false << false << 0.95;
    QTest::newRow("neon_cyber") << u"neon_cyber"_s << u"Neon Cyber"_s << cp({0x1F52E})
                                << u"#0A071A"_s << u"#150E30"_s << u"#C084FC"_s << 2 << true
                                << u"#00F0FF"_s << u"#FF007F"_s << u"#FDE047"_s << u"#E0E7FF"_s
                                << u"#38BDF8"_s << OptionalColour(u"#00F0FF"_s) << 12
                                << u"Consolas"_s << false << false << 0.95;
    QTest::newRow("minimalist_led")
        << u"minimalist_led"_s << u"Minimalist LED"_s << cp({0x1F7E2}) << u"#061A12"_s
        << u"#0C2E20"_s << u"#10B981"_s << 2 << true << u"#34D399"_s << u"#6EE7B7"_s << u"#10B981"_s
        << u"#A7F3D0"_s << u"#34D399"_s << OptionalColour(u"#10B981"_s) << 10 << u"Consolas"_s
        << false << false << 0.95;
    QTest::newRow("classic_segment")
        << u"classic_segment"_s << u"Classic Segment"_s << cp({0x1F4DF}) << u"#180C04"_s
        << u"#2A1708"_s << u"#F59E0B"_s << 2 << true << u"#FBBF24"_s << u"#F59E0B"_s << u"#D97706"_s
        << u"#FDE68A"_s << u"#F59E0B"_s << OptionalColour(u"#F59E0B"_s) << 8 << u"Consolas"_s
        << true << false << 0.95;
    // This icon is two code points: 0xFE0F is a variation selector asking for the emoji form of
    // the point before it. Text without it can look the same on screen but compares unequal.
    QTest::newRow("retro_arcade") << u"retro_arcade"_s << u"Retro Arcade"_s << cp({0x1F579, 0xFE0F})
                                  << u"#0F051D"_s << u"#250B3B"_s << u"#EC4899"_s << 2 << true
                                  << u"#F43F5E"_s << u"#38BDF8"_s << u"#FACC15"_s << u"#FEE2E2"_s
                                  << u"#C084FC"_s << OptionalColour(u"#EC4899"_s) << 10
                                  << u"Courier New"_s << false << false << 0.95;
    QTest::newRow("glassmorphism")
        << u"glassmorphism"_s << u"Glassmorphism"_s << cp({0x1F48E}) << u"#1A2744"_s << u"#2E3F66"_s
        << u"#60A5FA"_s << 1 << true << u"#FFFFFF"_s << u"#93C5FD"_s << u"#60A5FA"_s << u"#E0F2FE"_s
        << u"#BAE6FD"_s << OptionalColour(u"#38BDF8"_s) << 6 << u"Segoe UI"_s << false << true
        << 0.82;
    // The one row with no glow colour and no card shadow. Its glow radius is 0, and
    // glow_and_subdial_presence names this theme as the sole one without a glow.
    QTest::newRow("dark_oled") << u"dark_oled"_s << u"Dark OLED"_s << cp({0x26A1}) << u"#000000"_s
                               << u"#050508"_s << u"#27272A"_s << 1 << false << u"#FFFFFF"_s
                               << u"#60A5FA"_s << u"#3B82F6"_s << u"#D4D4D8"_s << u"#9CA3AF"_s
                               << OptionalColour() << 0 << u"Segoe UI"_s << false << false << 0.95;
}

void TestThemes::digital_theme_fields() {
    QFETCH(QString, key);
    const DigitalTheme* record = DIGITAL_THEMES.find(key);
    QVERIFY(record);
    const DigitalTheme& theme = *record;

    QCOMPARE(theme.key, key);
    // QTEST fetches the named column using the member's own type, so the column must be declared
    // with exactly that type: border_width as int and acrylic_opacity as double, for instance.
    QTEST(theme.name, "name");
    QTEST(theme.icon, "icon");
    verify_one_line_description(theme.description);
    QTEST(theme.bg_gradient_start, "bg_gradient_start");
    QTEST(theme.bg_gradient_end, "bg_gradient_end");
    QTEST(theme.border_color, "border_color");
    QTEST(theme.border_width, "border_width");
    QTEST(theme.card_shadow, "card_shadow");
    QTEST(theme.text_time_color, "text_time_color");
    QTEST(theme.text_seconds_color, "text_seconds_color");
    QTEST(theme.text_ampm_color, "text_ampm_color");
    QTEST(theme.text_date_color, "text_date_color");
    QTEST(theme.text_day_color, "text_day_color");
    QFETCH(OptionalColour, glow_color);
    // Presence is compared first. A mismatch returns here, so further down a filled expectation
    // means that the theme's optional is filled too and may be dereferenced. For dark_oled both
    // are empty and the colour comparison is skipped.
    QCOMPARE(theme.glow_color.has_value(), glow_color.has_value());
    if (glow_color)
        QCOMPARE(*theme.glow_color, *glow_color);
    QTEST(theme.glow_radius, "glow_radius");
    QTEST(theme.font_family, "font_family");
    QTEST(theme.is_seven_segment, "is_seven_segment");
    QTEST(theme.is_glassmorphism, "is_glassmorphism");
    QTEST(theme.acrylic_opacity, "acrylic_opacity");
}

// Same scheme as the digital table, with five booleans of the theme folded into one text column.
// That works as long as a theme sets at most one of them.
void TestThemes::analog_theme_fields_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("dial_bg_start");
    QTest::addColumn<QString>("dial_bg_end");
    QTest::addColumn<QString>("dial_border_color");
    QTest::addColumn<int>("dial_border_width");
    QTest::addColumn<QString>("bezel_color");
    QTest::addColumn<QString>("hour_marker_color");
    QTest::addColumn<QString>("minute_marker_color");
    QTest::addColumn<QString>("hour_hand_color");
    QTest::addColumn<QString>("minute_hand_color");
    QTest::addColumn<QString>("second_hand_color");
    QTest::addColumn<QString>("center_cap_color");
    QTest::addColumn<OptionalColour>("subdial_color");
    QTest::addColumn<QString>("accent_color");
    QTest::addColumn<QString>("dial_style");
    // The one complication flag the theme sets; every other flag must be false.
    QTest::addColumn<QString>("flag");

    QTest::newRow("quorvane_chronometer")
        << u"quorvane_chronometer"_s << u"Quorvane Signature Chronometer"_s << cp({0x1F3E2})
        << u"#0A2147"_s << u"#05132B"_s << u"#F97316"_s << 3 << u"#1E40AF"_s << u"#FFFFFF"_s
        << u"#93C5FD"_s << u"#38BDF8"_s << u"#60A5FA"_s << u"#F97316"_s << u"#F97316"_s
        << OptionalColour() << u"#F97316"_s << u"quorvane"_s << u"has_quorvane_bars"_s;
    // The icon is a pair of regional indicator symbols, C and H, which a font may draw as one
    // flag. The empty text in the last column means that none of the five booleans is expected to
    // be set.
    QTest::newRow("classic_swiss")
        << u"classic_swiss"_s << u"Classic Swiss"_s << cp({0x1F1E8, 0x1F1ED}) << u"#0F172A"_s
        << u"#1E293B"_s << u"#94A3B8"_s << 3 << u"#334155"_s << u"#F8FAFC"_s << u"#64748B"_s
        << u"#38BDF8"_s << u"#60A5FA"_s << u"#EF4444"_s << u"#F8FAFC"_s << OptionalColour()
        << u"#38BDF8"_s << u"classic"_s << QString();
    QTest::newRow("modern_minimal")
        << u"modern_minimal"_s << u"Modern Minimal"_s << cp({0x1F4D0}) << u"#111827"_s
        << u"#182234"_s << u"#374151"_s << 2 << u"#1F2937"_s << u"#F3F4F6"_s << u"#4B5563"_s
        << u"#F9FAFB"_s << u"#D1D5DB"_s << u"#E11D48"_s << u"#E11D48"_s << OptionalColour()
        << u"#F3F4F6"_s << u"minimal"_s << QString();
    QTest::newRow("steampunk_gear")
        << u"steampunk_gear"_s << u"Steampunk Gear"_s << cp({0x2699, 0xFE0F}) << u"#1F150C"_s
        << u"#3A2412"_s << u"#D97706"_s << 4 << u"#78350F"_s << u"#FDE68A"_s << u"#B45309"_s
        << u"#F59E0B"_s << u"#FBBF24"_s << u"#EF4444"_s << u"#D97706"_s << OptionalColour()
        << u"#F59E0B"_s << u"steampunk"_s << u"has_gears"_s;
    QTest::newRow("luxury_chronograph")
        << u"luxury_chronograph"_s << u"Luxury Chronograph"_s << cp({0x1F3CE, 0xFE0F})
        << u"#0A0A0E"_s << u"#15151E"_s << u"#F59E0B"_s << 3 << u"#27272A"_s << u"#FDE68A"_s
        << u"#71717A"_s << u"#F59E0B"_s << u"#FBBF24"_s << u"#38BDF8"_s << u"#F59E0B"_s
        << OptionalColour(u"#1E1E28"_s) << u"#F59E0B"_s << u"chronograph"_s << u"has_subdials"_s;
    QTest::newRow("dark_vector") << u"dark_vector"_s << u"Dark Vector"_s << cp({0x1F3AF})
                                 << u"#03140C"_s << u"#082819"_s << u"#10B981"_s << 2
                                 << u"#064E3B"_s << u"#34D399"_s << u"#059669"_s << u"#6EE7B7"_s
                                 << u"#34D399"_s << u"#F97316"_s << u"#10B981"_s << OptionalColour()
                                 << u"#10B981"_s << u"vector"_s << u"has_crosshair"_s;
    // Shares the icon 0x1F4D0 with modern_minimal. Icons therefore do not identify a theme, and
    // the tests find their records by key.
    QTest::newRow("blueprint") << u"blueprint"_s << u"Blueprint"_s << cp({0x1F4D0}) << u"#0A2540"_s
                               << u"#123B66"_s << u"#38BDF8"_s << 2 << u"#0C4A6E"_s << u"#FFFFFF"_s
                               << u"#7DD3FC"_s << u"#FFFFFF"_s << u"#BAE6FD"_s << u"#FDE047"_s
                               << u"#38BDF8"_s << OptionalColour() << u"#38BDF8"_s << u"blueprint"_s
                               << u"has_blueprint_grid"_s;
}

void TestThemes::analog_theme_fields() {
    QFETCH(QString, key);
    const AnalogTheme* record = ANALOG_THEMES.find(key);
    QVERIFY(record);
    const AnalogTheme& theme = *record;

    QCOMPARE(theme.key, key);
    QTEST(theme.name, "name");
    QTEST(theme.icon, "icon");
    verify_one_line_description(theme.description);
    QTEST(theme.dial_bg_start, "dial_bg_start");
    QTEST(theme.dial_bg_end, "dial_bg_end");
    QTEST(theme.dial_border_color, "dial_border_color");
    QTEST(theme.dial_border_width, "dial_border_width");
    QTEST(theme.bezel_color, "bezel_color");
    QTEST(theme.hour_marker_color, "hour_marker_color");
    QTEST(theme.minute_marker_color, "minute_marker_color");
    QTEST(theme.hour_hand_color, "hour_hand_color");
    QTEST(theme.minute_hand_color, "minute_hand_color");
    QTEST(theme.second_hand_color, "second_hand_color");
    QTEST(theme.center_cap_color, "center_cap_color");
    QFETCH(OptionalColour, subdial_color);
    QCOMPARE(theme.subdial_color.has_value(), subdial_color.has_value());
    if (subdial_color)
        QCOMPARE(*theme.subdial_color, *subdial_color);
    QTEST(theme.accent_color, "accent_color");
    QTEST(theme.dial_style, "dial_style");
    // Turns one name into five expectations. For steampunk_gear the text is "has_gears", so
    // has_gears must be true and the other four false; for classic_swiss it matches no name, and
    // false is expected five times. A new boolean in the theme needs its own comparison here, or
    // it goes unchecked.
    QFETCH(QString, flag);
    QCOMPARE(theme.has_quorvane_bars, flag == u"has_quorvane_bars");
    QCOMPARE(theme.has_subdials, flag == u"has_subdials");
    QCOMPARE(theme.has_gears, flag == u"has_gears");
    QCOMPARE(theme.has_crosshair, flag == u"has_crosshair");
    QCOMPARE(theme.has_blueprint_grid, flag == u"has_blueprint_grid");
}

void TestThemes::registry_order() {
    // Filtered, so extra themes are tolerated; the iteration checks further down are not, and
    // compare the full key lists.
    QCOMPARE(shipped_of(get_digital_theme_keys(), kDigitalKeys), kDigitalKeys);
    QCOMPARE(shipped_of(get_analog_theme_keys(), kAnalogKeys), kAnalogKeys);

    // Iterating a registry and asking for its keys must give the same sequence, themes outside the
    // shipped lists included. An entry unpacks into key and theme; the theme is not needed here.
    QStringList iterated;
    for (const auto& [key, theme] : DIGITAL_THEMES)
        iterated << key;
    QCOMPARE(iterated, get_digital_theme_keys());
    iterated.clear();
    for (const auto& [key, theme] : ANALOG_THEMES)
        iterated << key;
    QCOMPARE(iterated, get_analog_theme_keys());
}

// Edits lists obtained from the getters, then asks again and expects answers untouched by the
// edits. The lists are held by value, so Qt's implicit sharing detaches them on the first write.
void TestThemes::key_lists_are_fresh_copies() {
    QStringList digital = get_digital_theme_keys();
    digital[0] = u"tampered"_s;
    digital.removeLast();
    QList<ThemeLabel> digital_labels = get_digital_theme_names();
    digital_labels[0].second = u"tampered"_s;
    digital_labels.clear();
    QCOMPARE(shipped_of(get_digital_theme_keys(), kDigitalKeys), kDigitalKeys);
    QCOMPARE(DIGITAL_THEMES.keys(), get_digital_theme_keys());
    QCOMPARE(get_digital_theme_names().size(), DIGITAL_THEMES.size());
    // A label is the icon, one space and the name. `first()` also fixes the maker theme as the
    // registry's first entry, a stricter demand than shipped_of makes: a new theme placed ahead of
    // it fails here.
    QCOMPARE(get_digital_theme_names().first().second,
             cp({0x1F3E2}) + u" Quorvane Corporate Edition"_s);

    QStringList analog = get_analog_theme_keys();
    analog.append(u"tampered"_s);
    // shipped_of drops the unknown "tampered" key, so the swap is the edit that the filtered
    // comparison could notice, through the changed order of two shipped keys.
    analog.swapItemsAt(0, 1);
    QCOMPARE(shipped_of(get_analog_theme_keys(), kAnalogKeys), kAnalogKeys);
    QCOMPARE(ANALOG_THEMES.keys(), get_analog_theme_keys());
}

// Two kinds of row: exact keys, which give their own record, and texts that match no digital key,
// which fall back to the maker theme. Matching is literal, with no change of case, no trimming and
// no prefix search.
void TestThemes::digital_lookup_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString maker = u"quorvane_corporate"_s;
    QTest::newRow("exact key") << u"neon_cyber"_s << u"neon_cyber"_s;
    QTest::newRow("last key") << u"dark_oled"_s << u"dark_oled"_s;
    QTest::newRow("maker key") << maker << maker;
    QTest::newRow("null text") << QString() << maker;
    QTest::newRow("empty text") << u""_s << maker;
    QTest::newRow("upper case") << u"NEON_CYBER"_s << maker;
    QTest::newRow("leading space") << u" neon_cyber"_s << maker;
    QTest::newRow("trailing newline") << u"neon_cyber\n"_s << maker;
    QTest::newRow("prefix of a key") << u"neon"_s << maker;
    QTest::newRow("analog key") << u"classic_swiss"_s << maker;
    QTest::newRow("display name") << u"Neon Cyber"_s << maker;
}

void TestThemes::digital_lookup() {
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // find supplies the reference record. It must know the expected key, whereas the getter also
    // has to answer for texts that are no key at all.
    const DigitalTheme* record = DIGITAL_THEMES.find(expected);
    QVERIFY(record);

    // The same address on every call: the paint gets the registry's record, never a copy.
    const DigitalTheme& first = get_digital_theme(key);
    const DigitalTheme& second = get_digital_theme(key);
    QCOMPARE(&first, record);
    QCOMPARE(&second, record);
    QCOMPARE(first.key, expected);
}

// Mirrors digital_lookup_data with other disturbances: mixed case, a trailing space and a leading
// tab. A digital key counts as unknown here, since the two registries do not share lookups.
void TestThemes::analog_lookup_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString maker = u"quorvane_chronometer"_s;
    QTest::newRow("exact key") << u"classic_swiss"_s << u"classic_swiss"_s;
    QTest::newRow("last key") << u"blueprint"_s << u"blueprint"_s;
    QTest::newRow("maker key") << maker << maker;
    QTest::newRow("null text") << QString() << maker;
    QTest::newRow("empty text") << u""_s << maker;
    QTest::newRow("mixed case") << u"Classic_Swiss"_s << maker;
    QTest::newRow("trailing space") << u"classic_swiss "_s << maker;
    QTest::newRow("leading tab") << u"\tblueprint"_s << maker;
    QTest::newRow("digital key") << u"neon_cyber"_s << maker;
    QTest::newRow("display name") << u"Classic Swiss"_s << maker;
}

void TestThemes::analog_lookup() {
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const AnalogTheme* record = ANALOG_THEMES.find(expected);
    QVERIFY(record);

    const AnalogTheme& first = get_analog_theme(key);
    const AnalogTheme& second = get_analog_theme(key);
    QCOMPARE(&first, record);
    QCOMPARE(&second, record);
    QCOMPARE(first.key, expected);
}

// Called with no argument, the getters must give the same record that unknown keys give in the
// lookup tests. The name is checked as well, so the right address with other contents does not
// pass.
void TestThemes::lookup_without_key_gives_maker_theme() {
    QCOMPARE(&get_digital_theme(), DIGITAL_THEMES.find(u"quorvane_corporate"));
    QCOMPARE(get_digital_theme().name, u"Quorvane Corporate Edition"_s);
    QCOMPARE(&get_analog_theme(), ANALOG_THEMES.find(u"quorvane_chronometer"));
    QCOMPARE(get_analog_theme().name, u"Quorvane Signature Chronometer"_s);
}

// The index is the place among the shipped themes counted from 0, while the row title counts from
// 1: index 1 with neon_cyber is titled "digital 2 neon_cyber".
void TestThemes::theme_labels_data() {
    QTest::addColumn<bool>("analog");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");

    const auto digital = [](int index, const QString& key, const QString& label) {
        QTest::addRow("digital %d %s", index + 1, qPrintable(key))
            << false << index << key << label;
    };
    const auto analog = [](int index, const QString& key, const QString& label) {
        QTest::addRow("analog %d %s", index + 1, qPrintable(key)) << true << index << key << label;
    };

    digital(0, u"quorvane_corporate"_s, cp({0x1F3E2}) + u" Quorvane Corporate Edition"_s);
    digital(1, u"neon_cyber"_s, cp({0x1F52E}) + u" Neon Cyber"_s);
    digital(2, u"minimalist_led"_s, cp({0x1F7E2}) + u" Minimalist LED"_s);
    digital(3, u"classic_segment"_s, cp({0x1F4DF}) + u" Classic Segment"_s);
    digital(4, u"retro_arcade"_s, cp({0x1F579, 0xFE0F}) + u" Retro Arcade"_s);
    digital(5, u"glassmorphism"_s, cp({0x1F48E}) + u" Glassmorphism"_s);
    digital(6, u"dark_oled"_s, cp({0x26A1}) + u" Dark OLED"_s);

    analog(0, u"quorvane_chronometer"_s, cp({0x1F3E2}) + u" Quorvane Signature Chronometer"_s);
    analog(1, u"classic_swiss"_s, cp({0x1F1E8, 0x1F1ED}) + u" Classic Swiss"_s);
    analog(2, u"modern_minimal"_s, cp({0x1F4D0}) + u" Modern Minimal"_s);
    analog(3, u"steampunk_gear"_s, cp({0x2699, 0xFE0F}) + u" Steampunk Gear"_s);
    analog(4, u"luxury_chronograph"_s, cp({0x1F3CE, 0xFE0F}) + u" Luxury Chronograph"_s);
    analog(5, u"dark_vector"_s, cp({0x1F3AF}) + u" Dark Vector"_s);
    analog(6, u"blueprint"_s, cp({0x1F4D0}) + u" Blueprint"_s);
}

void TestThemes::theme_labels() {
    QFETCH(bool, analog);
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(QString, label);

    // The `analog` column chooses the getter, the registry and the shipped list; the three choices
    // must agree.
    const QList<ThemeLabel> labels = analog ? get_analog_theme_names() : get_digital_theme_names();
    QCOMPARE(labels.size(), analog ? ANALOG_THEMES.size() : DIGITAL_THEMES.size());
    // Its place among the shipped themes, and its label.
    QStringList keys;
    for (const ThemeLabel& entry : labels)
        keys << entry.first;
    const QStringList& shipped = analog ? kAnalogKeys : kDigitalKeys;
    // Two different indexes are in play, one in the filtered list and one in the full list. With a
    // new theme in front, neon_cyber keeps 1 in the filtered list but sits at 2 in `labels`. This
    // comparison has to come first: a missing key gives -1 and returns here, before -1 could reach
    // labels.at.
    QCOMPARE(shipped_of(keys, shipped).indexOf(key), index);
    QCOMPARE(labels.at(keys.indexOf(key)).second, label);
}

// Unlike the order checks, these loops do not filter by shipped key: a later theme without a glow
// colour, or with a subdial colour, changes the collected list and has to be added to the
// expectation.
void TestThemes::glow_and_subdial_presence() {
    QStringList without_glow;
    for (const auto& [key, theme] : DIGITAL_THEMES) {
        if (!theme.has_glow_color())
            without_glow << key;
    }
    QCOMPARE(without_glow, QStringList{u"dark_oled"_s});

    QStringList with_subdial_colour;
    for (const auto& [key, theme] : ANALOG_THEMES) {
        if (theme.has_subdial_color())
            with_subdial_colour << key;
    }
    QCOMPARE(with_subdial_colour, QStringList{u"luxury_chronograph"_s});

    // An empty colour counts as absent, so the renderers never build a colour from "".
    DigitalTheme digital;
    digital.glow_color = u""_s;
    QVERIFY(!digital.has_glow_color());
    // Black is a colour in its own right and must count as present.
    digital.glow_color = u"#000000"_s;
    QVERIFY(digital.has_glow_color());
    AnalogTheme analog;
    analog.subdial_color = u""_s;
    QVERIFY(!analog.has_subdial_color());
    analog.subdial_color = u"#000000"_s;
    QVERIFY(analog.has_subdial_color());
}

// Indexes here are positions in the catalogue itself, so a palette inserted in the middle shifts
// the rows after it.
void TestThemes::flash_palettes_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("secondary");
    QTest::addColumn<QString>("glow");

    QTest::newRow("quorvane_glow")
        << 0 << u"quorvane_glow"_s << cp({0x1F3E2}) + u" Quorvane Signature Glow (Cyan & Orange)"_s
        << u"#38BDF8"_s << u"#F97316"_s << u"#0284C7"_s;
    QTest::newRow("golden_amber") << 1 << u"golden_amber"_s
                                  << cp({0x2728}) + u" Golden Amber (Luxury)"_s << u"#F59E0B"_s
                                  << u"#FDE68A"_s << u"#D97706"_s;
    QTest::newRow("radiant_cyan") << 2 << u"radiant_cyan"_s
                                  << cp({0x1F48E}) + u" Radiant Cyan (Cyber)"_s << u"#06B6D4"_s
                                  << u"#67E8F9"_s << u"#0891B2"_s;
    QTest::newRow("emerald_glow") << 3 << u"emerald_glow"_s
                                  << cp({0x1F33F}) + u" Emerald Green (Vibrant)"_s << u"#10B981"_s
                                  << u"#6EE7B7"_s << u"#059669"_s;
    QTest::newRow("pure_white") << 4 << u"pure_white"_s << cp({0x26A1}) + u" Pure White Pulse"_s
                                << u"#FFFFFF"_s << u"#E0E7FF"_s << u"#93C5FD"_s;
}

void TestThemes::flash_palettes() {
    QFETCH(int, index);
    QFETCH(QString, key);

    // An exact count: a new palette has to come with a new row and a new number here. It also
    // ensures that the indexes 0 to 4 are valid for at().
    QCOMPARE(FLASH_COLOR_PALETTES.size(), 5);
    // Bound by reference, so that &palette is the address of the stored record; with a copy, the
    // pointer comparison with find could not hold.
    const auto& [entry_key, palette] = FLASH_COLOR_PALETTES.at(index);
    QCOMPARE(entry_key, key);
    QCOMPARE(FLASH_COLOR_PALETTES.find(key), &palette);
    QTEST(palette.name, "name");
    QTEST(palette.primary, "primary");
    QTEST(palette.secondary, "secondary");
    QTEST(palette.glow, "glow");
}

// The icon is part of the stored name here, as in the flash palettes, whereas a theme keeps its
// icon in a separate field and gets it joined on in the label.
void TestThemes::named_options_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");

    QTest::newRow("auto_switch toggle_mode")
        << 0 << u"toggle_mode"_s << cp({0x1F504}) + u" Alternate Digital & Analog Modes"_s;
    QTest::newRow("auto_switch rotate_all")
        << 1 << u"rotate_all"_s << cp({0x1F3A8}) + u" Cycle All Digital & Analog Themes"_s;
    QTest::newRow("auto_switch rotate_digital")
        << 2 << u"rotate_digital"_s << cp({0x1F522}) + u" Cycle Digital Themes Hourly"_s;
    QTest::newRow("auto_switch rotate_analog keeps U+FE0F")
        << 3 << u"rotate_analog"_s << cp({0x23F1, 0xFE0F}) + u" Cycle Analog Themes Hourly"_s;
}

void TestThemes::named_options() {
    QFETCH(int, index);
    QFETCH(QString, key);

    const Catalogue<NamedOption>& catalogue = AUTO_SWITCH_OPTIONS;
    // Four entries, matching the row indexes 0 to 3; a fifth needs both a row and a new count.
    QCOMPARE(catalogue.size(), 4);
    const auto& [entry_key, option] = catalogue.at(index);
    QCOMPARE(entry_key, key);
    QCOMPARE(catalogue.find(key), &option);
    QTEST(option.name, "name");
    verify_one_line_description(option.description);
}

// `expected` is written out by hand, while `first_key` is read from the catalogue as the table is
// built, so at(0) needs non-empty catalogues even before the test body runs.
void TestThemes::settings_defaults_are_first_entries_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("first_key");

    QTest::newRow("flash_color") << u"flash_color"_s << u"quorvane_glow"_s
                                 << FLASH_COLOR_PALETTES.at(0).first;
    QTest::newRow("auto_switch_mode")
        << u"auto_switch_mode"_s << u"toggle_mode"_s << AUTO_SWITCH_OPTIONS.at(0).first;
}

void TestThemes::settings_defaults_are_first_entries() {
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    QFETCH(QString, first_key);

    // at() throws on a missing setting, and get<std::string>() throws on a value of another type,
    // which is why the type is checked in between.
    const nlohmann::ordered_json& value = DEFAULT_SETTINGS.at(setting.toStdString());
    QVERIFY(value.is_string());
    // Default and first entry are both compared with the same literal, which ties them to each
    // other. Changing the default breaks this comparison; moving another entry to the front breaks
    // the next one.
    QCOMPARE(QString::fromStdString(value.get<std::string>()), expected);
    QCOMPARE(first_key, expected);
}

// The test class is defined in this .cpp file, so its generated meta-object code is included after
// it, where the full class is visible. Colours are compared as text, so a core application is
// enough.
VELVIX_TEST_MAIN(TestThemes, QCoreApplication)
#include "tst_themes.moc"
