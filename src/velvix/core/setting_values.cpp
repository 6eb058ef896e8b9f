/*
 * Converts setting values between Qt variants and JSON, and reads JSON values as booleans, reals
 * and integers. convert_native() takes a stored variant and lets the JSON kind of the key's
 * default choose the rule: truth, real, integer or a recursive copy. to_variant() goes the other
 * way, while told_truth() and the json_ readers work on a JSON value without any default. An empty
 * optional means the value does not fit, which is not the same as false, zero or null. No state is
 * kept between calls.
 */
#include "velvix/core/setting_values.h"

#include "velvix/core/utf8.h"

#include <QVariant>

#include <climits>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace velvix {

namespace {

using Map = nlohmann::ordered_json;

// Text in neither list, such as "on" or " yes", is false to json_truth() and native_truth() but
// unknown to told_truth().
constexpr std::string_view kTrueWords[] = {"true", "1", "yes"};
constexpr std::string_view kFalseWords[] = {"false", "0", "no"};

// The lower-case form is taken on ASCII letters alone: no other character lower-cases into
// one of these words, so the answer is the same as a full Unicode lower-casing would give.
template <std::size_t N> bool is_one_of(std::string_view text, const std::string_view (&words)[N]) {
    for (const std::string_view word : words) {
        // Equal lengths also keep word[i] in range below.
        if (text.size() != word.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < text.size() && same; ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == word[i];
        }
        if (same)
            return true;
    }
    return false;
}

bool is_true_word(std::string_view text) {
    return is_one_of(text, kTrueWords);
}

bool is_signed_integral(int type_id) {
    switch (type_id) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

// Kept apart from the signed kinds because toLongLong() cannot hold values above
// 9223372036854775807.
bool is_unsigned_integral(int type_id) {
    switch (type_id) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool is_floating(int type_id) {
    return type_id == QMetaType::Double || type_id == QMetaType::Float;
}

// Copies a variant by its own type, recursing into lists and maps. One container nested too deep
// makes the whole result empty, rather than a copy with a piece left out. An invalid variant, or a
// type with no text form, becomes null.
std::optional<Map> from_variant(const QVariant& value, int depth = 0) {
    const int type = value.typeId();
    if (!value.isValid())
        return Map(nullptr);
    if (type == QMetaType::Bool)
        return Map(value.toBool());
    if (is_signed_integral(type))
        return Map(value.toLongLong());
    if (is_unsigned_integral(type))
        return Map(value.toULongLong());
    if (is_floating(type))
        return Map(value.toDouble());
    if (type == QMetaType::QString)
        return Map(utf8(value.toString()));
    if (type == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        // The explicit length keeps any zero bytes and what follows them.
        return Map(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    const bool list = type == QMetaType::QStringList || type == QMetaType::QVariantList;
    const bool members = type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
    // The depth is the number of containers around this one. At the limit even an empty container
    // is refused, while a plain value there still converts.
    if ((list || members) && depth >= MAX_SETTING_NESTING)
        return std::nullopt;
    if (list) {
        Map items = Map::array();
        for (const QVariant& item : value.toList()) {
            std::optional<Map> converted = from_variant(item, depth + 1);
            if (!converted)
                return std::nullopt;
            items.push_back(std::move(*converted));
        }
        return items;
    }
    if (members) {
        Map object = Map::object();
        // A QVariantMap is sorted by key, so a hash also gives its members in a steady order.
        const QVariantMap entries = value.toMap();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            std::optional<Map> converted = from_variant(it.value(), depth + 1);
            if (!converted)
                return std::nullopt;
            object[utf8(it.key())] = std::move(*converted);
        }
        return object;
    }
    // This comes last because numbers convert to QString too and would end up as text.
    if (value.canConvert<QString>())
        return Map(utf8(value.toString()));
    return Map(nullptr);
}

// Text is true only when it is one of the true words, so "2" is false although the number 2 is
// true. Containers and byte arrays are true when not empty.
bool native_truth(const QVariant& value) {
    const int type = value.typeId();
    if (!value.isValid())
        return false;
    if (type == QMetaType::QString)
        return is_true_word(utf8(value.toString()));
    if (type == QMetaType::Bool)
        return value.toBool();
    if (is_signed_integral(type))
        return value.toLongLong() != 0;
    if (is_unsigned_integral(type))
        return value.toULongLong() != 0;
    if (is_floating(type))
        return value.toDouble() != 0.0;
    if (type == QMetaType::QByteArray)
        return !value.toByteArray().isEmpty();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
        return !value.toList().isEmpty();
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash)
        return !value.toMap().isEmpty();
    return !value.isNull();
}

// Not-a-number and infinities are refused: the JSON file cannot hold them and no reader

// could draw with them.

std::optional<double> native_real(const QVariant& value) {
    const int type = value.typeId();
    bool ok = false;
    double real = 0.0;
    if (type == QMetaType::QString)
        real = value.toString().toDouble(&ok);
    else if (type == QMetaType::QByteArray)
        real = value.toByteArray().toDouble(&ok);
    else if (type == QMetaType::Bool || is_signed_integral(type) || is_unsigned_integral(type) ||
             is_floating(type))
        real = value.toDouble(&ok);
    // Text such as "nan" or "inf" can convert with ok set, so ok alone is not enough. Types that
    // no branch above takes leave ok false.
    if (!ok || !std::isfinite(real))
        return std::nullopt;
    return real;
}

// Text must read as a base-10 integer, so "12.9" gives nothing, while a stored double 12.9 is cut
// towards zero to 12.
std::optional<Map> native_integer(const QVariant& value) {
    const int type = value.typeId();
    bool ok = false;
    if (type == QMetaType::QString) {
        const qlonglong integer = value.toString().toLongLong(&ok, 10);
        return ok ? std::optional<Map>(integer) : std::nullopt;
    }
    if (type == QMetaType::QByteArray) {
        const qlonglong integer = value.toByteArray().toLongLong(&ok, 10);
        return ok ? std::optional<Map>(integer) : std::nullopt;
    }
    if (type == QMetaType::Bool || is_signed_integral(type))
        return Map(value.toLongLong());
    if (is_unsigned_integral(type))
        return Map(value.toULongLong());
    if (is_floating(type)) {
        const double truncated = std::trunc(value.toDouble());
        // 2^63 is exact in a double; anything at or beyond it does not fit.
        if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0 ||
            truncated < -9223372036854775808.0)
            return std::nullopt;
        // Casting a double outside the target's range is undefined, so the tests above must come
        // first; -2^63 itself still fits.
        return Map(static_cast<std::int64_t>(truncated));
    }
    return std::nullopt;
}

// The kind of a key's default decides the conversion; booleans first, so that they never

// fall under the integer rule.

} // namespace

// Recurses through arrays and objects. JSON null ends in the default branch as an invalid variant,
// which from_variant() turns back into null.
QVariant to_variant(const Map& value) {
    switch (value.type()) {
    case Map::value_t::boolean:
        return value.get<bool>();
    case Map::value_t::number_integer:
        return QVariant::fromValue(value.get<qlonglong>());
    case Map::value_t::number_unsigned:
        return QVariant::fromValue(value.get<qulonglong>());
    case Map::value_t::number_float:
        return value.get<double>();
    case Map::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Map::value_t::array: {
        QVariantList list;
        for (const Map& item : value)
            list.append(to_variant(item));
        return list;
    }
    case Map::value_t::object: {
        // The map sorts by key, so the order the members had in the JSON is not kept.
        QVariantMap members;
        for (const auto& [key, item] : value.items())
            members.insert(QString::fromStdString(key), to_variant(item));
        return members;
    }
    case Map::value_t::binary: {
        const auto& bytes = value.get_binary();
        // from_variant() makes a string of a QByteArray, so a binary value does not come back as
        // binary.
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    }
    default:
        return {};
    }
}

// The stored text "1" becomes true under a boolean default, 1.0 under a float, 1 under an integer,
// and stays "1" under a string. The boolean rule gives an answer for any value; the others may
// give nothing.
std::optional<Map> convert_native(const QVariant& value, const Map& default_value) {
    if (default_value.is_boolean())
        return Map(native_truth(value));
    if (default_value.is_number_float()) {
        const std::optional<double> real = native_real(value);
        return real ? std::optional<Map>(*real) : std::nullopt;
    }
    // True for unsigned defaults as well, so both integer kinds share this rule.
    if (default_value.is_number_integer())
        return native_integer(value);
    // The result keeps the stored kind here: a number found under a string default stays a number.
    return from_variant(value);
}

// Tells a clear false from unknown text: "no" gives false, "maybe" gives nothing. Values that are
// not text get an answer from json_truth(), null counting as false.
std::optional<bool> told_truth(const Map& value) {
    if (!value.is_string())
        return json_truth(value);
    const auto& text = value.get_ref<const std::string&>();
    if (is_one_of(text, kTrueWords))
        return true;
    if (is_one_of(text, kFalseWords))
        return false;
    return std::nullopt;
}

bool json_truth(const Map& value) {
    switch (value.type()) {
    case Map::value_t::boolean:
        return value.get<bool>();
    case Map::value_t::string:
        return is_true_word(value.get_ref<const std::string&>());
    case Map::value_t::number_integer:
        return value.get<std::int64_t>() != 0;
    case Map::value_t::number_unsigned:
        return value.get<std::uint64_t>() != 0;
    case Map::value_t::number_float:
        return value.get<double>() != 0.0;
    case Map::value_t::array:
    case Map::value_t::object:
        return !value.empty();
    // empty() on the JSON value itself answers false for binary, so the bytes are asked instead.
    case Map::value_t::binary:
        return !value.get_binary().empty();
    default:
        return false;
    }
}

// Text is not read as a number here, unlike in native_real(). Integers beyond 2^53 may be rounded
// to the nearest double.
std::optional<double> json_real(const Map& value) {
    if (value.is_number_float()) {
        const double real = value.get<double>();
        return std::isfinite(real) ? std::optional<double>(real) : std::nullopt;
    }
    // This must come before the integer test, which matches unsigned values too: 2^63 read as a
    // signed integer would turn negative.
    if (value.is_number_unsigned())
        return static_cast<double>(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return static_cast<double>(value.get<std::int64_t>());
    return std::nullopt;
}

// Clamps to the range of int instead of refusing: 3000000000 gives 2147483647, and -2.9 gives -2.
// Infinities, not-a-number and values that are not numbers give nothing.
std::optional<int> json_int(const Map& value) {
    if (value.is_number_unsigned()) {
        const std::uint64_t integer = value.get<std::uint64_t>();
        return integer > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(integer);
    }
    if (value.is_number_integer()) {
        const std::int64_t integer = value.get<std::int64_t>();
        if (integer > INT_MAX)
            return INT_MAX;
        if (integer < INT_MIN)
            return INT_MIN;
        return static_cast<int>(integer);
    }
    if (value.is_number_float()) {
        const double real = value.get<double>();
        if (!std::isfinite(real))
            return std::nullopt;
        const double truncated = std::trunc(real);
        // Both limits are exact in a double, and testing them first keeps the cast below within
        // range.
        if (truncated >= static_cast<double>(INT_MAX))
            return INT_MAX;
        if (truncated <= static_cast<double>(INT_MIN))
            return INT_MIN;
        return static_cast<int>(truncated);
    }
    return std::nullopt;
}

} // namespace velvix
