#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/core/settings_manager.h"
#include "velvix/core/settings_watch.h"
#include "velvix/core/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <unistd.h>

// The settings files shared with other writers: a save that reached only the backup, a second
// gadget saving the same files, a hand edit while the gadget runs.

using namespace velvix;
using namespace velvix::test;
using Map = SettingsManager::Map;
using Changed = SettingsManager::Changed;

namespace {

QString behind_marker() {
    return QDir(APP_DATA_DIR()).filePath(QStringLiteral(".velvix-native-store-behind"));
}

QVariant native_value(const QString& key) {
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                          QStringLiteral("Velvix"));
    return store.value(key);
}

// The native store as another process leaves it: the file written whole, `key` changed.
void edit_native_store(const QString& key, const QByteArray& value) {
    QFile file(native_store_file());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const QByteArray line = key.toUtf8() + '=';
    const qsizetype at = text.indexOf('\n' + line);
    QVERIFY(at >= 0);
    const qsizetype end = text.indexOf('\n', at + 1);
    text.replace(at + 1, end - at - 1, line + value);
    write_file(native_store_file(), text);
}

void edit_backup(const std::string& key, const Map& value) {
    Map file = read_settings_file();
    QVERIFY(file.is_object());
    file[key] = value;
    write_file(SETTINGS_FILE(), SettingsManager::to_json_file_bytes(file));
}

