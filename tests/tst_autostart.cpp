/*
 * Checks the desktop entry that starts the program at login, from the text of its Exec line up to
 * a real launch through gio. The quoting tests compare desktop_exec_argument with exact text, then
 * read that text back with exec_arguments, an independent reader. The later tests write the entry
 * with set_start_at_login or through the settings dialog and look at the files that result. What
 * the tests share is the user's configuration and a few environment variables, so init wipes the
 * stores and removes the entry before every test function and data row, and cleanup removes the
 * entry again.
 */
#include "support/dialog_controls.h"
#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/core/autostart.h"
#include "velvix/core/settings_manager.h"
#include "velvix/dialogs/settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

using namespace velvix;
using namespace velvix::test;

namespace {

// Sets an environment variable for one scope, and puts the old value back.
class ScopedVariable {
public:
    // The name is kept as a pointer, not copied, so it must outlive the object; a string literal
    // does. The old state is read in the initialiser list, before the body overwrites the
    // variable.
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        // qgetenv returns an empty array both for an unset variable and for an empty one, so m_had
        // decides whether to restore the value or remove the variable.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

QString entry_in(const QString& config_home) {
    return QDir(config_home).filePath(QStringLiteral("autostart/example.quorvane.Velvix.desktop"));
}

QString read_text(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty text, so a later contains() check fails in the
    // ordinary way.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Undoes a desktop entry's string escapes, then its quoting, the way a reader does.
QStringList exec_arguments(const QString& value) {
    // The two layers come off in the reverse order of writing. For "/x/\\$HOME" in the file, this
    // pass turns the two backslashes into one, and the quoting pass below then drops that one and
    // keeps the dollar sign.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            // A character without a meaning of its own stands for itself, which is how a doubled
            // backslash becomes a single one.
            unescaped += next == u'n'   ? QChar(u'\n')
                         : next == u't' ? QChar(u'\t')
                         : next == u'r' ? QChar(u'\r')
                         : next == u's' ? QChar(u' ')
                                        : next;
        } else {
            unescaped += value[i];
        }
    }
    QStringList arguments;
    QString current;
    bool quoted = false;
    // Set once the current argument has had a quoted part, so that "" counts as an empty argument
    // and is not dropped.
    bool any = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u' ') {
            // Several spaces in a row add no empty arguments, because current is empty and any is
            // false after the first.
            if (any || !current.isEmpty())
                arguments << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    // The last argument has no space behind it to end it, so it is added here.
    if (any || !current.isEmpty())
        arguments << current;
    // The percent signs are undone last, on finished arguments, whether they were quoted or not:
    // 100%% becomes 100%.
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

} // namespace

class TestAutostart : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entry_follows_the_config_home_data();
    void entry_follows_the_config_home();
    void exec_argument_is_quoted_as_desktop_entries_need_data();
    void exec_argument_is_quoted_as_desktop_entries_need();
    void exec_names_the_running_binary_unless_path_finds_it();
    void entry_is_written_and_removed();
    void written_entry_passes_the_desktop_file_validator();
    void dialog_check_box_reads_and_writes_the_entry_not_the_store();
    void every_path_is_started_by_the_desktops_launcher_data();
    void every_path_is_started_by_the_desktops_launcher();
    void a_path_no_entry_can_name_is_refused_in_the_dialog();
};

void TestAutostart::init() {
    // QVERIFY in init makes Qt Test skip the test function when the stores cannot be wiped. The
    // result of the removal below goes unchecked, because there is usually no entry to remove.
    QVERIFY(wipe_stores());
    QFile::remove(autostart_entry_path());
}

void TestAutostart::cleanup() {
    // Qt Test calls this after a failed test too, so an entry written before the failing check
    // does not stay behind.
    QFile::remove(autostart_entry_path());
}

