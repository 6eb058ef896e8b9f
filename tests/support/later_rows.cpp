/*
 * Appends the default of each settings row from index FIRST_STORED_ROWS on to a fixture, in one of
 * three forms: JSON text, native store text or a parsed map. All three walk SETTING_ROWS in table
 * order, so the added rows keep that order.
 */
#include "support/later_rows.h"

#include "velvix/core/settings_schema.h"

#include <nlohmann/json.hpp>
#include <string>

namespace velvix::test {

QByteArray with_later_rows_json(const QByteArray& json_file) {
    QByteArray later;
    for (std::size_t index = FIRST_STORED_ROWS; index < SETTING_ROWS.size(); ++index) {
        const SettingRow& row = SETTING_ROWS[index];
        // The comma leads, so it follows the fixture's last entry and none is left before the
        // closing brace.
        later += ",\n  \"" + QByteArray(row.name.data(), qsizetype(row.name.size())) +
                 "\": " + QByteArray::fromStdString(default_value_of(row).dump());
    }
    QByteArray file = json_file;
    const qsizetype closing = file.lastIndexOf("\n}");
    return closing < 0 ? file : file.insert(closing, later);
}

QByteArray with_later_rows_native(const QByteArray& native_file) {
    QByteArray file = native_file;
    for (std::size_t index = FIRST_STORED_ROWS; index < SETTING_ROWS.size(); ++index) {
        const SettingRow& row = SETTING_ROWS[index];
        const nlohmann::ordered_json value = default_value_of(row);
        // A string goes in bare, since dump() would put it in quotes; other values take their JSON
        // spelling, such as true.
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        file += QByteArray(row.name.data(), qsizetype(row.name.size())) + '=' +
                QByteArray::fromStdString(text) + '\n';
    }
    return file;
}

nlohmann::ordered_json with_later_rows(nlohmann::ordered_json map) {
    for (std::size_t index = FIRST_STORED_ROWS; index < SETTING_ROWS.size(); ++index) {
        const SettingRow& row = SETTING_ROWS[index];
        map[std::string(row.name)] = default_value_of(row);
    }
    return map;
}

} // namespace velvix::test
