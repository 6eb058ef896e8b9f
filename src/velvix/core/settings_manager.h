#pragma once

#include "velvix/core/settings_schema.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>

namespace velvix {

class SettingsWriter;

// Every user preference, held in one insertion-ordered map and written on every change to
// the native settings store and to the JSON backup file. Other processes may write the same
// files (a gadget on another display, an editor): a save writes only the keys changed here
// since the files were last read, over what the files hold then, and reload() takes what the
// others changed.
class SettingsManager {
public:
    using Map = nlohmann::ordered_json;
    using Keys = std::set<std::string>;
    // Which of the two files another process changed.
    enum class Changed { Native, Backup, Both };

    // Immediate: a change is in both places when set or update returns. Background: the change
    // is handed to a writer thread, which writes the newest map at once when it has been quiet
    // and at most every quarter second during a burst, such as a drag.
    enum class Saving { Immediate, Background };
    // Four writes a second at most while a drag goes on.
    static constexpr std::chrono::milliseconds BACKGROUND_SPACING{250};

    SettingsManager();
    explicit SettingsManager(Saving saving, std::chrono::milliseconds spacing = BACKGROUND_SPACING);
    // Writes whatever the writer still holds.
    ~SettingsManager();
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    // The native store first, one key at a time: an entry that does not convert costs only
    // that key its value. The JSON file is read when the native store gives none of the keys
    // (missing, empty, unreadable, not a regular file, too large) or when its file lacks one of
    // the table's keys or ends inside a line (what a full disk leaves); then the file's members
    // win, the store keeps only the keys the file lacks, and a store that gave no key is
    // written back at once. The JSON file speaks too when the last save reached only it (the
    // native store is then marked as behind), and the store is written back from it.
    const Map& load();
    // Reads the changed file again and takes every value that differs, except for keys
    // changed here that are not yet on disk. A change made to the backup alone is written to
    // the native store too, so that the next start reads it. True when a value was taken.
    bool reload(Changed changed);
    // Both places, each failure silent but for one line when only the backup could be
    // written; the JSON file is replaced whole or left as it was. In the background, the map
    // is handed to the writer and this returns at once.
    void save();
    // Whether the writer has a save pending or under way.
    [[nodiscard]] bool saving() const;
    // Returns once every change made so far is in both places (at once when saving immediately).
    void flush();
    // A burst of changes is over: its last state is written now, not after the spacing. Returns
    // at once.
    void end_burst();

    // Typed reads, safe against hand-edited values: a held value of the wrong kind gives the
    // row's default, and a number is kept to the row's range. A text that is not text reads as
    // a null string, which matches no key.
    [[nodiscard]] bool get(Key<bool> key) const;
    [[nodiscard]] int get(Key<int> key) const;
    [[nodiscard]] double get(Key<double> key) const;
    [[nodiscard]] QString get(Key<QString> key) const;
    // The held number as written, outside the row's range too; the default for another kind.
    [[nodiscard]] double stored(Key<double> key) const;
    // Whether the held text is exactly `expected`; builds no string, for reads on every tick.
    [[nodiscard]] bool is(Key<QString> key, std::string_view expected) const;

    // Typed writes, numbers kept to the row's range; each saves, unless a batch is open.
    void set(Key<bool> key, bool value);
    void set(Key<int> key, int value);
    void set(Key<double> key, double value);
    void set(Key<QString> key, const QString& value);

    // Changes made while a batch is open are saved once, when the last one closes.
    class Batch {
    public:
        explicit Batch(SettingsManager& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SettingsManager& _store;
    };

    // The held value of any kind, as the files have it; the row's default when the map lacks it.
    [[nodiscard]] Map held(SettingKey key) const;
    // Holds `value` as it is, of whatever kind: what a hand-edited file could hold.
    void set_held(SettingKey key, const Map& value);
    // Every member of `new_settings` held as it is, then one save.
    void update(const Map& new_settings);
    [[nodiscard]] Map all() const;

    // Choices shown but not stored, such as those of an open settings dialog: while a preview
    // is set, every read gives its values where it has them, and nothing of it is saved.
    // all() and every save still see the stored values only.
    void preview(const Map& values);
    void end_preview();
    [[nodiscard]] bool previewing() const { return _preview != nullptr; }

    // The exact bytes save() writes to the JSON file for a map.
    static QByteArray to_json_file_bytes(const Map& settings);

private:
    struct Detached {};
    // A store that holds `settings` and nothing else: no load, no writer.
    SettingsManager(Map settings, Detached);
    // One save of a copy of the map, on the writer's thread.
    static bool persist(const Map& settings, const Keys& changed);

    [[nodiscard]] const Map& member(SettingKey key) const;
    void hold(SettingKey key, const Map& value);
    void changed();
    // The map the two files give, by the rules load() describes; nothing is written or moved.
    // `first_start` tells whether neither file gave a value, `native_whole` whether the native
    // store held every key and was not cut short.
    [[nodiscard]] Map read_stores(bool* from_backup, bool* first_start = nullptr,
                                  bool* native_whole = nullptr) const;
    // Writes `changed` (every key the files lack too) to both places under the folder lock,
    // and records whether the native store fell behind the backup. True when either landed.
    bool write_files(const Keys& changed) const;
    // Nothing when the native store was written, else why not. `merged`, when given, takes
    // the values the store holds after the write for the keys not changed here.
    [[nodiscard]] const char* save_native(const Keys& changed, Map* merged) const;
    // Mirrors `native`, the store as just written, when there is one.
    bool save_json(const Keys& changed, const Map* native) const;
    [[nodiscard]] bool pending(const std::string& key) const;

    // Behind a pointer, so that users of the store need not compile the JSON library.
    std::unique_ptr<Map> _settings;
    std::unique_ptr<SettingsWriter> _writer;
    int _open_batches = 0;
    // Keys changed here and not yet handed to the writer, or not yet written when saving at
    // once; and for each key handed over, the number of the submission that last carried it.
    Keys _unsaved;
    std::map<std::string, std::uint64_t, std::less<>> _submitted_in;
    // A first start has nothing on disk until it saves.
    bool _save_due = false;
    std::unique_ptr<Map> _preview;
};

} // namespace velvix
