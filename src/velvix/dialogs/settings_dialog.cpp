/*
 * Runs the settings dialog: it lays out the tabs, previews choices while the user edits, and
 * stores them on Apply or OK. A changed control leads to _preview_choices(), which hands the shown
 * values to the settings manager and emits a signal; _apply_and_save() ends the preview, writes
 * the store and emits another. _applied holds the values last loaded or stored, and done()
 * compares the controls with it before closing. Controls must exist before they are looked up by
 * name, loaded or connected, which fixes the order of steps in the constructor.
 */
#include "velvix/dialogs/settings_dialog.h"

#include "velvix/core/autostart.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/identity.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/time_engine.h"
#include "velvix/core/utf8.h"
#include "velvix/dialogs/close_button.h"
#include "velvix/dialogs/dialog_styles.h"
#include "velvix/dialogs/link_opener.h"
#include "velvix/dialogs/mnemonic_text.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace velvix {

namespace {

// A tab page in a scroll area, so a dialog cut to a short screen keeps every control
// reachable; where the dialog has its full size nothing scrolls and nothing looks different.
QScrollArea* scrolling(QWidget* page) {
    // The area takes ownership of the page, and adding it to the tabs gives the area an owner in
    // turn.
    auto* area = new QScrollArea;
    area->setWidget(page);
    // Lets the page follow the width of the tab; without it the page would stay at its own
    // preferred size.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    area->horizontalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    // Scrolling is vertical only, so a page has to fit the width of the dialog.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

// The indicator rules are ours: under the dark background the toolkit draws the boxes of
// unchecked check boxes and radio buttons in the background colour, so they vanish.
constexpr auto kDialogStyle =
    "* { background-color: #0B0F19; color: #F3F4F6; font-family: 'Segoe UI', sans-serif; }"
    "QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; "
    "border: 1px solid #4B5563; background-color: #111827; }"
    "QCheckBox::indicator { border-radius: 3px; }"
    "QRadioButton::indicator { border-radius: 8px; }"
    "QCheckBox::indicator:checked, QRadioButton::indicator:checked { "
    "background-color: #38BDF8; border-color: #38BDF8; }"
    "QCheckBox:disabled { color: #6B7280; }"
    "QCheckBox::indicator:disabled { border-color: #374151; background-color: #0B0F19; }";
constexpr auto kHeaderStyle = "background-color: #111827; border: 1px solid #1F2937; "
                              "border-radius: 8px; padding: 6px;";
constexpr auto kHeaderIconStyle = "background: transparent; border: none;";
// For the emoji that header_picture_label() is handed along with the picture.
constexpr auto kHeaderIconFallbackStyle = "font-size: 26px;";
constexpr auto kHeaderTitleStyle = "font-size: 14px; font-weight: 900; color: #38BDF8; "
                                   "letter-spacing: 1px; border: none;";
constexpr auto kHeaderSubtitleStyle = "font-size: 11px; color: #9CA3AF; border: none;";
// The five bold tab labels are wider than the fixed dialog at the default 10 pt in the Linux
// stand-in for Segoe UI; a smaller size and narrower padding keep all five in view instead of
// behind scroll arrows.
constexpr auto kTabStyle =
    "QTabWidget::pane { border: 1px solid #1F2937; background: #111827; border-radius: 6px; }"
    "QTabBar::tab { background: #0B0F19; color: #9CA3AF; padding: 8px 6px; "
    "font-weight: bold; font-size: 8.5pt; }"
    "QTabBar::tab:selected { color: #38BDF8; background: #111827; "
    "border-bottom: 2px solid #38BDF8; }";
constexpr auto kAutoSwitchButtonStyle = "background-color: #2563EB; color: white; "
                                        "font-weight: bold; padding: 6px 12px; "
                                        "border-radius: 6px; border: none;";
// The gradient runs from left to right across the button, as only x changes between its two ends.
constexpr auto kFlashButtonStyle =
    "background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 #0284C7, stop: 1 #F97316);"
    " color: white; font-weight: bold; padding: 8px 14px; border-radius: 6px; border: none;";
constexpr auto kMakerLinkStyle = "color: #F97316; text-decoration: none; font-size: 11px; "
                                 "font-weight: bold;";
constexpr auto kApplyStyle = "background-color: #2563EB; color: white; font-weight: bold; "
                             "padding: 6px 14px; border-radius: 6px;";
// Both sizes are in pixels; the logo's width follows from its height.
constexpr int kHeaderIconSize = 38;
constexpr int kMakerLogoHeight = 22;

} // namespace

// Uses the installed pictures; the constructor below takes them from the caller and does all the
// work.
SettingsDialog::SettingsDialog(SettingsManager& settings_manager, QWidget* parent)
    : SettingsDialog(settings_manager, DialogImages::installed(), parent) {}

// Keeps a reference to the settings manager, which must outlive the dialog: even the destructor
// uses it.
SettingsDialog::SettingsDialog(SettingsManager& settings_manager, const DialogImages& images,
                               QWidget* parent)
    : QDialog(parent)
    , sm(settings_manager)
    , _controls(settings_manager)
    , _applied(std::make_unique<nlohmann::ordered_json>()) {
    setWindowTitle(APP_NAME + QStringLiteral(" - Settings & Theme Studio"));
    setFixedSize(580, 660);
    setModal(true);
    const QPixmap icon = picture_at(images.icon);
    // Without a picture the window keeps the icon it would have had anyway.
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));
    setStyleSheet(QLatin1String(kDialogStyle));
    _build_ui(images);
    // Needs the finished controls, and comes before loading so that it already applies to stored
    // values. If both were stored as on, only chk_keep_below would stay checked: its row is loaded
    // later and clears the other box.
    _exclude_each_other(QStringLiteral("chk_always_on_top"), QStringLiteral("chk_keep_below"));
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Nothing could reach a gadget that lets every click through without its tray icon.
        auto* through = findChild<QCheckBox*>(QStringLiteral("chk_click_through"));
        // Disabled only against clicks: loading still sets the box, and values() still reports it,
        // so the stored choice survives an Apply.
        through->setEnabled(false);
        through->setToolTip(QStringLiteral("No system tray is running: with clicks passing "
                                           "through, nothing could reach the gadget."));
    }
    // Loaded before the connection below exists, so opening the dialog starts no preview. The
    // _loading test covers loading while the connection stands.
    _load_current_values();
    _controls.on_change(*this, [this] {
        if (!_loading)
            _preview_choices();
    });
}

