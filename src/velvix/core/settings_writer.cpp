#include "velvix/core/settings_writer.h"

#include <utility>

namespace velvix {

SettingsWriter::SettingsWriter(Persist persist, std::chrono::milliseconds spacing)
    : m_persist(std::move(persist))
    , m_spacing(spacing)
    , m_last_write(std::chrono::steady_clock::now() - spacing)
    , m_thread([this] { run(); }) {}

SettingsWriter::~SettingsWriter() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SettingsWriter::submit(Map settings) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_pending)
            std::swap(*m_pending, settings);
        else
            m_pending = std::move(settings);
        ++m_submitted;
    }
    m_wake.notify_one();
    // `settings` now holds the superseded map, freed here rather than under the lock.
}

void SettingsWriter::hurry() {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_pending)
            return;
        m_hurry = true;
    }
    m_wake.notify_one();
}

void SettingsWriter::flush() {
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_submitted;
    if (m_written_up_to >= target)
        return;
    // With nothing pending, the write under way is the one waited for.
    if (m_pending) {
        m_hurry = true;
        m_wake.notify_one();
    }
    m_written.wait(lock, [&] { return m_written_up_to >= target; });
}

void SettingsWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_pending.has_value() || m_stopping; });
        if (!m_pending)
            return;
        // Changes that arrive during the wait replace the pending map: that is the coalescing.
        m_wake.wait_until(lock, m_last_write + m_spacing, [&] { return m_hurry || m_stopping; });
        Map settings = std::move(*m_pending);
        m_pending.reset();
        m_hurry = false;
        const std::uint64_t generation = m_submitted;
        lock.unlock();
        try {
            m_persist(settings);
        } catch (...) {
        }
        lock.lock();
        m_last_write = std::chrono::steady_clock::now();
        m_written_up_to = generation;
        m_written.notify_all();
    }
}

} // namespace velvix
