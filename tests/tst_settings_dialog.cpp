/*
 * Drives the settings dialog through its named controls and checks what reaches the store, the
 * JSON file and the gadget window. Most tests follow one path: put values into a SettingsManager,
 * build a SettingsDialog on it, move some controls, press Apply, then compare the store and the
 * file with what the controls showed. The window follows the dialog through one of two links:
 * _connect_settings_dialog also passes on previews, while a plain connection to
 * _on_settings_updated reacts to Apply alone. The store is created first in each test, since the
 * dialog and the window go on using it.
 */
#include "support/dialog_controls.h"
#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/alerts/alert_styles.h"
#include "velvix/core/alarm_list.h"
#include "velvix/core/asset_paths.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/identity.h"
#include "velvix/core/option_catalogues.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"
#include "velvix/dialogs/settings_dialog.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

using namespace velvix;
using namespace velvix::test;
using Json = nlohmann::ordered_json;

namespace {

// ordered_json keeps keys in the order they were inserted, so two objects with the same keys in a
// different order give different vectors. The tests rely on this to check the order of the file
// and of the payload.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    return keys;
}

// The order Apply writes the first release's keys in, which is also their order in the
// signal's payload; a setting added later may come anywhere among them.
const std::vector<std::string> kAppliedKeys = {
    "mode",
    "digital_theme",
    "analog_theme",
    "auto_switch_hourly",
    "auto_switch_mode",
    "show_seconds",
    "smooth_second_hand",
    "use_24h_format",
    "show_date",
    "show_day_of_week",
    "always_on_top",
    "locked_position",
    "scale",
    "opacity",
    "interval_flash_enabled",
    "flash_style",
    "interval_flash_mode",
    "flash_color",
    "flash_duration",
    "flash_intensity",
};

// Counts the saves of the JSON file: each one either creates it or renames a new version over
// it. The kernel queues the events while the save runs, so reading them afterwards involves no
// waiting. It also merges an event into an identical one just before it, which is why the
// temporary names are watched too: they keep two renames onto the same name apart.
class SaveCounter {
public:
    // Counting starts here, so a counter is made just before the step it measures. If the
    // descriptor or the watch cannot be had, for example because the folder does not exist,
    // m_watch stays negative. IN_NONBLOCK lets saves() stop at an empty queue instead of waiting
    // for the next event.
    SaveCounter()
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, APP_DATA_DIR().toLocal8Bit().constData(),
                                        IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO);
    }
    // Closing the descriptor also drops its watch and the events still queued.
    ~SaveCounter() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    SaveCounter(const SaveCounter&) = delete;
    SaveCounter& operator=(const SaveCounter&) = delete;

    // Tests ask this before they count: without a watch the counter would report 0, and a check
    // that nothing was saved would pass for the wrong reason.
    bool valid() const { return m_watch >= 0; }

    // Takes in the events queued since the last call and returns the total since construction, not
    // the difference. After one save it gives 1, on a second call still 1, and after another save
    // 2.
    int saves() {
        // The buffer is read in place as event records, so it needs their alignment.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            // On an empty queue the non-blocking read returns -1, which ends the loop.
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // A rename reports the old name and the new one. Only the arrival counts; the
                // departure is watched just to keep the kernel from merging events.
                const bool lands = (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
                // The name is padded with null bytes up to len, so it is compared as a C string.
                // An event without a name has a len of 0 and no characters to read.
                if (lands && event->len > 0 && qstrcmp(event->name, "settings.json") == 0)
                    ++m_saves;
                // Records vary in length: a fixed part of 16 bytes, then len bytes of name with
                // the padding included. A name field of 16 bytes therefore puts the next record 32
                // bytes further on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_saves;
    }

private:
    int m_fd;
    int m_watch = -1;
    int m_saves = 0;
};

// A dialog wired to its gadget as the gadget wires the dialog it opens.
struct WiredDialog {
    // The body runs after the members below are built, so both ends of the connection exist.
    WiredDialog() { window._connect_settings_dialog(dialog); }
    // The order of these members matters. The store is built first and destroyed last, because the
    // other two refer to it. The dialog goes before the window, its parent, and so has left the
    // parent's list of children before the window deletes what is in it.
    SettingsManager store;
    WatchWindow window{store};
    SettingsDialog dialog{store, DialogImages{}, &window};
};

// A missing button marks the test as failed but returns from this helper only. The calling test
// runs on, so further failures may follow the first.
void click(const QWidget& dialog, const QString& text) {
    QPushButton* target = button(dialog, text);
    QVERIFY2(target, qPrintable(text));
    target->click();
}

void apply(const QWidget& dialog) {
    click(dialog, QStringLiteral("Apply Changes"));
}

// Reads the keys kept in the entries' user data, which are what gets stored, not the texts on
// show.
QStringList item_keys(const QComboBox* combo) {
    QStringList keys;
    for (int i = 0; i < combo->count(); ++i)
        keys << combo->itemData(i, Qt::UserRole).toString();
    return keys;
}

QStringList item_texts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// A catalogue iterates as pairs of key and record; the name in the record is the text the combo
// shows.
template <typename Record> QStringList catalogue_names(const Catalogue<Record>& catalogue) {
    QStringList names;
    for (const auto& entry : catalogue)
        names << entry.second.name;
    return names;
}

QStringList theme_labels(const QList<ThemeLabel>& themes) {
    QStringList labels;
    for (const ThemeLabel& theme : themes)
        labels << theme.second;
    return labels;
}

} // namespace

// Qt Test runs a slot once for each row that its _data partner adds, and calls init() before each
// of these runs.
class TestSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    void init();

    void window_tabs_and_header_texts();
    void pictures_show_when_their_files_load_data();
    void pictures_show_when_their_files_load();
    void installed_pictures_follow_the_files_present();
    void combos_carry_catalogue_keys_in_order();

    void defaults_load_as_stored();
    void stored_choices_select_controls_by_key();
    void stored_value_sets_slider_and_label_alike_data();
    void stored_value_sets_slider_and_label_alike();
    void unknown_key_opens_on_first_entry_and_apply_stores_it_data();
    void unknown_key_opens_on_first_entry_and_apply_stores_it();
    void loading_writes_nothing();

    void slider_round_trip_data();
    void slider_round_trip();
    void apply_writes_twenty_keys_in_one_update();
    void chime_controls_store_a_whole_volume_data();
    void chime_controls_store_a_whole_volume();
    void window_layer_boxes_exclude_each_other();
    void alarms_page_edits_the_stored_list();
    void alarms_page_keeps_what_it_could_not_read();
    void apply_reshapes_the_window_at_once_data();
    void apply_reshapes_the_window_at_once();
    void opacity_reaches_the_window_at_once();

    void flash_preview_shows_its_look_and_stores_nothing_data();
    void flash_preview_shows_its_look_and_stores_nothing();
    void choices_show_on_the_gadget_before_apply();
    void closing_with_unapplied_changes_asks_data();
    void closing_with_unapplied_changes_asks();
    void ok_applies_and_closes();
    void auto_switch_test_steps_from_the_controls_data();
    void auto_switch_test_steps_from_the_controls();

    void return_key_applies_and_never_runs_a_test();
    void window_opens_the_dialog_and_follows_its_apply();

private:
    // Once the question about unapplied changes shows, notes it and presses `button` in it.
    void answer_when_asked(const QString& button);
    // Cleared when a new answer is armed, so that an earlier question cannot count for a later
    // one.
    bool m_asked = false;
};

// Call this before the step that closes the dialog: the question is answered from a timer, which
// fires while the question's own event loop is running inside that step. Called afterwards, it
// would come too late. The result is left in m_asked.
void TestSettingsDialog::answer_when_asked(const QString& button) {
    m_asked = false;
    auto* poll = new QTimer(this);
    const QDeadlineTimer deadline(5000);
    connect(poll, &QTimer::timeout, this, [this, poll, button, deadline] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // The object name picks out the question about unapplied changes, so that no other
            // message box is answered by mistake.
            if (!box || !box->isVisible() || box->objectName() != u"unapplied_changes")
                continue;
            // Noted before the click, because the click ends the question and lets the waiting
            // test go on.
            m_asked = true;
            if (auto* answer = box->findChild<QPushButton*>(button))
                answer->click();
            // This code runs inside the timer's own signal, so the timer is deleted later from the
            // event loop and not on the spot.
            poll->deleteLater();
            return;
        }
        // After 5 seconds without a question the polling ends and m_asked stays false, which the
        // test can then report.
        if (deadline.hasExpired())
            poll->deleteLater();
    });
    poll->start(10);
}