// Covers a dialog destroyed without done(), for instance along with its parent, so that no preview
// outlives it. No signal is emitted this late.
SettingsDialog::~SettingsDialog() {
    if (sm.previewing())
        sm.end_preview();
}

// Compares values instead of remembering edits, so a choice changed and then changed back does not
// count as a change.
bool SettingsDialog::has_unapplied_changes() const {
    return _controls.values() != *_applied;
}

// Hands over the full set of shown values, not just the changed one, and emits the signal
// afterwards so that listeners find the preview in place.
void SettingsDialog::_preview_choices() {
    sm.preview(_controls.values());
    emit sig_preview_changed();
}

// Silent when no preview is running, so done() can call it whether or not something was changed or
// has just been applied.
void SettingsDialog::_end_preview() {
    if (!sm.previewing())
        return;
    sm.end_preview();
    emit sig_preview_changed();
}

// QDialog sends accept(), reject(), Escape and the window's close button through here, so the
// question is asked in one place for all of them. After OK the values are already applied and it
// does not appear.
void SettingsDialog::done(int result) {
    if (has_unapplied_changes()) {
        QMessageBox ask(QMessageBox::Question, windowTitle(),
                        QStringLiteral("Apply the changes you made before closing?"),
                        QMessageBox::NoButton, this);
        ask.setObjectName(QStringLiteral("unapplied_changes"));
        QPushButton* apply = ask.addButton(QStringLiteral("&Apply"), QMessageBox::AcceptRole);
        apply->setObjectName(QStringLiteral("btn_ask_apply"));
        QPushButton* discard =
            ask.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
        discard->setObjectName(QStringLiteral("btn_ask_discard"));
        QPushButton* cancel = ask.addButton(QStringLiteral("&Cancel"), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("btn_ask_cancel"));
        // Return applies the changes, while Escape cancels and keeps the dialog open, so neither
        // key discards them.
        ask.setDefaultButton(apply);
        ask.setEscapeButton(cancel);
        // Blocks until an answer is given. The buttons belong to the message box, which lives to
        // the end of this block, so comparing with their pointers afterwards is valid.
        ask.exec();
        // Three outcomes: Apply stores and closes, Discard closes only, and anything else returns
        // early with the dialog and its preview still standing.
        if (ask.clickedButton() == apply)
            _apply_and_save();
        else if (ask.clickedButton() != discard)
            return;
    }
    // After Discard this takes the preview back; after Apply there is none left and it does
    // nothing.
    _end_preview();
    QDialog::done(result);
}

