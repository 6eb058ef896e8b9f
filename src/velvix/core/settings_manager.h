#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

namespace velvix {

class SettingsWriter;

// Every user preference, held in one insertion-ordered map and written on every change to
// the native settings store and to the JSON backup file.
class SettingsManager {
public:
    using Map = nlohmann::ordered_json;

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
    // written back at once.
    const Map& load();
    // Both places, each failure silent; the JSON file is replaced whole or left as it was. In
    // the background, the map is handed to the writer and this returns at once.
    void save();
    // Returns once every change made so far is in both places (at once when saving immediately).
    void flush();
    // A burst of changes is over: its last state is written now, not after the spacing. Returns
    // at once.
    void end_burst();

    // The held value, even when it is null; for a key the map lacks, the caller's default
    // unless that is null, else the table default, else null.
    Map get(std::string_view key, const Map& default_value = nullptr) const;
    void set(std::string_view key, Map value);
    void update(const Map& new_settings);
    Map all() const { return _settings; }

    // Typed reads for the drawing and window code, safe against hand-edited values: a value
    // of the wrong kind gives the key's table default (or the fallback for keys outside it).
    double get_real(std::string_view key, double fallback = 0.0) const;
    int get_int(std::string_view key, int fallback = 0) const;
    bool get_bool(std::string_view key, bool fallback = false) const;
    // The held text; any value that is not text reads as a null string, which matches no key.
    QString get_text(std::string_view key) const;
    bool text_equals(std::string_view key, std::string_view expected) const;

    // The exact bytes save() writes to the JSON file for a map.
    static QByteArray to_json_file_bytes(const Map& settings);

private:
    struct Detached {};
    // A store that holds `settings` and nothing else: no load, no writer.
    SettingsManager(Map settings, Detached);
    // One save of a copy of the map, on the writer's thread.
    static void persist(const Map& settings);

    const Map* find(std::string_view key) const;
    void save_native() const;
    void save_json() const;

    Map _settings;
    std::unique_ptr<SettingsWriter> _writer;
};

} // namespace velvix
