#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace velvix {

enum class SettingType : std::uint8_t { Bool, Int, Real, Text };

// Where a setting is edited besides the store file.
enum class SettingViews : std::uint8_t { None = 0, Dialog = 1, Menu = 2, DialogAndMenu = 3 };

[[nodiscard]] constexpr bool edited_in(SettingViews views, SettingViews view) {
    return (static_cast<unsigned>(views) & static_cast<unsigned>(view)) != 0;
}

// The limits every stored scale, opacity and position is read and written within: the
// range the menu and the dialog can write, so that a hand-edited file cannot make an invisible
// window that still takes clicks, nor one that covers the screen.
inline constexpr double MIN_WINDOW_SCALE = 0.8;
inline constexpr double MAX_WINDOW_SCALE = 2.0;
inline constexpr double MIN_WINDOW_OPACITY = 0.3;
inline constexpr double MAX_WINDOW_OPACITY = 1.0;
// A widget's largest size (QWIDGETSIZE_MAX): a window placed within it still has its right and
// bottom edges inside the int range.
inline constexpr int WINDOW_COORDINATE_LIMIT = (1 << 24) - 1;
// An alert always takes some time: a zero duration would divide by zero.
inline constexpr double MIN_ALERT_DURATION = 0.1;

// One stored preference: its name in both files, its kind and first-start value, the range a
// number is kept to, and what the menu and dialog call it. Text values are kept as written;
// the consumer decides what a text it does not know means (a theme falls back to the maker's).
struct SettingRow {
    std::string_view name{};
    SettingType type = SettingType::Bool;
    bool default_bool = false;
    int default_int = 0;
    double default_real = 0.0;
    std::string_view default_text{};
    double minimum = std::numeric_limits<double>::lowest();
    double maximum = std::numeric_limits<double>::max();
    // UTF-8; empty where no view edits the setting.
    std::string_view label{};
    std::string_view menu_label{};
    SettingViews views = SettingViews::None;
};

