/*
 * Drives the gadget's context menu and checks what its entries do to the settings, the window and
 * the dialogs. The usual path is to seed a SettingsManager, build a WatchWindow on it, ask the
 * window for a menu, trigger one entry by its object name, then read the store and the window. A
 * new menu takes its marks from the store, so tests seed the store before building one. The store
 * is declared before the window and the window before the menu, so they are destroyed in the
 * reverse order.
 */
#include "support/fake_opener.h"
#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/alerts/alert_styles.h"
#include "velvix/core/identity.h"
#include "velvix/core/option_catalogues.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"
#include "velvix/dialogs/about_dialog.h"
#include "velvix/dialogs/settings_dialog.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/window/menu_emoji.h"
#include "velvix/window/watch_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <tuple>

using namespace velvix;
using namespace velvix::test;
using Json = nlohmann::ordered_json;

namespace {

// Stands for a separator in outline(), so that order and grouping can be compared as a single list
// of strings.
const QString kSeparator = QStringLiteral("---");
const QString kSubMenuMark = QStringLiteral("> ");

// Titles as the user reads them, compared with what shown() returns. Look-ups go by the object
// names further down, so rewording a title does not break them.
const QString kDigitalThemes = QStringLiteral("🎨 Digital Themes");
const QString kAnalogThemes = QStringLiteral("⏱️ Analog Themes");
const QString kAlertStyles = QStringLiteral("✨ Alert Animation Style");
const QString kGadgetSize = QStringLiteral("🔍 Gadget Size");
const QString kOpacity = QStringLiteral("👁️ Opacity");
const QString kDigitalMode = QStringLiteral("🔢 Digital Clock Mode");
const QString kAnalogMode = QStringLiteral("⏱️ Analog Clock Mode");

// The sub-menus by object name, as tests reach them.
const QString kDigitalThemesMenu = QStringLiteral("menu_digital_themes");
const QString kAnalogThemesMenu = QStringLiteral("menu_analog_themes");
const QString kAlertStylesMenu = QStringLiteral("menu_flash_style");
const QString kGadgetSizeMenu = QStringLiteral("menu_scale");
const QString kOpacityMenu = QStringLiteral("menu_opacity");

// The label as the user reads it: the emoji in the icon column, then the text, where "&&"
// shows one "&" and a single "&" marks a mnemonic and is not drawn at all.
QString shown(const QAction* action) {
    return menu_entry_label(*action);
}

// The menu as one line per entry: texts, "---" for separators, "> " before a sub-menu's title.
QStringList outline(const QMenu& menu) {
    QStringList lines;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            lines << kSeparator;
        else if (action->menu())
            lines << kSubMenuMark + shown(action);
        else
            lines << shown(action);
    }
    return lines;
}

// A sub-menu of the top menu, by its object name.
QMenu* sub_menu(const QMenu& menu, const QString& name) {
    // Looks at the direct entries without descending, and gives null when no sub-menu carries the
    // name.
    for (QAction* action : menu.actions()) {
        if (action->menu() && action->menu()->objectName() == name)
            return action->menu();
    }
    return nullptr;
}

// An entry anywhere in the menu, by its object name; only when exactly one carries it.
QAction* named(const QMenu& menu, const QString& name) {
    // findChildren searches the whole tree of children, so entries inside sub-menus are found from
    // the top menu. Two entries sharing a name give null just as none does, so a duplicate is
    // never settled by picking one.
    const QList<QAction*> found = menu.findChildren<QAction*>(name);
    return found.size() == 1 ? found.first() : nullptr;
}

// Every entry's object name, depth first, sub-menus by their own name.
QStringList names_of(const QMenu& menu) {
    QStringList names;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (action->menu()) {
            // The name comes from the QMenu, not from the action that opens it, and the sub-menu's
            // own entries follow at once. That puts them between their parent and the next entry
            // of the top menu.
            names << action->menu()->objectName();
            names << names_of(*action->menu());
        } else {
            names << action->objectName();
        }
    }
    return names;
}

// Returns a list and not a single label, so a test can tell no mark, one mark and two marks apart.
QStringList checked_texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) {
        if (action->isChecked())
            texts << shown(action);
    }
    return texts;
}

// An unknown key gives an empty string. An expected list built from a theme that has gone then
// holds one empty text, which differs from the empty list of a menu without marks, so the row
// fails instead of passing by accident.
QString digital_label(const QString& key) {
    for (const auto& [theme_key, label] : get_digital_theme_names()) {
        if (theme_key == key)
            return label;
    }
    return {};
}

QString analog_label(const QString& key) {
    for (const auto& [theme_key, label] : get_analog_theme_names()) {
        if (theme_key == key)
            return label;
    }
    return {};
}

// Runs `trigger` and, from inside the modal loop it opens, notes which widget ran modally and
// closes it. A trigger that opens nothing leaves the timer unfired: it dies with this call.
QString modal_class_opened_by(const std::function<void()>& trigger, QWidget** parent_seen) {
    QString seen;
    QTimer closer;
    // trigger() blocks inside the dialog's own event loop. That loop is the first to run after the
    // timer starts, so a zero interval fires as soon as the dialog is up.
    closer.setSingleShot(true);
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The result stays empty when no modal widget is active, which cannot equal a dialog's
        // class name.
        if (!modal)
            return;
        // Class name and parent are noted before close(), because closing ends the modal loop and
        // the code that opened the dialog may then destroy it.
        seen = QString::fromLatin1(modal->metaObject()->className());
        *parent_seen = modal->parentWidget();
        modal->close();
    });
    closer.start();
    trigger();
    return seen;
}

// The window reads this clock for alert timing, so a test can tell a restart from a run-on.
struct MonotonicClock {
    // The current time in seconds as the window sees it. Tests assign it directly, and it does not
    // advance by itself, so start times can be compared exactly.
    double now = 100.0;
    // The returned function holds a pointer to this object, so the clock has to outlive the window
    // that uses it. Tests declare the clock before the window for that reason.
    WindowClocks seam() {
        return WindowClocks{{}, [this] {
                                return now;
                            }};
    }
};

} // namespace

class TestContextMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void entries_in_order_data();
    void entries_in_order();
    void sub_menus_list_their_choices_in_order();
    void three_exclusive_groups_hold_the_theme_and_style_entries();
    void background_reaches_the_sub_menus();
    void marks_follow_the_store_data();
    void marks_follow_the_store();

    void toggles_store_the_opposite_of_their_mark_data();
    void toggles_store_the_opposite_of_their_mark();
    void always_on_top_entry_switches_the_flag_and_keeps_the_window_shown_data();
    void always_on_top_entry_switches_the_flag_and_keeps_the_window_shown();
    void window_layer_entries_exclude_each_other_data();
    void window_layer_entries_exclude_each_other();
    void tray_icon_shows_as_stored_data();
    void tray_icon_shows_as_stored();
    void clicks_pass_through_only_with_a_tray_data();
    void clicks_pass_through_only_with_a_tray();
    void mode_entries_data();
    void mode_entries();
    void theme_entries_store_and_switch_mode_about_the_centre_data();
    void theme_entries_store_and_switch_mode_about_the_centre();
    void style_entries_store_and_preview_even_with_alerts_off_data();
    void style_entries_store_and_preview_even_with_alerts_off();
    void style_outside_the_catalogue_previews_as_alert_style();
    void preview_restarts_the_alert_with_live_preview();
    void size_entries_resize_about_the_centre_data();
    void size_entries_resize_about_the_centre();
    void opacity_entries_apply_at_once_data();
    void opacity_entries_apply_at_once();
    void dialog_entries_open_their_dialogs_modally_data();
    void dialog_entries_open_their_dialogs_modally();
    void visit_entry_opens_the_maker_address();
    void exit_entry_closes_the_window_and_ends_the_program_data();
    void exit_entry_closes_the_window_and_ends_the_program();

    void right_click_opens_a_fresh_menu_at_the_pointer();
};

void TestContextMenu::initTestCase() {
    // Closing the window in a test must not end anything; the program leaves this on.
    QApplication::setQuitOnLastWindowClosed(false);
}

// Qt Test calls this before each test function and before each data row, so no row sees settings
// that an earlier one saved.
void TestContextMenu::init() {
    QVERIFY(remove_store_files());
}

void TestContextMenu::entries_in_order_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("seventh");
    QTest::addColumn<QString>("seventh_name");

    QTest::newRow("digital") << "digital"
                             << "24-Hour Format"
                             << "action_use_24h_format";
    QTest::newRow("analog") << "analog"
                            << "Smooth Sweep Second Hand"
                            << "action_smooth_second_hand";
    // An unknown mode gets the digital face's entry here, although its window has the analog size,
    // as the unknown row of mode_entries_data shows.
    QTest::newRow("unknown mode") << "bogus"
                                  << "24-Hour Format"
                                  << "action_use_24h_format";
}

void TestContextMenu::entries_in_order() {
    QFETCH(QString, mode);
    QFETCH(QString, seventh);
    QFETCH(QString, seventh_name);

    SettingsManager store;
    store.set_held(settings::mode, mode.toStdString());
    WatchWindow w(store);
    // The caller owns the menu. Being declared after the window, it is destroyed first, so the
    // window never goes while a menu built from it is still held.
    const std::unique_ptr<QMenu> menu = w._build_context_menu();

    // The ninth line, index 8, is the one that depends on the mode. It is called the seventh entry
    // because the two separators above it are not counted.
    const QStringList expected = {
        kDigitalMode,
        kAnalogMode,
        QStringLiteral("🔄 Auto-Switch Mode Hourly (:00)"),
        kSeparator,
        kSubMenuMark + kDigitalThemes,
        kSubMenuMark + kAnalogThemes,
        kSeparator,
        QStringLiteral("Show Seconds"),
        seventh,
        QStringLiteral("Show Calendar Date"),
        QStringLiteral("Always on Top"),
        QStringLiteral("⬇️ Keep Below Windows"),
        QStringLiteral("👻 Let Clicks Pass Through"),
        QStringLiteral("Lock Position"),
        kSeparator,
        QStringLiteral("🔔 Interval Visual Alerts (:00 & :30)"),
        QStringLiteral("🔔 Hourly Chime"),
        QStringLiteral("⏰ Alarms (none set)"),
        kSubMenuMark + kAlertStyles,
        QStringLiteral("🧪 Preview Active Alert Style"),
        kSeparator,
        kSubMenuMark + kGadgetSize,
        kSubMenuMark + kOpacity,
        kSeparator,
        QStringLiteral("⚙️ Settings & Customization..."),
        QStringLiteral("ℹ️ About Velvix..."),
        QStringLiteral("🌐 Visit Quorvane"),
        kSeparator,
        QStringLiteral("✖ Exit Velvix"),
    };
    QCOMPARE(outline(*menu), expected);

    // The entries that carry out an action and hold no state. The remaining plain entries of the
    // top menu have to be checkable.
    const QStringList plain = {
        QStringLiteral("⏰ Alarms (none set)"),
        QStringLiteral("🧪 Preview Active Alert Style"),
        QStringLiteral("⚙️ Settings & Customization..."),
        QStringLiteral("ℹ️ About Velvix..."),
        QStringLiteral("🌐 Visit Quorvane"),
        QStringLiteral("✖ Exit Velvix"),
    };
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator() || action->menu())
            continue;
        // The comparison works both ways: a listed entry that became checkable fails, and so does
        // a toggle that lost its mark. A new action without a mark therefore has to be added to
        // the list above.
        QVERIFY2(action->isCheckable() == !plain.contains(shown(action)),
                 qPrintable(shown(action)));
    }

    // Each entry by its object name, the way tests and tools look entries up.
    QStringList names = {
        QStringLiteral("action_mode_digital"),
        QStringLiteral("action_mode_analog"),
        QStringLiteral("action_auto_switch_hourly"),
        kDigitalThemesMenu,
    };
    // Theme and style names are built from the catalogues, so a new theme or style needs no edit
    // here. The size and opacity names are spelled out and do need one.
    for (const QString& key : get_digital_theme_keys())
        names << QStringLiteral("action_theme_digital_") + key;
    names << kAnalogThemesMenu;
    for (const QString& key : get_analog_theme_keys())
        names << QStringLiteral("action_theme_analog_") + key;
    names << QStringLiteral("action_show_seconds") << seventh_name
          << QStringLiteral("action_show_date") << QStringLiteral("action_always_on_top")
          << QStringLiteral("action_keep_below") << QStringLiteral("action_click_through")
          << QStringLiteral("action_locked_position")
          << QStringLiteral("action_interval_flash_enabled")
          << QStringLiteral("action_sound_hourly_chime") << QStringLiteral("action_alarms")
          << kAlertStylesMenu;
    for (const auto& style : ALERT_STYLES)
        names << QStringLiteral("action_flash_style_") + style.first;
    names << QStringLiteral("action_preview_alert") << kGadgetSizeMenu
          << QStringLiteral("action_scale_80") << QStringLiteral("action_scale_100")
          << QStringLiteral("action_scale_125") << QStringLiteral("action_scale_150")
          << QStringLiteral("action_scale_200") << kOpacityMenu
          << QStringLiteral("action_opacity_100") << QStringLiteral("action_opacity_90")
          << QStringLiteral("action_opacity_75") << QStringLiteral("action_opacity_50")
          << QStringLiteral("action_settings") << QStringLiteral("action_about")
          << QStringLiteral("action_visit") << QStringLiteral("action_exit");
    QCOMPARE(names_of(*menu), names);
    // No name twice, so a test that looks one up finds the entry it means.
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
}