// Creates the widgets without a parent; the layouts and tabs they are added to adopt them. The
// object names matter beyond styling: the constructor and show_alarms() find widgets by them.
void SettingsDialog::_build_ui(const DialogImages& images) {
    auto* main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(16, 16, 16, 16);
    main_layout->setSpacing(12);

    auto* header = new QFrame;
    header->setStyleSheet(QLatin1String(kHeaderStyle));
    auto* header_layout = new QHBoxLayout(header);
    header_layout->addWidget(header_picture_label(
        QStringLiteral("header_icon"), picture_at(images.icon), kHeaderIconSize, kHeaderIconStyle,
        QStringLiteral("⚙️"), kHeaderIconFallbackStyle));
    auto* title_column = new QVBoxLayout;
    title_column->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("VELVIX SETTINGS & THEMES"));
    title->setStyleSheet(QLatin1String(kHeaderTitleStyle));
    auto* subtitle = new QLabel(
        QStringLiteral("Configure display modes, visual interval alerts, themes, and gadget "
                       "physics."));
    subtitle->setStyleSheet(QLatin1String(kHeaderSubtitleStyle));
    title_column->addWidget(title);
    title_column->addWidget(subtitle);
    // The stretch gives the title column the width left beside the picture.
    header_layout->addLayout(title_column, 1);
    main_layout->addWidget(header);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setStyleSheet(QLatin1String(kTabStyle));

    // Mode & Themes
    auto* themes_page = new QWidget;
    auto* themes_layout = new QVBoxLayout(themes_page);
    themes_layout->setSpacing(12);

    // These rows bring group boxes of their own, so they go straight onto the page, unlike the
    // auto-switch rows, which share the box made below.
    _controls.place(ControlSection::Themes, *themes_layout);

    auto* switch_group =
        new QGroupBox(QStringLiteral("🔄 Hourly Auto-Switch Studio (Digital ↔ Analog)"));
    switch_group->setStyleSheet(QLatin1String(kGroupStyle));
    auto* switch_layout = new QVBoxLayout(switch_group);
    switch_layout->setSpacing(8);
    _controls.place(ControlSection::AutoSwitch, *switch_layout);
    auto* btn_test_auto_switch = new QPushButton(QStringLiteral("⚡ Test Hourly Auto-Switch Now"));
    btn_test_auto_switch->setObjectName(QStringLiteral("btn_test_auto_switch"));
    btn_test_auto_switch->setStyleSheet(QLatin1String(kAutoSwitchButtonStyle));
    // The test buttons act on the gadget at once; Return must not reach them by default.
    btn_test_auto_switch->setAutoDefault(false);
    connect(btn_test_auto_switch, &QPushButton::clicked, this, &SettingsDialog::_test_auto_switch);
    switch_layout->addWidget(btn_test_auto_switch);
    themes_layout->addWidget(switch_group);
    // Takes up the spare height, so the groups stay together at the top.
    themes_layout->addStretch();
    // The tab bar would swallow the ampersand in this title, so it is doubled. Titles without one
    // are passed as they are.
    tabs->addTab(scrolling(themes_page), shown_literally(QStringLiteral("🎨 Mode & Themes")));

    // Time & Format
    auto* time_page = new QWidget;
    auto* time_layout = new QVBoxLayout(time_page);
    time_layout->setSpacing(10);
    _controls.place(ControlSection::Time, *time_layout);
    time_layout->addStretch();
    tabs->addTab(scrolling(time_page), shown_literally(QStringLiteral("⏰ Time & Format")));

    // Visual Alerts
    auto* alerts_page = new QWidget;
    auto* alerts_layout = new QVBoxLayout(alerts_page);
    alerts_layout->setSpacing(12);
    auto* alert_group = new QGroupBox(QStringLiteral("🔔 Interval Visual Alerts"));
    alert_group->setStyleSheet(QLatin1String(kGroupStyle));
    auto* alert_layout = new QVBoxLayout(alert_group);
    alert_layout->setSpacing(10);
    _controls.place(ControlSection::Alerts, *alert_layout);

    auto* btn_test_flash = new QPushButton(QStringLiteral("🧪 Test Visual Alert Now"));
    btn_test_flash->setObjectName(QStringLiteral("btn_test_flash"));
    btn_test_flash->setStyleSheet(QLatin1String(kFlashButtonStyle));
    // As with the other test button, this keeps Return from setting off an alert.
    btn_test_flash->setAutoDefault(false);
    connect(btn_test_flash, &QPushButton::clicked, this, &SettingsDialog::_test_flash_preview);
    alert_layout->addWidget(btn_test_flash);
    alerts_layout->addWidget(alert_group);
    alerts_layout->addStretch();
    tabs->addTab(scrolling(alerts_page), QStringLiteral("🔔 Visual Alerts"));

    // Gadget Window
    auto* window_page = new QWidget;
    auto* window_layout = new QVBoxLayout(window_page);
    window_layout->setSpacing(12);
    chk_start_at_login = new QCheckBox(QStringLiteral("Start Velvix at login"));
    chk_start_at_login->setObjectName(QStringLiteral("chk_start_at_login"));
    // Starting at login is no setting: it goes between the window's check boxes and sliders.
    _controls.place(ControlSection::Window, *window_layout, Placing::CheckBoxes);
    window_layout->addWidget(chk_start_at_login);
    // Stays hidden until _apply_and_save() fails to change the login start, then shows the reason
    // right under the check box.
    label_start_at_login_problem = new QLabel;
    label_start_at_login_problem->setObjectName(QStringLiteral("label_start_at_login_problem"));
    label_start_at_login_problem->setWordWrap(true);
    label_start_at_login_problem->setStyleSheet(QStringLiteral("color: #FCA5A5;"));
    // Lets the user select the reason and copy it.
    label_start_at_login_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_start_at_login_problem->hide();
    window_layout->addWidget(label_start_at_login_problem);
    // The second half of the section, so the sliders follow below the login box and its message.
    _controls.place(ControlSection::Window, *window_layout, Placing::OtherControls);
    window_layout->addStretch();
    tabs->addTab(scrolling(window_page), QStringLiteral("🖥️ Gadget Window"));

    auto* alarms_page = new QWidget;
    // show_alarms() looks for this name, because the tab itself holds the scroll area around the
    // page.
    alarms_page->setObjectName(QStringLiteral("page_alarms"));
    auto* alarms_layout = new QVBoxLayout(alarms_page);
    alarms_layout->setSpacing(10);
    auto* alarms_hint = new QLabel(QStringLiteral(
        "An alarm rings with its label on the gadget, and with the chime when it is on, until "
        "you click the gadget or for a minute. Its menu offers a snooze while it rings."));
    alarms_hint->setWordWrap(true);
    alarms_hint->setStyleSheet(QStringLiteral("color: #9CA3AF;"));
    alarms_layout->addWidget(alarms_hint);
    _controls.place(ControlSection::Alarms, *alarms_layout);
    alarms_layout->addStretch();
    tabs->addTab(scrolling(alarms_page), QStringLiteral("⏰ Alarms"));

    // The tabs get the height that the header and footer leave.
    main_layout->addWidget(tabs, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    const QPixmap maker_logo = picture_at(images.maker_logo);
    // Without a logo the footer simply begins with the link.
    if (!maker_logo.isNull()) {
        auto* logo = new QLabel;
        logo->setObjectName(QStringLiteral("maker_logo"));
        // The width scales along with the height: a logo of 440 by 110 becomes 88 by 22.
        logo->setPixmap(maker_logo.scaledToHeight(kMakerLogoHeight, Qt::SmoothTransformation));
        footer->addWidget(logo);
    }
    // The address and the name are escaped because they become part of HTML. All three texts go
    // into one arg() call, which fills the places in a single pass, so a percent sign followed by
    // a digit in the address is not taken for a place marker.
    auto* maker_link =
        new QLabel(QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>")
                       .arg(COMPANY_URL.toHtmlEscaped(), QLatin1String(kMakerLinkStyle),
                            COMPANY_NAME.toHtmlEscaped()));
    maker_link->setObjectName(QStringLiteral("maker_link"));
    maker_link->setTextFormat(Qt::RichText);
    // Clicks on the link go through open_link(), which can tell the user when no browser opens.
    route_links(*maker_link);
    footer->addWidget(maker_link);
    footer->addStretch();
    auto* apply = new QPushButton(QStringLiteral("Apply Changes"));
    apply->setObjectName(QStringLiteral("btn_apply"));
    apply->setStyleSheet(QLatin1String(kApplyStyle));
    connect(apply, &QPushButton::clicked, this, &SettingsDialog::_apply_and_save);
    footer->addWidget(apply);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btn_ok"));
    ok->setStyleSheet(QLatin1String(kApplyStyle));
    // Applying comes before accept(): done() then finds nothing unapplied and closes without
    // asking.
    connect(ok, &QPushButton::clicked, this, [this] {
        _apply_and_save();
        accept();
    });
    footer->addWidget(ok);
    footer->addWidget(make_close_button(*this));
    main_layout->addLayout(footer);
}

