#pragma once

#include <QByteArray>

#include <cstddef>
#include <nlohmann/json_fwd.hpp>

// The fixtures of the store tests hold the settings of the file format's first release by hand,
// byte for byte. A row added to the settings table later is appended after them in both files;
// these add it to a fixture the way the store writes it, so the hand-written 23 keep guarding
// their own bytes while a new row needs no change here.
namespace velvix::test {

inline constexpr std::size_t FIRST_STORED_ROWS = 23;

// A JSON backup holding the first rows, with every later row's default before the closing brace.
[[nodiscard]] QByteArray with_later_rows_json(const QByteArray& json_file);
// A native store file holding the first rows, with a line for every later row's default.
[[nodiscard]] QByteArray with_later_rows_native(const QByteArray& native_file);
// A map of the first rows, with every later row's default after them.
[[nodiscard]] nlohmann::ordered_json with_later_rows(nlohmann::ordered_json map);

} // namespace velvix::test