// Labels of themes and styles are taken from the catalogues and so test order and completeness,
// while those of sizes and opacities are fixed texts that also pin the wording.
void TestContextMenu::sub_menus_list_their_choices_in_order() {
    SettingsManager store;
    WatchWindow w(store);
    const std::unique_ptr<QMenu> menu = w._build_context_menu();

    QStringList digital;
    for (const auto& theme : get_digital_theme_names())
        digital << theme.second;
    QStringList analog;
    for (const auto& theme : get_analog_theme_names())
        analog << theme.second;
    QStringList styles;
    for (const auto& style : ALERT_STYLES)
        styles << style.second.name;
    const QStringList sizes = {
        QStringLiteral("Compact (80%)"),      QStringLiteral("Normal (100%)"),
        QStringLiteral("Medium (125%)"),      QStringLiteral("Large (150%)"),
        QStringLiteral("Extra Large (200%)"),
    };
    const QStringList opacities = {QStringLiteral("100% Solid"), QStringLiteral("90%"),
                                   QStringLiteral("75%"), QStringLiteral("50% Translucent")};
    // Names and keys come from separate calls. Equal sizes guard against a theme that has a key
    // but no label, or the reverse.
    QCOMPARE(digital.size(), get_digital_theme_keys().size());
    QCOMPARE(analog.size(), get_analog_theme_keys().size());

    // One row per sub-menu: the object name to find it by, the title it must show, and its entries
    // in order.
    const std::tuple<QString, QString, QStringList> expected[] = {
        {kDigitalThemesMenu, kDigitalThemes, digital}, {kAnalogThemesMenu, kAnalogThemes, analog},
        {kAlertStylesMenu, kAlertStyles, styles},      {kGadgetSizeMenu, kGadgetSize, sizes},
        {kOpacityMenu, kOpacity, opacities},
    };
    for (const auto& [name, title, texts] : expected) {
        const QMenu* sub = sub_menu(*menu, name);
        QVERIFY2(sub, qPrintable(name));
        QCOMPARE(shown(sub->menuAction()), title);
        QCOMPARE(outline(*sub), texts);
        // Children of the top menu, so one style sheet there dresses them all.
        QCOMPARE(sub->parent(), menu.get());
        QVERIFY(sub->styleSheet().isEmpty());
        for (const QAction* action : sub->actions())
            QVERIFY2(action->isCheckable(), qPrintable(shown(action)));
    }
    QVERIFY(!menu->styleSheet().isEmpty());
}

void TestContextMenu::three_exclusive_groups_hold_the_theme_and_style_entries() {
    SettingsManager store;
    WatchWindow w(store);
    const std::unique_ptr<QMenu> menu = w._build_context_menu();

    QList<QActionGroup*> groups;
    for (const QString& name : {kDigitalThemesMenu, kAnalogThemesMenu, kAlertStylesMenu}) {
        const QMenu* sub = sub_menu(*menu, name);
        QVERIFY(sub);
        // The group is reached through the first entry; comparing its actions with the whole
        // sub-menu then proves that the other entries belong to it too, in the same order and with
        // no stranger among them.
        QActionGroup* group = sub->actions().first()->actionGroup();
        QVERIFY2(group, qPrintable(name));
        QVERIFY(group->isExclusive());
        QCOMPARE(group->actions(), sub->actions());
        // A group shared by two sub-menus would let a digital theme untick an analog one, though
        // both choices are stored side by side.
        QVERIFY(!groups.contains(group));
        groups << group;
    }
    // The toolkit toggles these alone, so two marks in one set could only come from the store.
    for (const QString& name : {kGadgetSizeMenu, kOpacityMenu}) {
        for (const QAction* action : sub_menu(*menu, name)->actions())
            QVERIFY2(!action->actionGroup(), qPrintable(shown(action)));
    }
    for (const QAction* action : menu->actions())
        QVERIFY2(!action->actionGroup(), qPrintable(shown(action)));

    // Choosing another style moves the one mark within the open menu.
    const QList<QAction*> styles = sub_menu(*menu, kAlertStylesMenu)->actions();
    // The default style is the first of the catalogue, so with an untouched store the mark starts
    // there.
    QCOMPARE(checked_texts(styles), QStringList{shown(styles.at(0))});
    // Triggered on the same menu without rebuilding it, so it is the exclusive group that removes
    // the old mark. A rebuilt menu would hide a missing group, since it reads the marks from the
    // store.
    styles.at(2)->trigger();
    QCOMPARE(checked_texts(styles), QStringList{shown(styles.at(2))});
}

void TestContextMenu::background_reaches_the_sub_menus() {
    SettingsManager store;
    WatchWindow w(store);
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QMenu* sizes = sub_menu(*menu, kGadgetSizeMenu);
    QVERIFY(sizes);

    const QColor background(0x11, 0x18, 0x27);
    // The top menu carries the style sheet and the size menu has none, so the second pass shows
    // whether the look is inherited. The loop variable hides the shown() helper inside this block.
    for (QMenu* shown : {menu.get(), sizes}) {
        // Style sheets take effect when a widget is polished, normally on first show. Without this
        // call the size hint could be taken before border and padding count.
        shown->ensurePolished();
        shown->resize(shown->sizeHint());
        // grab() renders the widget without putting it on the screen, so no popup opens and no
        // event loop is needed.
        const QImage image = shown->grab().toImage();
        // Inside the 1 px border, in the 6 px padding above the first entry.
        const QColor seen = image.pixelColor(image.width() / 2, 3);
        QVERIFY2(seen == background, qPrintable(seen.name()));
    }
}

