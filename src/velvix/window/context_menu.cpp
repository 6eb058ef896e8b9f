#include "velvix/window/context_menu.h"

#include "velvix/alerts/alert_styles.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/identity.h"
#include "velvix/core/option_catalogues.h"
#include "velvix/core/settings_manager.h"
#include "velvix/dialogs/link_opener.h"
#include "velvix/dialogs/mnemonic_text.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/window/menu_emoji.h"
#include "velvix/window/menu_host.h"
#include "velvix/window/window_placement.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QUrl>
#include <QWidget>

#include <cmath>
#include <optional>

namespace velvix {

namespace {

struct MenuPreset {
    double value;
    const char* text;
};

constexpr MenuPreset kSizePresets[] = {
    {0.8, "Compact (80%)"}, {1.0, "Normal (100%)"},      {1.25, "Medium (125%)"},
    {1.5, "Large (150%)"},  {2.0, "Extra Large (200%)"},
};

constexpr MenuPreset kOpacityPresets[] = {
    {1.0, "100% Solid"},
    {0.9, "90%"},
    {0.75, "75%"},
    {0.5, "50% Translucent"},
};

// Values set with the settings dialog's sliders fall between the presets and mark none.
constexpr double kPresetTolerance = 0.05;

bool matches_preset(double stored, double preset) {
    return std::abs(stored - preset) < kPresetTolerance;
}

// A preset's part of its entry's object name: its percentage, which has no decimal point.
QString preset_name(const char* prefix, double value) {
    return QLatin1String(prefix) + QString::number(std::lround(value * 100.0));
}

// Set on the top menu only: the sub-menus are its children and take it from there. The rows'
// padding and the separators' margins are parameters: a screen too short for the designed
// rows gets tighter ones, since the toolkit would otherwise split the menu into columns.
QString menu_style_sheet(int item_padding, int separator_margin) {
    return QStringLiteral(
               "QMenu { background-color: #111827; color: #F3F4F6; border: 1px solid #374151;"
               " border-radius: 8px; padding: 6px; font-family: \"Segoe UI\", sans-serif;"
               " font-size: 12px; }"
               "QMenu::item { padding: %1px 24px %1px 12px; border-radius: 4px; }"
               "QMenu::item:selected { background-color: #2563EB; color: #FFFFFF; }"
               "QMenu::separator { height: 1px; background-color: #1F2937; margin: %2px 0px; }")
        .arg(item_padding)
        .arg(separator_margin);
}

struct MenuSpacing {
    int item_padding;
    int separator_margin;
};

// As designed first, then tighter; the last one holds the menu in one column on a screen
// of about 480 logical pixels.
constexpr MenuSpacing kMenuSpacings[] = {{6, 4}, {4, 3}, {2, 2}};

bool in_one_column(QMenu& menu) {
    const QList<QAction*> entries = menu.actions();
    if (entries.isEmpty())
        return true;
    menu.ensurePolished();
    // The size hint lays the entries out for the screen, in columns where it is too short.
    menu.sizeHint();
    return menu.actionGeometry(entries.first()).left() ==
           menu.actionGeometry(entries.last()).left();
}

// The roomiest spacing at which the menu stays in one column and, where `room` is given, fits
// in that height; without such a spacing, the roomiest in one column, or else the tightest.
void fit_menu_to_screen(QMenu& menu, std::optional<int> room = std::nullopt) {
    for (const MenuSpacing& spacing : kMenuSpacings) {
        menu.setStyleSheet(menu_style_sheet(spacing.item_padding, spacing.separator_margin));
        if (in_one_column(menu) && (!room || menu.sizeHint().height() <= *room))
            return;
    }
    if (room)
        fit_menu_to_screen(menu);
}

// An entry's leading emoji goes to its icon column: drawn from the emoji font it shows in
// colour, and the texts of entries with and without one start at the same place.
QIcon icon_of(const LeadingEmoji& split) {
    return split.emoji.isEmpty() ? QIcon() : emoji_icon(split.emoji);
}

QAction* add_plain(QMenu& menu, const QString& name, const QString& text) {
    const LeadingEmoji split = split_leading_emoji(text);
    QAction* action = menu.addAction(icon_of(split), shown_literally(split.rest));
    keep_menu_entry_label(*action, text);
    action->setObjectName(name);
    return action;
}

QAction* add_checkable(QMenu& menu, const QString& name, const QString& text, bool checked) {
    QAction* action = add_plain(menu, name, text);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

// One of several exclusive choices: its emoji carries a dot when checked, not a tick.
QAction* add_radio(QMenu& menu, const QString& name, const QString& text, bool checked) {
    QAction* action = add_checkable(menu, name, text, checked);
    const LeadingEmoji split = split_leading_emoji(text);
    if (!split.emoji.isEmpty())
        action->setIcon(emoji_icon(split.emoji, EntryMark::Radio));
    return action;
}

QMenu* add_sub_menu(QMenu& menu, const QString& name, const QString& title) {
    const LeadingEmoji split = split_leading_emoji(title);
    QMenu* sub_menu = menu.addMenu(icon_of(split), shown_literally(split.rest));
    keep_menu_entry_label(*sub_menu->menuAction(), title);
    sub_menu->setObjectName(name);
    return sub_menu;
}

// One exclusive choice per key, each entry running `choose` with its own key.
template <typename Entries, typename Label, typename Choose>
void add_choices(QMenu& menu, const QString& name_prefix, const Entries& entries,
                 const QString& current, Label label_of, Choose choose) {
    auto* group = new QActionGroup(&menu);
    for (const auto& [key, value] : entries) {
        QAction* action = add_radio(menu, name_prefix + key, label_of(value), key == current);
        action->setActionGroup(group);
        QObject::connect(action, &QAction::triggered, &menu, [choose, key = key] { choose(key); });
    }
}

template <std::size_t N, typename Choose>
void add_presets(QMenu& menu, const char* name_prefix, const MenuPreset (&presets)[N],
                 double stored, Choose choose) {
    for (const MenuPreset& preset : presets) {
        QAction* action =
            add_checkable(menu, preset_name(name_prefix, preset.value),
                          QString::fromUtf8(preset.text), matches_preset(stored, preset.value));
        QObject::connect(action, &QAction::triggered, &menu,
                         [choose, value = preset.value] { choose(value); });
    }
}

} // namespace

void fit_menu_below(QMenu& menu, int room) {
    fit_menu_to_screen(menu, room);
}

std::unique_ptr<QMenu> build_context_menu(MenuHost& host) {
    auto menu = std::make_unique<QMenu>(&host.menu_parent());
    fill_context_menu(host, *menu, MenuPlace::Gadget);
    return menu;
}

void fill_context_menu(MenuHost& host, QMenu& into, MenuPlace place) {
    SettingsManager& sm = host.settings();
    QWidget* const window = &host.menu_parent();
    QMenu* const menu = &into;
    MenuHost* const gadget = &host;

    // The tray's menu first brings the gadget back: under windows, or taking no clicks.
    if (place == MenuPlace::Tray) {
        QObject::connect(
            add_plain(*menu, QStringLiteral("action_show"), QStringLiteral("Show ") + APP_NAME),
            &QAction::triggered, window, [gadget] { gadget->present_to_user(); });
        menu->addSeparator();
    }

    // While an alarm rings, the first entries answer it.
    if (host.alarm_ringing()) {
        QObject::connect(
            add_plain(*menu, QStringLiteral("action_snooze"), QStringLiteral("Snooze 5 Minutes")),
            &QAction::triggered, window, [gadget] { gadget->snooze_alarm(); });
        QObject::connect(add_plain(*menu, QStringLiteral("action_dismiss_alarm"),
                                   QStringLiteral("Dismiss Alarm")),
                         &QAction::triggered, window, [gadget] { gadget->dismiss_alarm(); });
        menu->addSeparator();
    }

    // Toggles that persist, then let the face and the tick read them at once; the drag reads
    // its own when it next runs.
    const auto add_setting_toggle = [&sm, gadget](QMenu& into, Key<bool> key) {
        QAction* action = add_checkable(into, QStringLiteral("action_") + key.name_text(),
                                        setting_menu_label(key), sm.get(key));
        QObject::connect(action, &QAction::triggered, &into, [&sm, key, gadget](bool checked) {
            sm.set(key, checked);
            gadget->_refresh();
        });
    };
    const bool analog = sm.is(settings::mode, "analog");

    QObject::connect(add_radio(*menu, QStringLiteral("action_mode_digital"),
                               QStringLiteral("🔢 Digital Clock Mode"),
                               sm.is(settings::mode, "digital")),
                     &QAction::triggered, window, [gadget] { gadget->set_mode(MODE_DIGITAL); });
    QObject::connect(add_radio(*menu, QStringLiteral("action_mode_analog"),
                               QStringLiteral("⏱️ Analog Clock Mode"), analog),
                     &QAction::triggered, window, [gadget] { gadget->set_mode(MODE_ANALOG); });
    add_setting_toggle(*menu, settings::auto_switch_hourly);
    menu->addSeparator();

    const auto theme_label = [](const QString& label) {
        return label;
    };
    add_choices(*add_sub_menu(*menu, QStringLiteral("menu_digital_themes"),
                              setting_menu_label(settings::digital_theme)),
                QStringLiteral("action_theme_digital_"), get_digital_theme_names(),
                sm.get(settings::digital_theme), theme_label,
                [gadget](const QString& key) { gadget->_set_digital_theme(key); });
    add_choices(*add_sub_menu(*menu, QStringLiteral("menu_analog_themes"),
                              setting_menu_label(settings::analog_theme)),
                QStringLiteral("action_theme_analog_"), get_analog_theme_names(),
                sm.get(settings::analog_theme), theme_label,
                [gadget](const QString& key) { gadget->_set_analog_theme(key); });
    menu->addSeparator();

    add_setting_toggle(*menu, settings::show_seconds);
    if (analog)
        add_setting_toggle(*menu, settings::smooth_second_hand);
    else
        add_setting_toggle(*menu, settings::use_24h_format);
    add_setting_toggle(*menu, settings::show_date);
    QObject::connect(
        add_checkable(*menu, QStringLiteral("action_always_on_top"),
                      setting_menu_label(settings::always_on_top),
                      sm.get(settings::always_on_top) && !sm.get(settings::keep_below)),
        &QAction::triggered, window,
        [gadget](bool checked) { gadget->_toggle_always_on_top(checked); });
    QObject::connect(add_checkable(*menu, QStringLiteral("action_keep_below"),
                                   setting_menu_label(settings::keep_below),
                                   sm.get(settings::keep_below)),
                     &QAction::triggered, window,
                     [gadget](bool checked) { gadget->_toggle_keep_below(checked); });
    QAction* click_through =
        add_checkable(*menu, QStringLiteral("action_click_through"),
                      setting_menu_label(settings::click_through), host.clicks_pass_through());
    // Without a tray nothing would reach a gadget that lets every click through.
    if (!host.tray_available()) {
        click_through->setEnabled(false);
        click_through->setToolTip(QString::fromUtf8(kNoTrayReason));
    }
    QObject::connect(click_through, &QAction::triggered, window,
                     [gadget](bool checked) { gadget->_toggle_click_through(checked); });
    add_setting_toggle(*menu, settings::locked_position);
    menu->addSeparator();

    add_setting_toggle(*menu, settings::interval_flash_enabled);
    add_setting_toggle(*menu, settings::sound_hourly_chime);
    const QString next = host.next_alarm_text();
    QAction* alarms =
        add_plain(*menu, QStringLiteral("action_alarms"),
                  setting_menu_label(settings::alarms) +
                      (next.isEmpty() ? QStringLiteral(" (none set)")
                                      : QStringLiteral(" (next: ") + next + QLatin1Char(')')));
    QObject::connect(alarms, &QAction::triggered, window, [gadget] { gadget->_open_alarms(); });
    add_choices(
        *add_sub_menu(*menu, QStringLiteral("menu_flash_style"),
                      setting_menu_label(settings::flash_style)),
        QStringLiteral("action_flash_style_"), ALERT_STYLES, sm.get(settings::flash_style),
        [](const AlertStyle& style) { return style.name; },
        [gadget](const QString& key) { gadget->_set_flash_style(key); });
    QObject::connect(add_plain(*menu, QStringLiteral("action_preview_alert"),
                               QStringLiteral("🧪 Preview Active Alert Style")),
                     &QAction::triggered, window, [gadget] {
                         gadget->trigger_visual_flash(std::nullopt, QStringLiteral("Live Preview"));
                     });
    menu->addSeparator();

    add_presets(
        *add_sub_menu(*menu, QStringLiteral("menu_scale"), setting_menu_label(settings::scale)),
        "action_scale_", kSizePresets, sm.stored(settings::scale),
        [gadget](double value) { gadget->_set_scale(value); });
    add_presets(
        *add_sub_menu(*menu, QStringLiteral("menu_opacity"), setting_menu_label(settings::opacity)),
        "action_opacity_", kOpacityPresets, sm.stored(settings::opacity),
        [gadget](double value) { gadget->_set_opacity(value); });
    menu->addSeparator();

    QObject::connect(add_plain(*menu, QStringLiteral("action_settings"),
                               QStringLiteral("⚙️ Settings & Customization...")),
                     &QAction::triggered, window, [gadget] { gadget->_open_settings_dialog(); });
    QObject::connect(add_plain(*menu, QStringLiteral("action_about"),
                               QStringLiteral("ℹ️ About ") + APP_NAME + QStringLiteral("...")),
                     &QAction::triggered, window, [gadget] { gadget->_open_about_dialog(); });
    QObject::connect(
        add_plain(*menu, QStringLiteral("action_visit"), QStringLiteral("🌐 Visit ") + COMPANY_NAME),
        &QAction::triggered, window, [window] { open_link(QUrl(COMPANY_URL), window); });
    menu->addSeparator();

    QObject::connect(
        add_plain(*menu, QStringLiteral("action_exit"), QStringLiteral("✖ Exit Velvix")),
        &QAction::triggered, window, &QWidget::close);
    // Tooltips of entries show only where the menu asks for them.
    menu->setToolTipsVisible(true);
    fit_menu_to_screen(*menu);
}

} // namespace velvix
