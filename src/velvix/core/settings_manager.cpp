#include "velvix/core/settings_manager.h"

#include "velvix/config.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QVariant>

#include <climits>
#include <cmath>
#include <optional>
#include <utility>

namespace velvix {

namespace {

using Map = SettingsManager::Map;

// A linear scan over the insertion-ordered members: 23 short keys, compared as views, so a
// read on every tick builds no string.
const Map* find_member(const Map& map, std::string_view key) {
    if (const auto* members = map.get_ptr<const Map::object_t*>()) {
        for (const auto& member : *members) {
            if (member.first == key)
                return &member.second;
        }
    }
    return nullptr;
}

Map* find_member(Map& map, std::string_view key) {
    return const_cast<Map*>(find_member(std::as_const(map), key));
}

const Map* table_default(std::string_view key) {
    return find_member(DEFAULT_SETTINGS, key);
}

QSettings open_native_store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                     QStringLiteral("Velvix"));
}

// QSettings reports a folder in place of its file (AccessError) and a broken section header
// (FormatError), but answers NoError with no entries when a file sits where one of the folders
// above the store belongs. The store can never exist there, so that counts as unreadable too,
// which lets the JSON backup speak instead of silently handing out defaults.
bool native_store_readable(const QSettings& store) {
    if (store.status() != QSettings::NoError)
        return false;
    QFileInfo ancestor(QFileInfo(store.fileName()).absolutePath());
    while (!ancestor.exists()) {
        const QString parent = ancestor.absolutePath();
        if (parent == ancestor.absoluteFilePath())
            return true;
        ancestor = QFileInfo(parent);
    }
    return ancestor.isDir();
}

// The lower-case form is taken on ASCII letters alone: no other character lower-cases into
// one of these words, so the answer is the same as a full Unicode lower-casing would give.
bool is_true_word(std::string_view text) {
    static constexpr std::string_view kTrueWords[] = {"true", "1", "yes"};
    for (const std::string_view word : kTrueWords) {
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

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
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

Map from_variant(const QVariant& value) {
    const int type = value.typeId();
    if (!value.isValid())
        return nullptr;
    if (type == QMetaType::Bool)
        return value.toBool();
    if (is_signed_integral(type))
        return value.toLongLong();
    if (is_unsigned_integral(type))
        return value.toULongLong();
    if (is_floating(type))
        return value.toDouble();
    if (type == QMetaType::QString)
        return utf8(value.toString());
    if (type == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList) {
        Map list = Map::array();
        for (const QVariant& item : value.toList())
            list.push_back(from_variant(item));
        return list;
    }
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
        Map object = Map::object();
        const QVariantMap members = value.toMap();
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            object[utf8(it.key())] = from_variant(it.value());
        return object;
    }
    if (value.canConvert<QString>())
        return utf8(value.toString());
    return nullptr;
}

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
        const std::string& text = value.get_ref<const std::string&>();
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Map::value_t::array: {
        QVariantList list;
        for (const Map& item : value)
            list.append(to_variant(item));
        return list;
    }
    case Map::value_t::object: {
        QVariantMap members;
        for (const auto& [key, item] : value.items())
            members.insert(QString::fromStdString(key), to_variant(item));
        return members;
    }
    case Map::value_t::binary: {
        const auto& bytes = value.get_binary();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    }
    default:
        return {};
    }
}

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
    if (!ok || !std::isfinite(real))
        return std::nullopt;
    return real;
}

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
        return Map(static_cast<std::int64_t>(truncated));
    }
    return std::nullopt;
}

// The kind of a key's default decides the conversion; booleans first, so that they never
// fall under the integer rule.
std::optional<Map> convert_native(const QVariant& value, const Map& default_value) {
    if (default_value.is_boolean())
        return Map(native_truth(value));
    if (default_value.is_number_float()) {
        const std::optional<double> real = native_real(value);
        return real ? std::optional<Map>(*real) : std::nullopt;
    }
    if (default_value.is_number_integer())
        return native_integer(value);
    return from_variant(value);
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
    case Map::value_t::binary:
        return !value.get_binary().empty();
    default:
        return false;
    }
}

std::optional<double> json_real(const Map& value) {
    if (value.is_number_float()) {
        const double real = value.get<double>();
        return std::isfinite(real) ? std::optional<double>(real) : std::nullopt;
    }
    if (value.is_number_unsigned())
        return static_cast<double>(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return static_cast<double>(value.get<std::int64_t>());
    return std::nullopt;
}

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
        if (truncated >= static_cast<double>(INT_MAX))
            return INT_MAX;
        if (truncated <= static_cast<double>(INT_MIN))
            return INT_MIN;
        return static_cast<int>(truncated);
    }
    return std::nullopt;
}

