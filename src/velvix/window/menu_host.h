#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace velvix {

class SettingsManager;

// What the right-click menu needs of the window it opens on: the store its marks are read
// from, the widget it is parented to, and the operations its entries run. The menu knows the
// window only through this, so the window may build its menu without the two including each
// other.
class MenuHost {
public:
    MenuHost() = default;
    MenuHost(const MenuHost&) = delete;
    MenuHost& operator=(const MenuHost&) = delete;
    MenuHost(MenuHost&&) = delete;
    MenuHost& operator=(MenuHost&&) = delete;
    virtual ~MenuHost() = default;

    [[nodiscard]] virtual SettingsManager& settings() const = 0;
    // The menu's parent, and the receiver of its entries: they die with it.
    [[nodiscard]] virtual QWidget& menu_parent() = 0;

    virtual void set_mode(const QString& mode) = 0;
    // A setting that the face or the tick reads has changed: the face is repainted and the
    // tick looks again at when it next changes.
    virtual void _refresh() = 0;
    virtual void trigger_visual_flash(std::optional<double> duration, const QString& reason) = 0;
    virtual void _set_digital_theme(const QString& key) = 0;
    virtual void _set_analog_theme(const QString& key) = 0;
    virtual void _set_flash_style(const QString& key) = 0;
    virtual void _toggle_always_on_top(bool checked) = 0;
    // Below the other windows, as a desktop widget stays; it and always-on-top exclude each
    // other.
    virtual void _toggle_keep_below(bool checked) = 0;
    virtual void _toggle_click_through(bool checked) = 0;
    // Whether clicks pass through the gadget now: chosen, and a tray to reach it from.
    [[nodiscard]] virtual bool clicks_pass_through() const = 0;
    [[nodiscard]] virtual bool tray_available() const = 0;
    // Shown, raised and playing a short alert.
    virtual void present_to_user() = 0;
    virtual void _set_scale(double scale) = 0;
    virtual void _set_opacity(double opacity) = 0;
    virtual void _open_settings_dialog() = 0;
    // The settings dialog, turned to the alarms.
    virtual void _open_alarms() = 0;
    [[nodiscard]] virtual bool alarm_ringing() const = 0;
    virtual void dismiss_alarm() = 0;
    virtual void snooze_alarm() = 0;
    [[nodiscard]] virtual QString next_alarm_text() = 0;
    virtual void _open_about_dialog() = 0;
};

} // namespace velvix
