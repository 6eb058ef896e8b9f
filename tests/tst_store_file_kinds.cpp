#include "support/test_home.h"
#include "support/x11_session.h"

#include "velvix/core/settings_manager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QStandardPaths>
#include <QTest>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace velvix::test;
using Map = velvix::SettingsManager::Map;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);
// Where both stores put the window; a start that took the defaults would show it at 100, 100.
constexpr QPoint kStoredOrigin(321, 222);
constexpr qint64 kTooLarge = 2 * 1024 * 1024;

enum class Store { Native, Backup };
enum class Kind {
    Missing,
    Empty,
    Fifo,
    DeviceLink,
    DeviceNode,
    DanglingLink,
    LinkElsewhere,
    Folder,
    UnreadableFolder,
    TooLarge,
};

Map stored_settings() {
    Map settings = velvix::DEFAULT_SETTINGS;
    settings["mode"] = "analog";
    settings["scale"] = 1.25;
    settings["window_x"] = kStoredOrigin.x();
    settings["window_y"] = kStoredOrigin.y();
    settings["flash_color"] = "emerald_glow";
    return settings;
}

QByteArray native_text(const Map& settings) {
    QByteArray text = "[General]\n";
    for (const auto& [key, value] : settings.items()) {
        const std::string shown = value.is_string() ? value.get<std::string>() : value.dump();
        text += QByteArray::fromStdString(key + "=" + shown + "\n");
    }
    return text;
}

bool holds_the_stored_settings(const Map& loaded) {
    const Map expected = stored_settings();
    return loaded.is_object() && loaded.size() == expected.size() &&
           loaded.value("mode", "") == "analog" && loaded.value("scale", 0.0) == 1.25 &&
           loaded.value("flash_color", "") == "emerald_glow";
}

Map parse_json(const QByteArray& bytes) {
    return Map::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool file_holds_the_stored_settings(Store store, const QString& path) {
    const QByteArray bytes = read_all(path);
    if (store == Store::Backup)
        return holds_the_stored_settings(parse_json(bytes));
    return bytes.contains("mode=analog") && bytes.contains("scale=1.25") &&
           bytes.contains("window_x=321");
}

bool write_all(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Every file below `root` with its size and time stamp, leaving out the given folders.
QMap<QString, QString> files_outside(const QString& root, const QStringList& left_out) {
    QMap<QString, QString> found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        bool skipped = false;
        for (const QString& folder : left_out)
            skipped = skipped || path == folder || path.startsWith(folder + QLatin1Char('/'));
        if (skipped)
            continue;
        struct stat entry {};
        if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
            continue;
        found.insert(path, QStringLiteral("%1 %2 %3.%4")
                               .arg(entry.st_mode, 0, 8)
                               .arg(entry.st_size)
                               .arg(entry.st_mtim.tv_sec)
                               .arg(entry.st_mtim.tv_nsec));
    }
    return found;
}

mode_t mode_of(const QString& path, bool follow) {
    struct stat entry {};
    const QByteArray name = QFile::encodeName(path);
    if ((follow ? ::stat(name.constData(), &entry) : ::lstat(name.constData(), &entry)) != 0)
        return 0;
    return entry.st_mode;
}

// Puts `kind` where the file of one store stands.
void make_kind(Kind kind, const QString& path, const QString& elsewhere) {
    const QByteArray name = QFile::encodeName(path);
    const QByteArray stored = read_all(path);
    QFile::remove(path);
    switch (kind) {
    case Kind::Missing:
        break;
    case Kind::Empty:
        QVERIFY(write_all(path, {}));
        break;
    case Kind::Fifo:
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        break;
    case Kind::DeviceLink:
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        break;
    case Kind::DeviceNode:
        QCOMPARE(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        break;
    case Kind::DanglingLink:
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/nothing-here"), path));
        break;
    case Kind::LinkElsewhere: {
        const QString target = elsewhere + QStringLiteral("/kept-by-a-dotfile-manager");
        QVERIFY(write_all(target, stored));
        QVERIFY(
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::link(target, path));
        break;
    }
    case Kind::Folder:
        QVERIFY(QDir().mkpath(path));
        break;
    case Kind::UnreadableFolder:
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(::chmod(name.constData(), 0), 0);
        break;
    case Kind::TooLarge: {
        // A store that starts like the real one and goes on with one enormous foreign value.
        QByteArray bytes = stored;
        bytes += "huge=" + QByteArray(kTooLarge, 'x') + "\n";
        QVERIFY(write_all(path, bytes));
        break;
    }
    }
}

bool replaces_nothing(Kind kind) {
    switch (kind) {
    case Kind::Fifo:
    case Kind::DeviceLink:
    case Kind::DeviceNode:
    case Kind::DanglingLink:
    case Kind::Folder:
    case Kind::UnreadableFolder:
        return true;
    default:
        return false;
    }
}

// Starts the gadget and waits for its window where both stores put it, at the stored scale: a
// start that took the defaults shows the card at 100, 100, and one that hung on a file shows
// nothing within the generous wait of start().
Status shows_at_the_stored_place(const X11Session& session, GadgetProcess& gadget) {
    const QRect stored(kStoredOrigin, QSize(325, 325));
    if (const Status started = gadget.start(); !started)
        return started;
    const auto placed = session.wait_for_geometry(gadget.window(), stored);
    if (!placed)
        return Status::fail(placed.error());
    if (*placed != stored)
        return Status::fail(QStringLiteral("the window came up at %1, %2 (%3 x %4), not where "
                                           "the stores put it\n%5")
                                .arg(placed->x())
                                .arg(placed->y())
                                .arg(placed->width())
                                .arg(placed->height())
                                .arg(gadget.log()));
    return Status::ok();
}

// What stands at the path after the run, for the kinds that must never be replaced.
void verify_kind_kept(Kind kind, const QString& path) {
    const mode_t own = mode_of(path, false);
    switch (kind) {
    case Kind::Fifo:
        QVERIFY2(S_ISFIFO(own), "the FIFO was replaced");
        break;
    case Kind::DeviceLink:
        QVERIFY2(S_ISLNK(own), "the link to /dev/null was replaced");
        QVERIFY2(S_ISCHR(mode_of(QStringLiteral("/dev/null"), false)), "/dev/null was replaced");
        break;
    case Kind::DeviceNode:
        QVERIFY2(S_ISCHR(own), "the device node was replaced");
        break;
    case Kind::DanglingLink:
        QVERIFY2(S_ISLNK(own) && mode_of(path, true) == 0, "the dangling link was followed");
        break;
    case Kind::Folder:
    case Kind::UnreadableFolder:
        QVERIFY2(S_ISDIR(own), "the folder was replaced");
        QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        break;
    default:
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Store)
Q_DECLARE_METATYPE(Kind)

class TestStoreFileKinds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void every_kind_of_file_data();
    void every_kind_of_file();
    void held_lock_keeps_no_window_waiting();
    void relative_config_home_is_ignored();
    void home_from_the_password_database();

private:
    X11Session m_session;
};

void TestStoreFileKinds::initTestCase() {
    VERIFY_OK(m_session.start());
}

void TestStoreFileKinds::every_kind_of_file_data() {
    QTest::addColumn<Store>("store");
    QTest::addColumn<Kind>("kind");

    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Missing, "missing"},
        {Kind::Empty, "empty"},
        {Kind::Fifo, "FIFO"},
        {Kind::DeviceLink, "link to /dev/null"},
        {Kind::DeviceNode, "device node"},
        {Kind::DanglingLink, "dangling link"},
        {Kind::LinkElsewhere, "link to a regular file elsewhere"},
        {Kind::Folder, "folder"},
        {Kind::UnreadableFolder, "unreadable folder"},
        {Kind::TooLarge, "too large"},
    };
    for (const auto& [kind, name] : kinds) {
        QTest::addRow("native store, %s", name) << Store::Native << kind;
        QTest::addRow("backup, %s", name) << Store::Backup << kind;
    }
}

