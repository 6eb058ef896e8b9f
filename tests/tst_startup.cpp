/*
 * Runs the built program as a child process in a throwaway home and judges it from outside: by its
 * exit status, its standard error and the settings files it leaves. Run supplies the folder and
 * the environment, and a test may alter either before the child starts. Each test makes its own
 * Run, so no row sees files from another. The rows come from the slot of the same name ending in
 * _data, whose columns QFETCH reads by name.
 */
#include "support/test_home.h"

#include "velvix/core/settings_schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <nlohmann/json.hpp>

namespace {

constexpr int kStartTimeoutMs = 30000;
// Bounds the polling for the settings file as well as the wait for an exit; a condition met sooner
// ends the wait at once.
constexpr int kSettleTimeoutMs = 60000;

// A home folder of its own for one run of the program, with no display but the offscreen one.
struct Run {
    // Must stay declared before home, which is initialised from it. The folder is deleted with the
    // Run, so tests declare the Run ahead of the QProcess: locals are destroyed in reverse order,
    // and the child is gone before its home.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/velvix-startup-XXXXXX")};
    QString home = dir.path();

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        // Built from dir and not from home, so it stays a usable path even when a test points home
        // at a regular file.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A login of its own, so that no other gadget counts as already running.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    void start(QProcess& process) const {
        process.setProcessEnvironment(environment());
        process.setProgram(QStringLiteral(VELVIX_BINARY));
        process.start();
    }

    // Searches the whole temporary folder, not just home, so a file written below .config is found
    // too. QDir::Hidden is needed to descend into dot folders such as .velvix.
    QStringList settings_files() const {
        QStringList found;
        QDirIterator it(dir.path(), {QStringLiteral("settings.json")},
                        QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }
};

// Creates no parent folders, so the folder of the path must exist. The bytes reach the disk file
// when QFile closes on return, before the caller starts the child.
void write_file(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
}

// Gives JSON null when the file cannot be opened and a discarded value when it does not parse,
// with no exception. Neither is an object, so a caller can poll with is_object() while the file is
// absent or incomplete. The ordered type keeps the keys as they stand in the file.
nlohmann::ordered_json read_json(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void unusable_settings_folder_stops_with_one_line_data();
    void unusable_settings_folder_stops_with_one_line();
    void first_start_writes_the_settings_file_data();
    void first_start_writes_the_settings_file();
    void no_screen_to_start_on_stops_with_one_line_data();
    void no_screen_to_start_on_stops_with_one_line();
};

void TestStartup::unusable_settings_folder_stops_with_one_line_data() {
    QTest::addColumn<QString>("home_suffix");
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("reason");

    QTest::newRow("file in the way") << QString() << QStringLiteral(".velvix")
                                     << QStringLiteral("a file of that name is in the way");
    // Here home becomes <dir>/home-file, itself a regular file, so .velvix has no folder to be
    // created in. In the row above, home is a real folder and .velvix is the file.
    QTest::newRow("home is a file") << QStringLiteral("/home-file") << QStringLiteral("home-file")
                                    << QStringLiteral("is not a folder");
}

void TestStartup::unusable_settings_folder_stops_with_one_line() {
    QFETCH(QString, home_suffix);
    QFETCH(QString, blocker);
    QFETCH(QString, reason);

    Run run;
    QVERIFY(run.dir.isValid());
    // The blocker is placed relative to the temporary folder, not to home, and has to be there
    // before the child starts.
    write_file(QDir(run.dir.path()).filePath(blocker));
    run.home = run.dir.path() + home_suffix;
    const QString folder = run.home + QStringLiteral("/.velvix");

    QProcess process;
    run.start(process);
    QVERIFY(process.waitForStarted(kStartTimeoutMs));
    QVERIFY(process.waitForFinished(kSettleTimeoutMs));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.exitCode() != 0);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());

    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    // Exactly one complete line: "a\nb\n" fails on the count, "a\nb" on the ending, and empty
    // output on both.
    QVERIFY2(err.endsWith(QLatin1Char('\n')) && err.count(QLatin1Char('\n')) == 1, qPrintable(err));
    QVERIFY2(err.startsWith(QStringLiteral("velvix: cannot create the settings folder ") + folder +
                            QStringLiteral(": ")),
             qPrintable(err));
    QVERIFY2(err.contains(reason), qPrintable(err));
    QCOMPARE(run.settings_files(), QStringList());
}