// Both boxes must already exist under these names, as the lookups are used without a null test.
// Either may be on alone, or both off.
void SettingsDialog::_exclude_each_other(const QString& first, const QString& second) {
    auto* a = findChild<QCheckBox*>(first);
    auto* b = findChild<QCheckBox*>(second);
    // Reacts to switching on only. The setChecked(false) it causes is ignored by the opposite
    // connection, so the two cannot call each other in a loop.
    connect(a, &QCheckBox::toggled, b, [b](bool on) {
        if (on)
            b->setChecked(false);
    });
    connect(b, &QCheckBox::toggled, a, [a](bool on) {
        if (on)
            a->setChecked(false);
    });
}

void SettingsDialog::show_alarms() {
    auto* tabs = findChild<QTabWidget*>(QStringLiteral("tabs"));
    for (int index = 0; index < tabs->count(); ++index) {
        // The search goes down through the scroll area to the page inside it, so the tab is found
        // whatever its position or title.
        if (tabs->widget(index)->findChild<QWidget*>(QStringLiteral("page_alarms")) != nullptr)
            tabs->setCurrentIndex(index);
    }
}

// The flag holds back the preview while load() sets one control after the other; otherwise
// half-loaded values could be previewed.
void SettingsDialog::_load_current_values() {
    _loading = true;
    _controls.load();
    _loading = false;
    // A stored value no control can show (a retired theme, say) shows as a fallback that the
    // user did not choose: what the controls show now counts as applied.
    *_applied = _controls.values();
    // Read from the autostart state, not from the settings store, so it has no part in _applied.
    chk_start_at_login->setChecked(starts_at_login());
}

