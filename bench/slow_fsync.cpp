// Preloaded into a benchmark, makes every fsync and fdatasync of the process take a given time
// longer (VELVIX_SLOW_FSYNC_MS, 20 by default), the way a slow or busy disk does, and says at
// exit how many there were. With VELVIX_FSYNC_LOG, the path of every file or folder synced is
// added to that file, a line each, in the order of the calls.
//
//   LD_PRELOAD=build/bench/libvelvix_slow_fsync.so build/bench/bench_drag

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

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

void log_synced(int fd) {
    const char* log = std::getenv("VELVIX_FSYNC_LOG");
    if (!log)
        return;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return;
    target[length] = '\n';
    const int out = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(out, target, static_cast<size_t>(length) + 1);
    ::close(out);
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
    log_synced(fd);
    wait_like_a_slow_disk();
    return call_next("fsync", fd);
}

int fdatasync(int fd) {
    log_synced(fd);
    wait_like_a_slow_disk();
    return call_next("fdatasync", fd);
}
}
