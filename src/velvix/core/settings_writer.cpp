/*
 * Hands settings maps from callers to one background thread through a single pending slot guarded
 * by a mutex. Submissions are numbered, and the thread records the newest number written and the
 * newest that landed, which is what waiting and progress queries compare against.
 */
#include "velvix/core/settings_writer.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace velvix {

// The last write is dated one spacing back so that the first map need not wait.
SettingsWriter::SettingsWriter(Persist persist, std::chrono::milliseconds spacing)
    : _persist(std::move(persist))
    , _spacing(spacing)
    , _last_write(std::chrono::steady_clock::now() - spacing)
    , _thread([this] { _run(); }) {}

SettingsWriter::~SettingsWriter() {
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
}

std::uint64_t SettingsWriter::submit(Map settings, const Keys& changed) {
    std::uint64_t number = 0;
    {
        const std::lock_guard lock(_mutex);
        if (_pending)
            std::swap(*_pending, settings);
        else
            _pending = std::make_unique<Map>(std::move(settings));
        // Keys add up although maps replace each other: submitting {a} then {b} before a write
        // gives one write with both.
        _changed.insert(changed.begin(), changed.end());
        number = ++_submitted;
    }
    _wake.notify_one();
    // `settings` now holds the superseded map, freed here rather than under the lock.
    return number;
}

bool SettingsWriter::busy() const {
    const std::lock_guard lock(_mutex);
    return _written_up_to < _submitted;
}

std::uint64_t SettingsWriter::landed() const {
    const std::lock_guard lock(_mutex);
    return _landed;
}

void SettingsWriter::hurry() {
    {
        const std::lock_guard lock(_mutex);
        // A flag set with nothing pending would linger and make the next map skip its spacing.
        if (!_pending)
            return;
        _hurry = true;
    }
    _wake.notify_one();
}

void SettingsWriter::flush() {
    std::unique_lock lock(_mutex);
    const std::uint64_t target = _submitted;
    if (_written_up_to >= target)
        return;
    // With nothing pending, the write under way is the one waited for.
    if (_pending) {
        _hurry = true;
        _wake.notify_one();
    }
    _written.wait(lock, [&] { return _written_up_to >= target; });
}

void SettingsWriter::_run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [&] { return _pending != nullptr || _stopping; });
        if (!_pending)
            return;
        // Changes that arrive during the wait replace the pending map: that is the coalescing.
        _wake.wait_until(lock, _last_write + _spacing, [&] { return _hurry || _stopping; });
        Map settings = std::move(*_pending);
        _pending.reset();
        Keys changed;
        std::swap(changed, _changed);
        _hurry = false;
        // Taken together with the map, so anything submitted during the write gets a higher number
        // and stays pending.
        const std::uint64_t generation = _submitted;
        lock.unlock();
        bool landed = false;
        try {
            landed = _persist(settings, changed);
        } catch (...) {
        }
        lock.lock();
        _last_write = std::chrono::steady_clock::now();
        // Advances after a failure too, so flush cannot hang on it; only the landed number tells
        // success.
        _written_up_to = generation;
        if (landed)
            _landed = generation;
        else
            _changed.insert(changed.begin(), changed.end());
        _written.notify_all();
    }
}

} // namespace velvix