// Stores the choices, brings the login start in line with its check box, and emits the signal
// last, when both are done. Ending the preview here emits no signal of its own, since
// sig_settings_changed follows.
void SettingsDialog::_apply_and_save() {
    // The store holds the choices from here on; the preview would only repeat them.
    sm.end_preview();
    // The values as written, kept to be sent along with the signal below.
    const nlohmann::ordered_json changes = _controls.apply();
    *_applied = _controls.values();
    // Not a setting: the autostart folder itself says whether Velvix starts at login.
    if (chk_start_at_login->isChecked() != starts_at_login()) {
        // Filled in by set_start_at_login() and shown only when that reports failure.
        QString reason;
        const bool done =
            set_start_at_login(chk_start_at_login->isChecked(), running_executable(), &reason);
        // Said where the choice was made, for as long as it stands.
        label_start_at_login_problem->setText(done ? QString() : reason);
        // A later successful change clears the text and hides the label again.
        label_start_at_login_problem->setVisible(!done);
    }
    // Asked again instead of assumed: after a failed change the box goes back to what really
    // holds.
    chk_start_at_login->setChecked(starts_at_login());
    emit sig_settings_changed(changes);
}

// Previewing first matters, because the alert signal carries only the duration and a caption;
// colour, style and intensity have to come from the preview.
void SettingsDialog::_test_flash_preview() {
    // The alert plays with the look the dialog shows, previewed rather than stored.
    _preview_choices();
    // The duration goes out in seconds: slider position 15 is sent as 1.5.
    emit sig_preview_alert(_controls.value(settings::flash_duration),
                           QStringLiteral("Settings Preview"));
}

// Works out the switch from what the controls show, not from the store, so choices not yet applied
// count. Repeated clicks move on from the previous result, since that is put back into the
// controls.
void SettingsDialog::_test_auto_switch() {
    const QString mode = _controls.chosen(settings::mode);
    const NextState next = HourlyAutoSwitchEngine::compute_next_state(
        mode, _controls.chosen(settings::digital_theme), _controls.chosen(settings::analog_theme),
        _controls.chosen(settings::auto_switch_mode), get_digital_theme_keys(),
        get_analog_theme_keys());

    // Shown in the controls and so previewed on the gadget: an unapplied change like any other.
    _controls.choose(settings::mode, next.mode == MODE_DIGITAL ? MODE_DIGITAL : MODE_ANALOG);
    // A theme key the combo box does not offer leaves its selection unchanged.
    _controls.choose(settings::digital_theme, next.digital_theme);
    _controls.choose(settings::analog_theme, next.analog_theme);
    // Each control that changed has already triggered a preview; this call makes sure there is one
    // even if none did, before the signal goes out.
    _preview_choices();

    // Sent last, with the complete next state, when the controls and the preview already show it.
    emit sig_test_hourly_switch(next);
}

} // namespace velvix
