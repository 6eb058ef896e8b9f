// Preloaded into a benchmark, makes every fsync and fdatasync of the process take a given time
// longer (VELVIX_SLOW_FSYNC_MS, 20 by default), the way a slow or busy disk does, and says at
// exit how many there were.
//
//   LD_PRELOAD=build/bench/libvelvix_slow_fsync.so build/bench/bench_drag

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

using SyncCall = int (*)(int);

std::atomic<long> g_calls{0};

long delay_ms() {
    static const long ms = [] {
        const char* text = std::getenv("VELVIX_SLOW_FSYNC_MS");
        return text ? std::strtol(text, nullptr, 10) : 20L;
    }();
    return ms;
}

void wait_like_a_slow_disk() {
    g_calls.fetch_add(1, std::memory_order_relaxed);
    timespec left{delay_ms() / 1000, (delay_ms() % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

int call_next(const char* name, int fd) {
    const auto next = reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd);
}

struct Report {
    ~Report() {
        std::fprintf(stderr, "slow fsync: %ld calls, each %ld ms longer\n", g_calls.load(),
                     delay_ms());
    }
} g_report;

} // namespace

extern "C" {

int fsync(int fd) {
    wait_like_a_slow_disk();
    return call_next("fsync", fd);
}

int fdatasync(int fd) {
    wait_like_a_slow_disk();
    return call_next("fdatasync", fd);
}
}