void TestContextMenu::marks_follow_the_store_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value"); // JSON text, so hand-edited kinds fit in the table
    QTest::addColumn<QString>("scope");    // a sub-menu, or empty for the two mode entries
    QTest::addColumn<QStringList>("checked");

    const QString none;
    QTest::newRow("mode digital") << "mode" << QByteArray("\"digital\"") << none
                                  << QStringList{kDigitalMode};
    QTest::newRow("mode analog") << "mode" << QByteArray("\"analog\"") << none
                                 << QStringList{kAnalogMode};
    // An unknown mode leaves both entries unmarked. The window still draws some face, but the
    // marks tell what is stored and not what stands in for it.
    QTest::newRow("mode unknown") << "mode" << QByteArray("\"bogus\"") << none << QStringList{};
    QTest::newRow("mode not text") << "mode" << QByteArray("3") << none << QStringList{};

    QTest::newRow("digital theme")
        << "digital_theme" << QByteArray("\"quorvane_corporate\"") << kDigitalThemesMenu
        << QStringList{digital_label("quorvane_corporate")};
    QTest::newRow("digital theme unknown") << "digital_theme" << QByteArray("\"retired_theme\"")
                                           << kDigitalThemesMenu << QStringList{};
    QTest::newRow("analog theme") << "analog_theme" << QByteArray("\"classic_swiss\"")
                                  << kAnalogThemesMenu
                                  << QStringList{analog_label("classic_swiss")};
    // The key differs from the real one in its capitals alone and still marks nothing, so keys are
    // compared exactly.
    QTest::newRow("analog theme unknown")
        << "analog_theme" << QByteArray("\"Classic_Swiss\"") << kAnalogThemesMenu << QStringList{};

    QTest::newRow("style") << "flash_style" << QByteArray("\"holographic_scan\"")
                           << kAlertStylesMenu
                           << QStringList{QStringLiteral("🧬 Holographic Laser Scan Sweep")};
    QTest::newRow("style unknown")
        << "flash_style" << QByteArray("\"confetti\"") << kAlertStylesMenu << QStringList{};

    // 1.1 is 0.1 away from 1.0 and 0.15 from 1.25, too far from both, so no size is marked.
    QTest::newRow("scale 1.1") << "scale" << QByteArray("1.1") << kGadgetSizeMenu << QStringList{};
    // 1.04 is 0.04 from 1.0 and falls within the 0.05 bound, so the nearest listed size gets the
    // mark. The next row does the same with 0.84 and 0.8.
    QTest::newRow("scale 1.04") << "scale" << QByteArray("1.04") << kGadgetSizeMenu
                                << QStringList{QStringLiteral("Normal (100%)")};
    QTest::newRow("scale 0.84") << "scale" << QByteArray("0.84") << kGadgetSizeMenu
                                << QStringList{QStringLiteral("Compact (80%)")};
    // JSON keeps 2 and 2.0 as different kinds of number; a whole number in the file has to match
    // the 200% entry all the same.
    QTest::newRow("scale integer 2") << "scale" << QByteArray("2") << kGadgetSizeMenu
                                     << QStringList{QStringLiteral("Extra Large (200%)")};
    // The window draws a scale it cannot read at 100%, and the menu says so.
    QTest::newRow("scale as text") << "scale" << QByteArray("\"big\"") << kGadgetSizeMenu
                                   << QStringList{QStringLiteral("Normal (100%)")};

    QTest::newRow("opacity 0.3") << "opacity" << QByteArray("0.3") << kOpacityMenu << QStringList{};
    // 0.92 lies 0.02 from 0.9 and 0.08 from 1.0, so one entry alone is in reach.
    QTest::newRow("opacity 0.92") << "opacity" << QByteArray("0.92") << kOpacityMenu
                                  << QStringList{QStringLiteral("90%")};
    // 0.8 lies a hair more than 0.05 from 0.75 in double precision: the bound is strict.
    QTest::newRow("opacity 0.8") << "opacity" << QByteArray("0.8") << kOpacityMenu << QStringList{};
    QTest::newRow("opacity 0.53") << "opacity" << QByteArray("0.53") << kOpacityMenu
                                  << QStringList{QStringLiteral("50% Translucent")};
    // A number far out of range marks nothing; in particular it does not count as fully solid.
    QTest::newRow("opacity 7") << "opacity" << QByteArray("7") << kOpacityMenu << QStringList{};
}

void TestContextMenu::marks_follow_the_store() {
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, scope);
    QFETCH(QStringList, checked);

    SettingsManager store;
    // The store is filled before the window and the menu exist, so the marks come from the first
    // reading of the value. Parsing the text keeps its JSON kind: 3 becomes a number and "bogus"
    // with quotes a string.
    store.set_held(setting_named(key.toStdString()).value(), Json::parse(value.toStdString()));
    WatchWindow w(store);
    const std::unique_ptr<QMenu> menu = w._build_context_menu();

    QList<QAction*> actions;
    if (scope.isEmpty()) {
        actions = {named(*menu, QStringLiteral("action_mode_digital")),
                   named(*menu, QStringLiteral("action_mode_analog"))};
        QVERIFY(actions.at(0) && actions.at(1));
    } else {
        const QMenu* sub = sub_menu(*menu, scope);
        QVERIFY(sub);
        actions = sub->actions();
    }
    QCOMPARE(checked_texts(actions), checked);
}

// The mode column matters for the two entries that exist on one face only: the smooth hand needs
// analog, the 24-hour format needs a mode other than analog. For the others it is just a setting.
void TestContextMenu::toggles_store_the_opposite_of_their_mark_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("marked");

    const QString auto_switch = QStringLiteral("action_auto_switch_hourly");
    const QString alerts = QStringLiteral("action_interval_flash_enabled");
    QTest::newRow("auto-switch off") << auto_switch << "auto_switch_hourly"
                                     << "digital" << QByteArray("false") << false;
    QTest::newRow("auto-switch on") << auto_switch << "auto_switch_hourly"
                                    << "analog" << QByteArray("true") << true;
    QTest::newRow("seconds on") << "action_show_seconds"
                                << "show_seconds"
                                << "digital" << QByteArray("true") << true;
    // A number where a boolean belongs: 0 shows as unmarked, and triggering the entry then stores
    // a real true.
    QTest::newRow("seconds hand-edited 0") << "action_show_seconds"
                                           << "show_seconds"
                                           << "digital" << QByteArray("0") << false;
    QTest::newRow("smooth hand on") << "action_smooth_second_hand"
                                    << "smooth_second_hand"
                                    << "analog" << QByteArray("true") << true;
    QTest::newRow("24-hour off") << "action_use_24h_format"
                                 << "use_24h_format"
                                 << "digital" << QByteArray("false") << false;
    QTest::newRow("24-hour on, unknown mode") << "action_use_24h_format"
                                              << "use_24h_format"
                                              << "bogus" << QByteArray("true") << true;
    QTest::newRow("chime off") << "action_sound_hourly_chime"
                               << "sound_hourly_chime"
                               << "digital" << QByteArray("false") << false;
    QTest::newRow("chime on") << "action_sound_hourly_chime"
                              << "sound_hourly_chime"
                              << "analog" << QByteArray("true") << true;
    QTest::newRow("date on") << "action_show_date"
                             << "show_date"
                             << "analog" << QByteArray("true") << true;
    QTest::newRow("lock off") << "action_locked_position"
                              << "locked_position"
                              << "digital" << QByteArray("false") << false;
    QTest::newRow("alerts on") << alerts << "interval_flash_enabled"
                               << "digital" << QByteArray("true") << true;
    QTest::newRow("alerts off") << alerts << "interval_flash_enabled"
                                << "digital" << QByteArray("false") << false;
}

