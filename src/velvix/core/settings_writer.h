#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

namespace velvix {

// Persists settings maps on a thread of its own, so that the caller never waits for a disk.
// Only the latest map handed over counts: a burst of changes is written at its start, then at
// most once per spacing, and its last state always lands. Writes run one at a time, in the
// order the maps were handed over.
class SettingsWriter {
public:
    using Map = nlohmann::ordered_json;
    // Writes one map to wherever it is kept. Runs on the writer's thread, never two at once;
    // whatever it throws is dropped, and the next map is written as usual.
    using Persist = std::function<void(const Map&)>;

    // `spacing` is the least time from the end of one write to the start of the next, unless
    // hurried: a change after a quiet spell is written at once.
    SettingsWriter(Persist persist, std::chrono::milliseconds spacing);
    // Writes what is still pending, then stops the thread.
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    // Takes the map as the state to persist, replacing any not yet written. Returns at once.
    void submit(Map settings);
    // The pending map, if any, is written without waiting out the spacing. Returns at once.
    void hurry();
    // Returns once every map submitted before the call has been written (or superseded by a
    // later one that has).
    void flush();

private:
    void run();

    const Persist m_persist;
    const std::chrono::milliseconds m_spacing;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::optional<Map> m_pending;
    // Counts of maps handed over and of the newest one written, for flush to wait on.
    std::uint64_t m_submitted = 0;
    std::uint64_t m_written_up_to = 0;
    bool m_hurry = false;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_last_write;

    std::thread m_thread;
};

} // namespace velvix
