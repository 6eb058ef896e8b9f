#include "velvix/core/settings_manager.h"

#include "velvix/core/config.h"
#include "velvix/core/settings_writer.h"
#include "velvix/core/store_files.h"
#include "velvix/core/utf8.h"
#include "velvix/core/variant_bounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace velvix {

namespace {

using Map = SettingsManager::Map;

// Nothing the program writes nests; copying, writing out or freeing a value recurses once per
// level, so a hand-made value nested this deep is refused before it can exhaust the stack.
constexpr int kMaxNesting = 64;
// Qt decodes a stored @Variant entry recursively, one call per level of nesting; a few thousand
// levels run its stack out. Below this depth Qt decodes safely, and the conversion then refuses
// anything nested beyond kMaxNesting, which costs that key alone.
constexpr int kMaxDecodedNesting = 256;
// Every save of the table stays far below this; a native store beyond it was not written by
// the program, and reading, decoding and rewriting it on every save froze the window for
// seconds. The backup is bounded the same way.
constexpr qint64 kMaxStoreBytes = qint64{1024} * 1024;
// Longest a start may wait for another process to let go of the native store's lock.
constexpr std::chrono::milliseconds kLockBudget{1000};

// Shared by every thread that saves; each only ever turns true, or back on a good save.
std::atomic<bool> g_native_skip_reported{false};
std::atomic<bool> g_json_skip_reported{false};
std::atomic<bool> g_native_lock_was_held{false};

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

// Where QSettings keeps the store and the organisation-wide file it also reads; both are looked
// at before QSettings opens them, since it would open a FIFO there and wait for ever.
QString native_config_dir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString native_store_path() {
    return native_config_dir() + QStringLiteral("/Quorvane/Velvix.conf");
}

QString organisation_store_path() {
    return native_config_dir() + QStringLiteral("/Quorvane.conf");
}

// What may be handed to QSettings: nothing, or a regular file of bounded size whose stored
// values Qt can decode without running out of memory or stack.
bool safe_to_decode(const BoundedRead& read) {
    return read.result == ReadResult::Absent ||
           (read.result == ReadResult::Read &&
            variant_entries_bounded(read.bytes, kMaxDecodedNesting));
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

// Qt 6.4 can replace the native file with an empty or cut one on a nearly full disk and still
// report NoError: its lock file takes the last free block, and the failed flush of its buffered
// write goes unseen. Every save writes all the keys of the table and Qt ends every line with a
// line break, so a file without one of them, or ending inside a line, is such a leftover.
bool native_file_damaged(const QByteArray& bytes, bool every_key_present) {
#ifdef Q_OS_DARWIN
    // The native store there is a property list, not lines of text.
    Q_UNUSED(bytes);
    Q_UNUSED(every_key_present);
    return false;
#else
    return !every_key_present || !bytes.endsWith('\n');
#endif
}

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
    bool start_object(std::size_t) override { return ++m_depth <= kMaxNesting; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --m_depth >= 0; }
    bool start_array(std::size_t) override { return ++m_depth <= kMaxNesting; }
    bool end_array() override { return --m_depth >= 0; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    int m_depth = 0;
};

// QSettings writes under a lock file whose owner it checks by the process id written into it.
// A writer killed after creating the file but before writing into it leaves no owner to check,
// and Qt then waits out its 30-second stale time: a start after such a kill showed no window
// for half a minute. Every live QLockFile holds an flock on its file, so one that can be
// flocked here has no owner and is removed.
void remove_abandoned_lock(const QString& store_file) {
#ifdef Q_OS_UNIX
    const QByteArray lock_path = QFile::encodeName(store_file + QStringLiteral(".lock"));
    const int fd = ::open(lock_path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(lock_path.constData());
    ::close(fd);
#else
    Q_UNUSED(store_file);
#endif
}

// The backup file as one JSON object, or nothing when it is missing, unreadable or anything
// else.
std::optional<Map> read_json_backup() {
    const BoundedRead read = read_bounded(SETTINGS_FILE(), kMaxStoreBytes);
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
        return Map(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    const bool list = type == QMetaType::QStringList || type == QMetaType::QVariantList;
    const bool members = type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
    if ((list || members) && depth >= kMaxNesting)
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
        const QVariantMap entries = value.toMap();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            std::optional<Map> converted = from_variant(it.value(), depth + 1);
            if (!converted)
                return std::nullopt;
            object[utf8(it.key())] = std::move(*converted);
        }
        return object;
    }
    if (value.canConvert<QString>())
        return Map(utf8(value.toString()));
    return Map(nullptr);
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

// The held value when it reads as the kind asked for, else the row's default.
template <typename T, typename Read> T typed_read(const Map& held, const Map& fallback, Read read) {
    if (const auto value = read(held))
        return *value;
    return *read(fallback);
}

} // namespace

SettingsManager::SettingsManager()
    : SettingsManager(Saving::Immediate) {}

SettingsManager::SettingsManager(Saving saving, std::chrono::milliseconds spacing)
    : _settings(std::make_unique<Map>(DEFAULT_SETTINGS)) {
    load();
    if (saving == Saving::Background)
        _writer = std::make_unique<SettingsWriter>(&SettingsManager::persist, spacing);
}

SettingsManager::SettingsManager(Map settings, Detached)
    : _settings(std::make_unique<Map>(std::move(settings))) {}

SettingsManager::~SettingsManager() = default;

const SettingsManager::Map& SettingsManager::load() {
    const QString native_path = native_store_path();
    remove_stale_temporaries(QFileInfo(native_path).absolutePath(),
                             QFileInfo(native_path).fileName());
    remove_stale_temporaries(APP_DATA_DIR(), QFileInfo(SETTINGS_FILE()).fileName());

    // Looked at before QSettings opens anything: a FIFO, a device or a folder there is a store
    // that cannot be read, and so is one too large or with values Qt cannot safely decode. An
    // oversized file is kept aside rather than replaced by the next save.
    const BoundedRead native_file = read_bounded(native_path, kMaxStoreBytes);
    if (native_file.result == ReadResult::TooLarge)
        set_aside(native_path, QStringLiteral(".too-large"));
    const bool decodable = safe_to_decode(native_file) &&
                           safe_to_decode(read_bounded(organisation_store_path(), kMaxStoreBytes));

    Map native = Map::object();
    int keys_found = 0;
    bool native_readable = false;
    bool native_damaged = false;
    if (decodable) {
        const QSettings store = open_native_store();
        native_readable = native_store_readable(store);
        if (native_readable) {
            for (const auto& [key, default_value] : DEFAULT_SETTINGS.items()) {
                const QString native_key = QString::fromStdString(key);
                if (!store.contains(native_key)) {
                    native[key] = default_value;
                    continue;
                }
                ++keys_found;
                // One value that cannot be converted costs that key alone its stored value.
                std::optional<Map> converted =
                    convert_native(store.value(native_key), default_value);
                if (converted)
                    native[key] = std::move(*converted);
                else
                    native[key] = default_value;
            }
            native_damaged =
                native_file.result == ReadResult::Read &&
                native_file_damaged(native_file.bytes,
                                    keys_found == static_cast<int>(DEFAULT_SETTINGS.size()));
        }
    }

    // The backup speaks whenever the store gave none of the table's keys (missing, empty,
    // unreadable or set aside) and for one a full disk cut short; keys it lacks keep what a
    // damaged store still holds. Only with no backup either is this a first start.
    Map result = Map::object();
    bool from_backup = false;
    if (!native_readable || native_damaged || keys_found == 0) {
        if (const std::optional<Map> backup = read_json_backup()) {
            from_backup = true;
            for (const auto& [key, value] : backup->items()) {
                if (table_default(key))
                    result[key] = value;
            }
        }
    }
    for (const auto& [key, default_value] : DEFAULT_SETTINGS.items()) {
        if (result.contains(key))
            continue;
        const Map* held = find_member(native, key);
        result[key] = held ? *held : default_value;
    }

    *_settings = std::move(result);
    // The store is mended at once, so that a start that never saves still leaves both places
    // agreeing.
    if (from_backup)
        save_native();
    return *_settings;
}

void SettingsManager::save() {
    if (_writer) {
        _writer->submit(*_settings);
        return;
    }
    save_native();
    save_json();
}

void SettingsManager::flush() {
    if (_writer)
        _writer->flush();
}

void SettingsManager::end_burst() {
    if (_writer)
        _writer->hurry();
}

void SettingsManager::persist(const Map& settings) {
    // Both halves read the map of the store they run on; here that is a store of their own
    // holding the copy, so the GUI thread's map is never read from the writer's thread.
    const SettingsManager copy(settings, Detached{});
    copy.save_native();
    copy.save_json();
}

void SettingsManager::save_native() const {
    const QString path = native_store_path();
    // The folder may have been removed while the program runs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Links to regular files are written through (QSettings replaces the target in its own
    // folder, keeping its mode); anything else at the path is never replaced.
    if (path_kind(path) == PathKind::Other) {
        if (!g_native_skip_reported.exchange(true))
            report_skipped_save(path, "it is not a regular file");
        return;
    }
    // Qt decodes the whole file on disk before it writes its own; a file too large for that,
    // or one it cannot decode safely, is kept aside and a fresh one written.
    const BoundedRead current = read_bounded(path, kMaxStoreBytes);
    if (current.result == ReadResult::TooLarge)
        set_aside(path, QStringLiteral(".too-large"));
    else if (current.result == ReadResult::Read && !safe_to_decode(current))
        set_aside(path, QStringLiteral(".damaged"));
    else if (current.result != ReadResult::Read && current.result != ReadResult::Absent)
        return;
    if (!safe_to_decode(read_bounded(organisation_store_path(), kMaxStoreBytes)))
        return;
    remove_abandoned_lock(path);
    // A process stopped while it holds the lock would keep QSettings waiting; the save waits a
    // second at most, and once it has given up, later saves do not wait until the lock is free.
    const auto budget = g_native_lock_was_held.load() ? std::chrono::milliseconds(0) : kLockBudget;
    if (wait_for_free_lock(path + QStringLiteral(".lock"), budget) == LockState::Held) {
        g_native_lock_was_held.store(true);
        return;
    }
    g_native_lock_was_held.store(false);
    QSettings store = open_native_store();
    for (const auto& [key, value] : _settings->items())
        store.setValue(QString::fromStdString(key), to_variant(value));
    store.sync();
}

void SettingsManager::save_json() const {
    const QString path = SETTINGS_FILE();
    QDir().mkpath(APP_DATA_DIR());
    if (path_kind(path) == PathKind::Other) {
        if (!g_json_skip_reported.exchange(true))
            report_skipped_save(path, "it is not a regular file");
        return;
    }
    // Unbuffered, so that a short write on a full disk shows in write()'s count: Qt 6.4 lets
    // a buffered QSaveFile commit a truncated file without any error. QSaveFile follows a link
    // to its target and writes the new copy beside it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray bytes = to_json_file_bytes(*_settings);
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

const SettingsManager::Map& SettingsManager::member(SettingKey key) const {
    if (const Map* held = find_member(*_settings, key.name()))
        return *held;
    return *find_member(DEFAULT_SETTINGS, key.name());
}

void SettingsManager::hold(SettingKey key, Map value) {
    if (Map* held = find_member(*_settings, key.name()))
        *held = std::move(value);
    else
        (*_settings)[std::string(key.name())] = std::move(value);
    changed();
}

void SettingsManager::changed() {
    if (_open_batches > 0) {
        _unsaved = true;
        return;
    }
    save();
}

SettingsManager::Batch::Batch(SettingsManager& store)
    : _store(store) {
    ++_store._open_batches;
}

SettingsManager::Batch::~Batch() {
    if (--_store._open_batches > 0 || !_store._unsaved)
        return;
    _store._unsaved = false;
    // Saving never fails aloud (a store that cannot be written keeps the map); only running out
    // of memory could throw here, and a destructor must not pass that on.
    try {
        _store.save();
    } catch (...) {
    }
}

bool SettingsManager::get(Key<bool> key) const {
    return json_truth(member(key));
}

int SettingsManager::get(Key<int> key) const {
    return clamped(
        key, typed_read<int>(member(key), *find_member(DEFAULT_SETTINGS, key.name()), json_int));
}

double SettingsManager::get(Key<double> key) const {
    return clamped(key, stored(key));
}

double SettingsManager::stored(Key<double> key) const {
    return typed_read<double>(member(key), *find_member(DEFAULT_SETTINGS, key.name()), json_real);
}

QString SettingsManager::get(Key<QString> key) const {
    const Map& value = member(key);
    if (!value.is_string())
        return {};
    const auto& text = value.get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool SettingsManager::is(Key<QString> key, std::string_view expected) const {
    const Map& value = member(key);
    return value.is_string() && value.get_ref<const std::string&>() == expected;
}

void SettingsManager::set(Key<bool> key, bool value) {
    hold(key, value);
}

void SettingsManager::set(Key<int> key, int value) {
    hold(key, clamped(key, value));
}

void SettingsManager::set(Key<double> key, double value) {
    hold(key, clamped(key, value));
}

void SettingsManager::set(Key<QString> key, const QString& value) {
    hold(key, utf8(value));
}

SettingsManager::Map SettingsManager::held(SettingKey key) const {
    return member(key);
}

void SettingsManager::set_held(SettingKey key, Map value) {
    hold(key, std::move(value));
}

void SettingsManager::update(const Map& new_settings) {
    if (new_settings.is_object()) {
        for (const auto& [key, value] : new_settings.items())
            (*_settings)[key] = value;
    }
    changed();
}

SettingsManager::Map SettingsManager::all() const {
    return *_settings;
}

} // namespace velvix
