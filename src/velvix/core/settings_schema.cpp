/*
 * Runtime side of the settings table: builds the JSON map of first-start values, finds rows by
 * stored name, keeps numbers in range and turns table text into QString. Everything is read from
 * the compile-time rows, so nothing here changes after start-up.
 */
#include "velvix/core/settings_schema.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace velvix {

namespace {

QString text_of(std::string_view utf8_text) {
    return QString::fromUtf8(utf8_text.data(), static_cast<qsizetype>(utf8_text.size()));
}

// ordered_json keeps insertion order, so the map's keys follow the table's rows.
nlohmann::ordered_json default_map() {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const SettingRow& row : SETTING_ROWS)
        map[std::string(row.name)] = default_value_of(row);
    return map;
}

} // namespace

const nlohmann::ordered_json DEFAULT_SETTINGS = default_map();

nlohmann::ordered_json default_value_of(const SettingRow& row) {
    switch (row.type) {
    case SettingType::Bool:
        return row.default_bool;
    case SettingType::Int:
        return row.default_int;
    case SettingType::Real:
        return row.default_real;
    case SettingType::Text:
        return std::string(row.default_text);
    }
    return nullptr;
}

std::optional<SettingKey> setting_named(std::string_view name) {
    for (std::size_t index = 0; index < SETTING_ROWS.size(); ++index) {
        if (SETTING_ROWS[index].name == name)
            return SettingKey{index};
    }
    return std::nullopt;
}

QString default_of(Key<QString> key) {
    return text_of(key.row().default_text);
}

// A scale of 3.0 comes back as 2.0. NaN is caught first because it compares false with both
// bounds, so std::clamp would pass it through.
double clamped(Key<double> key, double value) {
    const SettingRow& row = key.row();
    if (std::isnan(value))
        return row.default_real;
    return std::clamp(value, row.minimum, row.maximum);
}

// Compared as double because the row's bounds are doubles; a row without explicit bounds leaves
// the value unchanged.
int clamped(Key<int> key, int value) {
    const SettingRow& row = key.row();
    return static_cast<int>(std::clamp(static_cast<double>(value), row.minimum, row.maximum));
}

QString setting_label(SettingKey key) {
    return text_of(key.row().label);
}

QString setting_menu_label(SettingKey key) {
    return text_of(key.row().menu_label);
}

} // namespace velvix