void TestStartup::first_start_writes_the_settings_file_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("ended by SIGTERM (logout, kill)") << int{SIGTERM};
    QTest::newRow("ended by SIGINT (Ctrl+C)") << int{SIGINT};
    QTest::newRow("ended by SIGHUP (terminal closed)") << int{SIGHUP};
}

// The store writes what it still holds only when the event loop ends as it does for the menu's
// exit; a signal that killed the process on the spot could lose the last quarter second.
void TestStartup::first_start_writes_the_settings_file() {
    QFETCH(int, signal);

    Run run;
    QVERIFY(run.dir.isValid());
    const QString settings = run.home + QStringLiteral("/.velvix/settings.json");

    QProcess process;
    run.start(process);
    QVERIFY(process.waitForStarted(kStartTimeoutMs));

    // The child creates the file at its own pace, so the test polls until the content parses as an
    // object.
    QTRY_VERIFY_WITH_TIMEOUT(read_json(settings).is_object(), kSettleTimeoutMs);
    const nlohmann::ordered_json stored = read_json(settings);
    QCOMPARE(stored.size(), velvix::SETTING_COUNT);
    // Pins the order in the file, not just the set of keys.
    QCOMPARE(QString::fromStdString(stored.begin().key()), QStringLiteral("mode"));
    QCOMPARE(stored["window_x"].get<int>(), 100);
    // Also guards the kill() below: processId() is 0 for a child that is not running, and kill()
    // with pid 0 signals the caller's whole process group.
    QCOMPARE(process.state(), QProcess::Running);

    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    if (!process.waitForFinished(kSettleTimeoutMs)) {
        // Ends and reaps the child first, because QFAIL returns from the test.
        process.kill();
        process.waitForFinished(kSettleTimeoutMs);
        QFAIL("the gadget did not end on the signal");
    }
    // A signal left to its default action would be reported as CrashExit, so this shows that the
    // program handled it and shut down itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(read_json(settings).size(), velvix::SETTING_COUNT);
}

void TestStartup::no_screen_to_start_on_stops_with_one_line_data() {
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; empty: unset
    QTest::addColumn<QString>("display");  // DISPLAY; empty: unset
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no display at all")
        << QString() << QString() << QStringList() << QStringLiteral("DISPLAY is not set");
    QTest::newRow("a display nobody serves")
        << QString() << QStringLiteral(":4711") << QStringList()
        << QStringLiteral("the X display :4711 does not answer");
    QTest::newRow("X11 asked for, no display")
        << QStringLiteral("xcb") << QString() << QStringList()
        << QStringLiteral("DISPLAY is not set");
    QTest::newRow("a platform that does not exist")
        << QStringLiteral("junk") << QString() << QStringList()
        << QStringLiteral("no platform plugin \"junk\" is installed");
    QTest::newRow("named on the command line")
        << QString() << QString()
        << QStringList{QStringLiteral("-platform"), QStringLiteral("junk")}
        << QStringLiteral("no platform plugin \"junk\" is installed");
    // Platforms in the list are tried in order; the expected reason is the one for X11, the last
    // entry.
    QTest::newRow("Wayland, then X11, neither there")
        << QStringLiteral("wayland;xcb") << QString() << QStringList()
        << QStringLiteral("DISPLAY is not set");
}

// Qt aborts with SIGABRT and a core when it can start on no platform; the gadget says why in
// one line and ends with status 1.
void TestStartup::no_screen_to_start_on_stops_with_one_line() {
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);

    Run run;
    QVERIFY(run.dir.isValid());
    QProcessEnvironment environment = run.environment();
    // The offscreen platform set by environment() would let the program start without a screen.
    // The session type is inherited from the login running the tests and can sway Qt's choice of
    // platform, so it goes too.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELVIX_BINARY), arguments);
    QVERIFY(process.waitForStarted(kStartTimeoutMs));
    QVERIFY(process.waitForFinished(kSettleTimeoutMs));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(err.endsWith(QLatin1Char('\n')) && err.count(QLatin1Char('\n')) == 1, qPrintable(err));
    // Stops at the open parenthesis because the text after it differs from row to row.
    QVERIFY2(err.startsWith(QStringLiteral("velvix: no screen to show the clock on (")),
             qPrintable(err));
    QVERIFY2(err.contains(reason), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("xvfb-run -a velvix")), qPrintable(err));
}

// QCoreApplication is enough, since only the child process needs a platform plugin.
VELVIX_TEST_MAIN(TestStartup, QCoreApplication)

#include "tst_startup.moc"
