/*
 * Builds and clears the files that a settings test starts from. The path helpers feed the writers
 * and removers, and remove_path does the deleting for write_file and for both full clean-ups. The
 * native store also lives in this process's QSettings cache, so forget_native_store goes through
 * QSettings as well as the disk.
 */
#include "support/settings_fixtures.h"

#include "velvix/core/user_folders.h"

#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QVariant>

#include <nlohmann/json.hpp>

namespace velvix::test {

// Read from the environment at each call, so XDG_CONFIG_HOME must be set first: an empty value
// makes the path relative to the working directory.
QString native_store_dir() {
    return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Quorvane"));
}

QString native_store_file() {
    return QDir(native_store_dir()).filePath(QStringLiteral("Velvix.conf"));
}

void remove_path(const QString& path) {
    const QFileInfo info(path);
    // isDir() follows links, so without the second test a link to a folder would have its target
    // emptied. exists() is false for a dangling link, hence the extra test below.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

void write_file(const QString& path, const QByteArray& bytes) {
    // Shared by all calls in the process: the first asks for a stamp 10 seconds ahead, the second
    // 20.
    static int generation = 0;
    remove_path(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    file.setFileTime(QDateTime::currentDateTime().addSecs(++generation * 10),
                     QFileDevice::FileModificationTime);
}

QByteArray variant_entry(const QVariant& value) {
    QByteArray stream;
    {
        QDataStream out(&stream, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_0);
        out << value;
    }
    QByteArray entry = "@Variant(";
    // No zero padding is needed: byte 0 becomes \x0, and what follows is a backslash or the
    // closing bracket, never a hex digit.
    for (const char byte : stream)
        entry += "\\x" + QByteArray::number(static_cast<unsigned char>(byte), 16);
    return entry + ")";
}

nlohmann::ordered_json read_settings_file() {
    QFile file(SETTINGS_FILE());
    if (!file.open(QIODevice::ReadOnly))
        return nlohmann::ordered_json();
    return nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
}

void forget_native_store() {
    remove_path(native_store_dir());
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                        QStringLiteral("Velvix"));
        store.clear();
        store.sync();
    }
    // Removed again because sync() may have written the folder back.
    remove_path(native_store_dir());
}

QString write_picture(const QString& name, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(0x38, 0xBD, 0xF8));
    const QString path = QDir(APP_DATA_DIR()).filePath(name);
    return image.save(path) ? path : QString();
}

bool remove_store_files() {
    QFile::remove(native_store_file());
    QFile::remove(SETTINGS_FILE());
    return QDir().mkpath(APP_DATA_DIR());
}

bool wipe_stores() {
    forget_native_store();
    remove_path(APP_DATA_DIR());
    return QDir().mkpath(APP_DATA_DIR());
}

} // namespace velvix::test