// The stored preferences, in the order of both files. Keys added later go at the end: an older
// version drops what it does not know on load, and the files of the first 23 stay
// byte-for-byte as they were.
inline constexpr auto SETTING_ROWS = std::to_array<SettingRow>({
    {.name = "mode",
     .type = SettingType::Text,
     .default_text = "digital",
     .label = "🕒 Display Mode",
     .views = SettingViews::DialogAndMenu},
    {.name = "digital_theme",
     .type = SettingType::Text,
     .default_text = "neon_cyber",
     .label = "🎨 Digital Themes",
     .menu_label = "🎨 Digital Themes",
     .views = SettingViews::DialogAndMenu},
    {.name = "analog_theme",
     .type = SettingType::Text,
     .default_text = "classic_swiss",
     .label = "⏱️ Analog Themes",
     .menu_label = "⏱️ Analog Themes",
     .views = SettingViews::DialogAndMenu},
    {.name = "show_seconds",
     .type = SettingType::Bool,
     .default_bool = true,
     .label = "Show Seconds (HH:MM:SS / Second hand)",
     .menu_label = "Show Seconds",
     .views = SettingViews::DialogAndMenu},
    {.name = "use_24h_format",
     .type = SettingType::Bool,
     .default_bool = false,
     .label = "Use 24-Hour Time Format (e.g. 18:30 instead of 6:30 PM)",
     .menu_label = "24-Hour Format",
     .views = SettingViews::DialogAndMenu},
    {.name = "show_date",
     .type = SettingType::Bool,
     .default_bool = true,
     .label = "Show Calendar Date (e.g. AUG 30, 2026)",
     .menu_label = "Show Calendar Date",
     .views = SettingViews::DialogAndMenu},
    {.name = "show_day_of_week",
     .type = SettingType::Bool,
     .default_bool = true,
     .label = "Show Day of the Week (e.g. SUNDAY)",
     .views = SettingViews::Dialog},
    {.name = "always_on_top",
     .type = SettingType::Bool,
     .default_bool = true,
     .label = "Always on Top (Keep above other windows)",
     .menu_label = "Always on Top",
     .views = SettingViews::DialogAndMenu},
    {.name = "smooth_second_hand",
     .type = SettingType::Bool,
     .default_bool = true,
     .label = "Smooth 60 FPS Sweep Second Hand (Analog)",
     .menu_label = "Smooth Sweep Second Hand",
     .views = SettingViews::DialogAndMenu},
    {.name = "opacity",
     .type = SettingType::Real,
     .default_real = 1.0,
     .minimum = MIN_WINDOW_OPACITY,
     .maximum = MAX_WINDOW_OPACITY,
     .label = "Window Opacity:",
     .menu_label = "👁️ Opacity",
     .views = SettingViews::DialogAndMenu},
    {.name = "scale",
     .type = SettingType::Real,
     .default_real = 1.0,
     .minimum = MIN_WINDOW_SCALE,
     .maximum = MAX_WINDOW_SCALE,
     .label = "Gadget Size Scale:",
     .menu_label = "🔍 Gadget Size",
     .views = SettingViews::DialogAndMenu},
    {.name = "locked_position",
     .type = SettingType::Bool,
     .default_bool = false,
     .label = "Lock Position (Prevent dragging)",
     .menu_label = "Lock Position",
     .views = SettingViews::DialogAndMenu},
    {.name = "window_x",
     .type = SettingType::Int,
     .default_int = 100,
     .minimum = -WINDOW_COORDINATE_LIMIT,
     .maximum = WINDOW_COORDINATE_LIMIT},
    {.name = "window_y",
     .type = SettingType::Int,
     .default_int = 100,
     .minimum = -WINDOW_COORDINATE_LIMIT,
     .maximum = WINDOW_COORDINATE_LIMIT},
    {.name = "sound_hourly_chime",
     .type = SettingType::Bool,
     .default_bool = false,
     .label = "Play a Chime with Every Interval Alert",
     .menu_label = "🔔 Hourly Chime",
     .views = SettingViews::DialogAndMenu},
    {.name = "auto_switch_hourly",
     .type = SettingType::Bool,
     .default_bool = false,
     .label = "Enable Automatic Mode & Theme Switch Each Hour (:00)",
     .menu_label = "🔄 Auto-Switch Mode Hourly (:00)",
     .views = SettingViews::DialogAndMenu},
    {.name = "auto_switch_mode",
     .type = SettingType::Text,
     .default_text = "toggle_mode",
     .label = "Auto-Switch Behavior:",
     .views = SettingViews::Dialog},
    {.name = "interval_flash_enabled",
     .type = SettingType::Bool,
     .default_bool = true,
     .label = "Enable Visual Alerts on Interval Marks",
     .menu_label = "🔔 Interval Visual Alerts (:00 & :30)",
     .views = SettingViews::DialogAndMenu},
    {.name = "interval_flash_mode",
     .type = SettingType::Text,
     .default_text = "hourly_and_half",
     .label = "Alert Schedule:",
     .views = SettingViews::Dialog},
    {.name = "flash_style",
     .type = SettingType::Text,
     .default_text = "aurora_sweep",
     .label = "Alert Animation Style:",
     .menu_label = "✨ Alert Animation Style",
     .views = SettingViews::DialogAndMenu},
    {.name = "flash_duration",
     .type = SettingType::Real,
     .default_real = 1.5,
     .minimum = MIN_ALERT_DURATION,
     .label = "Alert Duration:",
     .views = SettingViews::Dialog},
    {.name = "flash_color",
     .type = SettingType::Text,
     .default_text = "quorvane_glow",
     .label = "Glow Color Palette:",
     .views = SettingViews::Dialog},
    {.name = "flash_intensity",
     .type = SettingType::Real,
     .default_real = 1.0,
     .minimum = 0.0,
     .maximum = 1.0,
     .label = "Glow Intensity:",
     .views = SettingViews::Dialog},
    {.name = "chime_volume",
     .type = SettingType::Int,
     .default_int = 60,
     .minimum = 0,
     .maximum = 100,
     .label = "Chime Volume:",
     .views = SettingViews::Dialog},
    // JSON text: a list of {"time": "07:30", "days": [1, 2], "label": "…", "enabled": true}.
    {.name = "alarms",
     .type = SettingType::Text,
     .default_text = "[]",
     .label = "⏰ Alarms",
     .menu_label = "⏰ Alarms",
     .views = SettingViews::DialogAndMenu},
    {.name = "keep_below",
     .type = SettingType::Bool,
     .default_bool = false,
     .label = "Keep Below Windows (Stay on the desktop)",
     .menu_label = "⬇️ Keep Below Windows",
     .views = SettingViews::DialogAndMenu},
    {.name = "click_through",
     .type = SettingType::Bool,
     .default_bool = false,
     .label = "Let Clicks Pass Through (Menu from the tray icon)",
     .menu_label = "👻 Let Clicks Pass Through",
     .views = SettingViews::DialogAndMenu},
    {.name = "tray_icon",
     .type = SettingType::Bool,
     .default_bool = true,
     .label = "Show a Tray Icon",
     .views = SettingViews::Dialog},
    // "english", or "system" for the names and date order of the locale's time settings.
    {.name = "date_language",
     .type = SettingType::Text,
     .default_text = "english",
     .label = "Date Language:",
     .views = SettingViews::Dialog},
});

inline constexpr std::size_t SETTING_COUNT = SETTING_ROWS.size();

// A setting named by its row, for code that handles every kind alike (the store files, tests
// of hand-edited values).
struct SettingKey {
    std::size_t index = 0;
    [[nodiscard]] constexpr const SettingRow& row() const { return SETTING_ROWS[index]; }
    [[nodiscard]] constexpr std::string_view name() const { return row().name; }
    [[nodiscard]] QString name_text() const {
        return QString::fromLatin1(name().data(), static_cast<qsizetype>(name().size()));
    }
    friend constexpr bool operator==(SettingKey, SettingKey) = default;
};