void TestAutostart::entry_follows_the_config_home_data() {
    QTest::addColumn<QByteArray>("config_home");
    QTest::addColumn<bool>("followed");
    QTest::newRow("absolute") << QByteArray("/elsewhere/config") << true;
    QTest::newRow("relative is ignored") << QByteArray("relative/config") << false;
    // The variable is set but empty here, which has to count the same as not being set.
    QTest::newRow("empty is ignored") << QByteArray() << false;
}

void TestAutostart::entry_follows_the_config_home() {
    QFETCH(QByteArray, config_home);
    QFETCH(bool, followed);
    // Has to stay alive until the comparison is done: autostart_entry_path() is called there and
    // must see the changed variable.
    const ScopedVariable variable("XDG_CONFIG_HOME", config_home);
    const QString expected = followed ? entry_in(QString::fromLocal8Bit(config_home))
                                      : entry_in(QDir::homePath() + QStringLiteral("/.config"));
    QCOMPARE(autostart_entry_path(), expected);
}

void TestAutostart::exec_argument_is_quoted_as_desktop_entries_need_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("written");

    QTest::newRow("plain name") << QStringLiteral("velvix") << QStringLiteral("velvix");
    QTest::newRow("plain path") << QStringLiteral("/opt/velvix/bin/velvix")
                                << QStringLiteral("/opt/velvix/bin/velvix");
    QTest::newRow("space") << QStringLiteral("/home/a b/velvix")
                           << QStringLiteral("\"/home/a b/velvix\"");
    // A percent sign is doubled but does not call for quotes, so this path stays bare.
    QTest::newRow("percent") << QStringLiteral("/opt/100%/velvix")
                             << QStringLiteral("/opt/100%%/velvix");
    // Quoting puts one backslash before the dollar sign, and the string escape of the file doubles
    // it, so the file holds two. The C++ literal doubles them once more, to four.
    QTest::newRow("dollar and backtick") << QStringLiteral("/x/$HOME`id`/velvix")
                                         << QStringLiteral("\"/x/\\\\$HOME\\\\`id\\\\`/velvix\"");
    QTest::newRow("double quote") << QStringLiteral("/x/\"q\"/velvix")
                                  << QStringLiteral("\"/x/\\\\\"q\\\\\"/velvix\"");
    // A literal backslash in a quoted argument takes four in the file.
    QTest::newRow("backslash") << QStringLiteral("/x/a\\b/velvix")
                               << QStringLiteral("\"/x/a\\\\\\\\b/velvix\"");
    QTest::newRow("single quote, semicolon, tilde")
        << QStringLiteral("/x/it's;~/velvix") << QStringLiteral("\"/x/it's;~/velvix\"");
    // Unlike the dollar sign, a newline gets no backslash from the quoting. The string escape
    // alone writes it, as a single backslash and an n.
    QTest::newRow("newline") << QStringLiteral("/x/a\nb/velvix")
                             << QStringLiteral("\"/x/a\\nb/velvix\"");
}

void TestAutostart::exec_argument_is_quoted_as_desktop_entries_need() {
    QFETCH(QString, argument);
    QFETCH(QString, written);
    const QString value = desktop_exec_argument(argument);
    QCOMPARE(value, written);
    // Read back the way a desktop reads it, it is the one argument it was.
    QCOMPARE(exec_arguments(value), QStringList{argument});
}

void TestAutostart::exec_names_the_running_binary_unless_path_finds_it() {
    QTemporaryDir dir;
    // The space in the folder's name forces quotes around the full path, which the last check of
    // this test relies on.
    const QString binary = QDir(dir.path()).filePath(QStringLiteral("my tools/velvix"));
    QVERIFY(QDir().mkpath(QFileInfo(binary).absolutePath()));
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The folder must exist by then, as open() makes none.
    QVERIFY(QFile(binary).open(QIODevice::WriteOnly));
    const QString other = QDir(dir.path()).filePath(QStringLiteral("velvix"));
    QVERIFY(QFile(other).open(QIODevice::WriteOnly));

    // The second argument is what a search of the PATH found. Only when it is the running binary
    // itself does the bare name do; an empty result or another file leads to the full path.
    QCOMPARE(autostart_exec(binary, binary), QStringLiteral("velvix"));
    QCOMPARE(autostart_exec(binary, QString()), desktop_exec_argument(binary));
    // The PATH finds another program of the same name: the entry must start this one.
    QCOMPARE(autostart_exec(binary, other), desktop_exec_argument(binary));
    QVERIFY(autostart_exec(binary, other).startsWith(QLatin1Char('"')));
}

