#pragma once

#include <QByteArrayView>

namespace velvix {

// Whether every @Variant(...) entry of a native store file is safe to hand to Qt: Qt decodes an
// entry's stream by reserving whatever element count the stream declares before reading any
// element, so a few hundred bytes can ask for gigabytes, and it follows nesting with one call
// per level. Accepted are the kinds of value a settings file can sensibly hold (numbers, text,
// bytes, dates, points and sizes, and lists and maps of them), no deeper than `max_nesting`,
// each declared count backed by bytes that could really hold that many elements. Anything else
// is refused, so the store counts as damaged.
bool variant_entries_bounded(QByteArrayView file_bytes, int max_nesting);

} // namespace velvix
