#include "velvix/core/variant_bounds.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <string_view>

namespace velvix {

namespace {

// The type ids of the stream version QSettings reads entries with (Qt 4.0), mapped the way
// Qt maps them on reading.
constexpr std::uint32_t kQt4UserType = 127;
constexpr std::uint32_t kQt4FirstExtendedType = 128;
constexpr std::uint32_t kQt4ExtendedOffset = 97;
constexpr std::uint32_t kQt4SizePolicy = 75;
constexpr std::uint32_t kQt4LastShifted = 86;
constexpr std::uint32_t kNullLength = 0xFFFFFFFFu;

// Walks one stream as Qt would read it, without building anything.
class StreamWalker {
public:
    StreamWalker(QByteArrayView bytes, int max_nesting)
        : m_bytes(bytes)
        , m_max_nesting(max_nesting) {}

    bool variant(int depth) {
        std::uint32_t type = 0;
        if (!u32(type))
            return false;
        if (type == kQt4UserType || type == kQt4SizePolicy)
            return false;
        if (type >= kQt4FirstExtendedType)
            type -= kQt4ExtendedOffset;
        else if (type > kQt4SizePolicy && type <= kQt4LastShifted)
            type -= 1;
        return payload(type, depth);
    }

private:
    qsizetype left() const { return m_bytes.size() - m_at; }

    bool skip(qsizetype count) {
        if (count < 0 || count > left())
            return false;
        m_at += count;
        return true;
    }

    bool u32(std::uint32_t& value) {
        if (left() < 4)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + m_at);
        value = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
        m_at += 4;
        return true;
    }

    // A length-prefixed block: text, bytes, a web address.
    bool block() {
        std::uint32_t length = 0;
        if (!u32(length))
            return false;
        return length == kNullLength || skip(static_cast<qsizetype>(length));
    }

    // Every element of every container starts with at least `smallest` bytes of its own, so
    // all the counts of one valid stream together fit in its length that way.
    bool count(std::uint32_t& n, qsizetype smallest) {
        if (!u32(n))
            return false;
        const qsizetype need = static_cast<qsizetype>(n) * smallest;
        m_declared += need;
        return need <= left() && m_declared <= m_bytes.size();
    }

    bool payload(std::uint32_t type, int depth) {
        switch (type) {
        case QMetaType::UnknownType: // an invalid value still carries an empty text
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::QUrl:
            return block();
        case QMetaType::Bool:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return skip(1);
        case QMetaType::QChar:
        case QMetaType::Short:
        case QMetaType::UShort:
            return skip(2);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Float:
        case QMetaType::QDate:
        case QMetaType::QTime:
            return skip(4);
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::QSize:
        case QMetaType::QPoint:
            return skip(8);
        case QMetaType::QDateTime:
            return skip(9);
        case QMetaType::QRect:
        case QMetaType::QSizeF:
        case QMetaType::QPointF:
        case QMetaType::QLine:
            return skip(16);
        case QMetaType::QRectF:
        case QMetaType::QLineF:
            return skip(32);
        case QMetaType::QStringList: {
            std::uint32_t n = 0;
            if (!count(n, 4))
                return false;
            for (std::uint32_t i = 0; i < n; ++i) {
                if (!block())
                    return false;
            }
            return true;
        }
        case QMetaType::QVariantList: {
            std::uint32_t n = 0;
            if (depth >= m_max_nesting || !count(n, 4))
                return false;
            for (std::uint32_t i = 0; i < n; ++i) {
                if (!variant(depth + 1))
                    return false;
            }
            return true;
        }
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash: {
            std::uint32_t n = 0;
            if (depth >= m_max_nesting || !count(n, 8))
                return false;
            for (std::uint32_t i = 0; i < n; ++i) {
                if (!block() || !variant(depth + 1))
                    return false;
            }
            return true;
        }
        default:
            return false;
        }
    }

    QByteArrayView m_bytes;
    int m_max_nesting;
    qsizetype m_at = 0;
    qsizetype m_declared = 0;
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The one-letter escapes of C, as QSettings reads them; -1 for any other letter.
int letter_escape(char e) {
    constexpr std::string_view letters = "abfnrtv";
    constexpr char values[] = {7, 8, 12, 10, 13, 9, 11};
    const std::size_t at = letters.find(e);
    return at == std::string_view::npos ? -1 : values[at];
}

// The escaped characters that stand for themselves; any other unknown one is dropped.
bool kept_escape(char e) {
    return e == '"' || e == '?' || e == '\'' || e == '\\';
}

// The value text of an entry as QSettings unescapes it, one 16-bit character per escape; plain
// runs are UTF-8. Quotes only group and vanish; commas, which split a list, are kept, which
// can only lengthen what the walker sees after them.
QString unescaped(QByteArrayView raw) {
    QString text;
    qsizetype run_start = 0;
    const auto flush = [&](qsizetype end) {
        if (end > run_start)
            text += QString::fromUtf8(raw.sliced(run_start, end - run_start));
    };
    qsizetype i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '"') {
            flush(i);
            run_start = ++i;
            continue;
        }
        if (c != '\\') {
            ++i;
            continue;
        }
        flush(i);
        ++i;
        if (i >= raw.size()) {
            run_start = i;
            break;
        }
        const char e = raw[i++];
        run_start = i;
        char16_t value = static_cast<unsigned char>(e);
        if (const int letter = letter_escape(e); letter >= 0) {
            value = static_cast<char16_t>(letter);
        } else if (e == 'x') {
            // A \x without a hex digit after it stands for nothing.
            if (i >= raw.size() || hex_digit(raw[i]) < 0)
                continue;
            value = 0;
            while (i < raw.size() && hex_digit(raw[i]) >= 0)
                value = static_cast<char16_t>((value << 4) + hex_digit(raw[i++]));
        } else if (e >= '0' && e <= '7') {
            value = static_cast<char16_t>(e - '0');
            while (i < raw.size() && raw[i] >= '0' && raw[i] <= '7')
                value = static_cast<char16_t>((value << 3) + (raw[i++] - '0'));
        } else if (!kept_escape(e)) {
            // Qt drops an escape it does not know, together with its backslash.
            continue;
        }
        text += QChar(value);
        run_start = i;
    }
    flush(raw.size());
    return text;
}

// The value parts of the file's entries, a backslash before a line break joining two lines
// into one entry as Qt joins them.
template <typename Visit> bool each_value(QByteArrayView bytes, Visit visit) {
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') {
            if (bytes[end] == '\\' && end + 1 < bytes.size())
                ++end;
            ++end;
        }
        const QByteArrayView line = bytes.sliced(start, end - start);
        const qsizetype equals = line.indexOf('=');
        if (equals >= 0 && !visit(line.sliced(equals + 1)))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool variant_entries_bounded(QByteArrayView file_bytes, int max_nesting) {
    if (!file_bytes.contains("@Variant("))
        return true;
    return each_value(file_bytes, [max_nesting](QByteArrayView raw) {
        if (!raw.contains("@Variant"))
            return true;
        const QString text = unescaped(raw);
        const QLatin1String marker("@Variant(");
        for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
            // QSettings hands the stream over as Latin-1, every wider character turned into '?'.
            const QByteArray stream = text.sliced(at + marker.size()).toLatin1();
            StreamWalker walker(stream, max_nesting);
            if (!walker.variant(0))
                return false;
        }
        return true;
    });
}

} // namespace velvix
