#include "velvix/core/native_store.h"

#include "velvix/core/store_files.h"
#include "velvix/core/variant_bounds.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace velvix {

namespace {

// Qt decodes a stored @Variant entry recursively, one call per level of nesting; a few thousand
// levels run its stack out. Below this depth Qt decodes safely, and the conversion then refuses
// anything nested beyond MAX_SETTING_NESTING, which costs that key alone.
constexpr int kMaxDecodedNesting = 256;

// Where QSettings keeps the store and the organisation-wide file it also reads; both are looked
// at before QSettings opens them, since it would open a FIFO there and wait for ever.
QString native_config_dir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace

QSettings open_native_store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                     QStringLiteral("Velvix"));
}

QString native_store_path() {
    return native_config_dir() + QStringLiteral("/Quorvane/Velvix.conf");
}

QString organisation_store_path() {
    return native_config_dir() + QStringLiteral("/Quorvane.conf");
}

// What may be handed to QSettings: nothing, or a regular file of bounded size whose stored
// values Qt can decode without running out of memory or stack.
bool safe_to_decode(const BoundedRead& read) {
    return read.result == ReadResult::Absent ||
           (read.result == ReadResult::Read &&
            variant_entries_bounded(read.bytes, kMaxDecodedNesting));
}

// QSettings reports a folder in place of its file (AccessError) and a broken section header
// (FormatError), but answers NoError with no entries when a file sits where one of the folders
// above the store belongs. The store can never exist there, so that counts as unreadable too,
// which lets the JSON backup speak instead of silently handing out defaults.
bool native_store_readable(const QSettings& store) {
    if (store.status() != QSettings::NoError)
        return false;
    QFileInfo ancestor(QFileInfo(store.fileName()).absolutePath());
    while (!ancestor.exists()) {
        const QString parent = ancestor.absolutePath();
        if (parent == ancestor.absoluteFilePath())
            return true;
        ancestor = QFileInfo(parent);
    }
    return ancestor.isDir();
}

// Qt 6.4 can replace the native file with an empty or cut one on a nearly full disk and still
// report NoError: its lock file takes the last free block, and the failed flush of its buffered
// write goes unseen. Every save writes all the keys of the table and Qt ends every line with a
// line break, so a file without one of them, or ending inside a line, is such a leftover.
bool native_file_damaged(const QByteArray& bytes, bool every_key_present) {
#ifdef Q_OS_DARWIN
    // The native store there is a property list, not lines of text.
    Q_UNUSED(bytes);
    Q_UNUSED(every_key_present);
    return false;
#else
    return !every_key_present || !bytes.endsWith('\n');
#endif
}

// QSettings writes under a lock file whose owner it checks by the process id written into it.
// A writer killed after creating the file but before writing into it leaves no owner to check,
// and Qt then waits out its 30-second stale time: a start after such a kill showed no window
// for half a minute. Every live QLockFile holds an flock on its file, so one that can be
// flocked here has no owner and is removed.
void remove_abandoned_lock(const QString& store_file) {
#ifdef Q_OS_UNIX
    const QByteArray lock_path = QFile::encodeName(store_file + QStringLiteral(".lock"));
    const int fd = ::open(lock_path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(lock_path.constData());
    ::close(fd);
#else
    Q_UNUSED(store_file);
#endif
}

} // namespace velvix
