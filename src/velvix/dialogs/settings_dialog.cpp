#include "velvix/dialogs/settings_dialog.h"

#include "velvix/alerts/alert_styles.h"
#include "velvix/core/autostart.h"
#include "velvix/core/config.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/time_engine.h"
#include "velvix/core/utf8.h"
#include "velvix/dialogs/close_button.h"
#include "velvix/dialogs/link_opener.h"
#include "velvix/dialogs/mnemonic_text.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

namespace velvix {

namespace {

enum class SliderUnit { TenthsOfSecond, Percent };

double factor_of(SliderUnit unit) {
    return unit == SliderUnit::TenthsOfSecond ? 10.0 : 100.0;
}

QString slider_label(int position, SliderUnit unit) {
    if (unit == SliderUnit::TenthsOfSecond)
        return QString::number(position / 10.0, 'f', 1) + QLatin1Char('s');
    return QString::number(position) + QLatin1Char('%');
}

// The stored value times the slider's factor, truncated toward zero, then brought into the
// range the way the slider itself would clamp it, so the label can show what the slider shows.
// A value that is no number at all leaves the slider where it stood before loading.
int slider_position(double value, SliderUnit unit, int minimum, int maximum, int unset) {
    const double scaled = std::trunc(value * factor_of(unit));
    if (std::isnan(scaled))
        return unset;
    return static_cast<int>(std::clamp(scaled, double(minimum), double(maximum)));
}

QString key_of(const QComboBox* combo) {
    return combo->currentData().toString();
}

void select_key(QComboBox* combo, const QString& key) {
    const int index = combo->findData(key);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

QComboBox* make_combo(const QString& name) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    return combo;
}

QCheckBox* make_check(const QString& name, const QString& text) {
    auto* check = new QCheckBox(text);
    check->setObjectName(name);
    return check;
}

// A tab page in a scroll area, so a dialog cut to a short screen keeps every control
// reachable; where the dialog has its full size nothing scrolls and nothing looks different.
QScrollArea* scrolling(QWidget* page) {
    auto* area = new QScrollArea;
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

QHBoxLayout* caption_row(const QString& caption, QWidget* control, QLabel* value = nullptr) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption));
    row->addWidget(control, 1);
    if (value)
        row->addWidget(value);
    return row;
}

struct SliderSetup {
    QSlider** slider;
    QLabel** label;
    const char* slider_name;
    const char* label_name;
    int minimum;
    int maximum;
    int unset;
    SliderUnit unit;
};

// The indicator rules are ours: under the dark background the toolkit draws the boxes of
// unchecked check boxes and radio buttons in the background colour, so they vanish.
constexpr auto kDialogStyle =
    "* { background-color: #0B0F19; color: #F3F4F6; font-family: 'Segoe UI', sans-serif; }"
    "QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; "
    "border: 1px solid #4B5563; background-color: #111827; }"
    "QCheckBox::indicator { border-radius: 3px; }"
    "QRadioButton::indicator { border-radius: 8px; }"
    "QCheckBox::indicator:checked, QRadioButton::indicator:checked { "
    "background-color: #38BDF8; border-color: #38BDF8; }";
constexpr auto kHeaderStyle = "background-color: #111827; border: 1px solid #1F2937; "
                              "border-radius: 8px; padding: 6px;";
constexpr auto kHeaderIconStyle = "background: transparent; border: none;";
constexpr auto kHeaderIconFallbackStyle = "font-size: 26px;";
constexpr auto kHeaderTitleStyle = "font-size: 14px; font-weight: 900; color: #38BDF8; "
                                   "letter-spacing: 1px; border: none;";
constexpr auto kHeaderSubtitleStyle = "font-size: 11px; color: #9CA3AF; border: none;";
// The four bold tab labels are wider than the fixed dialog at the default 10 pt in the Linux
// stand-in for Segoe UI; a point less keeps all four in view instead of behind scroll arrows.
constexpr auto kTabStyle =
    "QTabWidget::pane { border: 1px solid #1F2937; background: #111827; border-radius: 6px; }"
    "QTabBar::tab { background: #0B0F19; color: #9CA3AF; padding: 8px 16px; "
    "font-weight: bold; font-size: 9pt; }"
    "QTabBar::tab:selected { color: #38BDF8; background: #111827; "
    "border-bottom: 2px solid #38BDF8; }";
