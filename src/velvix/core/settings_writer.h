#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <thread>

namespace velvix {

// Persists settings maps on a thread of its own, so that the caller never waits for a disk.
// Only the latest map handed over counts: a burst of changes is written at its start, then at
// most once per spacing, and its last state always lands. Writes run one at a time, in the
// order the maps were handed over. Each map comes with the keys changed since the one before;
// a write is given every key changed since the last write that landed.
class SettingsWriter {
public:
    using Map = nlohmann::ordered_json;
    using Keys = std::set<std::string>;
    // Writes one map to wherever it is kept, and whether it landed anywhere. Runs on the
    // writer's thread, never two at once; a throw counts as a failure, and the next map is
    // written as usual, with the failed write's keys too.
    using Persist = std::function<bool(const Map&, const Keys&)>;

    // `spacing` is the least time from the end of one write to the start of the next, unless
    // hurried: a change after a quiet spell is written at once.
    SettingsWriter(Persist persist, std::chrono::milliseconds spacing);
    // Writes what is still pending, then stops the thread.
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    // Takes the map as the state to persist, replacing any not yet written, and returns the
    // number of this submission. Returns at once.
    std::uint64_t submit(Map settings, const Keys& changed = {});
    // The pending map, if any, is written without waiting out the spacing. Returns at once.
    void hurry();
    // Returns once every map submitted before the call has been written (or superseded by a
    // later one that has).
    void flush();
    // The number of the newest submission whose write landed: every key handed over up to it
    // is on disk.
    [[nodiscard]] std::uint64_t landed() const;
    // Whether a map waits to be written or is being written.
    [[nodiscard]] bool busy() const;

private:
    void _run();

    const Persist _persist;
    const std::chrono::milliseconds _spacing;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _written;
    // Null while nothing waits to be written.
    std::unique_ptr<Map> _pending;
    // The keys of the pending map, and of writes that failed since the last that landed.
    Keys _changed;
    // Counts of maps handed over and of the newest one written, for flush to wait on.
    std::uint64_t _submitted = 0;
    std::uint64_t _written_up_to = 0;
    std::uint64_t _landed = 0;
    bool _hurry = false;
    bool _stopping = false;
    std::chrono::steady_clock::time_point _last_write;

    std::thread _thread;
};

} // namespace velvix