// Compares the whole store and not just one key, so a toggle that also touches another setting
// fails.
void TestContextMenu::toggles_store_the_opposite_of_their_mark() {
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, mode);
    QFETCH(QByteArray, stored);
    QFETCH(bool, marked);

    SettingsManager store;
    store.set_held(settings::mode, mode.toStdString());
    store.set_held(setting_named(key.toStdString()).value(), Json::parse(stored.toStdString()));
    // A schedule and a behaviour the toggles must leave as they are.
    store.set_held(settings::interval_flash_mode, "hourly_only");
    store.set_held(settings::auto_switch_mode, "rotate_analog");
    WatchWindow w(store);
    const QRect geometry = w.geometry();
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QAction* action = named(*menu, name);
    QVERIFY(action);
    QCOMPARE(action->isChecked(), marked);

    // The copy is taken after the window and the menu are built, so the trigger is the one step
    // between it and the comparison. With a stored true the mark is set, and the expected new
    // value is false.
    Json expected = store.all();
    expected[key.toStdString()] = !marked;
    action->trigger();
    COMPARE_JSON(store.all(), expected);
    QCOMPARE(w.geometry(), geometry);
    // Switching the alerts on must not start one; only a preview, a style choice or the schedule
    // should be visible as a flash.
    QVERIFY(!w.flash_active());
}

void TestContextMenu::always_on_top_entry_switches_the_flag_and_keeps_the_window_shown_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("clearing") << true;
    QTest::newRow("setting") << false;
}

// Qt hides a window when its flags change, so the window has to be shown again after the switch.
// The checks on visibility and geometry would catch a gadget that vanished or jumped.
void TestContextMenu::always_on_top_entry_switches_the_flag_and_keeps_the_window_shown() {
    QFETCH(bool, stored);

    SettingsManager store;
    store.set_held(settings::always_on_top, stored);
    WatchWindow w(store);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect geometry = w.geometry();
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QAction* action = named(*menu, QStringLiteral("action_always_on_top"));
    QVERIFY(action);
    QCOMPARE(action->isChecked(), stored);

    action->trigger();
    COMPARE_JSON(store.held(settings::always_on_top), Json(!stored));
    QCOMPARE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint), !stored);
    // The frameless flag is checked too, because setting a fresh set of flags instead of changing
    // one would bring the frame back.
    QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(w.isVisible());
    QCOMPARE(w.geometry(), geometry);
}

void TestContextMenu::window_layer_entries_exclude_each_other_data() {
    QTest::addColumn<bool>("on_top");
    QTest::addColumn<bool>("below");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("on_top_after");
    QTest::addColumn<bool>("below_after");
    QTest::addColumn<Qt::WindowFlags>("layer_after");

    // The first two rows switch from one layer to the other, so a single trigger has to change two
    // settings: true and false become false and true.
    QTest::newRow("below clears on top") << true << false << "action_keep_below" << false << true
                                         << Qt::WindowFlags(Qt::WindowStaysOnBottomHint);
    QTest::newRow("on top clears below") << false << true << "action_always_on_top" << true << false
                                         << Qt::WindowFlags(Qt::WindowStaysOnTopHint);
    QTest::newRow("below off leaves neither")
        << false << true << "action_keep_below" << false << false << Qt::WindowFlags();
    // A hand-edited file with both: below wins, and the on-top entry shows unticked.
    QTest::newRow("both stored, on top ticked")
        << true << true << "action_always_on_top" << true << false
        << Qt::WindowFlags(Qt::WindowStaysOnTopHint);
}

void TestContextMenu::window_layer_entries_exclude_each_other() {
    QFETCH(bool, on_top);
    QFETCH(bool, below);
    QFETCH(QString, entry);
    QFETCH(bool, on_top_after);
    QFETCH(bool, below_after);
    QFETCH(Qt::WindowFlags, layer_after);

    SettingsManager store;
    store.set_held(settings::always_on_top, on_top);
    store.set_held(settings::keep_below, below);
    WatchWindow w(store);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Masks out the other window flags, so the comparisons see the two layer hints and nothing
    // else.
    const Qt::WindowFlags layers = Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint;
    // The stored pair has to be settled when the window is built. Below is tested first, so with
    // both stored the window stays at the bottom.
    QCOMPARE(w.windowFlags() & layers,
             below ? Qt::WindowFlags(Qt::WindowStaysOnBottomHint)
                   : (on_top ? Qt::WindowFlags(Qt::WindowStaysOnTopHint) : Qt::WindowFlags()));
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    // The mark follows the effective layer, not the stored value. With both stored the on-top
    // entry is unticked, so triggering it ticks it, stores true and clears the other setting.
    QCOMPARE(named(*menu, QStringLiteral("action_always_on_top"))->isChecked(), on_top && !below);
    QCOMPARE(named(*menu, QStringLiteral("action_keep_below"))->isChecked(), below);

    named(*menu, entry)->trigger();
    // Both settings are read after the trigger, because a new hint on the window with a stale
    // value in the store would return at the next reading.
    QCOMPARE(store.get(settings::always_on_top), on_top_after);
    QCOMPARE(store.get(settings::keep_below), below_after);
    QCOMPARE(w.windowFlags() & layers, layer_after);
    QVERIFY(w.isVisible());
}

void TestContextMenu::tray_icon_shows_as_stored_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("click_through");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("shown");

    // An empty column leaves the setting alone, so this row tests the default, which is to show
    // the icon.
    QTest::newRow("default") << QByteArray() << false << true << true;
    QTest::newRow("off") << QByteArray("false") << false << true << false;
    QTest::newRow("off as 0") << QByteArray("0") << false << true << false;
    // A word the store cannot tell keeps the default rather than losing the icon.
    QTest::newRow("hand-edited maybe") << QByteArray("\"maybe\"") << false << true << true;
    // Letting clicks through needs the icon to come back by.
    QTest::newRow("off, clicks let through") << QByteArray("false") << true << true << true;
    // The stored wish is true, yet there is no tray to show the icon in, so nothing may be
    // reported as shown.
    QTest::newRow("no tray") << QByteArray("true") << false << false << false;
}

