#pragma once

#include <QByteArray>

#include <cstddef>

namespace velvix {

// What a JSON text is like, read without building it: whether it parses within a nesting
// limit, and if not, why. Files that hand edits reach are probed first, so that a deeply
// nested text cannot take the parser's stack or memory.
struct JsonShape {
    bool parses = false;
    bool too_deep = false;
    // Where the text stops being JSON; one past its end when it ends too soon.
    std::size_t error_at = 0;
};

[[nodiscard]] JsonShape probe_json_shape(const QByteArray& text, int max_nesting);

} // namespace velvix