void TestAutostart::entry_is_written_and_removed() {
    QVERIFY(!starts_at_login());
    QString reason;
    // Nothing exists at this path, so writing the entry does not depend on the program being
    // there. The space in it shows up as quotes in the Exec line below.
    const QString binary = QStringLiteral("/nowhere/on the path/velvix");
    QVERIFY2(set_start_at_login(true, binary, &reason), qPrintable(reason));
    QVERIFY(starts_at_login());
    const QString text = read_text(autostart_entry_path());
    QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The newlines on both sides pin a whole line, so a longer key or value that merely contains
    // this text does not match.
    QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
    QVERIFY(text.contains(QStringLiteral("\nName=Velvix\n")));
    QVERIFY(text.contains(QStringLiteral("\nExec=\"/nowhere/on the path/velvix\"\n")));
    QVERIFY(text.contains(QStringLiteral("\nIcon=example.quorvane.Velvix\n")));

    QVERIFY2(set_start_at_login(false, binary, &reason), qPrintable(reason));
    QVERIFY(!starts_at_login());
    QVERIFY(!QFileInfo::exists(autostart_entry_path()));
    // Removing what is not there is no failure.
    QVERIFY(set_start_at_login(false, binary, &reason));
}

void TestAutostart::written_entry_passes_the_desktop_file_validator() {
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing: sudo apt-get install -y "
                                   "desktop-file-utils");
    QString reason;
    // One path with a space, a dollar sign, backticks, a percent sign, a backslash and a double
    // quote, so the validator meets all the escaping at once.
    QVERIFY2(
        set_start_at_login(true, QStringLiteral("/opt/a b/$HOME `x` 100%/\\q\"/velvix"), &reason),
        qPrintable(reason));
    QProcess run;
    // Both streams are read as one, so a remark counts whichever stream it comes on.
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(validator, {autostart_entry_path()});
    QVERIFY(run.waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(run.readAll()).trimmed();
    QCOMPARE(run.exitCode(), 0);
    // An exit code of 0 does not rule out warnings or hints, so the output must be empty as well.
    // The message shows the entry next to what was said about it.
    QVERIFY2(said.isEmpty(),
             qPrintable(said + QLatin1Char('\n') + read_text(autostart_entry_path())));
}