// Both stores hold the same settings, one of them is replaced by the kind under test: the
// gadget shows its window where the other one says, leaves the odd file as it is, and writes
// nothing but the two stores (and a linked file's own target).
void TestStoreFileKinds::every_kind_of_file() {
    QFETCH(Store, store);
    QFETCH(Kind, kind);

    if (kind == Kind::DeviceNode && ::geteuid() != 0)
        QSKIP("only root can make a device node; the link to /dev/null stands in");
    const GadgetHome home;
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    const Map settings = stored_settings();
    VERIFY_OK(home.write_native_store(native_text(settings)));
    QVERIFY(write_all(home.settings_json_path(),
                      velvix::SettingsManager::to_json_file_bytes(settings)));

    const QString path =
        store == Store::Native ? home.native_store_path() : home.settings_json_path();
    const QString other =
        store == Store::Native ? home.settings_json_path() : home.native_store_path();
    const QByteArray before_kind = read_all(path);
    make_kind(kind, path, elsewhere);
    if (QTest::currentTestFailed())
        return;

    const QString native_folder = QFileInfo(home.native_store_path()).absolutePath();
    const QString backup_folder = QFileInfo(home.settings_json_path()).absolutePath();
    const QString link_target = elsewhere + QStringLiteral("/kept-by-a-dotfile-manager");
    // A linked file is replaced in its own folder, which is checked to hold nothing else.
    QStringList left_out = {native_folder, backup_folder};
    if (kind == Kind::LinkElsewhere)
        left_out << elsewhere;
    const auto outside_before = files_outside(home.path(), left_out);

    {
        GadgetProcess gadget(m_session, home, kBinary);
        VERIFY_OK(shows_at_the_stored_place(m_session, gadget));
        const QString log = gadget.log();
        gadget.stop();
        if (replaces_nothing(kind)) {
            QVERIFY2(log.count(QStringLiteral("settings not saved to ") + path) == 1,
                     qPrintable(log));
        } else {
            QVERIFY2(!log.contains(QStringLiteral("settings not saved")), qPrintable(log));
        }
    }
    // Lets the temporary home be removed again.
    if (kind == Kind::UnreadableFolder)
        ::chmod(QFile::encodeName(path).constData(), 0700);

    // The other store was never given defaults.
    const Store other_store = store == Store::Native ? Store::Backup : Store::Native;
    QVERIFY2(file_holds_the_stored_settings(other_store, other), read_all(other).constData());
    verify_kind_kept(kind, path);
    // The file under test was written again with the settings the other one held.
    if (!replaces_nothing(kind))
        QVERIFY2(file_holds_the_stored_settings(store, path), read_all(path).constData());
    if (kind == Kind::LinkElsewhere) {
        QVERIFY2(S_ISLNK(mode_of(path, false)), "the link was replaced by a file");
        QCOMPARE(mode_of(link_target, false), mode_t(S_IFREG | 0640));
        QCOMPARE(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("kept-by-a-dotfile-manager")});
    }
    if (kind == Kind::TooLarge && store == Store::Native) {
        const QByteArray kept = read_all(path + QStringLiteral(".too-large"));
        QCOMPARE(kept.size(), before_kind.size() + kTooLarge + 6);
        QVERIFY(kept.startsWith(before_kind));
    }
    const auto outside_after = files_outside(home.path(), left_out);
    QCOMPARE(outside_after, outside_before);
}

