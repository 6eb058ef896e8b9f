#pragma once

#include <QByteArray>
#include <QString>

class QSettings;

namespace velvix {

struct BoundedRead;

// The native settings store as QSettings keeps it, and the guards run before Qt may open it.
[[nodiscard]] QSettings open_native_store();
[[nodiscard]] QString native_store_path();
// The organisation-wide file QSettings reads beside the store.
[[nodiscard]] QString organisation_store_path();

// What may be handed to QSettings: nothing, or a regular file of bounded size whose stored
// values Qt can decode without running out of memory or stack.
[[nodiscard]] bool safe_to_decode(const BoundedRead& read);
// QSettings reports a folder in place of its file and a broken section header, but answers
// NoError with no entries when a file sits where one of the folders above the store belongs;
// that counts as unreadable too.
[[nodiscard]] bool native_store_readable(const QSettings& store);
// What a full disk leaves: a file without one of the table's keys, or ending inside a line.
[[nodiscard]] bool native_file_damaged(const QByteArray& bytes, bool every_key_present);
// Removes a lock file that no live writer holds.
void remove_abandoned_lock(const QString& store_file);

} // namespace velvix