// Standard error into a file for the object's lifetime.
class CapturedErrors {
public:
    CapturedErrors() {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        if (m_file.open())
            ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~CapturedErrors() { restore(); }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

    QString text() {
        restore();
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    void restore() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

enum class Obstacle { HeldLock, UnwritableStore };

} // namespace

Q_DECLARE_METATYPE(Obstacle)

class TestStoreWriters : public QObject {
    Q_OBJECT

private slots:
    void init();

    void a_save_that_reached_only_the_backup_wins_the_next_start_data();
    void a_save_that_reached_only_the_backup_wins_the_next_start();
    void two_writers_keep_each_others_keys();
    void a_hand_edit_is_taken_data();
    void a_hand_edit_is_taken();
    void keys_not_yet_written_are_not_taken();
    void the_watch_takes_another_writers_change();
};

void TestStoreWriters::init() {
    QVERIFY(wipe_stores());
}

void TestStoreWriters::a_save_that_reached_only_the_backup_wins_the_next_start_data() {
    QTest::addColumn<Obstacle>("obstacle");
    QTest::newRow("lock held by a live process") << Obstacle::HeldLock;
    QTest::newRow("store that can never be written") << Obstacle::UnwritableStore;
}

// The backup holds the newer state; a complete native store used to win regardless.
void TestStoreWriters::a_save_that_reached_only_the_backup_wins_the_next_start() {
    QFETCH(Obstacle, obstacle);
    {
        SettingsManager first;
        first.set(settings::window_x, 363);
    }
    QCOMPARE(native_value(QStringLiteral("window_x")).toInt(), 363);

    std::unique_ptr<QLockFile> lock;
    if (obstacle == Obstacle::HeldLock) {
        lock = std::make_unique<QLockFile>(native_store_file() + QStringLiteral(".lock"));
        QVERIFY(lock->tryLock(0));
    } else {
        // Read-only even to root: a link to a file of the kernel's.
        QVERIFY(QFile::remove(native_store_file()));
        QVERIFY(QFile::link(QStringLiteral("/proc/version"), native_store_file()));
    }
    CapturedErrors errors;
    {
        SettingsManager store;
        store.set(settings::window_x, 413);
        store.set(settings::window_y, 7);
        COMPARE_JSON(read_settings_file()["window_x"], 413);
        QVERIFY(QFile::exists(behind_marker()));
    }
    const QString said = errors.text();
    QCOMPARE(said.count(QStringLiteral("settings not saved to ") + native_store_file()), 1);
    QVERIFY2(said.contains(QStringLiteral("kept in ") + SETTINGS_FILE()), qPrintable(said));

    lock.reset();
    const SettingsManager next;
    QCOMPARE(next.get(settings::window_x), 413);
    QCOMPARE(next.get(settings::window_y), 7);
    if (obstacle == Obstacle::HeldLock) {
        // The store was brought up to date, and speaks for itself again.
        QCOMPARE(native_value(QStringLiteral("window_x")).toInt(), 413);
        QVERIFY(!QFile::exists(behind_marker()));
    } else {
        QVERIFY(QFile::exists(behind_marker()));
    }
}

// Each gadget writes only what it changed, over what the files hold; a mode picked on one
// display survives a drag on the other.
void TestStoreWriters::two_writers_keep_each_others_keys() {
    SettingsManager one;
    SettingsManager other;
    one.set(settings::mode, QStringLiteral("analog"));
    other.set(settings::window_x, 500);
    one.set(settings::scale, 1.5);

    QCOMPARE(native_value(QStringLiteral("mode")).toString(), QStringLiteral("analog"));
    QCOMPARE(native_value(QStringLiteral("window_x")).toInt(), 500);
    const Map backup = read_settings_file();
    COMPARE_JSON(backup["mode"], "analog");
    COMPARE_JSON(backup["window_x"], 500);
    COMPARE_JSON(backup["scale"], 1.5);

    // Each takes the other's changes, and nothing it has itself.
    QVERIFY(other.reload(Changed::Both));
    QCOMPARE(other.get(settings::mode), QStringLiteral("analog"));
    QCOMPARE(other.get(settings::scale), 1.5);
    QVERIFY(one.reload(Changed::Both));
    QCOMPARE(one.get(settings::window_x), 500);
    QVERIFY(!one.reload(Changed::Both));
    COMPARE_JSON(SettingsManager().all(), one.all());
}

void TestStoreWriters::a_hand_edit_is_taken_data() {
    QTest::addColumn<bool>("in_the_backup");
    QTest::addColumn<QByteArray>("written_by_hand");
    QTest::newRow("native store") << false << QByteArray();
    QTest::newRow("backup") << true << QByteArray();
    // A store of a few keys, with no backup: it is read, and must stay the one edits go to.
    QTest::newRow("native store of a few keys")
        << false << QByteArray("[General]\nscale=1.25\nmode=analog\n");
}

void TestStoreWriters::a_hand_edit_is_taken() {
    QFETCH(bool, in_the_backup);
    QFETCH(QByteArray, written_by_hand);
    if (!written_by_hand.isEmpty())
        write_file(native_store_file(), written_by_hand);
    SettingsManager store;
    if (!written_by_hand.isEmpty()) {
        QCOMPARE(store.get(settings::mode), QStringLiteral("analog"));
        QCOMPARE(native_value(QStringLiteral("window_y")).toInt(), 100);
    }
    store.set(settings::window_x, 10);
    if (in_the_backup)
        edit_backup("scale", 1.75);
    else
        edit_native_store(QStringLiteral("scale"), "1.75");

    QVERIFY(store.reload(in_the_backup ? Changed::Backup : Changed::Native));
    QCOMPARE(store.get(settings::scale), 1.75);
    QCOMPARE(store.get(settings::window_x), 10);
    // An edit of the backup reaches the store the next start reads first.
    QCOMPARE(native_value(QStringLiteral("scale")).toDouble(), 1.75);
    QCOMPARE(SettingsManager().get(settings::scale), 1.75);
}

// A change not yet on disk is the newest there is: the file's older value must not undo it.
void TestStoreWriters::keys_not_yet_written_are_not_taken() {
    SettingsManager store(SettingsManager::Saving::Background, std::chrono::hours(1));
    store.set(settings::mode, QStringLiteral("analog"));
    store.flush();
    // Within the spacing: held by the writer.
    store.set(settings::scale, 1.5);
    edit_backup("scale", 2.0);
    edit_backup("mode", "digital");

    QVERIFY(store.reload(Changed::Backup));
    QCOMPARE(store.get(settings::mode), QStringLiteral("digital"));
    QCOMPARE(store.get(settings::scale), 1.5);
    store.flush();
    COMPARE_JSON(read_settings_file()["scale"], 1.5);
    COMPARE_JSON(read_settings_file()["mode"], "digital");
}

void TestStoreWriters::the_watch_takes_another_writers_change() {
    // Watched from a first start on, before its first save has made the store's folder.
    SettingsManager store(SettingsManager::Saving::Background);
    const SettingsWatch watch(store);
    QVERIFY(watch.watching());
    store.set(settings::window_x, 20);
    store.flush();
    QSignalSpy changes(&watch, &SettingsWatch::changed);

    edit_native_store(QStringLiteral("mode"), "analog");
    QVERIFY(changes.wait(2000));
    QCOMPARE(store.get(settings::mode), QStringLiteral("analog"));

    // The store's own saves bring the watch to look, and it finds nothing to take.
    store.set(settings::window_x, 30);
    store.flush();
    QVERIFY(!changes.wait(1000));
    QCOMPARE(changes.size(), 1);
}

VELVIX_TEST_MAIN(TestStoreWriters, QCoreApplication)
#include "tst_store_writers.moc"
