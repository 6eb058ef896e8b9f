#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVariant>

#include <nlohmann/json_fwd.hpp>

// QCOMPARE cannot take JSON values: their conversion operators make its overloads ambiguous.
// The JSON values themselves are complete only where <nlohmann/json.hpp> is included.
#define COMPARE_JSON(actual, expected)                                                             \
    do {                                                                                           \
        const nlohmann::ordered_json actual_value = (actual);                                      \
        const nlohmann::ordered_json expected_value = (expected);                                  \
        QVERIFY2(actual_value == expected_value,                                                   \
                 (actual_value.dump() + " != " + expected_value.dump()).c_str());                  \
    } while (false)

// The settings stores and the data folder of a test's temporary home, as files: where they are,
// how to write them so that the native store really reads them again, and how to start a test
// with none.
namespace velvix::test {

QString native_store_dir();
QString native_store_file();

// A file, a folder with all it holds, or a link, whichever stands at the path.
void remove_path(const QString& path);

// QSettings keeps a parsed copy of the file per process and re-reads it only when its size or
// time stamp changed, so every file written here gets a time stamp no earlier one had.
void write_file(const QString& path, const QByteArray& bytes);

// The native store's on-disk spelling of a value that is not text, with every byte escaped so
// that no comma inside the stream splits it into a list.
QByteArray variant_entry(const QVariant& value);

// The JSON backup as parsed: null when it is missing, a discarded value when it is not JSON.
nlohmann::ordered_json read_settings_file();

// Removes the native store's folder and whatever a failed save left pending in this process's
// copy of the store, which the next store would otherwise still see.
void forget_native_store();

// A picture of the given size in the data folder, so the image branches of a test do not
// depend on what the source tree ships. Its path, or empty when it cannot be saved.
QString write_picture(const QString& name, const QSize& size);

// Both store files gone and the data folder present, as start-up leaves it before any store
// exists. False when the folder cannot be made.
[[nodiscard]] bool remove_store_files();

// As remove_store_files, and the native store forgotten and the data folder emptied as well.
[[nodiscard]] bool wipe_stores();

} // namespace velvix::test
