#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace velvix::test {

// Stands in for the desktop's browser: an xdg-open first on the PATH for the object's lifetime,
// which notes every address it is given and exits 0, so no test reaches a real browser.
class FakeOpener {
public:
    FakeOpener()
        : m_path(qgetenv("PATH")) {
        QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(log()) +
                         "'\n");
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }
    ~FakeOpener() { qputenv("PATH", m_path); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The addresses given so far, once every opener started has ended.
    QList<QUrl> urls() const {
        const QDeadlineTimer deadline(10000);
        while (!QCoreApplication::instance()->findChildren<QProcess*>().isEmpty() &&
               !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QList<QUrl> seen;
        QFile file(log());
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty())
                    seen << QUrl(QString::fromUtf8(line));
            }
        }
        return seen;
    }

private:
    QString log() const { return m_dir.filePath(QStringLiteral("opened")); }

    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace velvix::test
