/*
 * Takes an flock on a directory by polling until a deadline, and releases it on destruction.
 */
#include "velvix/core/folder_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace velvix {

namespace {

constexpr std::chrono::milliseconds kPoll{5};

} // namespace

FolderLock::FolderLock(const QString& folder, std::chrono::milliseconds budget) {
    _fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_fd < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (;;) {
        // The try comes before the deadline test, so even a zero budget gets one attempt.
        if (::flock(_fd, LOCK_EX | LOCK_NB) == 0) {
            _held = true;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        // A sleep may overrun the deadline; one last try still follows.
        std::this_thread::sleep_for(kPoll);
    }
}

FolderLock::~FolderLock() {
    // Closing the descriptor lets go of the lock.
    if (_fd >= 0)
        ::close(_fd);
}

} // namespace velvix
