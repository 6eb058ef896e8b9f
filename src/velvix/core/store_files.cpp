/*
 * Reads, replaces and tidies up small files with POSIX calls, so that a FIFO or device at the path
 * is turned down and a failed write leaves the old bytes in place. Reading opens the path first
 * and judges the open descriptor. Writing fills a copy in the target's folder, syncs it, renames
 * it over the target and syncs the folder, in that order. The writer and the cleanup of leftovers
 * share one naming rule, so the two must change together. No state is kept between calls.
 */
#include "velvix/core/store_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velvix {

namespace {

// A save writes a few kilobytes in milliseconds; a copy left this long belongs to no writer.
constexpr qint64 kStaleTemporarySeconds = 5;
// The deadline is checked before this pause, so a wait can overrun its budget by about one pause.
constexpr std::chrono::milliseconds kLockPoll{20};

const QString kPartialMark = QStringLiteral(".velvix-partial-");

// The name replace_file() gives the copy of `file_name`, without its six random characters.
QString partial_prefix(const QString& file_name) {
    // "table.json" gives ".table.json.velvix-partial-".
    return QLatin1Char('.') + file_name + kPartialMark;
}

bool random_suffix(QStringView suffix) {
    // Six is the number of X's in replace_file()'s template.
    if (suffix.size() != 6)
        return false;
    for (const QChar c : suffix) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

// The mode a file created now gets: what the process's umask leaves of 0666. Read from /proc,
// as umask() can only be asked by changing it, which another thread could see.
mode_t new_file_mode() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The mask is printed in octal: 0022 leaves 0644, 0077 leaves 0600.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(0666 & ~mask);
            }
        }
    }
    return 0644;
}

// Closes its descriptor on leaving scope, so early returns need no close of their own. A negative
// number from a failed open is held but not closed. Copies are forbidden because two owners would
// close the same number twice, the second time perhaps hitting a file opened since.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

PathKind path_kind(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    // lstat() looks at the link itself, so a link that leads nowhere passes here and becomes Other
    // when stat() fails.
    if (::lstat(name.constData(), &entry) != 0)
        return PathKind::Absent;
    struct stat target {};
    if (::stat(name.constData(), &target) != 0)
        return PathKind::Other;
    return S_ISREG(target.st_mode) ? PathKind::Regular : PathKind::Other;
}

BoundedRead read_bounded(const QString& path, qint64 limit) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK makes opening a FIFO return at once, and O_NOCTTY keeps a terminal from becoming
    // the process's controlling one.
    const Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        // The path is looked at only to explain the failed open: a regular file without read
        // permission is Unreadable, while a socket, which cannot be opened, is NotRegular.
        const PathKind kind = path_kind(path);
        if (kind == PathKind::Absent)
            return {ReadResult::Absent, {}};
        return {kind == PathKind::Regular ? ReadResult::Unreadable : ReadResult::NotRegular, {}};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return {ReadResult::Unreadable, {}};
    if (!S_ISREG(info.st_mode))
        return {ReadResult::NotRegular, {}};
    if (info.st_size > limit)
        return {ReadResult::TooLarge, {}};
    // Room for what fstat saw and one byte more, which tells a file that grew since from one
    // that did not; a file that did grow gets more room, up to one byte beyond the bound.
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(info.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit)
                break;
            // A file seen as 100 bytes starts with room for 101; if it grew, the room goes to 202,
            // 404 and so on, capped at limit + 1.
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, static_cast<qsizetype>(limit) + 1));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + filled,
                                   static_cast<std::size_t>(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {ReadResult::Unreadable, {}};
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > limit)
        return {ReadResult::TooLarge, {}};
    bytes.truncate(filled);
    return {ReadResult::Read, bytes};
}

QString file_identity(const QString& path) {
    // Empty unless the path is a link, so a plain file's text begins with "|". A link that leads
    // nowhere yields its target alone.
    QString identity = QFileInfo(path).symLinkTarget();
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) == 0)
        identity += QStringLiteral("|%1|%2|%3.%4")
                        .arg(file.st_ino)
                        .arg(file.st_size)
                        .arg(file.st_mtim.tv_sec)
                        .arg(file.st_mtim.tv_nsec);
    return identity;
}

