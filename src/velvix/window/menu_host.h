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
    virtual void _set_scale(double scale) = 0;
    virtual void _set_opacity(double opacity) = 0;
    virtual void _open_settings_dialog() = 0;
    virtual void _open_about_dialog() = 0;
};

} // namespace velvix