void TestContextMenu::tray_icon_shows_as_stored() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, click_through);
    QFETCH(bool, tray);
    QFETCH(bool, shown);

    SettingsManager store;
    if (!stored.isEmpty())
        store.set_held(settings::tray_icon, Json::parse(stored.toStdString()));
    store.set_held(settings::click_through, click_through);
    WatchWindow w(store);
    // Replaces the question whether the desktop has a tray, so the result does not depend on the
    // machine running the test. The window has been built by now, so the settings are applied
    // again for the answer to count.
    w.set_tray_check([tray] { return tray; });
    w.apply_stored_settings();
    QCOMPARE(w.tray_shown(), shown);
}

void TestContextMenu::clicks_pass_through_only_with_a_tray_data() {
    QTest::addColumn<bool>("tray");
    QTest::newRow("no tray") << false;
    QTest::newRow("a tray") << true;
}

// Keeps the stored choice apart from its effect: the setting is true in both rows, while the
// window lets clicks through only if the tray check says yes.
void TestContextMenu::clicks_pass_through_only_with_a_tray() {
    QFETCH(bool, tray);

    SettingsManager store;
    WatchWindow w(store);
    // Set before the menu is built, as the entry's enabled state and its tool tip are decided from
    // the answer.
    w.set_tray_check([tray] { return tray; });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QAction* through = named(*menu, QStringLiteral("action_click_through"));
    QCOMPARE(through->isEnabled(), tray);
    QCOMPARE(through->toolTip().startsWith(QStringLiteral("No system tray")), !tray);

    // A stored choice takes effect only where a tray can bring the gadget back: without one
    // the entry cannot be chosen, but a file may hold the choice.
    if (tray)
        through->trigger();
    else
        w._toggle_click_through(true);
    QVERIFY(store.get(settings::click_through));
    QCOMPARE(w.clicks_pass_through(), tray);
    // With this flag the window no longer receives mouse input, its own context menu included,
    // which is why a tray is needed as the way back.
    QCOMPARE(w.windowFlags().testFlag(Qt::WindowTransparentForInput), tray);
    QVERIFY(w.isVisible());
}

void TestContextMenu::mode_entries_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("writes");

    QTest::newRow("digital while digital") << "digital"
                                           << "action_mode_digital"
                                           << "digital" << QRect(100, 100, 340, 140) << false;
    // A digital window of 340 by 140 at (100, 100) has its centre at (270, 170). An analog one of
    // 260 by 260 about that point starts at (140, 40).
    QTest::newRow("analog while digital") << "digital"
                                          << "action_mode_analog"
                                          << "analog" << QRect(140, 40, 260, 260) << true;
    QTest::newRow("analog while analog") << "analog"
                                         << "action_mode_analog"
                                         << "analog" << QRect(100, 100, 260, 260) << false;
    // The same step backwards: the analog centre is (230, 230), so the digital window starts at
    // (60, 160).
    QTest::newRow("digital while analog") << "analog"
                                          << "action_mode_digital"
                                          << "digital" << QRect(60, 160, 340, 140) << true;
    // The window keeps its corner because an unknown mode is already drawn at 260 by 260. The
    // stored text still changes, so this row does write.
    QTest::newRow("analog while unknown") << "bogus"
                                          << "action_mode_analog"
                                          << "analog" << QRect(100, 100, 260, 260) << true;
}

// Choosing the mode already in use must neither save nor move the window; the rows with writes set
// to false cover that.
void TestContextMenu::mode_entries() {
    QFETCH(QString, stored);
    QFETCH(QString, name);
    QFETCH(QString, mode);
    QFETCH(QRect, geometry);
    QFETCH(bool, writes);

    SettingsManager store;
    store.set_held(settings::mode, stored.toStdString());
    WatchWindow w(store);
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QAction* action = named(*menu, name);
    QVERIFY(action);

    // Every save rewrites the file, so a missing file shows that nothing was saved.
    QVERIFY(QFile::remove(SETTINGS_FILE()));
    action->trigger();
    QCOMPARE(QFile::exists(SETTINGS_FILE()), writes);
    COMPARE_JSON(store.held(settings::mode), Json(mode.toStdString()));
    QCOMPARE(w.geometry(), geometry);
}

void TestContextMenu::theme_entries_store_and_switch_mode_about_the_centre_data() {
    QTest::addColumn<QString>("stored_mode");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QRect>("geometry");

    // Taken from the end of each list, so the rows stay valid when themes are added or renamed.
    const QString digital_key = get_digital_theme_keys().last();
    const QString analog_key = get_analog_theme_keys().last();
    QTest::newRow("digital theme from the analog face")
        << "analog" << kDigitalThemesMenu << digital_key << "digital" << QRect(60, 160, 340, 140);
    QTest::newRow("digital theme on the digital face")
        << "digital" << kDigitalThemesMenu << digital_key << "digital" << QRect(100, 100, 340, 140);
    // The marked entry still switches the face.
    QTest::newRow("marked analog theme from the digital face")
        << "digital" << kAnalogThemesMenu << QStringLiteral("classic_swiss") << "analog"
        << QRect(140, 40, 260, 260);
    QTest::newRow("analog theme from an unknown mode")
        << "bogus" << kAnalogThemesMenu << analog_key << "analog" << QRect(100, 100, 260, 260);
}

// A theme belongs to one face, so choosing it stores the theme and also switches to that face. The
// window then changes size about its centre, and the new corner is stored with it.
void TestContextMenu::theme_entries_store_and_switch_mode_about_the_centre() {
    QFETCH(QString, stored_mode);
    QFETCH(QString, scope);
    QFETCH(QString, theme);
    QFETCH(QString, mode);
    QFETCH(QRect, geometry);

    const bool digital = scope == kDigitalThemesMenu;
    const std::string key = digital ? "digital_theme" : "analog_theme";
    const QString label = digital ? digital_label(theme) : analog_label(theme);
    // An unknown theme key gives an empty label, and this stops the row before it goes looking for
    // an entry that cannot exist.
    QVERIFY(!label.isEmpty());

    SettingsManager store;
    store.set_held(settings::mode, stored_mode.toStdString());
    // Stored for each row so that classic_swiss is the marked entry in the row that needs it.
    // Triggering a marked entry of an exclusive group leaves its mark as it is, yet Qt still sends
    // triggered, and the face has to follow.
    store.set_held(settings::analog_theme, "classic_swiss");
    WatchWindow w(store);
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QAction* action = named(*menu, (digital ? QStringLiteral("action_theme_digital_")
                                            : QStringLiteral("action_theme_analog_")) +
                                       theme);
    QVERIFY(action);

    action->trigger();
    COMPARE_JSON(store.held(setting_named(key).value()), Json(theme.toStdString()));
    COMPARE_JSON(store.held(settings::mode), Json(mode.toStdString()));
    QCOMPARE(w.geometry(), geometry);
    // The window's corner and the stored corner have to agree, otherwise the gadget would come
    // back at another place.
    COMPARE_JSON(store.held(settings::window_x), Json(geometry.x()));
    COMPARE_JSON(store.held(settings::window_y), Json(geometry.y()));

    // A second menu is built from the store, so the mark seen here proves what was stored and not
    // what the group did in the first menu.
    const std::unique_ptr<QMenu> reopened = w._build_context_menu();
    QCOMPARE(checked_texts(sub_menu(*reopened, scope)->actions()), QStringList{label});
}

