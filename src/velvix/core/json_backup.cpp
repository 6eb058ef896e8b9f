#include "velvix/core/json_backup.h"

#include "velvix/core/setting_values.h"
#include "velvix/core/store_files.h"
#include "velvix/core/user_folders.h"

#include <nlohmann/json.hpp>

namespace velvix {

namespace {

using Map = nlohmann::ordered_json;

// Measures the nesting of a JSON text without building it; the parse stops at the first level
// beyond the limit.
class NestingProbe final : public nlohmann::json_sax<Map> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return ++m_depth <= MAX_SETTING_NESTING; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --m_depth >= 0; }
    bool start_array(std::size_t) override { return ++m_depth <= MAX_SETTING_NESTING; }
    bool end_array() override { return --m_depth >= 0; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    int m_depth = 0;
};

} // namespace

// The backup file as one JSON object, or nothing when it is missing, unreadable or anything
// else.
std::optional<Map> read_json_backup() {
    const BoundedRead read = read_bounded(SETTINGS_FILE(), MAX_STORE_BYTES);
    if (read.result != ReadResult::Read)
        return std::nullopt;
    const QByteArray& bytes = read.bytes;
    NestingProbe probe;
    // The top-level object is one level; its values may nest up to the limit below it.
    if (!Map::sax_parse(bytes.constBegin(), bytes.constEnd(), &probe))
        return std::nullopt;
    Map parsed = Map::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

} // namespace velvix
