#include "support/test_home.h"

#include "velvix/core/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace velvix;

namespace {

// What stands where the gadget's own folder goes before it looks.
enum class Planted { Nothing, PrivateFolder, OpenFolder, Link, File, OthersFolder };

bool chmod_to(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

mode_t mode_of(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

Q_DECLARE_METATYPE(Planted)

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void runtime_folder_is_private_or_none_data();
    void runtime_folder_is_private_or_none();
};

void TestSingleInstance::runtime_folder_is_private_or_none_data() {
    QTest::addColumn<bool>("session");
    QTest::addColumn<mode_t>("session_mode");
    QTest::addColumn<Planted>("planted");
    // Which folder comes back: the session's, the gadget's own, or none; and why not.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("why");
    QTest::newRow("the session's own")
        << true << mode_t(0700) << Planted::Nothing << QStringLiteral("session") << QString();
    QTest::newRow("no session folder")
        << false << mode_t(0) << Planted::Nothing << QStringLiteral("own") << QString();
    QTest::newRow("a session folder others may write")
        << true << mode_t(0777) << Planted::Nothing << QStringLiteral("own") << QString();
    QTest::newRow("our folder from an earlier start")
        << false << mode_t(0) << Planted::PrivateFolder << QStringLiteral("own") << QString();
    QTest::newRow("a folder others may write in its place")
        << false << mode_t(0) << Planted::OpenFolder << QString()
        << QStringLiteral("may be written by other users");
    QTest::newRow("a link in its place")
        << false << mode_t(0) << Planted::Link << QString() << QStringLiteral("is not a folder");
    QTest::newRow("a file in its place")
        << false << mode_t(0) << Planted::File << QString() << QStringLiteral("is not a folder");
    QTest::newRow("another user's folder in its place")
        << false << mode_t(0) << Planted::OthersFolder << QString()
        << QStringLiteral("belongs to another user");
}

// Another user can put anything into the shared temporary folder: a lock that makes a start
// wait and give up, a socket that answers for a gadget that is not there. The lock and the
// socket live only in a folder that is this user's alone, or nowhere.
void TestSingleInstance::runtime_folder_is_private_or_none() {
    QFETCH(bool, session);
    QFETCH(mode_t, session_mode);
    QFETCH(Planted, planted);
    QFETCH(QString, chosen);
    QFETCH(QString, why);

    QTemporaryDir session_dir;
    QTemporaryDir temp_dir;
    QVERIFY(session_dir.isValid() && temp_dir.isValid());
    if (session)
        QVERIFY(chmod_to(session_dir.path(), session_mode));
    const QString own =
        QDir(temp_dir.path()).filePath(QStringLiteral("velvix-%1").arg(::geteuid()));
    QTemporaryDir elsewhere;
    switch (planted) {
    case Planted::Nothing:
        break;
    case Planted::PrivateFolder:
        QVERIFY(QDir().mkdir(own) && chmod_to(own, 0700));
        break;
    case Planted::OpenFolder:
        QVERIFY(QDir().mkdir(own) && chmod_to(own, 0777));
        break;
    case Planted::Link:
        QVERIFY(QFile::link(elsewhere.path(), own));
        break;
    case Planted::File: {
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case Planted::OthersFolder:
        if (::geteuid() != 0)
            QSKIP("only root can make a folder that belongs to another user");
        QVERIFY(QDir().mkdir(own) && chmod_to(own, 0700));
        QVERIFY(::chown(QFile::encodeName(own).constData(), 65534, 65534) == 0);
        break;
    }

    QString reason;
    const QString folder =
        private_runtime_folder(session ? session_dir.path() : QString(), temp_dir.path(), &reason);
    if (chosen == u"session") {
        QCOMPARE(folder, session_dir.path());
    } else if (chosen == u"own") {
        QCOMPARE(folder, own);
        QCOMPARE(mode_of(own), mode_t(0700));
    } else {
        QCOMPARE(folder, QString());
        QVERIFY2(reason.contains(why), qPrintable(reason));
    }
}

VELVIX_TEST_MAIN(TestSingleInstance, QCoreApplication)
#include "tst_single_instance.moc"
