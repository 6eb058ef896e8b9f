#include "support/store_checks.h"
#include "support/test_home.h"
#include "support/x11_session.h"

#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velvix;
using namespace velvix::test;
using Map = SettingsManager::Map;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);
const QString kProbe = QStringLiteral(VELVIX_SETTINGS_PROBE);

// The size the trap was seen with: a few pages, so that filling it is quick.
constexpr const char* kDiskSize = "size=64k";
constexpr qint64 kPage = 4096;

QString errno_text() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Mounts stay inside this process and its children, and vanish with them even if the test
// is killed; nothing is left mounted on the machine.
Status enter_private_mounts() {
    if (::unshare(CLONE_NEWNS) != 0)
        return Status::fail(QStringLiteral("unshare(CLONE_NEWNS): %1").arg(errno_text()));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Status::fail(QStringLiteral("making / private: %1").arg(errno_text()));
    return Status::ok();
}

// A small disk of its own at `folder`, or, where this process may not mount, the folder made
// read-only, which stops writes as surely for a user who is not root.
class SmallDisk {
public:
    explicit SmallDisk(QString folder)
        : m_folder(std::move(folder)) {}
    ~SmallDisk() { unmount(); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    Status mount() {
        if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, kDiskSize) != 0)
            return Status::fail(QStringLiteral("mount -t tmpfs -o %1 %2: %3")
                                    .arg(QString::fromLatin1(kDiskSize), m_folder, errno_text()));
        m_mounted = true;
        return Status::ok();
    }

    void unmount() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        m_mounted = false;
    }

    // Fills the disk to the last page, then frees `free_pages` of them again.
    Status fill(int free_pages) {
        QFile filler(filler_path());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return Status::fail(QStringLiteral("cannot create %1").arg(filler.fileName()));
        const QByteArray page(kPage, 'x');
        while (filler.write(page) == page.size()) {
        }
        filler.close();
        const qint64 keep = std::max<qint64>(0, (filler.size() / kPage - free_pages) * kPage);
        if (!QFile::resize(filler_path(), keep))
            return Status::fail(QStringLiteral("cannot shrink %1").arg(filler_path()));
        return Status::ok();
    }

    void make_room() { QFile::remove(filler_path()); }

private:
    QString filler_path() const { return QDir(m_folder).filePath(QStringLiteral("filler")); }

    QString m_folder;
    bool m_mounted = false;
};

Map with_changes(Map map, const char* theme, int x) {
    map["digital_theme"] = theme;
    map["window_x"] = x;
    return map;
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString native_file() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quorvane/Velvix.conf");
}

// A failed save leaves its entries pending in this process's copy of the store; dropping them
// keeps one row from seeing another's.
void forget_native_store() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                    QStringLiteral("Velvix"));
    store.clear();
    store.sync();
    QDir(QFileInfo(native_file()).absolutePath()).removeRecursively();
}

QString describe_native(const QByteArray& now, const QByteArray& before) {
    if (now == before)
        return QStringLiteral("unchanged");
    const bool whole = now.endsWith('\n') && now.contains("window_y=");
    return QStringLiteral("%1 bytes, %2").arg(now.size()).arg(whole ? "whole" : "cut short");
}

// The window's area of a screenshot, to see the clock move.
QImage window_area(const X11Session& session, const QRect& area) {
    const auto screen = session.screenshot();
    return screen ? screen->copy(area) : QImage();
}

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void store_on_a_full_disk_data();
    void store_on_a_full_disk();
    void running_gadget_on_a_full_disk();

private:
    bool m_can_mount = false;
    QString m_why_not;
};

void TestFullDisk::initTestCase() {
    const Status isolated = enter_private_mounts();
    m_can_mount = static_cast<bool>(isolated);
    m_why_not = isolated.error();
    if (!m_can_mount)
        qInfo("no tmpfs here (%s); read-only folders stand in for the full disk",
              qPrintable(m_why_not));
}

void TestFullDisk::store_on_a_full_disk_data() {
    QTest::addColumn<int>("free_pages");
    QTest::newRow("no page free") << 0;
    // The trap: QSettings' lock file takes the last page, its buffered write fails unseen, and
    // an empty file replaces the good one while status() says NoError.
    QTest::newRow("one page free") << 1;
}