constexpr auto kGroupStyle = "color: #E5E7EB; font-weight: bold;";
constexpr auto kAccentCheckStyle = "font-weight: bold; color: #38BDF8;";
constexpr auto kAutoSwitchButtonStyle = "background-color: #2563EB; color: white; "
                                        "font-weight: bold; padding: 6px 12px; "
                                        "border-radius: 6px; border: none;";
constexpr auto kFlashButtonStyle =
    "background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 #0284C7, stop: 1 #F97316);"
    " color: white; font-weight: bold; padding: 8px 14px; border-radius: 6px; border: none;";
constexpr auto kMakerLinkStyle = "color: #F97316; text-decoration: none; font-size: 11px; "
                                 "font-weight: bold;";
constexpr auto kApplyStyle = "background-color: #2563EB; color: white; font-weight: bold; "
                             "padding: 6px 14px; border-radius: 6px;";
constexpr int kHeaderIconSize = 38;
constexpr int kMakerLogoHeight = 22;

} // namespace

SettingsDialog::SettingsDialog(SettingsManager& settings_manager, QWidget* parent)
    : SettingsDialog(settings_manager, DialogImages::installed(), parent) {}

SettingsDialog::SettingsDialog(SettingsManager& settings_manager, const DialogImages& images,
                               QWidget* parent)
    : QDialog(parent)
    , sm(settings_manager) {
    setWindowTitle(APP_NAME + QStringLiteral(" - Settings & Theme Studio"));
    setFixedSize(580, 660);
    setModal(true);
    const QPixmap icon = picture_at(images.icon);
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));
    setStyleSheet(QLatin1String(kDialogStyle));
    _build_ui(images);
    _load_current_values();
}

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
    header_layout->addLayout(title_column, 1);
    main_layout->addWidget(header);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setStyleSheet(QLatin1String(kTabStyle));

    // Mode & Themes
    auto* themes_page = new QWidget;
    auto* themes_layout = new QVBoxLayout(themes_page);
    themes_layout->setSpacing(12);

    auto* mode_group = new QGroupBox(QStringLiteral("🕒 Display Mode"));
    mode_group->setStyleSheet(QLatin1String(kGroupStyle));
    auto* mode_layout = new QHBoxLayout(mode_group);
    rb_digital = new QRadioButton(QStringLiteral("🔢 Digital Mode"));
    rb_digital->setObjectName(QStringLiteral("rb_digital"));
    rb_analog = new QRadioButton(QStringLiteral("⏱️ Analog Clock Mode"));
    rb_analog->setObjectName(QStringLiteral("rb_analog"));
    mode_layout->addWidget(rb_digital);
    mode_layout->addWidget(rb_analog);
    themes_layout->addWidget(mode_group);

    auto* digital_group = new QGroupBox(QStringLiteral("🎨 Digital Themes"));
    auto* digital_layout = new QVBoxLayout(digital_group);
    combo_dig_theme = make_combo(QStringLiteral("combo_dig_theme"));
    for (const ThemeLabel& theme : get_digital_theme_names())
        combo_dig_theme->addItem(theme.second, theme.first);
    digital_layout->addWidget(combo_dig_theme);
    themes_layout->addWidget(digital_group);

    auto* analog_group = new QGroupBox(QStringLiteral("⏱️ Analog Themes"));
    auto* analog_layout = new QVBoxLayout(analog_group);
    combo_ana_theme = make_combo(QStringLiteral("combo_ana_theme"));
    for (const ThemeLabel& theme : get_analog_theme_names())
        combo_ana_theme->addItem(theme.second, theme.first);
    analog_layout->addWidget(combo_ana_theme);
    themes_layout->addWidget(analog_group);

    auto* switch_group =
        new QGroupBox(QStringLiteral("🔄 Hourly Auto-Switch Studio (Digital ↔ Analog)"));
    switch_group->setStyleSheet(QLatin1String(kGroupStyle));
    auto* switch_layout = new QVBoxLayout(switch_group);
    switch_layout->setSpacing(8);
    chk_auto_switch = make_check(
        QStringLiteral("chk_auto_switch"),
        shown_literally(QStringLiteral("Enable Automatic Mode & Theme Switch Each Hour (:00)")));
    chk_auto_switch->setStyleSheet(QLatin1String(kAccentCheckStyle));
    switch_layout->addWidget(chk_auto_switch);
    combo_auto_mode = make_combo(QStringLiteral("combo_auto_mode"));
    for (const auto& [key, option] : AUTO_SWITCH_OPTIONS)
        combo_auto_mode->addItem(option.name, key);
    switch_layout->addLayout(caption_row(QStringLiteral("Auto-Switch Behavior:"), combo_auto_mode));
    btn_test_auto_switch = new QPushButton(QStringLiteral("⚡ Test Hourly Auto-Switch Now"));
    btn_test_auto_switch->setObjectName(QStringLiteral("btn_test_auto_switch"));
    btn_test_auto_switch->setStyleSheet(QLatin1String(kAutoSwitchButtonStyle));
    // The test buttons act on the gadget at once; Return must not reach them by default.
    btn_test_auto_switch->setAutoDefault(false);
    connect(btn_test_auto_switch, &QPushButton::clicked, this, &SettingsDialog::_test_auto_switch);
    switch_layout->addWidget(btn_test_auto_switch);
    themes_layout->addWidget(switch_group);
    themes_layout->addStretch();
    tabs->addTab(scrolling(themes_page), shown_literally(QStringLiteral("🎨 Mode & Themes")));

    // Time & Format
    auto* time_page = new QWidget;
    auto* time_layout = new QVBoxLayout(time_page);
    time_layout->setSpacing(10);
    chk_seconds = make_check(QStringLiteral("chk_seconds"),
                             QStringLiteral("Show Seconds (HH:MM:SS / Second hand)"));
    chk_smooth_seconds = make_check(QStringLiteral("chk_smooth_seconds"),
                                    QStringLiteral("Smooth 60 FPS Sweep Second Hand (Analog)"));
    chk_24h = make_check(QStringLiteral("chk_24h"),
                         QStringLiteral("Use 24-Hour Time Format (e.g. 18:30 instead of 6:30 PM)"));
    chk_date =
        make_check(QStringLiteral("chk_date"), QStringLiteral("Show Calendar Date (e.g. AUG 30, "
                                                              "2026)"));
    chk_day =
        make_check(QStringLiteral("chk_day"), QStringLiteral("Show Day of the Week (e.g. SUNDAY)"));
    for (QCheckBox* check : {chk_seconds, chk_smooth_seconds, chk_24h, chk_date, chk_day})
        time_layout->addWidget(check);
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
    chk_interval_flash = make_check(QStringLiteral("chk_interval_flash"),
                                    QStringLiteral("Enable Visual Alerts on Interval Marks"));
    chk_interval_flash->setStyleSheet(QLatin1String(kAccentCheckStyle));
    alert_layout->addWidget(chk_interval_flash);

    combo_flash_style = make_combo(QStringLiteral("combo_flash_style"));
    for (const auto& [key, style] : ALERT_STYLES)
        combo_flash_style->addItem(style.name, key);
    alert_layout->addLayout(
        caption_row(QStringLiteral("Alert Animation Style:"), combo_flash_style));

    combo_interval_mode = make_combo(QStringLiteral("combo_interval_mode"));
    combo_interval_mode->addItem(QStringLiteral("Top of the Hour & Half-Hour (:00 and :30)"),
                                 QStringLiteral("hourly_and_half"));
    combo_interval_mode->addItem(QStringLiteral("Top of the Hour Only (:00)"),
                                 QStringLiteral("hourly_only"));
    alert_layout->addLayout(caption_row(QStringLiteral("Alert Schedule:"), combo_interval_mode));

    combo_flash_color = make_combo(QStringLiteral("combo_flash_color"));
    for (const auto& [key, palette] : FLASH_COLOR_PALETTES)
        combo_flash_color->addItem(palette.name, key);
    alert_layout->addLayout(caption_row(QStringLiteral("Glow Color Palette:"), combo_flash_color));

    const SliderSetup sliders[] = {
        {&slider_flash_duration, &lbl_duration_val, "slider_flash_duration", "lbl_duration_val", 8,
         30, 15, SliderUnit::TenthsOfSecond},
        {&slider_flash_intensity, &lbl_intensity_val, "slider_flash_intensity", "lbl_intensity_val",
         50, 100, 100, SliderUnit::Percent},
        {&slider_scale, &lbl_scale_val, "slider_scale", "lbl_scale_val", 80, 200, 100,
         SliderUnit::Percent},
        {&slider_opacity, &lbl_opacity_val, "slider_opacity", "lbl_opacity_val", 30, 100, 100,
         SliderUnit::Percent},
    };
    for (const SliderSetup& setup : sliders) {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(QLatin1String(setup.slider_name));
        slider->setRange(setup.minimum, setup.maximum);
        slider->setValue(setup.unset);
        auto* label = new QLabel(slider_label(setup.unset, setup.unit));
        label->setObjectName(QLatin1String(setup.label_name));
        const SliderUnit unit = setup.unit;
        connect(slider, &QSlider::valueChanged, label,
                [label, unit](int position) { label->setText(slider_label(position, unit)); });
        *setup.slider = slider;
        *setup.label = label;
    }
    alert_layout->addLayout(
        caption_row(QStringLiteral("Alert Duration:"), slider_flash_duration, lbl_duration_val));
    alert_layout->addLayout(
        caption_row(QStringLiteral("Glow Intensity:"), slider_flash_intensity, lbl_intensity_val));

    btn_test_flash = new QPushButton(QStringLiteral("🧪 Test Visual Alert Now"));
    btn_test_flash->setObjectName(QStringLiteral("btn_test_flash"));
    btn_test_flash->setStyleSheet(QLatin1String(kFlashButtonStyle));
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
    chk_always_on_top = make_check(QStringLiteral("chk_always_on_top"),
                                   QStringLiteral("Always on Top (Keep above other windows)"));
    chk_lock_pos = make_check(QStringLiteral("chk_lock_pos"),
                              QStringLiteral("Lock Position (Prevent dragging)"));
    chk_start_at_login =
        make_check(QStringLiteral("chk_start_at_login"), QStringLiteral("Start Velvix at login"));
    window_layout->addWidget(chk_always_on_top);
    window_layout->addWidget(chk_lock_pos);
    window_layout->addWidget(chk_start_at_login);
    window_layout->addLayout(
        caption_row(QStringLiteral("Gadget Size Scale:"), slider_scale, lbl_scale_val));
    window_layout->addLayout(
        caption_row(QStringLiteral("Window Opacity:"), slider_opacity, lbl_opacity_val));
    window_layout->addStretch();
    tabs->addTab(scrolling(window_page), QStringLiteral("🖥️ Gadget Window"));

    main_layout->addWidget(tabs, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    const QPixmap maker_logo = picture_at(images.maker_logo);
    if (!maker_logo.isNull()) {
        auto* logo = new QLabel;
        logo->setObjectName(QStringLiteral("maker_logo"));
        logo->setPixmap(maker_logo.scaledToHeight(kMakerLogoHeight, Qt::SmoothTransformation));
        footer->addWidget(logo);
    }
    auto* maker_link =
        new QLabel(QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>")
                       .arg(COMPANY_URL.toHtmlEscaped(), QLatin1String(kMakerLinkStyle),
                            COMPANY_NAME.toHtmlEscaped()));
    maker_link->setObjectName(QStringLiteral("maker_link"));
    maker_link->setTextFormat(Qt::RichText);
    route_links(*maker_link);
    footer->addWidget(maker_link);
    footer->addStretch();
    auto* apply = new QPushButton(QStringLiteral("Apply Changes"));
    apply->setObjectName(QStringLiteral("btn_apply"));
    apply->setStyleSheet(QLatin1String(kApplyStyle));
    connect(apply, &QPushButton::clicked, this, &SettingsDialog::_apply_and_save);
    footer->addWidget(apply);
    footer->addWidget(make_close_button(*this));
    main_layout->addLayout(footer);
}