void TestSettingsDialog::init() {
    // Removing the files before each run keeps values saved by one test or data row out of the
    // next, so a new SettingsManager starts from the defaults.
    QVERIFY(remove_store_files());
}

void TestSettingsDialog::window_tabs_and_header_texts() {
    SettingsManager store;
    SettingsDialog dialog(store, DialogImages{});

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Velvix - Settings & Theme Studio"));
    // Equal minimum and maximum sizes mean that the dialog cannot be resized.
    QCOMPARE(dialog.minimumSize(), QSize(580, 660));
    QCOMPARE(dialog.maximumSize(), QSize(580, 660));
    QVERIFY(dialog.isModal());
    // DialogImages{} names no picture files. The dialog then has no window icon, shows an emoji in
    // the header and leaves out the maker's logo, as checked further down.
    QVERIFY(dialog.windowIcon().isNull());

    // Tab bars hide a single ampersand as a shortcut marker, so the shown text needs it doubled.
    auto* tabs = control<QTabWidget>(dialog, "tabs");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 5);
    QCOMPARE(tabs->tabText(0), QStringLiteral("🎨 Mode && Themes"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("⏰ Time && Format"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("🔔 Visual Alerts"));
    QCOMPARE(tabs->tabText(3), QStringLiteral("🖥️ Gadget Window"));
    QCOMPARE(tabs->tabText(4), QStringLiteral("⏰ Alarms"));
    // Every tab shows at once, without scroll buttons hiding the last.
    dialog.show();
    // The tab positions are measured only once the dialog is on the screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QTabBar* bar = tabs->tabBar();
    QVERIFY2(bar->tabRect(bar->count() - 1).right() < tabs->width(),
             qPrintable(QStringLiteral("the tabs need %1 of %2")
                            .arg(bar->tabRect(bar->count() - 1).right())
                            .arg(tabs->width())));

    auto* icon = control<QLabel>(dialog, "header_icon");
    QVERIFY(icon);
    QCOMPARE(icon->text(), QStringLiteral("⚙️"));
    QCOMPARE(icon->styleSheet(), QStringLiteral("font-size: 26px;"));
    QVERIFY(!control<QLabel>(dialog, "maker_logo"));

    auto* link = control<QLabel>(dialog, "maker_link");
    QVERIFY(link);
    // The label does not open the address by itself; QLabel then reports a click through its
    // linkActivated signal.
    QVERIFY(!link->openExternalLinks());
    QCOMPARE(link->textFormat(), Qt::RichText);
    QVERIFY(link->text().contains(QStringLiteral("href=\"%1\"").arg(COMPANY_URL)));
    QVERIFY(link->text().contains(QStringLiteral(">%1</a>").arg(COMPANY_NAME)));

    const QStringList buttons = {QStringLiteral("⚡ Test Hourly Auto-Switch Now"),
                                 QStringLiteral("🧪 Test Visual Alert Now"),
                                 QStringLiteral("Apply Changes"), QStringLiteral("Close")};
    for (const QString& text : buttons)
        QVERIFY2(button(dialog, text), qPrintable(text));
}

void TestSettingsDialog::pictures_show_when_their_files_load_data() {
    QTest::addColumn<QSize>("icon_size");
    QTest::addColumn<QSize>("maker_size");
    QTest::addColumn<QSize>("header_pixmap");
    QTest::addColumn<QSize>("maker_pixmap");

    // The header picture is fitted into 38 × 38 and the logo to a height of 22, both keeping their
    // proportions. So 100 × 50 becomes 38 × 19, and 200 × 100 becomes 44 × 22.
    QTest::newRow("wide pictures")
        << QSize(100, 50) << QSize(200, 100) << QSize(38, 19) << QSize(44, 22);
    // Here the height is the limit for the icon: 40 × 80 becomes 19 × 38. The logo of 10 × 20 is
    // enlarged to 11 × 22, so small pictures are scaled up as well.
    QTest::newRow("tall pictures")
        << QSize(40, 80) << QSize(10, 20) << QSize(19, 38) << QSize(11, 22);
}

void TestSettingsDialog::pictures_show_when_their_files_load() {
    QFETCH(QSize, icon_size);
    QFETCH(QSize, maker_size);
    QFETCH(QSize, header_pixmap);
    QFETCH(QSize, maker_pixmap);

    DialogImages images;
    images.icon = write_picture(QStringLiteral("icon.png"), icon_size);
    images.maker_logo = write_picture(QStringLiteral("maker.png"), maker_size);
    // With an empty path the dialog would show its fallback, and the sizes below would say nothing
    // about scaling.
    QVERIFY(!images.icon.isEmpty() && !images.maker_logo.isEmpty());

    SettingsManager store;
    SettingsDialog dialog(store, images);
    QVERIFY(!dialog.windowIcon().isNull());
    auto* icon = control<QLabel>(dialog, "header_icon");
    QVERIFY(icon);
    QCOMPARE(icon->pixmap().size(), header_pixmap);
    QVERIFY(icon->text().isEmpty());
    auto* maker = control<QLabel>(dialog, "maker_logo");
    QVERIFY(maker);
    QCOMPARE(maker->pixmap().size(), maker_pixmap);
}

void TestSettingsDialog::installed_pictures_follow_the_files_present() {
    // No DialogImages are passed here, so the dialog looks for the installed pictures. They may or
    // may not exist where the test runs, so the checks compare the dialog with what picture_at
    // could load instead of demanding a picture.
    SettingsManager store;
    SettingsDialog dialog(store);
    const bool has_icon = !picture_at(ICON_PATH()).isNull();
    const bool has_maker_logo = !picture_at(QUORVANE_LOGO_PATH()).isNull();

    auto* icon = control<QLabel>(dialog, "header_icon");
    QVERIFY(icon);
    QCOMPARE(!icon->pixmap().isNull(), has_icon);
    QCOMPARE(icon->text().isEmpty(), has_icon);
    QCOMPARE(dialog.windowIcon().isNull(), !has_icon);
    QCOMPARE(control<QLabel>(dialog, "maker_logo") != nullptr, has_maker_logo);
}

void TestSettingsDialog::combos_carry_catalogue_keys_in_order() {
    SettingsManager store;
    SettingsDialog dialog(store, DialogImages{});

    struct Expected {
        const char* name;
        QStringList keys;
        QStringList texts;
    };
    // Keys and texts are compared as whole lists, so a missing, extra or misplaced entry fails.
    // The order counts because the first entry is also the one shown for an unknown key.
    const Expected expected[] = {
        {"combo_dig_theme", get_digital_theme_keys(), theme_labels(get_digital_theme_names())},
        {"combo_ana_theme", get_analog_theme_keys(), theme_labels(get_analog_theme_names())},
        {"combo_auto_mode",
         {"toggle_mode", "rotate_all", "rotate_digital", "rotate_analog"},
         catalogue_names(AUTO_SWITCH_OPTIONS)},
        {"combo_flash_style", ALERT_STYLES.keys(), catalogue_names(ALERT_STYLES)},
        {"combo_interval_mode",
         {"hourly_and_half", "hourly_only"},
         {"Top of the Hour & Half-Hour (:00 and :30)", "Top of the Hour Only (:00)"}},
        {"combo_flash_color",
         {"quorvane_glow", "golden_amber", "radiant_cyan", "emerald_glow", "pure_white"},
         catalogue_names(FLASH_COLOR_PALETTES)},
    };
    for (const Expected& combo_expected : expected) {
        auto* combo = control<QComboBox>(dialog, combo_expected.name);
        QVERIFY2(combo, combo_expected.name);
        QCOMPARE(item_keys(combo), combo_expected.keys);
        QCOMPARE(item_texts(combo), combo_expected.texts);
    }
    // The theme combos above were compared with the registries, which must not be empty.
    QVERIFY(!get_digital_theme_keys().isEmpty());
    QVERIFY(!get_analog_theme_keys().isEmpty());
}

void TestSettingsDialog::defaults_load_as_stored() {
    SettingsManager store;
    SettingsDialog dialog(store, DialogImages{});

    QVERIFY(control<QRadioButton>(dialog, "rb_digital")->isChecked());
    QVERIFY(!control<QRadioButton>(dialog, "rb_analog")->isChecked());
    QCOMPARE(control<QComboBox>(dialog, "combo_dig_theme")->currentData().toString(),
             QStringLiteral("neon_cyber"));
    QCOMPARE(control<QComboBox>(dialog, "combo_ana_theme")->currentData().toString(),
             QStringLiteral("classic_swiss"));

    // The duration slider counts tenths of a second, so 15 stands for 1.5 s.
    QCOMPARE(control<QSlider>(dialog, "slider_flash_duration")->value(), 15);
    QCOMPARE(control<QLabel>(dialog, "lbl_duration_val")->text(), QStringLiteral("1.5s"));
    const char* const percent_sliders[][2] = {{"slider_flash_intensity", "lbl_intensity_val"},
                                              {"slider_scale", "lbl_scale_val"},
                                              {"slider_opacity", "lbl_opacity_val"}};
    // These three sliders count hundredths: a stored 1.0 is position 100.
    for (const auto& [slider, label] : percent_sliders) {
        QCOMPARE(control<QSlider>(dialog, slider)->value(), 100);
        QCOMPARE(control<QLabel>(dialog, label)->text(), QStringLiteral("100%"));
    }

    const std::pair<const char*, bool> checks[] = {
        {"chk_auto_switch", false},   {"chk_seconds", true},       {"chk_smooth_seconds", true},
        {"chk_24h", false},           {"chk_date", true},          {"chk_day", true},
        {"chk_interval_flash", true}, {"chk_always_on_top", true}, {"chk_lock_pos", false}};
    for (const auto& [name, checked] : checks)
        QVERIFY2(control<QCheckBox>(dialog, name)->isChecked() == checked, name);
}

void TestSettingsDialog::stored_choices_select_controls_by_key() {
    SettingsManager store;
    const QStringList digital = get_digital_theme_keys();
    const QStringList analog = get_analog_theme_keys();
    // Each check box value here is the opposite of the default that defaults_load_as_stored
    // expects, so a box the dialog forgot to load would show up.
    Json stored = {
        {"mode", "analog"},
        {"digital_theme", digital.at(3).toStdString()},
        {"analog_theme", analog.at(5).toStdString()},
        {"auto_switch_hourly", true},
        {"auto_switch_mode", "rotate_analog"},
        {"show_seconds", false},
        {"smooth_second_hand", false},
        {"use_24h_format", true},
        {"show_date", false},
        {"show_day_of_week", false},
        {"always_on_top", false},
        {"locked_position", true},
        {"interval_flash_enabled", false},
        {"flash_style", "holographic_scan"},
        {"interval_flash_mode", "hourly_only"},
        {"flash_color", "pure_white"},
    };
    store.update(stored);
    SettingsDialog dialog(store, DialogImages{});

    QVERIFY(control<QRadioButton>(dialog, "rb_analog")->isChecked());
    QVERIFY(!control<QRadioButton>(dialog, "rb_digital")->isChecked());
    // The stored keys were taken from positions 3 and 5 of the theme lists, and the combos must
    // find those same positions again.
    QCOMPARE(control<QComboBox>(dialog, "combo_dig_theme")->currentIndex(), 3);
    QCOMPARE(control<QComboBox>(dialog, "combo_ana_theme")->currentIndex(), 5);
    QCOMPARE(control<QComboBox>(dialog, "combo_auto_mode")->currentIndex(), 3);
    QCOMPARE(control<QComboBox>(dialog, "combo_flash_style")->currentIndex(), 3);
    QCOMPARE(control<QComboBox>(dialog, "combo_interval_mode")->currentIndex(), 1);
    QCOMPARE(control<QComboBox>(dialog, "combo_flash_color")->currentIndex(), 4);
    QVERIFY(control<QCheckBox>(dialog, "chk_auto_switch")->isChecked());
    QVERIFY(!control<QCheckBox>(dialog, "chk_seconds")->isChecked());
    QVERIFY(!control<QCheckBox>(dialog, "chk_smooth_seconds")->isChecked());
    QVERIFY(control<QCheckBox>(dialog, "chk_24h")->isChecked());
    QVERIFY(!control<QCheckBox>(dialog, "chk_date")->isChecked());
    QVERIFY(!control<QCheckBox>(dialog, "chk_day")->isChecked());
    QVERIFY(!control<QCheckBox>(dialog, "chk_always_on_top")->isChecked());
    QVERIFY(control<QCheckBox>(dialog, "chk_lock_pos")->isChecked());
    QVERIFY(!control<QCheckBox>(dialog, "chk_interval_flash")->isChecked());

    // An untouched dialog writes back exactly what it loaded.
    std::optional<Json> payload;
    // An optional tells a signal that never came from one that carried an empty object.
    connect(&dialog, &SettingsDialog::sig_settings_changed, &dialog,
            [&payload](const Json& settings) { payload = settings; });
    apply(dialog);
    QVERIFY(payload.has_value());
    // Only the keys stored above are compared; the payload carries the dialog's other settings
    // too.
    for (const auto& item : stored.items())
        COMPARE_JSON((*payload)[item.key()], item.value());
}

void TestSettingsDialog::stored_value_sets_slider_and_label_alike_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored"); // JSON text, so hand-edited kinds fit in the table
    QTest::addColumn<QByteArray>("slider");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");

    // 1.15 × 100 lies just below 115 in double precision, and the position is truncated.
    QTest::newRow("scale 1.15 truncates")
        << QByteArray("scale") << QByteArray("1.15") << QByteArray("slider_scale")
        << QByteArray("lbl_scale_val") << 114 << QStringLiteral("114%");
    QTest::newRow("opacity 0.55") << QByteArray("opacity") << QByteArray("0.55")
                                  << QByteArray("slider_opacity") << QByteArray("lbl_opacity_val")
                                  << 55 << QStringLiteral("55%");
    // In tenths of a second, 0.8 is position 8.
    QTest::newRow("duration 0.8") << QByteArray("flash_duration") << QByteArray("0.8")
                                  << QByteArray("slider_flash_duration")
                                  << QByteArray("lbl_duration_val") << 8 << QStringLiteral("0.8s");
    // JSON keeps whole numbers and reals apart. A hand-written 1 has to count as 1.0 and so give
    // 100%.
    QTest::newRow("intensity integer 1")
        << QByteArray("flash_intensity") << QByteArray("1") << QByteArray("slider_flash_intensity")
        << QByteArray("lbl_intensity_val") << 100 << QStringLiteral("100%");
    // 0.1 would be position 10, below the slider's lowest, so both the slider and the label show
    // 30.
    QTest::newRow("opacity below range")
        << QByteArray("opacity") << QByteArray("0.1") << QByteArray("slider_opacity")
        << QByteArray("lbl_opacity_val") << 30 << QStringLiteral("30%");
    QTest::newRow("scale above range")
        << QByteArray("scale") << QByteArray("5.0") << QByteArray("slider_scale")
        << QByteArray("lbl_scale_val") << 200 << QStringLiteral("200%");
    // 12 seconds would be position 120; the slider ends at 30, and the label has to say 3.0s, not
    // 12.0s.
    QTest::newRow("duration above range")
        << QByteArray("flash_duration") << QByteArray("12") << QByteArray("slider_flash_duration")
        << QByteArray("lbl_duration_val") << 30 << QStringLiteral("3.0s");
    // -2.5 would be position -25 and is raised to the lowest position, 8.
    QTest::newRow("duration negative")
        << QByteArray("flash_duration") << QByteArray("-2.5") << QByteArray("slider_flash_duration")
        << QByteArray("lbl_duration_val") << 8 << QStringLiteral("0.8s");
    // Multiplied by 100 this is far beyond the range of int, and C++ leaves the conversion of such
    // a double undefined. The value therefore has to be limited before it is converted.
    QTest::newRow("intensity beyond int")
        << QByteArray("flash_intensity") << QByteArray("1e300")
        << QByteArray("slider_flash_intensity") << QByteArray("lbl_intensity_val") << 100
        << QStringLiteral("100%");
    // Text cannot be read as a scale, so the control shows the default of 100%.
    QTest::newRow("scale as text")
        << QByteArray("scale") << QByteArray("\"big\"") << QByteArray("slider_scale")
        << QByteArray("lbl_scale_val") << 100 << QStringLiteral("100%");
    // A null is treated like a value of the wrong kind: the default of 1.5 s is shown.
    QTest::newRow("duration null")
        << QByteArray("flash_duration") << QByteArray("null") << QByteArray("slider_flash_duration")
        << QByteArray("lbl_duration_val") << 15 << QStringLiteral("1.5s");
}

