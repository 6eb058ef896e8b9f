#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velvix {

// Release history, newest first
struct ReleaseRecord {
    QString version;
    QString date;
    QString title;
    QStringList highlights;
};

extern const QList<ReleaseRecord> APP_VERSION_HISTORY;

} // namespace velvix
