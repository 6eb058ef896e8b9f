/*
 * Runs a JSON text through the parser's event interface, keeping only a depth count and the place
 * of an error. Opening brackets and braces go through enter() and closing ones through leave(),
 * and a false answer from either ends the parse. probe_json_shape() then joins what the probe
 * recorded with the parser's verdict.
 */
#include "velvix/core/json_shape.h"

#include <nlohmann/json.hpp>
#include <string>

namespace velvix {

namespace {

// The parse stops at the first level beyond the limit, or at the first error.
class ShapeProbe final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit ShapeProbe(int max_nesting)
        : m_max_nesting(max_nesting) {}

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        m_shape.error_at = position;
        return false;
    }

    [[nodiscard]] const JsonShape& shape() const { return m_shape; }

private:
    bool enter() {
        // With a limit of 2, "[[1]]" passes, while the third "[" of "[[[1]]]" makes the depth 3
        // and stops the parse; error_at then stays 0.
        m_shape.too_deep = ++m_depth > m_max_nesting;
        return !m_shape.too_deep;
    }
    bool leave() { return --m_depth >= 0; }

    int m_max_nesting;
    int m_depth = 0;
    JsonShape m_shape;
};

} // namespace

JsonShape probe_json_shape(const QByteArray& text, int max_nesting) {
    ShapeProbe probe(max_nesting);
    const bool parses = nlohmann::json::sax_parse(text.constBegin(), text.constEnd(), &probe);
    JsonShape shape = probe.shape();
    // sax_parse() also answers false when a callback does, so a text that is too deep does not
    // count as parsing.
    shape.parses = parses;
    return shape;
}

} // namespace velvix