void TestSettingsDialog::stored_value_sets_slider_and_label_alike() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, slider);
    QFETCH(QByteArray, label);
    QFETCH(int, position);
    QFETCH(QString, text);

    SettingsManager store;
    // The value is handed over as parsed JSON and not as a typed value, so that kinds such as text
    // and null can be tried as well.
    store.set_held(setting_named(key.toStdString()).value(), Json::parse(stored.toStdString()));
    SettingsDialog dialog(store, DialogImages{});
    QCOMPARE(control<QSlider>(dialog, slider.constData())->value(), position);
    // The label is checked beside the slider because the two could part: one showing the limited
    // value, the other the stored one.
    QCOMPARE(control<QLabel>(dialog, label.constData())->text(), text);
}

void TestSettingsDialog::unknown_key_opens_on_first_entry_and_apply_stores_it_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("combo");
    QTest::addColumn<QString>("first");

    QTest::newRow("retired digital theme")
        << QByteArray("digital_theme") << QByteArray("\"retired_theme\"")
        << QByteArray("combo_dig_theme") << QStringLiteral("quorvane_corporate");
    QTest::newRow("retired analog theme")
        << QByteArray("analog_theme") << QByteArray("\"retired_dial\"")
        << QByteArray("combo_ana_theme") << QStringLiteral("quorvane_chronometer");
    // Keys are matched with their case, so the capitals make this an unknown theme even though
    // neon_cyber exists.
    QTest::newRow("theme key in capitals")
        << QByteArray("digital_theme") << QByteArray("\"NEON_CYBER\"")
        << QByteArray("combo_dig_theme") << QStringLiteral("quorvane_corporate");
    QTest::newRow("style as a number")
        << QByteArray("flash_style") << QByteArray("3") << QByteArray("combo_flash_style")
        << QStringLiteral("aurora_sweep");
    QTest::newRow("palette null") << QByteArray("flash_color") << QByteArray("null")
                                  << QByteArray("combo_flash_color")
                                  << QStringLiteral("quorvane_glow");
    QTest::newRow("unknown schedule")
        << QByteArray("interval_flash_mode") << QByteArray("\"every_minute\"")
        << QByteArray("combo_interval_mode") << QStringLiteral("hourly_and_half");
}