bool set_aside(const QString& path, const QString& suffix) {
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(path + suffix);
    return ::rename(from.constData(), to.constData()) == 0;
}

void sync_folder_of(const QString& path) {
    const QFileInfo file(path);
    const QString target = file.isSymLink() ? file.canonicalFilePath() : file.absoluteFilePath();
    if (target.isEmpty())
        return;
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const Descriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

bool replace_file(const QString& path, const QByteArray& bytes) {
    const QFileInfo file(path);
    // Resolving the link first lets the rename replace its target and keep the link. A link that
    // leads nowhere resolves to an empty path and is refused.
    const QString target = file.isSymLink() ? file.canonicalFilePath() : file.absoluteFilePath();
    if (target.isEmpty())
        return false;
    const QFileInfo target_info(target);
    // The copy must share the target's folder, since rename() cannot cross file systems.
    QByteArray copy = QFile::encodeName(
        QDir(target_info.absolutePath())
            .filePath(partial_prefix(target_info.fileName()) + QStringLiteral("XXXXXX")));
    // mkostemp() writes the chosen characters over the X's, so `copy` holds the real name for the
    // later unlink and rename.
    const int raw = ::mkostemp(copy.data(), O_CLOEXEC);
    if (raw < 0)
        return false;
    const Descriptor fd(raw);
    const auto give_up = [&copy] {
        ::unlink(copy.constData());
        return false;
    };
    struct stat existing {};
    const QByteArray target_name = QFile::encodeName(target);
    // mkostemp() creates the copy with mode 0600, so the wanted mode is set explicitly. fchmod()
    // ignores the umask, which is why new_file_mode() has already applied it.
    const mode_t mode = ::stat(target_name.constData(), &existing) == 0 ? existing.st_mode & 07777
                                                                        : new_file_mode();
    if (::fchmod(fd.get(), mode) != 0)
        return give_up();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(fd.get(), bytes.constData() + written,
                                     static_cast<std::size_t>(bytes.size() - written));
        if (done < 0 && errno == EINTR)
            continue;
        // A full disk shows as a short count or ENOSPC; either way the old file stays.
        if (done <= 0)
            return give_up();
        written += done;
    }
    // Syncing must come before the rename; otherwise a power cut could leave the final name on a
    // file whose bytes never reached the disk.
    if (::fsync(fd.get()) != 0)
        return give_up();
    if (::rename(copy.constData(), target_name.constData()) != 0)
        return give_up();
    sync_folder_of(target);
    return true;
}

void remove_stale_temporaries(const QString& folder, const QString& file_name) {
    const QDir dir(folder);
    const QString prefix = partial_prefix(file_name);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        // The prefix test comes first because sliced() needs a name at least as long as the
        // prefix.
        if (!name.startsWith(prefix) || !random_suffix(QStringView(name).sliced(prefix.size())))
            continue;
        const QFileInfo info(dir.filePath(name));
        // isFile() follows links, so links are ruled out separately.
        if (info.isSymLink() || !info.isFile())
            continue;
        // Either way round: a wall clock set back, or run under a fake time, must not keep
        // leftovers for ever.
        const qint64 age = info.lastModified().toUTC().secsTo(now);
        if (age > kStaleTemporarySeconds || age < -kStaleTemporarySeconds)
            QFile::remove(info.filePath());
    }
}

LockState wait_for_free_lock(const QString& lock_path, std::chrono::milliseconds budget) {
    const QByteArray name = QFile::encodeName(lock_path);
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (;;) {
        // Opened anew each round, so a lock file removed or replaced meanwhile is noticed. A file
        // that cannot be opened counts as free.
        const Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0)
            return LockState::Free;
        // A shared lock is refused while another holder has an exclusive one, yet several waiters
        // can probe together. It is dropped at once: Free describes that moment, and the caller
        // does not own the lock.
        if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) {
            ::flock(fd.get(), LOCK_UN);
            return LockState::Free;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return LockState::Held;
        std::this_thread::sleep_for(kLockPoll);
    }
}

void report_skipped_save(const QString& path, const char* why) {
    // Both values go in through one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    const QByteArray line = QStringLiteral("velvix: settings not saved to %1: %2\n")
                                .arg(path, QLatin1String(why))
                                .toLocal8Bit();
    std::fputs(line.constData(), stderr);
}

} // namespace velvix