void TestContextMenu::style_entries_store_and_preview_even_with_alerts_off_data() {
    QTest::addColumn<QString>("key");
    for (const auto& style : ALERT_STYLES)
        QTest::newRow(qPrintable(style.first)) << style.first;
}

// The setting that enables alerts governs the scheduled ones. Choosing a style has to show it at
// once even when they are off, and must not turn them on.
void TestContextMenu::style_entries_store_and_preview_even_with_alerts_off() {
    QFETCH(QString, key);
    // The rows are made from the same table, so the key is found there; its display name is what
    // the running alert gives as its reason.
    const QString name = ALERT_STYLES.find(key)->name;

    SettingsManager store;
    store.set_held(settings::interval_flash_enabled, false);
    store.set_held(settings::flash_duration, 2.5);
    MonotonicClock clock;
    WatchWindow w(store, clock.seam());
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QAction* action = named(*menu, QStringLiteral("action_flash_style_") + key);
    QVERIFY(action);

    // Moved on from the starting value of 100, so a start time read when the window was built
    // would differ from the one read at the trigger.
    clock.now = 321.0;
    action->trigger();
    COMPARE_JSON(store.held(settings::flash_style), Json(key.toStdString()));
    COMPARE_JSON(store.held(settings::interval_flash_enabled), Json(false));
    QVERIFY(w.flash_active());
    QCOMPARE(w.flash_reason(), name);
    QCOMPARE(w.flash_start_time(), 321.0);
    QCOMPARE(w.flash_duration(), 2.5);
}

void TestContextMenu::style_outside_the_catalogue_previews_as_alert_style() {
    SettingsManager store;
    WatchWindow w(store);
    // No menu entry offers this key, so the handler is called directly. The key is stored as
    // given, and the alert runs under a general reason for want of a display name.
    w._set_flash_style(QStringLiteral("confetti"));
    COMPARE_JSON(store.held(settings::flash_style), Json("confetti"));
    QVERIFY(w.flash_active());
    QCOMPARE(w.flash_reason(), QStringLiteral("Alert Style"));

    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    // With an unknown style stored no entry is marked, and the menu does not fall back to marking
    // the default.
    QCOMPARE(checked_texts(sub_menu(*menu, kAlertStylesMenu)->actions()), QStringList{});
}

void TestContextMenu::preview_restarts_the_alert_with_live_preview() {
    SettingsManager store;
    store.set_held(settings::interval_flash_enabled, false);
    store.set_held(settings::flash_duration, 2.0);
    MonotonicClock clock;
    WatchWindow w(store, clock.seam());
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QAction* preview = named(*menu, QStringLiteral("action_preview_alert"));
    QVERIFY(preview);

    clock.now = 10.0;
    // A running alert with another reason and a length of 0.8 seconds. At 10.5 it is half a second
    // old, so the preview meets an alert still under way.
    w.trigger_visual_flash(0.8, QStringLiteral("Top of the Hour"));
    clock.now = 10.5;
    const Json before = store.all();
    preview->trigger();
    QVERIFY(w.flash_active());
    QCOMPARE(w.flash_reason(), QStringLiteral("Live Preview"));
    // A restart gives 10.5, while an alert merely renamed would keep 10.0. The length comes from
    // the stored 2.0 and not from the 0.8 of the alert it replaces.
    QCOMPARE(w.flash_start_time(), 10.5);
    QCOMPARE(w.flash_duration(), 2.0);
    // The preview changes nothing in the store, the switched-off alerts included.
    COMPARE_JSON(store.all(), before);
}

void TestContextMenu::size_entries_resize_about_the_centre_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("geometry");

    // 340 by 140 times 1.25 is 425 by 175. Centred on (270, 170) the exact corner would be (57.5,
    // 82.5), and the expected whole pixels are (58, 83).
    QTest::newRow("medium, digital") << "digital"
                                     << "action_scale_125" << 1.25 << QRect(58, 83, 425, 175);
    // 680 by 280 about (270, 170) starts at (-70, 30). The negative x is expected: the centre is
    // kept even if the window then reaches past the left edge.
    QTest::newRow("extra large, digital") << "digital"
                                          << "action_scale_200" << 2.0 << QRect(-70, 30, 680, 280);
    // 260 times 0.8 is 208, and half of it taken from the centre at (230, 230) gives 126.
    QTest::newRow("compact, analog") << "analog"
                                     << "action_scale_80" << 0.8 << QRect(126, 126, 208, 208);
    // The current size again: the window stays put instead of creeping up and left.
    QTest::newRow("normal, already normal")
        << "digital"
        << "action_scale_100" << 1.0 << QRect(100, 100, 340, 140);
}

void TestContextMenu::size_entries_resize_about_the_centre() {
    QFETCH(QString, mode);
    QFETCH(QString, name);
    QFETCH(double, scale);
    QFETCH(QRect, geometry);

    SettingsManager store;
    store.set_held(settings::mode, mode.toStdString());
    store.set_held(settings::opacity, 0.75);
    WatchWindow w(store);
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QAction* action = named(*menu, name);
    QVERIFY(action);

    action->trigger();
    COMPARE_JSON(store.held(settings::scale), Json(scale));
    QCOMPARE(w.geometry(), geometry);
    // Equal minimum and maximum sizes fix the window at its size. Both have to move with the
    // scale, or the old limits would hold the window back.
    QCOMPARE(w.minimumSize(), geometry.size());
    QCOMPARE(w.maximumSize(), geometry.size());
    COMPARE_JSON(store.held(settings::window_x), Json(geometry.x()));
    COMPARE_JSON(store.held(settings::window_y), Json(geometry.y()));
    COMPARE_JSON(store.held(settings::mode), Json(mode.toStdString()));
}

void TestContextMenu::opacity_entries_apply_at_once_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("opacity");

    QTest::newRow("solid") << "action_opacity_100" << 1.0;
    QTest::newRow("90") << "action_opacity_90" << 0.9;
    QTest::newRow("75") << "action_opacity_75" << 0.75;
    QTest::newRow("half") << "action_opacity_50" << 0.5;
}