void TestSettingsDialog::unknown_key_opens_on_first_entry_and_apply_stores_it() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, combo);
    QFETCH(QString, first);

    SettingsManager store;
    store.set_held(setting_named(key.toStdString()).value(), Json::parse(stored.toStdString()));
    SettingsDialog dialog(store, DialogImages{});
    auto* box = control<QComboBox>(dialog, combo.constData());
    // An unknown key must not leave the combo without a selection, as there would then be no key
    // for Apply to store.
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->currentData().toString(), first);

    apply(dialog);
    // Apply stores what the combo shows, although nobody touched it, so the unknown key is
    // replaced in the store and in the file.
    COMPARE_JSON(store.held(setting_named(key.toStdString()).value()), Json(first.toStdString()));
    COMPARE_JSON(read_settings_file()[key.toStdString()], Json(first.toStdString()));
}

void TestSettingsDialog::loading_writes_nothing() {
    SettingsManager store;
    // Both values look different once loaded: the scale shows as 114% and the theme as the first
    // entry. A dialog that wrote back what it shows while loading would therefore change the
    // store.
    store.set_held(settings::scale, 1.15);
    store.set_held(settings::digital_theme, "retired_theme");
    // Removing a file that is not there fails, so these two lines also prove that both files
    // existed. If one is back afterwards, the dialog caused a save.
    QVERIFY(QFile::remove(SETTINGS_FILE()));
    QVERIFY(QFile::remove(native_store_file()));

    SaveCounter counter;
    QVERIFY(counter.valid());
    const Json before = store.all();
    {
        // The inner block destroys the dialog before the checks, so a save made on closing or in
        // the destructor would be counted too.
        SettingsDialog dialog(store, DialogImages{});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.accept();
    }
    QCOMPARE(counter.saves(), 0);
    QVERIFY(!QFile::exists(SETTINGS_FILE()));
    QVERIFY(!QFile::exists(native_store_file()));
    // Without a write to disk the values in memory could still have changed, so they are compared
    // as well.
    QVERIFY(store.all() == before);
}

void TestSettingsDialog::slider_round_trip_data() {
    QTest::addColumn<QByteArray>("slider");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<double>("value");

    QTest::newRow("duration 8") << QByteArray("slider_flash_duration")
                                << QByteArray("lbl_duration_val") << 8 << QStringLiteral("0.8s")
                                << QByteArray("flash_duration") << 0.8;
    // 30 tenths make a whole number of seconds, the case in which a real could turn into an
    // integer on the way to the file.
    QTest::newRow("duration 30") << QByteArray("slider_flash_duration")
                                 << QByteArray("lbl_duration_val") << 30 << QStringLiteral("3.0s")
                                 << QByteArray("flash_duration") << 3.0;
    // The way of converting matters here: 23 / 10 gives the same double as the literal 2.3, while
    // 23 * 0.1 gives 2.3000000000000003.
    QTest::newRow("duration 23") << QByteArray("slider_flash_duration")
                                 << QByteArray("lbl_duration_val") << 23 << QStringLiteral("2.3s")
                                 << QByteArray("flash_duration") << 2.3;
    QTest::newRow("intensity 50") << QByteArray("slider_flash_intensity")
                                  << QByteArray("lbl_intensity_val") << 50 << QStringLiteral("50%")
                                  << QByteArray("flash_intensity") << 0.5;
    QTest::newRow("scale 80") << QByteArray("slider_scale") << QByteArray("lbl_scale_val") << 80
                              << QStringLiteral("80%") << QByteArray("scale") << 0.8;
    QTest::newRow("scale 115") << QByteArray("slider_scale") << QByteArray("lbl_scale_val") << 115
                               << QStringLiteral("115%") << QByteArray("scale") << 1.15;
    QTest::newRow("opacity 30") << QByteArray("slider_opacity") << QByteArray("lbl_opacity_val")
                                << 30 << QStringLiteral("30%") << QByteArray("opacity") << 0.3;
}

void TestSettingsDialog::slider_round_trip() {
    QFETCH(QByteArray, slider);
    QFETCH(QByteArray, label);
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QByteArray, key);
    QFETCH(double, value);

    SettingsManager store;
    SettingsDialog dialog(store, DialogImages{});
    // Setting the slider from code sends the same change signal as dragging it, so the label must
    // follow before Apply is pressed.
    control<QSlider>(dialog, slider.constData())->setValue(position);
    QCOMPARE(control<QLabel>(dialog, label.constData())->text(), text);

    apply(dialog);
    // A real in the store and in the file, even where the value is whole.
    const Json stored = store.held(setting_named(key.toStdString()).value());
    // The kind is checked apart from the value, because a numeric comparison can take 3 and 3.0 as
    // equal.
    QVERIFY2(stored.is_number_float(), stored.dump().c_str());
    COMPARE_JSON(stored, Json(value));
    const Json in_file = read_settings_file()[key.toStdString()];
    QVERIFY(in_file.is_number_float());
    COMPARE_JSON(in_file, Json(value));
}

