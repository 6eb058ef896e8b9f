#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace velvix {

// Every save of the table stays far below this; a native store beyond it was not written by
// the program, and reading, decoding and rewriting it on every save froze the window for
// seconds. The backup is bounded the same way.
inline constexpr qint64 MAX_STORE_BYTES = qint64{1024} * 1024;

// What stands at a settings file's path, found without opening it: opening a FIFO for reading
// waits for a writer that never comes.
enum class PathKind {
    Absent,  // nothing at all, not even a link
    Regular, // a regular file, directly or at the end of a chain of links
    Other,   // a folder, FIFO, device or socket, or a link that leads nowhere
};
PathKind path_kind(const QString& path);

enum class ReadResult { Absent, NotRegular, TooLarge, Unreadable, Read };

struct BoundedRead {
    ReadResult result = ReadResult::Absent;
    QByteArray bytes;
};

// The file's bytes when it is a regular file of at most `limit` bytes. The file is opened
// without waiting and its kind is checked on the open descriptor, so a FIFO swapped in after
// the first look cannot stall the read either.
BoundedRead read_bounded(const QString& path, qint64 limit);

// What a file at `path` is now, as one text: a link's target, then the inode, size and time of
// modification (in nanoseconds) of the file it leads to; empty for nothing there. Two texts
// differ whenever the file was replaced, written or relinked.
[[nodiscard]] QString file_identity(const QString& path);

// Renames the file (or the link standing for it) to its name with `suffix`, replacing an older
// file of that name, so its bytes stay for the user to look at. False when it cannot.
bool set_aside(const QString& path, const QString& suffix);

// Makes the entries of the folder that holds `path` (its link's target, when it is one) durable:
// a file replaced by a rename is only safe from a power cut once its folder is synced too.
void sync_folder_of(const QString& path);

// Puts `bytes` in place of the file at `path` (of a link's target, for a link) whole or not at
// all: written to a copy beside it, synced, renamed over it, and the folder synced. The copy's
// name is the file's own behind a dot, with ".velvix-partial-" and six letters or digits after
// it, which no user would give a file of theirs. The file keeps its mode; a new one gets the
// mode a new file gets. False, with the file as it was, when any step fails.
[[nodiscard]] bool replace_file(const QString& path, const QByteArray& bytes);

// Removes the copies replace_file() leaves when it is killed, next to `file_name` in `folder`:
// regular files of its naming only, untouched for longer than any save takes. Nothing else is
// touched, whatever its name looks like.
void remove_stale_temporaries(const QString& folder, const QString& file_name);

enum class LockState { Free, Held };

// Waits at most `budget` for no live process to hold the lock file; QLockFile keeps an flock
// on it for as long as its owner holds it, so a stopped owner is seen as holding it still.
LockState wait_for_free_lock(const QString& lock_path, std::chrono::milliseconds budget);

// One line on standard error saying why a save was left out.
void report_skipped_save(const QString& path, const char* why);

} // namespace velvix
