#pragma once

#include <QString>

#include <chrono>

namespace velvix {

// An exclusive flock on a folder, held for the object's lifetime, so that processes saving the
// same settings read, merge and write them one at a time. A lock that cannot be had within the
// budget (its holder stopped, say) is gone without: a save then merges unguarded, which is what
// every save did before.
class FolderLock {
public:
    FolderLock(const QString& folder, std::chrono::milliseconds budget);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    [[nodiscard]] bool held() const { return _held; }

private:
    int _fd = -1;
    bool _held = false;
};

} // namespace velvix
