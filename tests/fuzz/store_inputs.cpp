#include "fuzz/store_inputs.h"

#include "support/settings_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace velvix::fuzz {

void fail(const char* what) {
    std::fprintf(stderr, "settings fuzz check failed: %s\n", what);
    std::abort();
}

void replace_file(const QString& path, const QByteArray& bytes) {
    // Years before now, so no time stamp given here equals one a save of the store leaves.
    static const QDateTime start = QDateTime::currentDateTime().addYears(-10);
    static qint64 generation = 0;
    test::remove_path(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail("cannot write an input file");
    file.setFileTime(start.addSecs(++generation), QFileDevice::FileModificationTime);
}

} // namespace velvix::fuzz
