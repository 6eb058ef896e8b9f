#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace velvix {

// The backup file as one JSON object; nothing when it is missing, unreadable, too large, nested
// deeper than any value the program writes, or anything but an object.
[[nodiscard]] std::optional<nlohmann::ordered_json> read_json_backup();

} // namespace velvix