void TestContextMenu::opacity_entries_apply_at_once() {
    QFETCH(QString, name);
    QFETCH(double, opacity);

    SettingsManager store;
    store.set_held(settings::opacity, 0.3);
    WatchWindow w(store);
    // Checks the starting point first, so that the later comparison shows a change and not a value
    // that was there from the beginning.
    QVERIFY(std::abs(w.windowOpacity() - 0.3) < 1.0 / 255);
    const QRect geometry = w.geometry();
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QAction* action = named(*menu, name);
    QVERIFY(action);

    // Straight after the call, with no event processed and no repaint in between.
    action->trigger();
    COMPARE_JSON(store.held(settings::opacity), Json(opacity));
    // The toolkit keeps opacity in steps of 1/255.
    QVERIFY2(std::abs(w.windowOpacity() - opacity) < 1.0 / 255,
             qPrintable(QString::number(w.windowOpacity())));
    QCOMPARE(w.geometry(), geometry);
}

void TestContextMenu::dialog_entries_open_their_dialogs_modally_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dialog_class");

    // The names come from the classes' own meta objects, so they include the namespace and follow
    // a renamed class.
    QTest::newRow("settings") << "action_settings"
                              << QString::fromLatin1(SettingsDialog::staticMetaObject.className());
    QTest::newRow("about") << "action_about"
                           << QString::fromLatin1(AboutDialog::staticMetaObject.className());
}

void TestContextMenu::dialog_entries_open_their_dialogs_modally() {
    QFETCH(QString, name);
    QFETCH(QString, dialog_class);

    SettingsManager store;
    WatchWindow w(store);
    // Shown and exposed first, as the dialog takes this window as its parent and the window has to
    // be visible still when the dialog has closed.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect geometry = w.geometry();
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QAction* action = named(*menu, name);
    QVERIFY(action);

    const Json before = store.all();
    QWidget* parent = nullptr;
    // Returns after the helper has closed the dialog, since trigger() does not come back while the
    // modal loop runs.
    const QString opened = modal_class_opened_by([action] { action->trigger(); }, &parent);
    QCOMPARE(opened, dialog_class);
    QCOMPARE(parent, &w);
    // Closing without Apply changes nothing.
    COMPARE_JSON(store.all(), before);
    QCOMPARE(w.geometry(), geometry);
    QVERIFY(w.isVisible());
}

void TestContextMenu::visit_entry_opens_the_maker_address() {
    SettingsManager store;
    WatchWindow w(store);
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QAction* action = named(*menu, QStringLiteral("action_visit"));
    QVERIFY(action);

    const QUrl maker(COMPANY_URL);
    // Has to exist before the trigger, as the test reads the opened addresses from it. The
    // comparison takes the whole list, so opening the address twice would fail too.
    const FakeOpener opener;
    action->trigger();
    QCOMPARE(opener.urls(), QList<QUrl>{maker});
}

// The second row changes the window flags first, because the window is hidden and shown again for
// that and closing it must still count as closing the last window.
void TestContextMenu::exit_entry_closes_the_window_and_ends_the_program_data() {
    QTest::addColumn<bool>("flags_changed");
    QTest::newRow("as started") << false;
    QTest::newRow("after a change of flags") << true;
}

void TestContextMenu::exit_entry_closes_the_window_and_ends_the_program() {
    QFETCH(bool, flags_changed);

    SettingsManager store;
    WatchWindow w(store);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (flags_changed)
        w._toggle_always_on_top(false);
    const std::unique_ptr<QMenu> menu = w._build_context_menu();
    QAction* action = named(*menu, QStringLiteral("action_exit"));
    QVERIFY(action);

    // The program's own loop, ended by the toolkit once its last window is closed; the
    // guard only keeps a failing run from hanging.
    QApplication::setQuitOnLastWindowClosed(true);
    // Removed after the flag change, which stores a setting of its own, so a file found at the end
    // can only come from leaving.
    QVERIFY(QFile::remove(SETTINGS_FILE()));
    // Queued and not called directly, so the entry runs inside the loop started below. A quit sent
    // before exec() would have no loop to end.
    QTimer::singleShot(0, action, &QAction::trigger);
    QTimer guard;
    guard.setSingleShot(true);
    // The code 99 tells a run ended by the guard from a normal end, which gives 0. The guard
    // allows 20 seconds.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    const int status = QApplication::exec();
    // Put back before the checks, since a failing one returns at once and later tests close
    // windows without wanting the program to end.
    QApplication::setQuitOnLastWindowClosed(false);

    QCOMPARE(status, 0);
    QVERIFY(!w.isVisible());
    // Every setting was stored when it changed; leaving writes nothing more.
    QVERIFY(!QFile::exists(SETTINGS_FILE()));
}

void TestContextMenu::right_click_opens_a_fresh_menu_at_the_pointer() {
    SettingsManager store;
    WatchWindow w(store);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QPoint popup_at;
    QStringList seventh_entries;
    // Fires inside the loop that the open menu runs. Closing the menu there lets sendEvent()
    // return, so the test needs no second thread.
    QTimer dismisser;
    dismisser.setSingleShot(true);
    dismisser.setInterval(0);
    connect(&dismisser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        popup_at = menu->geometry().topLeft();
        // Index 8 counts separators, so it is the entry that differs by mode. value() gives an
        // empty string if the menu is shorter, which fails the comparison later instead of
        // stopping the program.
        seventh_entries << outline(*menu).value(8);
        menu->close();
    });

    const QPoint pointer(20, 10);
    for (const char* mode : {"digital", "analog"}) {
        // Saves the file, which the successful removal on the next line depends on in the second
        // round. The file is gone before the menu opens, so it would reappear if opening saved
        // anything.
        store.set_held(settings::mode, mode);
        QVERIFY(QFile::remove(SETTINGS_FILE()));
        // The timer is single-shot, so it has to be started again for each opening.
        dismisser.start();
        // The event carries the point in window and in screen coordinates. It is sent straight to
        // the window, so the point need not lie inside it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, w.mapFromGlobal(pointer), pointer);
        QCoreApplication::sendEvent(&w, &event);
        QVERIFY(!QFile::exists(SETTINGS_FILE()));
        // Nothing of an opening outlives it.
        QVERIFY(w.findChildren<QMenu*>().isEmpty());
    }
    // Each opening reads the store anew: the mode decides the seventh entry.
    QCOMPARE(seventh_entries, (QStringList{QStringLiteral("24-Hour Format"),
                                           QStringLiteral("Smooth Sweep Second Hand")}));
    // The position is overwritten at each opening, so this compares the second one with the
    // pointer in screen coordinates.
    QCOMPARE(popup_at, pointer);
}

VELVIX_TEST_MAIN(TestContextMenu, QApplication)
#include "tst_context_menu.moc"