void TestSettingsDialog::chime_controls_store_a_whole_volume_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    // Zero is a volume like the others and has to be stored as 0, not taken for a missing value.
    QTest::newRow("silent") << 0 << QStringLiteral("0%");
    QTest::newRow("85") << 85 << QStringLiteral("85%");
    QTest::newRow("full") << 100 << QStringLiteral("100%");
}

void TestSettingsDialog::chime_controls_store_a_whole_volume() {
    QFETCH(int, position);
    QFETCH(QString, text);

    SettingsManager store;
    SettingsDialog dialog(store, DialogImages{});
    auto* slider = control<QSlider>(dialog, "slider_chime_volume");
    // The default volume of 60 differs from the positions in the table, so each row really moves
    // the slider.
    QCOMPARE(slider->value(), 60);
    QCOMPARE(control<QLabel>(dialog, "lbl_chime_volume_val")->text(), QStringLiteral("60%"));
    auto* chime = control<QCheckBox>(dialog, "chk_hourly_chime");
    QVERIFY(!chime->isChecked());
    chime->setChecked(true);
    slider->setValue(position);
    QCOMPARE(control<QLabel>(dialog, "lbl_chime_volume_val")->text(), text);

    apply(dialog);
    QVERIFY(store.get(settings::sound_hourly_chime));
    const Json in_file = read_settings_file()["chime_volume"];
    // Unlike scale, opacity and intensity, which are stored as fractions such as 0.85, the volume
    // is stored as the slider's own whole number, here 85.
    QVERIFY2(in_file.is_number_integer(), in_file.dump().c_str());
    COMPARE_JSON(in_file, Json(position));
    COMPARE_JSON(read_settings_file()["sound_hourly_chime"], Json(true));
}

void TestSettingsDialog::window_layer_boxes_exclude_each_other() {
    SettingsManager store;
    SettingsDialog dialog(store, DialogImages{});
    auto* on_top = control<QCheckBox>(dialog, "chk_always_on_top");
    auto* below = control<QCheckBox>(dialog, "chk_keep_below");
    QVERIFY(on_top->isChecked());
    // Checking one box clears the other, and the test does it in both directions. It ends with on
    // top checked, which is the pair of values that Apply must store.
    below->setChecked(true);
    QVERIFY(!on_top->isChecked());
    on_top->setChecked(true);
    QVERIFY(!below->isChecked());
    apply(dialog);
    QVERIFY(store.get(settings::always_on_top));
    QVERIFY(!store.get(settings::keep_below));

    // No tray runs here: nothing could reach a gadget that took no clicks.
    auto* through = control<QCheckBox>(dialog, "chk_click_through");
    QVERIFY(!through->isEnabled());
    QVERIFY(through->toolTip().startsWith(QStringLiteral("No system tray")));
}

void TestSettingsDialog::alarms_page_edits_the_stored_list() {
    SettingsManager store;
    // The whole list is one setting, a JSON array held as text, so every edit on the page ends up
    // in a single string.
    store.set(settings::alarms,
              QStringLiteral(R"([{"time":"06:45","days":[6,7],"label":"Run","enabled":true}])"));
    SettingsDialog dialog(store, DialogImages{});
    // Controls on this page are named after their row, counted from 0; a day button adds the day,
    // from 1 to 7. Days 6 and 7 are in the stored alarm and day 1 is not.
    QCOMPARE(control<QTimeEdit>(dialog, "time_alarm_0")->time(), QTime(6, 45));
    QVERIFY(control<QToolButton>(dialog, "btn_alarm_day_0_6")->isChecked());
    QVERIFY(!control<QToolButton>(dialog, "btn_alarm_day_0_1")->isChecked());
    QCOMPARE(control<QLineEdit>(dialog, "edit_alarm_label_0")->text(), QStringLiteral("Run"));
    // Filling the page from the store must not count as an edit.
    QVERIFY(!dialog.has_unapplied_changes());

    // A second alarm, an hour after the first, set to weekdays with a label; the first off.
    click(dialog, QStringLiteral("➕ Add Alarm"));
    QVERIFY(dialog.has_unapplied_changes());
    // The new row starts one hour after the existing alarm: 06:45 gives 07:45.
    QCOMPARE(control<QTimeEdit>(dialog, "time_alarm_1")->time(), QTime(7, 45));
    control<QTimeEdit>(dialog, "time_alarm_1")->setTime(QTime(7, 30));
    for (int day = 1; day <= 5; ++day)
        control<QToolButton>(dialog,
                             QStringLiteral("btn_alarm_day_1_%1").arg(day).toLatin1().constData())
            ->setChecked(true);
    // The label is typed key by key, as a user would enter it, whereas the other controls are set
    // directly.
    QTest::keyClicks(control<QLineEdit>(dialog, "edit_alarm_label_1"), QStringLiteral("Stand-up"));
    control<QCheckBox>(dialog, "chk_alarm_enabled_0")->setChecked(false);
    apply(dialog);
    // The text is compared exactly, so the order of the keys, the compact form and the ascending
    // days are all part of what is checked.
    QCOMPARE(store.get(settings::alarms),
             QStringLiteral(
                 R"([{"time":"06:45","days":[6,7],"label":"Run","enabled":false},)"
                 R"({"time":"07:30","days":[1,2,3,4,5],"label":"Stand-up","enabled":true}])"));

    // Deleting the first leaves the second, renamed as the first row.
    control<QToolButton>(dialog, "btn_remove_alarm_0")->click();
    // Rows are numbered anew after a removal: the second alarm is now found under the name with 0.
    QCOMPARE(control<QLineEdit>(dialog, "edit_alarm_label_0")->text(), QStringLiteral("Stand-up"));
    apply(dialog);
    QCOMPARE(parse_alarms(store.get(settings::alarms)).alarms.size(), 1);
    QCOMPARE(parse_alarms(store.get(settings::alarms)).alarms.first().label,
             QStringLiteral("Stand-up"));
}

void TestSettingsDialog::alarms_page_keeps_what_it_could_not_read() {
    // There is no hour 31, so the first entry cannot be read. The second has neither days nor an
    // enabled flag and is still accepted.
    const QString stored = QStringLiteral(R"([{"time":"31:00"},{"time":"08:00","label":"Ok"}])");
    SettingsManager store;
    store.set(settings::alarms, stored);
    SettingsDialog dialog(store, DialogImages{});
    // The skipped entry takes up no row, so the readable alarm is row 0 and there is no row 1.
    QCOMPARE(control<QLineEdit>(dialog, "edit_alarm_label_0")->text(), QStringLiteral("Ok"));
    QVERIFY(dialog.findChild<QWidget*>(QStringLiteral("alarm_row_1")) == nullptr);
    // Applying other choices leaves the alarms' text as it was, the entry it skipped included.
    control<QCheckBox>(dialog, "chk_24h")->setChecked(true);
    apply(dialog);
    // Had Apply written the list from the rows on the page, the unreadable entry would be lost.
    // The alarms page was not edited, so its text must come back unchanged.
    QCOMPARE(store.get(settings::alarms), stored);
}