void TestAutostart::dialog_check_box_reads_and_writes_the_entry_not_the_store() {
    SettingsManager store;
    const auto keys_of = [&store] {
        QStringList keys;
        // items() only refers to the object it walks, so the result of all() is held in a named
        // variable for the length of the loop.
        const auto all = store.all();
        for (const auto& item : all.items())
            keys << QString::fromStdString(item.key());
        return keys;
    };
    const QStringList keys_before = keys_of();
    // Pins the starting point. The comparisons with keys_before further down would show a key that
    // the dialog added to the store for this choice.
    QCOMPARE(keys_before.size(), qsizetype(SETTING_COUNT));

    {
        SettingsDialog dialog(store);
        auto* check = control<QCheckBox>(dialog, "chk_start_at_login");
        QVERIFY(check);
        QCOMPARE(check->text(), QStringLiteral("Start Velvix at login"));
        auto* tabs = control<QTabWidget>(dialog, "tabs");
        QVERIFY(tabs);
        int tab = -1;
        // The box may sit several widgets deep in its page, so the page is found by ancestry, not
        // by direct parent. tab stays -1 if no page holds it.
        for (int index = 0; index < tabs->count(); ++index) {
            if (tabs->widget(index)->isAncestorOf(check))
                tab = index;
        }
        QVERIFY(tab >= 0);
        QCOMPARE(tabs->tabText(tab), QStringLiteral("🖥️ Gadget Window"));
        QVERIFY(!check->isChecked());
        check->setChecked(true);
        // Nothing happens before Apply, like every other choice of the dialog.
        QVERIFY(!starts_at_login());
        button(dialog, QStringLiteral("Apply Changes"))->click();
        QVERIFY(starts_at_login());
        // The empty second argument stands for a program the PATH does not find, so the full path
        // of this test program is expected.
        QVERIFY(read_text(autostart_entry_path())
                    .contains(QStringLiteral("\nExec=") +
                              autostart_exec(QCoreApplication::applicationFilePath(), QString())));
    }
    QCOMPARE(keys_of(), keys_before);

    // The state comes from the file: a file put there by hand shows as ticked, one removed by
    // hand as not, whatever the store holds.
    {
        SettingsDialog dialog(store);
        QVERIFY(control<QCheckBox>(dialog, "chk_start_at_login")->isChecked());
    }
    QVERIFY(QFile::remove(autostart_entry_path()));
    {
        // This dialog opens while there is no entry, so the box starts unticked. The entry is then
        // written behind the dialog's back, and Apply must still remove it although the box was
        // never touched.
        SettingsDialog dialog(store);
        auto* check = control<QCheckBox>(dialog, "chk_start_at_login");
        QVERIFY(!check->isChecked());
        QVERIFY(set_start_at_login(true, QStringLiteral("/x/velvix")));
        // Unticked and applied: the entry goes.
        button(dialog, QStringLiteral("Apply Changes"))->click();
        QVERIFY(!starts_at_login());
    }
    QCOMPARE(keys_of(), keys_before);
}

void TestAutostart::every_path_is_started_by_the_desktops_launcher_data() {
    // Folder names are raw bytes because two of the rows are not valid UTF-8 and would not survive
    // a QString. through_launcher says whether a separate launcher file is expected besides the
    // entry.
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<bool>("through_launcher");
    QTest::newRow("plain") << QByteArray("tools") << false;
    QTest::newRow("reserved characters") << QByteArray("a b $HOME `x` \\q\" it's") << false;
    // GLib refuses an entry with a doubled "%" inside quotes; a desktop entry holds UTF-8 only.
    QTest::newRow("percent") << QByteArray("100%") << true;
    // The byte 0xE9 opens a multi-byte sequence in UTF-8, and nothing follows it here, so the name
    // cannot be decoded.
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9") << true;
    QTest::newRow("both, and a quote") << QByteArray("50% o'\xff") << true;
}