template <typename T> constexpr SettingType setting_type_of();
template <> constexpr SettingType setting_type_of<bool>() {
    return SettingType::Bool;
}
template <> constexpr SettingType setting_type_of<int>() {
    return SettingType::Int;
}
template <> constexpr SettingType setting_type_of<double>() {
    return SettingType::Real;
}
template <> constexpr SettingType setting_type_of<QString>() {
    return SettingType::Text;
}

// A setting of a known kind: reads and writes through it take and give that kind.
template <typename T> struct Key : SettingKey {};

namespace detail {
// Resolved while compiling: a name the table lacks, or a kind that is not the row's, is a
// compile error (the throw cannot be evaluated in a constant expression).
template <typename T> consteval Key<T> key_named(std::string_view name) {
    for (std::size_t index = 0; index < SETTING_ROWS.size(); ++index) {
        if (SETTING_ROWS[index].name == name) {
            if (SETTING_ROWS[index].type != setting_type_of<T>())
                throw "the setting has another type";
            return Key<T>{{index}};
        }
    }
    throw "no setting of that name";
}
} // namespace detail

namespace settings {
inline constexpr auto mode = detail::key_named<QString>("mode");
inline constexpr auto digital_theme = detail::key_named<QString>("digital_theme");
inline constexpr auto analog_theme = detail::key_named<QString>("analog_theme");
inline constexpr auto show_seconds = detail::key_named<bool>("show_seconds");
inline constexpr auto use_24h_format = detail::key_named<bool>("use_24h_format");
inline constexpr auto show_date = detail::key_named<bool>("show_date");
inline constexpr auto show_day_of_week = detail::key_named<bool>("show_day_of_week");
inline constexpr auto always_on_top = detail::key_named<bool>("always_on_top");
inline constexpr auto smooth_second_hand = detail::key_named<bool>("smooth_second_hand");
inline constexpr auto opacity = detail::key_named<double>("opacity");
inline constexpr auto scale = detail::key_named<double>("scale");
inline constexpr auto locked_position = detail::key_named<bool>("locked_position");
inline constexpr auto window_x = detail::key_named<int>("window_x");
inline constexpr auto window_y = detail::key_named<int>("window_y");
inline constexpr auto sound_hourly_chime = detail::key_named<bool>("sound_hourly_chime");
inline constexpr auto auto_switch_hourly = detail::key_named<bool>("auto_switch_hourly");
inline constexpr auto auto_switch_mode = detail::key_named<QString>("auto_switch_mode");
inline constexpr auto interval_flash_enabled = detail::key_named<bool>("interval_flash_enabled");
inline constexpr auto interval_flash_mode = detail::key_named<QString>("interval_flash_mode");
inline constexpr auto flash_style = detail::key_named<QString>("flash_style");
inline constexpr auto flash_duration = detail::key_named<double>("flash_duration");
inline constexpr auto flash_color = detail::key_named<QString>("flash_color");
inline constexpr auto flash_intensity = detail::key_named<double>("flash_intensity");
inline constexpr auto chime_volume = detail::key_named<int>("chime_volume");
inline constexpr auto alarms = detail::key_named<QString>("alarms");
inline constexpr auto keep_below = detail::key_named<bool>("keep_below");
inline constexpr auto click_through = detail::key_named<bool>("click_through");
inline constexpr auto tray_icon = detail::key_named<bool>("tray_icon");
inline constexpr auto date_language = detail::key_named<QString>("date_language");
} // namespace settings

// The row of a stored name, for names read from a file or a test table; nothing for a name the
// table does not hold.
[[nodiscard]] std::optional<SettingKey> setting_named(std::string_view name);

// A row's default as the map holds it.
[[nodiscard]] nlohmann::ordered_json default_value_of(const SettingRow& row);
// Every row's default, in the rows' order: the map a first start holds.
extern const nlohmann::ordered_json DEFAULT_SETTINGS;

// The same for a setting of a known kind: nothing when the row holds another kind.
template <typename T> [[nodiscard]] std::optional<Key<T>> setting_named_as(std::string_view name) {
    const std::optional<SettingKey> key = setting_named(name);
    if (!key || key->row().type != setting_type_of<T>())
        return std::nullopt;
    return Key<T>{*key};
}

// First-start values, for programs that draw what a fresh store would show without opening one.
[[nodiscard]] constexpr bool default_of(Key<bool> key) {
    return key.row().default_bool;
}
[[nodiscard]] constexpr int default_of(Key<int> key) {
    return key.row().default_int;
}
[[nodiscard]] constexpr double default_of(Key<double> key) {
    return key.row().default_real;
}
[[nodiscard]] QString default_of(Key<QString> key);

// A number kept to its row's range.
[[nodiscard]] double clamped(Key<double> key, double value);
[[nodiscard]] int clamped(Key<int> key, int value);

[[nodiscard]] QString setting_label(SettingKey key);
[[nodiscard]] QString setting_menu_label(SettingKey key);

} // namespace velvix