void TestSettingsDialog::apply_writes_twenty_keys_in_one_update() {
    SettingsManager store;
    SettingsDialog dialog(store, DialogImages{});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    control<QRadioButton>(dialog, "rb_analog")->setChecked(true);
    control<QComboBox>(dialog, "combo_ana_theme")->setCurrentIndex(2);
    control<QCheckBox>(dialog, "chk_24h")->setChecked(true);
    control<QCheckBox>(dialog, "chk_auto_switch")->setChecked(true);
    control<QComboBox>(dialog, "combo_auto_mode")->setCurrentIndex(1);
    control<QComboBox>(dialog, "combo_interval_mode")->setCurrentIndex(1);
    control<QSlider>(dialog, "slider_scale")->setValue(150);
    control<QSlider>(dialog, "slider_flash_intensity")->setValue(75);

    std::vector<Json> payloads;
    std::vector<Json> file_at_signal;
    // The handler reads the file while the signal is being sent. What it finds had already been
    // saved by then, which a read after Apply could not show.
    connect(&dialog, &SettingsDialog::sig_settings_changed, &dialog, [&](const Json& settings) {
        payloads.push_back(settings);
        file_at_signal.push_back(read_settings_file());
    });
    // The counter is made only after the controls were moved, so it measures the press of Apply
    // alone.
    SaveCounter counter;
    QVERIFY(counter.valid());
    apply(dialog);

    // Saving key by key would count one save for each key; all the settings have to go out in a
    // single update.
    QCOMPARE(counter.saves(), 1);
    QCOMPARE(payloads.size(), std::size_t{1});
    const Json payload = payloads.front();
    // Exactly the settings the table says the dialog edits, the first release's in their order.
    std::vector<std::string> first_release;
    std::vector<std::string> edited_here;
    // The payload is walked in its own order and newer keys are passed over. Comparing the result
    // with kAppliedKeys then tests both that the old keys are there and how they are ordered.
    for (const std::string& key : keys_of(payload)) {
        if (std::find(kAppliedKeys.begin(), kAppliedKeys.end(), key) != kAppliedKeys.end())
            first_release.push_back(key);
    }
    // The settings table is the authority for what the dialog edits: a row marked for the dialog
    // but missing from the payload fails here, and so does the reverse.
    for (const SettingRow& row : SETTING_ROWS) {
        if (edited_in(row.views, SettingViews::Dialog))
            edited_here.emplace_back(row.name);
    }
    QVERIFY(first_release == kAppliedKeys);
    std::vector<std::string> payload_keys = keys_of(payload);
    // The place of newer settings is not fixed, so both lists are sorted to compare them as sets.
    std::sort(payload_keys.begin(), payload_keys.end());
    std::sort(edited_here.begin(), edited_here.end());
    QVERIFY(payload_keys == edited_here);
    COMPARE_JSON(payload["mode"], Json("analog"));
    COMPARE_JSON(payload["analog_theme"], Json(get_analog_theme_keys().at(2).toStdString()));
    COMPARE_JSON(payload["use_24h_format"], Json(true));
    COMPARE_JSON(payload["auto_switch_hourly"], Json(true));
    COMPARE_JSON(payload["auto_switch_mode"], Json("rotate_all"));
    COMPARE_JSON(payload["interval_flash_mode"], Json("hourly_only"));
    COMPARE_JSON(payload["scale"], Json(1.5));
    COMPARE_JSON(payload["flash_intensity"], Json(0.75));
    COMPARE_JSON(payload["flash_duration"], Json(1.5));

    // The save came before the signal, and the file keeps the store's own order of 23 keys.
    const Json file = file_at_signal.front();
    // The file holds the store's full set of keys, including those the dialog does not edit, in
    // the order of the defaults and not of the payload.
    QVERIFY(keys_of(file) == keys_of(DEFAULT_SETTINGS));
    for (const std::string& key : kAppliedKeys)
        COMPARE_JSON(file[key], payload[key]);
    // This setting is not among the dialog's; it must still be at its default after the update.
    COMPARE_JSON(file["window_x"], Json(100));
    COMPARE_JSON(file["sound_hourly_chime"], Json(false));

    // The dialog stays open, and every further press reports again; with nothing changed it
    // writes nothing, which could only stamp over another gadget's values.
    QVERIFY(dialog.isVisible());
    apply(dialog);
    // saves() gives a running total, so an unchanged 1 means that the second press wrote nothing,
    // though it did send its signal.
    QCOMPARE(counter.saves(), 1);
    QCOMPARE(payloads.size(), std::size_t{2});
    QVERIFY(payloads.back() == payload);
    // A real change after the idle press shows that saving still works.
    control<QSlider>(dialog, "slider_scale")->setValue(125);
    apply(dialog);
    QCOMPARE(counter.saves(), 2);
}

void TestSettingsDialog::apply_reshapes_the_window_at_once_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("on_top");

    // The default window lies at (100, 100), 340 × 140, whose centre is (270, 170).
    QTest::newRow("scale 110 in digital")
        << QByteArray("digital") << QByteArray("scale 110") << QRect(83, 93, 374, 154) << true;
    // A new size keeps the centre. With 260 × 260 about (270, 170), the corner is at 270 - 130 =
    // 140 and 170 - 130 = 40.
    QTest::newRow("analog radio") << QByteArray("digital") << QByteArray("analog radio")
                                  << QRect(140, 40, 260, 260) << true;
    // Stored analog at (100, 100): 260 × 260 with centre (230, 230).
    QTest::newRow("digital radio")
        << QByteArray("analog") << QByteArray("digital radio") << QRect(60, 160, 340, 140) << true;
    // An unchanged size keeps the window where it is.
    QTest::newRow("always on top cleared")
        << QByteArray("digital") << QByteArray("not on top") << QRect(100, 100, 340, 140) << false;
}

void TestSettingsDialog::apply_reshapes_the_window_at_once() {
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, change);
    QFETCH(QRect, geometry);
    QFETCH(bool, on_top);

    SettingsManager store;
    store.set_held(settings::mode, mode.toStdString());
    WatchWindow window(store);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The dialog is declared after its parent window and so destroyed before it, which keeps the
    // window from deleting a dialog that lives on the stack.
    SettingsDialog dialog(store, DialogImages{}, &window);
    if (change == "scale 110")
        control<QSlider>(dialog, "slider_scale")->setValue(110);
    else if (change == "analog radio")
        control<QRadioButton>(dialog, "rb_analog")->setChecked(true);
    else if (change == "digital radio")
        control<QRadioButton>(dialog, "rb_digital")->setChecked(true);
    else
        control<QCheckBox>(dialog, "chk_always_on_top")->setChecked(false);
    // Only the signal of Apply is connected, and only after the control was moved. What happens to
    // the window below therefore comes from Apply and not from a preview.
    connect(&dialog, &SettingsDialog::sig_settings_changed, &window,
            &WatchWindow::_on_settings_updated);
    apply(dialog);

    // For a scale of 110% the size is 340 × 1.1 = 374 by 140 × 1.1 = 154. About the centre (270,
    // 170) this puts the corner at 270 - 187 = 83 and 170 - 77 = 93.
    QCOMPARE(window.geometry(), geometry);
    // The window is held at a fixed size, so both limits have to move with it; an old limit would
    // stop the new size.
    QCOMPARE(window.minimumSize(), geometry.size());
    QCOMPARE(window.maximumSize(), geometry.size());
    QCOMPARE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), on_top);
    // Qt hides a window when its flags change, so the row that clears on top shows here that the
    // window was shown again.
    QVERIFY(window.isVisible());
    // Keeping the centre moves the corner, and the new corner has to be stored as well, or the
    // window would open elsewhere the next time.
    COMPARE_JSON(store.held(settings::window_x), Json(geometry.x()));
    COMPARE_JSON(store.held(settings::window_y), Json(geometry.y()));
    COMPARE_JSON(read_settings_file()["window_x"], Json(geometry.x()));
}

void TestSettingsDialog::opacity_reaches_the_window_at_once() {
    SettingsManager store;
    WatchWindow window(store);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SettingsDialog dialog(store, DialogImages{}, &window);
    connect(&dialog, &SettingsDialog::sig_settings_changed, &window,
            &WatchWindow::_on_settings_updated);

    control<QSlider>(dialog, "slider_opacity")->setValue(30);
    // Moving the slider has no effect on this window yet, since previews are not connected here.
    QCOMPARE(window.windowOpacity(), 1.0);
    apply(dialog);
    COMPARE_JSON(store.held(settings::opacity), Json(0.3));
    // The margin allows for an opacity kept in coarser steps than a double.
    QVERIFY(qAbs(window.windowOpacity() - 0.3) < 0.01);
}

void TestSettingsDialog::flash_preview_shows_its_look_and_stores_nothing_data() {
    QTest::addColumn<bool>("with_window");
    QTest::newRow("gadget window parent") << true;
    QTest::newRow("no parent") << false;
}

