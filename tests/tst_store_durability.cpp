#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kProbe = QStringLiteral(VELVIX_SETTINGS_PROBE);
const QString kSyncLog = QStringLiteral(VELVIX_SLOW_FSYNC);

// The index of the last line that names something inside `folder` other than a lock, or -1.
qsizetype last_sync_inside(const QStringList& synced, const QString& folder) {
    const QString inside = folder + QLatin1Char('/');
    for (qsizetype i = synced.size() - 1; i >= 0; --i) {
        if (synced[i].startsWith(inside) && !synced[i].endsWith(QLatin1String(".lock")))
            return i;
    }
    return -1;
}

} // namespace

class TestStoreDurability : public QObject {
    Q_OBJECT

private slots:
    void a_saved_file_has_its_folder_synced_after_it();
};

// A save writes both files. Each is written to a copy, synced and put in place of the old
// one; that is only safe from a power cut once the folder is synced after it.
void TestStoreDurability::a_saved_file_has_its_folder_synced_after_it() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString config = QDir(home.path()).filePath(QStringLiteral(".config"));
    const QString log = QDir(home.path()).filePath(QStringLiteral("synced"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("LD_PRELOAD"), kSyncLog);
    environment.insert(QStringLiteral("VELVIX_SLOW_FSYNC_MS"), QStringLiteral("0"));
    environment.insert(QStringLiteral("VELVIX_FSYNC_LOG"), log);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(kProbe, {QStringLiteral("--save")});
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitCode(), 0);

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList synced = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QString folders[] = {QDir(config).filePath(QStringLiteral("Quorvane")),
                               QDir(home.path()).filePath(QStringLiteral(".velvix"))};
    for (const QString& folder : folders) {
        const qsizetype copy = last_sync_inside(synced, folder);
        QVERIFY2(
            copy >= 0,
            qPrintable(
                QStringLiteral("nothing in %1 was synced:\n%2").arg(folder, synced.join(u'\n'))));
        QVERIFY2(synced.lastIndexOf(folder) > copy,
                 qPrintable(QStringLiteral("%1 was not synced after its file:\n%2")
                                .arg(folder, synced.join(u'\n'))));
    }
}

QTEST_GUILESS_MAIN(TestStoreDurability)
#include "tst_store_durability.moc"
