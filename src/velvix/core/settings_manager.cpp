#include "velvix/core/settings_manager.h"

#include "velvix/core/folder_lock.h"
#include "velvix/core/json_backup.h"
#include "velvix/core/native_store.h"
#include "velvix/core/setting_values.h"
#include "velvix/core/settings_writer.h"
#include "velvix/core/store_files.h"
#include "velvix/core/time_locale.h"
#include "velvix/core/user_folders.h"
#include "velvix/core/utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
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

namespace velvix {

namespace {

using Map = SettingsManager::Map;

// Longest a start may wait for another process to let go of the native store's lock.
constexpr std::chrono::milliseconds kLockBudget{1000};
// Longest a save waits for another gadget's save of the same files to end.
constexpr std::chrono::milliseconds kMergeBudget{1000};

// Shared by every thread that saves; each only ever turns true, or back on a good save.
std::atomic<bool> g_native_skip_reported{false};
std::atomic<bool> g_json_skip_reported{false};
std::atomic<bool> g_native_lock_was_held{false};

// Beside the backup, whose folder is ours: present while the last save reached only the backup,
// so that the next start reads the backup rather than the older native store.
QString native_behind_marker() {
    return QDir(APP_DATA_DIR()).filePath(QStringLiteral(".velvix-native-store-behind"));
}

bool native_behind() {
    return QFileInfo::exists(native_behind_marker());
}

void mark_native_behind(bool behind) {
    const QString marker = native_behind_marker();
    if (behind == QFileInfo::exists(marker))
        return;
    if (behind) {
        QFile file(marker);
        if (file.open(QIODevice::WriteOnly))
            file.write("The settings backup beside this file is newer than the native store.\n");
    } else {
        QFile::remove(marker);
    }
    sync_folder_of(marker);
}

SettingsManager::Keys every_key(const Map& settings) {
    SettingsManager::Keys keys;
    for (const auto& [key, value] : settings.items())
        keys.insert(key);
    return keys;
}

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

// Puts `value` under `key`, as a new member at the end when there is none; false when the map
// held that value already.
bool put_member(Map& map, const std::string& key, const Map& value) {
    Map* held = find_member(map, key);
    if (held && *held == value)
        return false;
    if (held)
        *held = value;
    else
        map[key] = value;
    return true;
}

const Map* table_default(std::string_view key) {
    return find_member(DEFAULT_SETTINGS, key);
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
    // The native store's copies are QSettings' own, named like a user's own copy of the file
    // would be (Velvix.conf.2024ok); Qt uses a named one only where the file system has no
    // unnamed temporary files, and those are left alone.
    remove_stale_temporaries(APP_DATA_DIR(), QFileInfo(SETTINGS_FILE()).fileName());

    // A store too large to read, or with values Qt cannot safely decode, is kept aside rather
    // than read again or replaced by the next save.
    const BoundedRead native_file = read_bounded(native_path, MAX_STORE_BYTES);
    if (native_file.result == ReadResult::TooLarge)
        set_aside(native_path, QStringLiteral(".too-large"));
    else if (native_file.result == ReadResult::Read && !safe_to_decode(native_file))
        set_aside(native_path, QStringLiteral(".damaged"));

    bool from_backup = false;
    bool first_start = false;
    bool native_whole = false;
    *_settings = read_stores(&from_backup, &first_start, &native_whole);
    // Nothing of a first start is on disk yet: its first set saves, even of a value it holds,
    // and a save finds no store to merge with and writes every key. A store is mended at once,
    // so that a start that never saves still leaves both places agreeing.
    if (first_start) {
        _save_due = true;
        // A first start shows the clock the locale writes times with: 24 hours for a German
        // user, 12 for an American; the C locale keeps the table's.
        const std::optional<bool> locale_clock =
            locale_uses_24_hour_clock(time_locale(QProcessEnvironment::systemEnvironment()));
        if (locale_clock)
            (void)put_member(*_settings, std::string(settings::use_24h_format.name()),
                             *locale_clock);
    } else if (from_backup || !native_whole) {
        // A store with some keys but not all (written by hand, say) was read for want of a
        // backup; it is written whole, or every later read would take it for one cut short and
        // prefer the backup over the edits made to it.
        (void)write_files(every_key(*_settings));
    } else {
        const std::optional<Map> backup = read_json_backup();
        bool complete = backup.has_value();
        for (const auto& [key, value] : DEFAULT_SETTINGS.items())
            complete = complete && backup->contains(key);
        if (!complete)
            (void)save_json(every_key(*_settings), nullptr);
    }
    return *_settings;
}

SettingsManager::Map SettingsManager::read_stores(bool* from_backup, bool* first_start,
                                                  bool* native_whole) const {
    // Looked at before QSettings opens anything: a FIFO, a device or a folder there is a store
    // that cannot be read, and so is one too large or with values Qt cannot safely decode.
    const BoundedRead native_file = read_bounded(native_store_path(), MAX_STORE_BYTES);
    const bool decodable = safe_to_decode(native_file) &&
                           safe_to_decode(read_bounded(organisation_store_path(), MAX_STORE_BYTES));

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
    // unreadable or set aside), for one a full disk cut short, and for one the last save
    // could not reach; keys it lacks keep what a damaged store still holds. Only with no
    // backup either is this a first start.
    Map result = Map::object();
    *from_backup = false;
    if (!native_readable || native_damaged || keys_found == 0 || native_behind()) {
        if (const std::optional<Map> backup = read_json_backup()) {
            *from_backup = true;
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
    if (first_start)
        *first_start = keys_found == 0 && !*from_backup;
    if (native_whole)
        *native_whole = native_readable && !native_damaged;
    return result;
}

bool SettingsManager::reload(Changed changed) {
    Map fresh = Map::object();
    if (changed == Changed::Backup) {
        const std::optional<Map> backup = read_json_backup();
        if (!backup)
            return false;
        fresh = *backup;
    } else {
        bool from_backup = false;
        fresh = read_stores(&from_backup);
    }
    Keys taken;
    for (const auto& [key, value] : fresh.items()) {
        if (table_default(key) && !pending(key) && put_member(*_settings, key, value))
            taken.insert(key);
    }
    if (taken.empty())
        return false;
    // The native store wins at the next start, so an edit of the backup alone goes there too.
    // Values taken from the native store stay where they are: writing them back could put
    // an older value over a newer one that the other process has saved since.
    if (changed == Changed::Backup) {
        _unsaved.insert(taken.begin(), taken.end());
        if (_open_batches == 0)
            save();
    }
    return true;
}

bool SettingsManager::pending(const std::string& key) const {
    if (_unsaved.count(key) != 0)
        return true;
    if (!_writer)
        return false;
    const auto found = _submitted_in.find(key);
    return found != _submitted_in.end() && found->second > _writer->landed();
}

void SettingsManager::save() {
    if (_writer) {
        const std::uint64_t number = _writer->submit(*_settings, _unsaved);
        for (const std::string& key : _unsaved)
            _submitted_in[key] = number;
        _unsaved.clear();
        _save_due = false;
        return;
    }
    if (write_files(_unsaved)) {
        _unsaved.clear();
        _save_due = false;
    }
}

bool SettingsManager::saving() const {
    return _writer && _writer->busy();
}

void SettingsManager::flush() {
    if (_writer)
        _writer->flush();
}

void SettingsManager::end_burst() {
    if (_writer)
        _writer->hurry();
}

bool SettingsManager::persist(const Map& settings, const Keys& changed) {
    // Both halves read the map of the store they run on; here that is a store of their own
    // holding the copy, so the GUI thread's map is never read from the writer's thread.
    const SettingsManager copy(settings, Detached{});
    return copy.write_files(changed);
}

bool SettingsManager::write_files(const Keys& changed) const {
    QDir().mkpath(APP_DATA_DIR());
    const FolderLock lock(APP_DATA_DIR(), kMergeBudget);
    // A store that is behind lacks more than this save's keys.
    Map merged = *_settings;
    const char* why = save_native(native_behind() ? every_key(*_settings) : changed, &merged);
    const bool backup_written = save_json(changed, why == nullptr ? &merged : nullptr);
    if (why == nullptr) {
        g_native_skip_reported.store(false);
        mark_native_behind(false);
        return true;
    }
    if (backup_written)
        mark_native_behind(true);
    if (!g_native_skip_reported.exchange(true)) {
        const QString line = QStringLiteral("%1; kept in %2 and read from there")
                                 .arg(QLatin1String(why), SETTINGS_FILE());
        report_skipped_save(native_store_path(),
                            backup_written ? line.toLocal8Bit().constData() : why);
    }
    return backup_written;
}

const char* SettingsManager::save_native(const Keys& changed, Map* merged) const {
    const QString path = native_store_path();
    // The folder may have been removed while the program runs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Links to regular files are written through (QSettings replaces the target in its own
    // folder, keeping its mode); anything else at the path is never replaced.
    if (path_kind(path) == PathKind::Other)
        return "it is not a regular file";
    // Qt decodes the whole file on disk before it writes its own; a file too large for that,
    // or one it cannot decode safely, is kept aside and a fresh one written.
    const BoundedRead current = read_bounded(path, MAX_STORE_BYTES);
    if (current.result == ReadResult::TooLarge)
        set_aside(path, QStringLiteral(".too-large"));
    else if (current.result == ReadResult::Read && !safe_to_decode(current))
        set_aside(path, QStringLiteral(".damaged"));
    else if (current.result != ReadResult::Read && current.result != ReadResult::Absent)
        return "it cannot be read";
    if (!safe_to_decode(read_bounded(organisation_store_path(), MAX_STORE_BYTES)))
        return "the organisation's store beside it cannot be read safely";
    remove_abandoned_lock(path);
    // A process stopped while it holds the lock would keep QSettings waiting; the save waits a
    // second at most, and once it has given up, later saves do not wait until the lock is free.
    const auto budget = g_native_lock_was_held.load() ? std::chrono::milliseconds(0) : kLockBudget;
    if (wait_for_free_lock(path + QStringLiteral(".lock"), budget) == LockState::Held) {
        g_native_lock_was_held.store(true);
        return "its lock is held by another process";
    }
    g_native_lock_was_held.store(false);
    // QSettings merges what is set here over the file as it reads it under its lock, so keys
    // another process wrote since are kept. A store that a start would not trust (new, cut
    // short, set aside, malformed) is written whole.
    QSettings store = open_native_store();
    bool sound = current.result == ReadResult::Read && safe_to_decode(current) &&
                 native_store_readable(store) && !native_file_damaged(current.bytes, true);
    for (const auto& [key, value] : DEFAULT_SETTINGS.items())
        sound = sound && store.contains(QString::fromStdString(key));
    for (const auto& [key, value] : _settings->items()) {
        if (!sound || changed.count(key) != 0)
            store.setValue(QString::fromStdString(key), to_variant(value));
    }
    store.sync();
    if (store.status() != QSettings::NoError)
        return "it cannot be written";
    sync_folder_of(path);
    if (merged) {
        for (const auto& [key, default_value] : DEFAULT_SETTINGS.items()) {
            if (changed.count(key) != 0)
                continue;
            if (std::optional<Map> value =
                    convert_native(store.value(QString::fromStdString(key)), default_value))
                (*merged)[key] = std::move(*value);
        }
    }
    return nullptr;
}

bool SettingsManager::save_json(const Keys& changed, const Map* native) const {
    const QString path = SETTINGS_FILE();
    QDir().mkpath(APP_DATA_DIR());
    if (path_kind(path) == PathKind::Other) {
        if (!g_json_skip_reported.exchange(true))
            report_skipped_save(path, "it is not a regular file");
        return false;
    }
    // The backup mirrors the native store as it was just written, other processes' keys
    // included. Without it, the table's keys not changed here keep what the file holds, which
    // another process may have written since.
    Map merged = native ? *native : *_settings;
    if (!native) {
        if (const std::optional<Map> on_disk = read_json_backup()) {
            for (const auto& [key, value] : on_disk->items()) {
                if (changed.count(key) == 0 && merged.contains(key) && table_default(key))
                    merged[key] = value;
            }
        }
    }
    // Written by hand rather than through QSaveFile: a short write on a full disk shows in
    // write()'s count (Qt 6.4 lets a buffered QSaveFile commit a truncated file without any
    // error), and the copy has a name of our own, which the start-up clean-up can tell from the
    // user's files. A link is written through to its target.
    return replace_file(path, to_json_file_bytes(merged));
}

QByteArray SettingsManager::to_json_file_bytes(const Map& settings) {
    const std::string text = settings.dump(2, ' ', true, Map::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

const SettingsManager::Map& SettingsManager::member(SettingKey key) const {
    if (_preview) {
        if (const Map* shown = find_member(*_preview, key.name()))
            return *shown;
    }
    if (const Map* held = find_member(*_settings, key.name()))
        return *held;
    return *table_default(key.name());
}

void SettingsManager::hold(SettingKey key, const Map& value) {
    const std::string name(key.name());
    // Writing the value the files already hold would only stamp over another process's; the
    // same value saves only what is still unsaved, such as a first start's keys.
    if (put_member(*_settings, name, value))
        _unsaved.insert(name);
    else if (!_save_due && _unsaved.empty())
        return;
    changed();
}

void SettingsManager::changed() {
    if (_open_batches > 0)
        return;
    save();
}

SettingsManager::Batch::Batch(SettingsManager& store)
    : _store(store) {
    ++_store._open_batches;
}

SettingsManager::Batch::~Batch() {
    if (--_store._open_batches > 0 || (_store._unsaved.empty() && !_store._save_due))
        return;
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
    return clamped(key, typed_read<int>(member(key), *table_default(key.name()), json_int));
}

double SettingsManager::get(Key<double> key) const {
    return clamped(key, stored(key));
}

double SettingsManager::stored(Key<double> key) const {
    return typed_read<double>(member(key), *table_default(key.name()), json_real);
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

void SettingsManager::set_held(SettingKey key, const Map& value) {
    hold(key, value);
}

void SettingsManager::update(const Map& new_settings) {
    if (new_settings.is_object()) {
        for (const auto& [key, value] : new_settings.items()) {
            if (put_member(*_settings, key, value))
                _unsaved.insert(key);
        }
    }
    if (_save_due || !_unsaved.empty())
        changed();
}

SettingsManager::Map SettingsManager::all() const {
    return *_settings;
}

void SettingsManager::preview(const Map& values) {
    _preview = std::make_unique<Map>(values);
}

void SettingsManager::end_preview() {
    _preview.reset();
}

} // namespace velvix