void TestFullDisk::store_on_a_full_disk() {
    QFETCH(int, free_pages);
    if (!m_can_mount && ::geteuid() == 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs (%1), and read-only folders do "
                                        "not stop root")
                             .arg(m_why_not)));

    const QString home = qEnvironmentVariable("HOME");
    SmallDisk disk(home);
    if (m_can_mount)
        VERIFY_OK(disk.mount());
    QVERIFY(QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME")));
    QVERIFY(QDir().mkpath(APP_DATA_DIR()));

    const Map before = with_changes(DEFAULT_SETTINGS, "matrix_green", 321);
    const Map after = with_changes(DEFAULT_SETTINGS, "dark_oled", 654);
    SettingsManager sm;
    sm.update(before);
    const QByteArray native_before = read_file(native_file());
    const QByteArray json_before = read_file(SETTINGS_FILE());
    QCOMPARE(json_before, SettingsManager::to_json_file_bytes(before));

    if (m_can_mount) {
        VERIFY_OK(disk.fill(free_pages));
    } else {
        QVERIFY(QFile::setPermissions(APP_DATA_DIR(), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(QFileInfo(native_file()).absolutePath(),
                                      QFile::ReadOwner | QFile::ExeOwner));
    }

    // Fails silently: nothing thrown, nothing shown, and the map holds the change.
    sm.update(after);
    QCOMPARE(QString::fromStdString(sm.held(settings::window_x).dump()), QStringLiteral("654"));

    const QByteArray json_now = read_file(SETTINGS_FILE());
    const QByteArray native_now = read_file(native_file());
    qInfo("%d page(s) free: native file %s; backup %s", free_pages,
          qPrintable(describe_native(native_now, native_before)),
          json_now == json_before ? "unchanged" : "the new save, whole");
    // The backup is always one complete save, old or new.
    QVERIFY(json_now == json_before || json_now == SettingsManager::to_json_file_bytes(after));

    // A fresh start loads the newest complete save of the two places, never the defaults.
    const auto loaded =
        load_in_fresh_process(kProbe, home, qEnvironmentVariable("XDG_CONFIG_HOME"));
    VERIFY_OK(loaded);
    const Map& expected = json_now == json_before ? before : after;
    QCOMPARE(QString::fromStdString(loaded->dump()), QString::fromStdString(expected.dump()));

    // With room again, the next save makes both places whole.
    disk.make_room();
    if (!m_can_mount) {
        QFile::setPermissions(APP_DATA_DIR(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(QFileInfo(native_file()).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    sm.save();
    VERIFY_OK(check_native_file(native_file()));
    VERIFY_OK(check_backup_file(SETTINGS_FILE()));
    const auto reloaded =
        load_in_fresh_process(kProbe, home, qEnvironmentVariable("XDG_CONFIG_HOME"));
    VERIFY_OK(reloaded);
    QCOMPARE(QString::fromStdString(reloaded->dump()), QString::fromStdString(after.dump()));

    disk.unmount();
    forget_native_store();
}

void TestFullDisk::running_gadget_on_a_full_disk() {
    if (!m_can_mount)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: %1").arg(m_why_not)));
    // Font and other caches of the gadget go elsewhere, so that only the two settings files
    // compete for the small disk.
    const QTemporaryDir caches;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(caches.path()));
    X11Session session;
    VERIFY_OK(session.start());

    const GadgetHome home;
    SmallDisk disk(home.path());
    VERIFY_OK(disk.mount());
    QVERIFY(QDir().mkpath(home.config_home()));
    QVERIFY(QDir().mkpath(QFileInfo(home.settings_json_path()).absolutePath()));

    auto gadget = std::make_unique<GadgetProcess>(session, home, kBinary);
    VERIFY_OK(gadget->start());
    const QRect card(100, 100, 340, 140);
    const auto first = session.wait_for_geometry(gadget->window(), card);
    VERIFY_OK(first);
    QCOMPARE(*first, card);

    // A good state on disk: moved to (300, 200).
    VERIFY_OK(session.drag(MouseButton::Left, QPoint(150, 150), QPoint(350, 250)));
    const auto saved = home.wait_for_settings_json([](const nlohmann::ordered_json& json) {
        return json.value("window_x", 0) == 300 && json.value("window_y", 0) == 200;
    });
    VERIFY_OK(saved);
    QCOMPARE(saved->value("window_x", 0), 300);
    const QByteArray json_good = read_file(home.settings_json_path());

    // No room at all: the next drag moves the window, and both files stay as they were.
    VERIFY_OK(disk.fill(0));
    // Each drag starts off the point where the last one ended: a synchronous move to where
    // the pointer already is would wait for ever.
    VERIFY_OK(session.drag(MouseButton::Left, QPoint(360, 260), QPoint(460, 360)));
    const QRect moved(400, 300, 340, 140);
    const auto followed = session.wait_for_geometry(gadget->window(), moved);
    VERIFY_OK(followed);
    QCOMPARE(*followed, moved);
    QCOMPARE(read_file(home.settings_json_path()), json_good);
    VERIFY_OK(check_native_file(home.native_store_path()));

    // The clock keeps running: the seconds change what the window shows.
    const QImage now = window_area(session, moved);
    QVERIFY(!now.isNull());
    const auto later = poll_until(
        [&] {
            const QImage seen = window_area(session, moved);
            return seen.isNull() ? Outcome<QImage>::fail(QStringLiteral("no screenshot"))
                                 : Outcome<QImage>::ok(seen);
        },
        [&](const QImage& seen) { return seen != now; });
    VERIFY_OK(later);
    QVERIFY2(*later != now, "the window showed the same picture for ten seconds");
    // The gadget writes the end of a drag just after the release, off its GUI thread: by now
    // that attempt is over too, and failed without a trace.
    QCOMPARE(read_file(home.settings_json_path()), json_good);
    VERIFY_OK(check_native_file(home.native_store_path()));

    // One page free, the trap: a save can cut the native file to nothing while Qt reports
    // success, and the backup takes the new position.
    disk.make_room();
    VERIFY_OK(disk.fill(1));
    VERIFY_OK(session.drag(MouseButton::Left, QPoint(470, 370), QPoint(270, 470)));
    const QRect last(200, 400, 340, 140);
    const auto placed = session.wait_for_geometry(gadget->window(), last);
    VERIFY_OK(placed);
    QCOMPARE(*placed, last);
    // The window follows the pointer before the drag's last save has landed; once the gadget
    // has stopped, the files hold all it wrote.
    gadget->stop();
    const auto after_trap = home.read_settings_json();
    VERIFY_OK(after_trap);
    const QByteArray native_after_trap = read_file(home.native_store_path());
    qInfo("one page free: native file %lld bytes (%s), backup at %d, %d",
          static_cast<long long>(native_after_trap.size()),
          static_cast<bool>(check_native_file(home.native_store_path())) ? "whole" : "damaged",
          after_trap->value("window_x", 0), after_trap->value("window_y", 0));
    VERIFY_OK(check_backup_file(home.settings_json_path()));

    // The next start, on the same nearly full disk, comes back where the backup says.
    gadget = std::make_unique<GadgetProcess>(session, home, kBinary);
    VERIFY_OK(gadget->start());
    const QRect expected(after_trap->value("window_x", 0), after_trap->value("window_y", 0), 340,
                         140);
    QVERIFY2(expected.topLeft() != card.topLeft(), "the backup itself fell back to defaults");
    const auto restarted = session.wait_for_geometry(gadget->window(), expected);
    VERIFY_OK(restarted);
    QCOMPARE(*restarted, expected);

    // With room again, the next save makes both files whole.
    disk.make_room();
    VERIFY_OK(session.drag(MouseButton::Left, expected.topLeft() + QPoint(55, 55),
                           expected.topLeft() + QPoint(105, 65)));
    const auto sound = poll_until(
        [&]() -> Outcome<bool> {
            const Status status = check_native_file(home.native_store_path());
            return status ? Outcome<bool>::ok(true) : Outcome<bool>::fail(status.error());
        },
        [](bool) { return true; });
    VERIFY_OK(sound);
    VERIFY_OK(check_backup_file(home.settings_json_path()));
    gadget->stop();
    disk.unmount();
}

VELVIX_TEST_MAIN(TestFullDisk, QCoreApplication)
#include "tst_full_disk.moc"
