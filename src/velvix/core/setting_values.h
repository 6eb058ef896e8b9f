#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>

class QVariant;

namespace velvix {

// Nothing the program writes nests; copying, writing out or freeing a value recurses once per
// level, so a hand-made value nested this deep is refused before it can exhaust the stack.
inline constexpr int MAX_SETTING_NESTING = 64;

// A native store entry as the JSON value the map holds, converted by the kind of the key's
// default: nothing when it does not convert (a number out of range, a list nested too deep).
[[nodiscard]] std::optional<nlohmann::ordered_json>
convert_native(const QVariant& value, const nlohmann::ordered_json& default_value);
// A held value as the native store writes it.
[[nodiscard]] QVariant to_variant(const nlohmann::ordered_json& value);

// The typed reads of a held value of any kind: any value has a truth; a number of another
// width or kind converts; anything else is nothing.
[[nodiscard]] bool json_truth(const nlohmann::ordered_json& value);
// The truth of a value that tells one: as json_truth, but nothing for a text that is neither
// a word for true nor one for false ("maybe"), where the caller keeps its default.
[[nodiscard]] std::optional<bool> told_truth(const nlohmann::ordered_json& value);
[[nodiscard]] std::optional<double> json_real(const nlohmann::ordered_json& value);
[[nodiscard]] std::optional<int> json_int(const nlohmann::ordered_json& value);

} // namespace velvix