void SettingsDialog::_load_current_values() {
    // Typed reads: a value of the wrong kind in a hand-edited store gives the key's default
    // instead of breaking the dialog.
    if (sm.is(settings::mode, "digital"))
        rb_digital->setChecked(true);
    else
        rb_analog->setChecked(true);
    select_key(combo_dig_theme, sm.get(settings::digital_theme));
    select_key(combo_ana_theme, sm.get(settings::analog_theme));
    chk_auto_switch->setChecked(sm.get(settings::auto_switch_hourly));
    select_key(combo_auto_mode, sm.get(settings::auto_switch_mode));
    chk_seconds->setChecked(sm.get(settings::show_seconds));
    chk_smooth_seconds->setChecked(sm.get(settings::smooth_second_hand));
    chk_24h->setChecked(sm.get(settings::use_24h_format));
    chk_date->setChecked(sm.get(settings::show_date));
    chk_day->setChecked(sm.get(settings::show_day_of_week));
    chk_always_on_top->setChecked(sm.get(settings::always_on_top));
    chk_lock_pos->setChecked(sm.get(settings::locked_position));
    chk_start_at_login->setChecked(starts_at_login());

    const auto load_slider = [this](QSlider* slider, QLabel* label, Key<double> key,
                                    SliderUnit unit) {
        const int position = slider_position(sm.get(key), unit, slider->minimum(),
                                             slider->maximum(), slider->value());
        slider->setValue(position);
        label->setText(slider_label(position, unit));
    };
    load_slider(slider_scale, lbl_scale_val, settings::scale, SliderUnit::Percent);
    load_slider(slider_opacity, lbl_opacity_val, settings::opacity, SliderUnit::Percent);
    chk_interval_flash->setChecked(sm.get(settings::interval_flash_enabled));
    select_key(combo_flash_style, sm.get(settings::flash_style));
    select_key(combo_interval_mode, sm.get(settings::interval_flash_mode));
    select_key(combo_flash_color, sm.get(settings::flash_color));
    load_slider(slider_flash_duration, lbl_duration_val, settings::flash_duration,
                SliderUnit::TenthsOfSecond);
    load_slider(slider_flash_intensity, lbl_intensity_val, settings::flash_intensity,
                SliderUnit::Percent);
}