// The entry as GLib's launcher reads and runs it, as the desktop does at login: the program at
// exactly that path is started.
void TestAutostart::every_path_is_started_by_the_desktops_launcher() {
    QFETCH(QByteArray, folder);
    QFETCH(bool, through_launcher);
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    QVERIFY2(!gio.isEmpty(), "gio is missing: sudo apt-get install -y libglib2.0-bin");
    QTemporaryDir base;
    // The path is put together as bytes and used with the plain system calls below, so the odd
    // bytes reach the file system unchanged.
    const QByteArray dir = QFile::encodeName(base.path()) + '/' + folder;
    const QByteArray program = dir + "/velvix";
    const QString started = base.filePath(QStringLiteral("started"));
    QCOMPARE(::mkdir(dir.constData(), 0700), 0);
    {
        // The mode makes the script executable. The descriptor is closed at the end of this block,
        // before the launch, since Linux refuses to execute a file that is still open for writing.
        const int fd = ::open(program.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0700);
        QVERIFY(fd >= 0);
        // The script writes the path it was started by into the file. printf '%s' adds no newline,
        // so the content can be compared with program byte for byte.
        const QByteArray script =
            "#!/bin/sh\nprintf '%s' \"$0\" > '" + QFile::encodeName(started) + "'\n";
        QCOMPARE(::write(fd, script.constData(), script.size()), script.size());
        ::close(fd);
    }

    QString reason;
    QVERIFY2(set_start_at_login(true, program, &reason), qPrintable(reason));
    QProcess launch;
    launch.setProcessChannelMode(QProcess::MergedChannels);
    launch.start(gio, {QStringLiteral("launch"), autostart_entry_path()});
    QVERIFY(launch.waitForFinished(30000));
    QVERIFY2(launch.exitCode() == 0,
             qPrintable(launch.readAll() + read_text(autostart_entry_path())));
    // gio may return before the script has written. The shell creates the file before printf fills
    // it, so the wait is for content and not for mere existence.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(started).size() > 0, 10000);
    QFile said(started);
    QVERIFY(said.open(QIODevice::ReadOnly));
    QCOMPARE(said.readAll(), program);
    QCOMPARE(QFileInfo::exists(autostart_launcher_path()), through_launcher);

    // Turning it off has to take away the launcher file along with the entry.
    QVERIFY2(set_start_at_login(false, program, &reason), qPrintable(reason));
    QVERIFY(!starts_at_login());
    QVERIFY(!QFileInfo::exists(autostart_launcher_path()));
    // QTemporaryDir cannot name what is not UTF-8.
    QCOMPARE(::unlink(program.constData()), 0);
    // rmdir only removes an empty folder, so this also shows that nothing else was left beside the
    // program.
    QCOMPARE(::rmdir(dir.constData()), 0);
}

// Neither the program's path nor the data folder can be named: the dialog says why, and the
// box stays as the autostart folder has it.
void TestAutostart::a_path_no_entry_can_name_is_refused_in_the_dialog() {
    QString reason;
    const QByteArray home = qgetenv("HOME");
    const QString odd_home = QDir(QString::fromLocal8Bit(home)).filePath(QStringLiteral("100%"));
    QVERIFY(QDir().mkpath(odd_home));
    // With a percent sign in HOME as well as in the program's path, a launcher file below the home
    // folder is no way out either.
    qputenv("HOME", QFile::encodeName(odd_home));
    const bool done = set_start_at_login(true, QByteArray("/opt/50%/velvix"), &reason);
    // HOME is put back before the first check of the result, because a failing QVERIFY returns at
    // once and would leave the changed value to the tests that follow.
    qputenv("HOME", home);
    QVERIFY(!done);
    QVERIFY2(reason.contains(QStringLiteral("cannot be started at login")), qPrintable(reason));
    QVERIFY(!starts_at_login());

    // The autostart folder cannot be made: a file is in its way.
    const QString autostart = QFileInfo(autostart_entry_path()).absolutePath();
    // Earlier tests may have left a real folder here, so it goes before a file takes its name.
    remove_path(autostart);
    write_file(autostart, "in the way");
    SettingsManager store;
    SettingsDialog dialog(store);
    auto* problem = control<QLabel>(dialog, "label_start_at_login_problem");
    QVERIFY(problem);
    // isHidden() and not isVisible(): the dialog is never shown, so isVisible() would be false for
    // all its children, whatever the dialog decides.
    QVERIFY(problem->isHidden());
    control<QCheckBox>(dialog, "chk_start_at_login")->setChecked(true);
    button(dialog, QStringLiteral("Apply Changes"))->click();
    QVERIFY(!problem->isHidden());
    QVERIFY2(problem->text().contains(autostart), qPrintable(problem->text()));
    // No entry could be written, so the box goes back to unticked after Apply.
    QVERIFY(!control<QCheckBox>(dialog, "chk_start_at_login")->isChecked());
    remove_path(autostart);
}

VELVIX_TEST_MAIN(TestAutostart, QApplication)
#include "tst_autostart.moc"
