#pragma once

#include <QByteArray>
#include <QtEndian>

// Writing the little-endian fields of the file formats the asset tool makes (RIFF, ICO).
namespace velvix {

inline void append_le16(QByteArray& out, quint16 value) {
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

inline void append_le32(QByteArray& out, quint32 value) {
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

} // namespace velvix