// The held value when there is one, else the table's; a bad held value falls back to the
// table default, and only keys the table does not know reach the caller's fallback.
template <typename T, typename Read>
T typed_read(const Map* held, std::string_view key, T fallback, Read read) {
    if (held) {
        if (const auto value = read(*held))
            return *value;
    }
    if (const Map* table = table_default(key)) {
        if (const auto value = read(*table))
            return *value;
    }
    return fallback;
}

} // namespace

SettingsManager::SettingsManager()
    : _settings(DEFAULT_SETTINGS) {
    load();
}

const SettingsManager::Map& SettingsManager::load() {
    Map result = Map::object();

    bool native_readable = false;
    {
        const QSettings store = open_native_store();
        native_readable = native_store_readable(store);
        if (native_readable) {
            for (const auto& [key, default_value] : DEFAULT_SETTINGS.items()) {
                const QString native_key = QString::fromStdString(key);
                if (!store.contains(native_key)) {
                    result[key] = default_value;
                    continue;
                }
                // One value that cannot be converted costs that key alone its stored value.
                std::optional<Map> converted =
                    convert_native(store.value(native_key), default_value);
                result[key] = converted ? std::move(*converted) : default_value;
            }
        }
    }

    if (!native_readable && QFileInfo(SETTINGS_FILE()).isFile()) {
        QFile file(SETTINGS_FILE());
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            const Map parsed = Map::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
            if (parsed.is_object()) {
                for (const auto& [key, value] : parsed.items()) {
                    if (table_default(key))
                        result[key] = value;
                }
            }
        }
    }

    for (const auto& [key, default_value] : DEFAULT_SETTINGS.items()) {
        if (!result.contains(key))
            result[key] = default_value;
    }

    _settings = std::move(result);
    return _settings;
}

void SettingsManager::save() {
    save_native();
    save_json();
}

void SettingsManager::save_native() const {
    QSettings store = open_native_store();
    for (const auto& [key, value] : _settings.items())
        store.setValue(QString::fromStdString(key), to_variant(value));
    store.sync();
}

void SettingsManager::save_json() const {
    // Unbuffered, so that a short write on a full disk shows in write()'s count: Qt 6.4 lets
    // a buffered QSaveFile commit a truncated file without any error.
    QSaveFile file(SETTINGS_FILE());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray bytes = to_json_file_bytes(_settings);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

QByteArray SettingsManager::to_json_file_bytes(const Map& settings) {
    const std::string text = settings.dump(2, ' ', true, Map::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

const SettingsManager::Map* SettingsManager::find(std::string_view key) const {
    return find_member(_settings, key);
}

SettingsManager::Map SettingsManager::get(std::string_view key, const Map& default_value) const {
    if (const Map* held = find(key))
        return *held;
    if (!default_value.is_null())
        return default_value;
    if (const Map* table = table_default(key))
        return *table;
    return nullptr;
}

void SettingsManager::set(std::string_view key, Map value) {
    if (Map* held = find_member(_settings, key))
        *held = std::move(value);
    else
        _settings[std::string(key)] = std::move(value);
    save();
}

void SettingsManager::update(const Map& new_settings) {
    if (new_settings.is_object()) {
        for (const auto& [key, value] : new_settings.items())
            _settings[key] = value;
    }
    save();
}

double SettingsManager::get_real(std::string_view key, double fallback) const {
    return typed_read(find(key), key, fallback, json_real);
}

int SettingsManager::get_int(std::string_view key, int fallback) const {
    return typed_read(find(key), key, fallback, json_int);
}

bool SettingsManager::get_bool(std::string_view key, bool fallback) const {
    return typed_read(find(key), key, fallback,
                      [](const Map& value) { return std::optional<bool>(json_truth(value)); });
}

QString SettingsManager::get_text(std::string_view key) const {
    const Map* value = find(key);
    if (!value)
        value = table_default(key);
    if (!value || !value->is_string())
        return {};
    const std::string& text = value->get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool SettingsManager::text_equals(std::string_view key, std::string_view expected) const {
    const Map* value = find(key);
    if (!value)
        value = table_default(key);
    return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

} // namespace velvix
