#include "velvix/core/exit_flush.h"

#include "velvix/core/settings_manager.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace velvix {

namespace {

// An exit handler takes no argument, so the store it writes is found here; it is set only
// while an ExitFlush lives.
std::atomic<SettingsManager*> g_watched_store{nullptr};

void flush_watched_store() {
    // exit() may come from another thread than the one that owns the store; the flush only
    // waits for the store's writer, which takes its own lock.
    if (SettingsManager* store = g_watched_store.exchange(nullptr))
        store->flush();
}

} // namespace

ExitFlush::ExitFlush(SettingsManager& store) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(flush_watched_store); });
    g_watched_store.store(&store);
}

ExitFlush::~ExitFlush() {
    g_watched_store.store(nullptr);
}

} // namespace velvix
