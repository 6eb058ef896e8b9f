#pragma once

#include <QString>

#include <string>

namespace velvix {

// The store and the JSON backup keep their texts as UTF-8.
inline std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace velvix