// This process holds the native store's lock, as a twin stopped in the middle of a save would:
// alive, so the lock never looks stale to Qt until half a minute has passed. The window still
// comes up at once where the stores say, and the backup is written.
void TestStoreFileKinds::held_lock_keeps_no_window_waiting() {
    const GadgetHome home;
    const Map settings = stored_settings();
    VERIFY_OK(home.write_native_store(native_text(settings)));
    QVERIFY(write_all(home.settings_json_path(),
                      velvix::SettingsManager::to_json_file_bytes(settings)));
    QLockFile twin(home.native_store_path() + QStringLiteral(".lock"));
    QVERIFY(twin.tryLock(0));

    QElapsedTimer shown;
    shown.start();
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(shows_at_the_stored_place(m_session, gadget));
    // Qt alone waited until the lock looked stale, 30 s; the start waits one second at most,
    // and the rest is the start itself on a loaded machine.
    QVERIFY2(shown.elapsed() < 15000, qPrintable(QString::number(shown.elapsed())));
    gadget.stop();
    QVERIFY(file_holds_the_stored_settings(Store::Backup, home.settings_json_path()));
}

// A relative XDG_CONFIG_HOME would put the store below the folder the gadget was started in;
// it is ignored, and the store lands below HOME.
void TestStoreFileKinds::relative_config_home_is_ignored() {
    const GadgetHome home;
    const Map settings = stored_settings();
    QVERIFY(write_all(home.settings_json_path(),
                      velvix::SettingsManager::to_json_file_bytes(settings)));

    GadgetProcess gadget(m_session, home, kBinary);
    gadget.set_environment(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("relative-config"));
    VERIFY_OK(shows_at_the_stored_place(m_session, gadget));
    gadget.stop();

    // The gadget runs in its home, so the relative folder would have been made there.
    QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/relative-config")));
    QVERIFY(file_holds_the_stored_settings(Store::Native, home.native_store_path()));
    QVERIFY(file_holds_the_stored_settings(Store::Backup, home.settings_json_path()));
}

// Without HOME the home is the password database's. Run as root in a mount namespace of its
// own, with a fresh folder mounted over root's home, so the real one is never touched.
void TestStoreFileKinds::home_from_the_password_database() {
    if (::geteuid() != 0)
        QSKIP("needs root to mount a stand-in over the home in a private mount namespace");
    const QString root_home = QStringLiteral("/root");
    if (!QFileInfo(root_home).isDir())
        QSKIP("root's home folder /root does not exist here");
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("unshare is missing (Debian package util-linux)");

    const GadgetHome home;
    const QString stand_in = home.path() + QStringLiteral("/stand-in-home");
    const Map settings = stored_settings();
    QVERIFY(write_all(stand_in + QStringLiteral("/.velvix/settings.json"),
                      velvix::SettingsManager::to_json_file_bytes(settings)));

    GadgetProcess gadget(m_session, home, kBinary);
    gadget.set_launcher({QStringLiteral("unshare"), QStringLiteral("--mount"),
                         QStringLiteral("--propagation"), QStringLiteral("private"),
                         QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("mount --bind \"$0\" /root && exec \"$@\""), stand_in});
    gadget.unset_environment(QStringLiteral("HOME"));
    gadget.unset_environment(QStringLiteral("XDG_CONFIG_HOME"));
    VERIFY_OK(shows_at_the_stored_place(m_session, gadget));
    gadget.stop();

    QVERIFY(!QFileInfo::exists(QStringLiteral("/.velvix")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/.config/Quorvane")));
    QVERIFY(file_holds_the_stored_settings(
        Store::Native, stand_in + QStringLiteral("/.config/Quorvane/Velvix.conf")));
}

VELVIX_TEST_MAIN(TestStoreFileKinds, QCoreApplication)
#include "tst_store_file_kinds.moc"
