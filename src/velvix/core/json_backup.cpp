#include "velvix/core/json_backup.h"

#include "velvix/core/json_shape.h"
#include "velvix/core/setting_values.h"
#include "velvix/core/store_files.h"
#include "velvix/core/user_folders.h"

#include <nlohmann/json.hpp>

namespace velvix {

using Map = nlohmann::ordered_json;

// The backup file as one JSON object, or nothing when it is missing, unreadable or anything
// else.
std::optional<Map> read_json_backup() {
    const BoundedRead read = read_bounded(SETTINGS_FILE(), MAX_STORE_BYTES);
    if (read.result != ReadResult::Read)
        return std::nullopt;
    const QByteArray& bytes = read.bytes;
    // The top-level object is one level; its values may nest up to the limit below it.
    if (!probe_json_shape(bytes, MAX_SETTING_NESTING).parses)
        return std::nullopt;
    Map parsed = Map::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

} // namespace velvix