void TestSettingsDialog::flash_preview_shows_its_look_and_stores_nothing() {
    QFETCH(bool, with_window);

    SettingsManager store;
    WatchWindow window(store);
    SettingsDialog dialog(store, DialogImages{}, with_window ? &window : nullptr);
    // As the gadget wires the dialog it opens; a dialog of no gadget asks no one.
    if (with_window)
        window._connect_settings_dialog(dialog);

    // Positions 2 and 3 are breathing_halo and emerald_glow, as the store is asked for below. The
    // sliders give 1.2 s and 0.7.
    control<QComboBox>(dialog, "combo_flash_style")->setCurrentIndex(2);
    control<QComboBox>(dialog, "combo_flash_color")->setCurrentIndex(3);
    control<QSlider>(dialog, "slider_flash_duration")->setValue(12);
    control<QSlider>(dialog, "slider_flash_intensity")->setValue(70);
    // Neither the enable box nor the schedule concerns the preview.
    control<QCheckBox>(dialog, "chk_interval_flash")->setChecked(false);
    control<QComboBox>(dialog, "combo_interval_mode")->setCurrentIndex(1);

    // Each request is added to a list, so the comparison covers how many there were as well as
    // what they said.
    QList<std::pair<double, QString>> asked;
    connect(&dialog, &SettingsDialog::sig_preview_alert,
            [&asked](double duration, const QString& reason) {
                asked.append({duration, reason});
            });
    SaveCounter counter;
    QVERIFY(counter.valid());
    click(dialog, QStringLiteral("🧪 Test Visual Alert Now"));
    // Asked whether or not a gadget listens.
    QCOMPARE(asked, (QList<std::pair<double, QString>>{{1.2, QStringLiteral("Settings Preview")}}));

    // The alert reads the dialog's look from the store's preview; nothing is stored.
    QCOMPARE(counter.saves(), 0);
    // While a preview is on, held() answers with the previewed value and all() still gives the
    // stored one. The two groups of checks below depend on this difference.
    COMPARE_JSON(store.held(settings::flash_style), Json("breathing_halo"));
    COMPARE_JSON(store.held(settings::flash_color), Json("emerald_glow"));
    COMPARE_JSON(store.held(settings::flash_duration), Json(1.2));
    COMPARE_JSON(store.held(settings::flash_intensity), Json(0.7));
    const Json stored = store.all();
    COMPARE_JSON(stored["flash_style"], Json("aurora_sweep"));
    COMPARE_JSON(stored["interval_flash_enabled"], Json(true));

    // Without a gadget the request is sent but no one acts on it, so this window stays quiet.
    QCOMPARE(window.flash_active(), with_window);
    if (with_window) {
        QCOMPARE(window.flash_duration(), 1.2);
        QCOMPARE(window.flash_reason(), QStringLiteral("Settings Preview"));
    }

    // Closing and discarding leaves the store as it was.
    answer_when_asked(QStringLiteral("btn_ask_discard"));
    click(dialog, QStringLiteral("Close"));
    // Discarding ends with Accepted too, so the result alone does not tell whether the changes
    // were applied.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The preview has to end together with the dialog; otherwise the discarded look would go on
    // hiding the stored one.
    QVERIFY(!store.previewing());
    COMPARE_JSON(store.held(settings::flash_style), Json("aurora_sweep"));
    COMPARE_JSON(read_settings_file()["flash_style"], Json("aurora_sweep"));
    QCOMPARE(counter.saves(), 0);
}

// Every choice shows on the gadget as it is made, and is stored only by Apply.
void TestSettingsDialog::choices_show_on_the_gadget_before_apply() {
    WiredDialog wired;
    SettingsManager& store = wired.store;
    WatchWindow& window = wired.window;
    SettingsDialog& dialog = wired.dialog;
    SaveCounter counter;
    QVERIFY(counter.valid());

    control<QRadioButton>(dialog, "rb_analog")->setChecked(true);
    // The window takes its analog shape around the old centre (270, 170) as soon as the radio
    // button changes.
    QCOMPARE(window.geometry(), QRect(140, 40, 260, 260));
    control<QSlider>(dialog, "slider_opacity")->setValue(40);
    QVERIFY(qAbs(window.windowOpacity() - 0.4) < 0.01);
    control<QCheckBox>(dialog, "chk_24h")->setChecked(true);
    // get() sees the preview just as held() does, so code that reads a setting needs no knowledge
    // of previews.
    QVERIFY(store.get(settings::use_24h_format));
    QCOMPARE(counter.saves(), 0);
    COMPARE_JSON(read_settings_file()["mode"], Json("digital"));
    // The window already lies at 140, but its place belongs to the preview: the file keeps 100
    // until Apply.
    COMPARE_JSON(read_settings_file()["window_x"], Json(100));
    QVERIFY(dialog.has_unapplied_changes());

    apply(dialog);
    // The count is left open, because the window's new position is stored in addition to the
    // dialog's settings.
    QVERIFY(counter.saves() > 0);
    COMPARE_JSON(read_settings_file()["mode"], Json("analog"));
    COMPARE_JSON(read_settings_file()["window_x"], Json(140));
    COMPARE_JSON(read_settings_file()["use_24h_format"], Json(true));
    QVERIFY(!dialog.has_unapplied_changes());
}

void TestSettingsDialog::closing_with_unapplied_changes_asks_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    // Three ways of closing and three answers make nine rows.
    for (const char* how : {"Close", "Escape", "close button"}) {
        // The row name skips the 8 characters of "btn_ask_", which leaves names such as "Escape,
        // discard".
        for (const char* answer : {"btn_ask_apply", "btn_ask_discard", "btn_ask_cancel"})
            QTest::addRow("%s, %s", how, answer + 8) << how << answer;
    }
}

void TestSettingsDialog::closing_with_unapplied_changes_asks() {
    QFETCH(QString, how);
    QFETCH(QString, answer);
    WiredDialog wired;
    SettingsManager& store = wired.store;
    WatchWindow& window = wired.window;
    SettingsDialog& dialog = wired.dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // One choice left unapplied is what makes the dialog ask at all.
    control<QRadioButton>(dialog, "rb_analog")->setChecked(true);
    QCOMPARE(window.size(), QSize(260, 260));

    // Armed first, since each way of closing below returns only after the question was answered.
    answer_when_asked(answer);
    if (how == u"Close")
        click(dialog, QStringLiteral("Close"));
    else if (how == u"Escape")
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
    QVERIFY2(m_asked, "closing did not ask");

    // Cancelling goes back to the dialog: the preview stays on the gadget and the file is
    // untouched. The checks after this block are for a closed dialog and do not apply.
    if (answer == u"btn_ask_cancel") {
        QVERIFY(dialog.isVisible());
        QVERIFY(store.previewing());
        QCOMPARE(window.size(), QSize(260, 260));
        COMPARE_JSON(read_settings_file()["mode"], Json("digital"));
        return;
    }
    QVERIFY(!dialog.isVisible());
    // Either answer that closes the dialog also ends the preview; they differ only in what remains
    // stored.
    QVERIFY(!store.previewing());
    const bool applied = answer == u"btn_ask_apply";
    COMPARE_JSON(read_settings_file()["mode"], Json(applied ? "analog" : "digital"));
    // Discarded: the gadget is back as stored, where it was.
    QCOMPARE(window.geometry(), applied ? QRect(140, 40, 260, 260) : QRect(100, 100, 340, 140));
}

