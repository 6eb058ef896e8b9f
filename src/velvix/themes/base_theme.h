/*
 * Holds the plain records that describe one look of the clock, for digital and for analog display.
 * Nothing is drawn here: each record carries colours, sizes and switches as data, and its one
 * method tells whether an optional colour counts as present. Fields left out of an initialiser
 * keep the defaults written here, so changing a default changes the look of every entry that
 * relies on it.
 */
#pragma once

#include <QPair>
#include <QString>

#include <optional>

namespace velvix {

// A theme as the lists show it: its key and its label, the icon, a space and the name.
using ThemeLabel = QPair<QString, QString>;

// Colours are "#RRGGBB" text; alpha is applied where they are drawn.
struct DigitalTheme {
    QString key;
    QString name;
    QString icon;
    QString description;
    QString bg_gradient_start;
    QString bg_gradient_end;
    QString border_color;
    int border_width = 0;
    bool card_shadow = false;
    QString text_time_color;
    QString text_seconds_color;
    QString text_ampm_color;
    QString text_date_color;
    QString text_day_color;
    std::optional<QString> glow_color = std::nullopt;
    int glow_radius = 0;
    QString font_family = QStringLiteral("Consolas");
    bool is_seven_segment = false;
    bool is_glassmorphism = false;
    double acrylic_opacity = 0.95;

    // An empty string counts as no glow, just like nullopt, so ask this before reading glow_color.
    bool has_glow_color() const { return glow_color.has_value() && !glow_color->isEmpty(); }
};

struct AnalogTheme {
    QString key;
    QString name;
    QString icon;
    QString description;
    QString dial_bg_start;
    QString dial_bg_end;
    QString dial_border_color;
    int dial_border_width = 0;
    QString bezel_color;
    QString hour_marker_color;
    QString minute_marker_color;
    QString hour_hand_color;
    QString minute_hand_color;
    QString second_hand_color;
    QString center_cap_color;
    std::optional<QString> subdial_color = std::nullopt;
    QString accent_color = QStringLiteral("#38BDF8");
    QString dial_style = QStringLiteral("classic");
    bool has_subdials = false;
    bool has_gears = false;
    bool has_crosshair = false;
    bool has_blueprint_grid = false;
    bool has_quorvane_bars = false;

    // Same rule as for the glow: an empty string counts as absent.
    bool has_subdial_color() const {
        return subdial_color.has_value() && !subdial_color->isEmpty();
    }
};

} // namespace velvix