void SettingsDialog::_apply_and_save() {
    nlohmann::ordered_json changes = nlohmann::ordered_json::object();
    changes["mode"] = utf8(rb_digital->isChecked() ? MODE_DIGITAL : MODE_ANALOG);
    changes["digital_theme"] = utf8(key_of(combo_dig_theme));
    changes["analog_theme"] = utf8(key_of(combo_ana_theme));
    changes["auto_switch_hourly"] = chk_auto_switch->isChecked();
    changes["auto_switch_mode"] = utf8(key_of(combo_auto_mode));
    changes["show_seconds"] = chk_seconds->isChecked();
    changes["smooth_second_hand"] = chk_smooth_seconds->isChecked();
    changes["use_24h_format"] = chk_24h->isChecked();
    changes["show_date"] = chk_date->isChecked();
    changes["show_day_of_week"] = chk_day->isChecked();
    changes["always_on_top"] = chk_always_on_top->isChecked();
    changes["locked_position"] = chk_lock_pos->isChecked();
    changes["scale"] = slider_scale->value() / 100.0;
    changes["opacity"] = slider_opacity->value() / 100.0;
    changes["interval_flash_enabled"] = chk_interval_flash->isChecked();
    changes["flash_style"] = utf8(key_of(combo_flash_style));
    changes["interval_flash_mode"] = utf8(key_of(combo_interval_mode));
    changes["flash_color"] = utf8(key_of(combo_flash_color));
    changes["flash_duration"] = slider_flash_duration->value() / 10.0;
    changes["flash_intensity"] = slider_flash_intensity->value() / 100.0;

    sm.update(changes);
    // Not a setting: the autostart folder itself says whether Velvix starts at login.
    if (chk_start_at_login->isChecked() != starts_at_login())
        set_start_at_login(chk_start_at_login->isChecked(),
                           QCoreApplication::applicationFilePath());
    chk_start_at_login->setChecked(starts_at_login());
    emit sig_settings_changed(changes);
}

void SettingsDialog::_test_flash_preview() {
    const double duration = slider_flash_duration->value() / 10.0;
    sm.set(settings::flash_style, key_of(combo_flash_style));
    sm.set(settings::flash_color, key_of(combo_flash_color));
    sm.set(settings::flash_duration, duration);
    sm.set(settings::flash_intensity, slider_flash_intensity->value() / 100.0);
    emit sig_preview_alert(duration, QStringLiteral("Settings Preview"));
}

void SettingsDialog::_test_auto_switch() {
    const QString mode = rb_digital->isChecked() ? MODE_DIGITAL : MODE_ANALOG;
    const NextState next = HourlyAutoSwitchEngine::compute_next_state(
        mode, key_of(combo_dig_theme), key_of(combo_ana_theme), key_of(combo_auto_mode),
        get_digital_theme_keys(), get_analog_theme_keys());

    if (next.mode == MODE_DIGITAL)
        rb_digital->setChecked(true);
    else
        rb_analog->setChecked(true);
    select_key(combo_dig_theme, next.digital_theme);
    select_key(combo_ana_theme, next.analog_theme);

    emit sig_test_hourly_switch(next);
}

} // namespace velvix