void TestSettingsDialog::ok_applies_and_closes() {
    WiredDialog wired;
    WatchWindow& window = wired.window;
    SettingsDialog& dialog = wired.dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    control<QSlider>(dialog, "slider_scale")->setValue(125);
    // No answer is armed here, because OK applies first and so leaves nothing to ask about.
    click(dialog, QStringLiteral("OK"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    COMPARE_JSON(read_settings_file()["scale"], Json(1.25));
    // 340 × 1.25 = 425 and 140 × 1.25 = 175.
    QCOMPARE(window.size(), QSize(425, 175));
}

void TestSettingsDialog::auto_switch_test_steps_from_the_controls_data() {
    QTest::addColumn<bool>("with_window");
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<QString>("stored_mode");
    QTest::addColumn<QString>("radio_mode");
    QTest::addColumn<int>("digital_index");
    QTest::addColumn<QString>("next_mode");
    QTest::addColumn<int>("next_digital_index");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QRect>("geometry");

    const QRect digital_home(100, 100, 340, 140);
    const QRect analog_about_centre(140, 40, 260, 260);
    // The wrapping rows start from the last theme, whatever the number of themes, and expect to
    // land on index 0.
    const int last = int(get_digital_theme_keys().size()) - 1;
    const QString first_theme = get_digital_theme_keys().constFirst();

    QTest::newRow("toggle from digital, window")
        << true << "toggle_mode"
        << "digital"
        << "digital" << 1 << "analog" << 1 << "Switched to Analog Mode" << analog_about_centre;
    // This window is not connected to the dialog, so it keeps its place while the dialog's own
    // controls still step on.
    QTest::newRow("toggle from digital, no parent")
        << false << "toggle_mode"
        << "digital"
        << "digital" << 1 << "analog" << 1 << "Switched to Analog Mode" << digital_home;
    // The step starts from the radio button and not from the stored mode: analog on the controls
    // switches to digital, although the store says digital already. The window returns to its
    // first place, since both changes keep its centre.
    QTest::newRow("radio differs from the store")
        << true << "toggle_mode"
        << "digital"
        << "analog" << 1 << "digital" << 1 << "Switched to Digital Mode" << digital_home;
    QTest::newRow("rotate digital wraps, window")
        << true << "rotate_digital"
        << "digital"
        << "digital" << last << "digital" << 0 << QStringLiteral("Digital Theme · ") + first_theme
        << digital_home;
    QTest::newRow("rotate digital wraps, no parent")
        << false << "rotate_digital"
        << "digital"
        << "digital" << last << "digital" << 0 << QStringLiteral("Digital Theme · ") + first_theme
        << digital_home;
}

void TestSettingsDialog::auto_switch_test_steps_from_the_controls() {
    QFETCH(bool, with_window);
    QFETCH(QString, behaviour);
    QFETCH(QString, stored_mode);
    QFETCH(QString, radio_mode);
    QFETCH(int, digital_index);
    QFETCH(QString, next_mode);
    QFETCH(int, next_digital_index);
    QFETCH(QString, description);
    QFETCH(QRect, geometry);

    SettingsManager store;
    store.set_held(settings::mode, stored_mode.toStdString());
    // Interval alerts are switched off, so the alert found at the end can only come from the test
    // button.
    store.set_held(settings::interval_flash_enabled, false);
    WatchWindow window(store);
    SettingsDialog dialog(store, DialogImages{}, with_window ? &window : nullptr);
    // As the gadget wires the dialog it opens; a dialog of no gadget asks no one.
    if (with_window)
        window._connect_settings_dialog(dialog);

    auto* digital_combo = control<QComboBox>(dialog, "combo_dig_theme");
    auto* analog_combo = control<QComboBox>(dialog, "combo_ana_theme");
    const int analog_index = analog_combo->currentIndex();
    // The entry is looked up by its key, which keeps the rows independent of the order in the
    // combo.
    control<QComboBox>(dialog, "combo_auto_mode")
        ->setCurrentIndex(control<QComboBox>(dialog, "combo_auto_mode")->findData(behaviour));
    control<QRadioButton>(dialog, radio_mode == MODE_DIGITAL ? "rb_digital" : "rb_analog")
        ->setChecked(true);
    digital_combo->setCurrentIndex(digital_index);
    // Taken after the controls were set, so a later difference comes from the test button alone.
    const Json before = store.all();
    QStringList asked;
    // The four parts of a request go into one flat list, so a second request would make eight
    // strings and fail the comparison.
    connect(&dialog, &SettingsDialog::sig_test_hourly_switch, [&asked](const NextState& next) {
        asked << next.mode << next.digital_theme << next.analog_theme << next.description;
    });

    click(dialog, QStringLiteral("⚡ Test Hourly Auto-Switch Now"));
    // The switch the controls now show, asked whether or not a gadget listens.
    QCOMPARE(asked, (QStringList{next_mode, digital_combo->currentData().toString(),
                                 analog_combo->currentData().toString(), description}));

    // The step also moves the dialog's controls, so a second press would go on from there instead
    // of repeating the first step.
    QCOMPARE(control<QRadioButton>(dialog, "rb_digital")->isChecked(), next_mode == MODE_DIGITAL);
    QCOMPARE(control<QRadioButton>(dialog, "rb_analog")->isChecked(), next_mode != MODE_DIGITAL);
    QCOMPARE(digital_combo->currentIndex(), next_digital_index);
    QCOMPARE(analog_combo->currentIndex(), analog_index);
    QCOMPARE(window.geometry(), geometry);

    if (!with_window) {
        // With no gadget connected the button changes only the controls: the stored values stay as
        // they were.
        QVERIFY(store.all() == before);
        QVERIFY(!window.flash_active());
        return;
    }
    // With a gadget the new state can be read from the store without pressing Apply.
    COMPARE_JSON(store.held(settings::mode), Json(next_mode.toStdString()));
    COMPARE_JSON(store.held(settings::digital_theme),
                 Json(digital_combo->currentData().toString().toStdString()));
    COMPARE_JSON(store.held(settings::analog_theme),
                 Json(analog_combo->currentData().toString().toStdString()));
    // The test asks for the alert whether or not interval alerts are enabled, for the stored
    // duration.
    QVERIFY(window.flash_active());
    QCOMPARE(window.flash_reason(), QStringLiteral("Hourly Switch · ") + description);
    QCOMPARE(window.flash_duration(), 1.5);
}

void TestSettingsDialog::return_key_applies_and_never_runs_a_test() {
    SettingsManager store;
    WatchWindow window(store);
    SettingsDialog dialog(store, DialogImages{}, &window);
    connect(&dialog, &SettingsDialog::sig_settings_changed, &window,
            &WatchWindow::_on_settings_updated);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    control<QSlider>(dialog, "slider_scale")->setValue(110);
    // Return presses the dialog's default button, which must be Apply and neither of the two test
    // buttons.
    QTest::keyClick(&dialog, Qt::Key_Return);

    QCOMPARE(window.size(), QSize(374, 154));
    // The mode would have changed if Return had run the switch test, and a flash would be active
    // if it had run the alert test.
    COMPARE_JSON(store.held(settings::mode), Json("digital"));
    QVERIFY(!window.flash_active());
    // Still open, so Return did not act as OK either.
    QVERIFY(dialog.isVisible());
}

void TestSettingsDialog::window_opens_the_dialog_and_follows_its_apply() {
    SettingsManager store;
    WatchWindow window(store);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QWidget* seen_parent = nullptr;
    bool seen_modal = false;
    // Queued before the dialog is opened, because the call that opens it returns only once the
    // dialog is closed. The timer fires inside the dialog's own event loop and works the dialog
    // from there.
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            // The findings are kept in variables and compared after the loop has ended: a failing
            // check in here would only leave the lambda, and the dialog would stay open.
            seen_parent = dialog->parentWidget();
            seen_modal = dialog->isModal();
            control<QSlider>(*dialog, "slider_scale")->setValue(110);
            apply(*dialog);
            // The change was applied just before, so closing asks no question that would need an
            // answer.
            click(*dialog, QStringLiteral("Close"));
        }
        // Never leave the modal loop running, whatever was found.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Reaches dialogs of other kinds too, such as a question left open, since one of them
            // would be enough to keep the call below from returning.
            if (auto* open = qobject_cast<QDialog*>(top); open && open->isVisible())
                open->reject();
        }
    });
    window._open_settings_dialog();

    QCOMPARE(seen_parent, &window);
    QVERIFY(seen_modal);
    // The same place and size as for a scale of 110% applied through a hand-made connection, which
    // shows that the window connects the dialogs it opens by itself.
    QCOMPARE(window.geometry(), QRect(83, 93, 374, 154));
    QVERIFY(window.isVisible());
    // Every opening builds a dialog of its own and nothing of it survives.
    QVERIFY(window.findChildren<SettingsDialog*>().isEmpty());
}

VELVIX_TEST_MAIN(TestSettingsDialog, QApplication)
#include "tst_settings_dialog.moc"
