/*
 * Checks how the program reads its arguments and that its help, manual page and desktop entry
 * agree with that. Most tests call parse_command_line directly and compare the action, exit
 * status, text and the two start flags. The options found in the help text then serve as the list
 * the manual page must cover, and the commands in the desktop entry are fed back through the
 * parser. The last test runs the built program without a display and compares both output streams,
 * the exit code and the home folder it was given.
 */
#include "support/test_home.h"

#include "velvix/core/command_line.h"
#include "velvix/core/identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velvix;

// Lets the test data carry an Action through addColumn and QFETCH.
Q_DECLARE_METATYPE(velvix::CommandLine::Action)

namespace {

constexpr int kRunTimeoutMs = 30000;
// Set by the build. The manual page and the desktop entry are read from the source tree, so
// neither has to be installed.
const QString kSourceDir = QStringLiteral(VELVIX_SOURCE_DIR);

QString try_help(const QString& fault) {
    // The one form that the rows expect for a fault: a single line that names the problem and
    // points to --help.
    return QStringLiteral("velvix: %1; try 'velvix --help'\n").arg(fault);
}

QString read_text(const QString& path) {
    QFile file(path);
    // A missing file reads as empty text, so callers have to check for that or for what they
    // expect to find in it.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The long names of the options the help lists, "--settings" and so on.
QStringList listed_options(const QString& help) {
    // Matches a line that starts with two spaces and an optional short form, and captures the long
    // name: "  -h, --help" gives "--help". MultilineOption lets ^ match at the start of every line
    // and not just of the text.
    static const QRegularExpression option(QStringLiteral("^  (?:-\\w, )?(--[a-z-]+)"),
                                           QRegularExpression::MultilineOption);
    QStringList names;
    // next() in the body moves the iterator on, so the loop header has no step of its own.
    for (auto it = option.globalMatch(help); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// The commands of the desktop entry and of its actions, as the menu would run them.
QList<QStringList> desktop_commands(const QString& text) {
    QList<QStringList> commands;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Groups are ignored, so the commands of the main entry and of its actions end up in one
        // list. Splitting at spaces undoes no quoting, which is enough only while the commands
        // contain none.
        if (line.startsWith(QLatin1String("Exec=")))
            commands << line.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return commands;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void arguments_are_read_data();
    void arguments_are_read();
    void help_lists_the_options_data();
    void help_lists_the_options();
    void man_page_lists_every_option();
    void man_page_formats_without_warnings();
    void desktop_entry_commands_are_taken();
    void program_answers_without_a_display_data();
    void program_answers_without_a_display();
};

void TestCommandLine::arguments_are_read_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reset_position");
    QTest::addColumn<bool>("open_studio");

    const auto start = CommandLine::Action::Start;
    const auto exit = CommandLine::Action::Exit;
    const QString version = QStringLiteral("Velvix %1\n").arg(APP_VERSION);
    // Puts the program's path in front, as in a real argument list, and returns the row so that
    // the caller can go on with the other columns.
    const auto row = [](const char* name, const QStringList& arguments) -> QTestData& {
        return QTest::newRow(name) << QStringList{QStringLiteral("/usr/bin/velvix")} + arguments;
    };

    // An empty list is an ordinary start; the parser must not count on a first element.
    QTest::newRow("not even the program's name")
        << QStringList() << start << 0 << QString() << false << false;
    row("nothing", {}) << start << 0 << QString() << false << false;
    row("--reset-position", {"--reset-position"}) << start << 0 << QString() << true << false;
    row("--settings", {"--settings"}) << start << 0 << QString() << false << true;
    row("both", {"--settings", "--reset-position"}) << start << 0 << QString() << true << true;
    row("one dash, as Qt's own", {"-settings"}) << start << 0 << QString() << false << true;
    row("--version", {"--version"}) << exit << 0 << version << false << false;
    row("-v", {"-v"}) << exit << 0 << version << false << false;
    // An answer that ends the program outweighs a task: open_studio is false although --settings
    // was given.
    row("--version after an option", {"--settings", "--version"})
        << exit << 0 << version << false << false;

    row("unknown long option", {"--frobnicate"})
        << exit << 2 << try_help(QStringLiteral("unknown option '--frobnicate'")) << false << false;
    row("unknown short option", {"-x"})
        << exit << 2 << try_help(QStringLiteral("unknown option '-x'")) << false << false;
    // The fault names the option without its value, so the text is the same as for a plain
    // --frobnicate.
    row("unknown option with a value", {"--frobnicate=3"})
        << exit << 2 << try_help(QStringLiteral("unknown option '--frobnicate'")) << false << false;
    // The letters after a single dash are read as one name, so -hv is an unknown option and not -h
    // with -v.
    row("short options are not bundled", {"-hv"})
        << exit << 2 << try_help(QStringLiteral("unknown option '-hv'")) << false << false;
    row("unknown beside a known one", {"--settings", "--frobnicate"})
        << exit << 2 << try_help(QStringLiteral("unknown option '--frobnicate'")) << false << false;
    // A fault beats even --help: the status is 2 and no help is printed.
    row("unknown beside --help", {"--help", "--frobnicate"})
        << exit << 2 << try_help(QStringLiteral("unknown option '--frobnicate'")) << false << false;
    row("an argument", {"clock"}) << exit << 2
                                  << try_help(QStringLiteral("unexpected argument 'clock'"))
                                  << false << false;
    // After -- everything is a plain argument, so --settings is refused here and opens nothing.
    row("an argument after --", {"--", "--settings"})
        << exit << 2 << try_help(QStringLiteral("unexpected argument '--settings'")) << false
        << false;
    row("a value for a switch", {"--settings=yes"})
        << exit << 2 << try_help(QStringLiteral("unexpected value after '--settings'")) << false
        << false;
    // The option takes the next argument as its value and there is none, which is caught here,
    // before any application object exists.
    row("Qt's option without its value", {"-platform"})
        << exit << 2 << try_help(QStringLiteral("missing value after '-platform'")) << false
        << false;

    // QApplication removes these from the arguments itself.
    row("-platform", {"-platform", "xcb"}) << start << 0 << QString() << false << false;
    // Qt's options are taken with two dashes as well as with one.
    row("--platform", {"--platform", "offscreen"}) << start << 0 << QString() << false << false;
    row("-display", {"-display", ":1"}) << start << 0 << QString() << false << false;
    row("-geometry", {"-geometry", "340x140+10+10"}) << start << 0 << QString() << false << false;
    row("-qwindowgeometry", {"-qwindowgeometry", "340x140+10+10"})
        << start << 0 << QString() << false << false;
    row("-style=", {"-style=fusion"}) << start << 0 << QString() << false << false;
    row("-style", {"-style", "fusion"}) << start << 0 << QString() << false << false;
    row("-reverse", {"-reverse"}) << start << 0 << QString() << false << false;
    row("-session", {"-session", "1234"}) << start << 0 << QString() << false << false;
    row("-name and -title", {"-name", "clock", "-title", "Clock"})
        << start << 0 << QString() << false << false;
    row("Qt's options around ours", {"-platform", "xcb", "--settings", "-reverse"})
        << start << 0 << QString() << false << true;
    // An option that needs a value takes the next argument whatever it looks like. --settings is
    // the title here, so open_studio stays false.
    row("a value that looks like an option", {"-qwindowtitle", "--settings"})
        << start << 0 << QString() << false << false;
}

void TestCommandLine::arguments_are_read() {
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(bool, reset_position);
    QFETCH(bool, open_studio);

    const CommandLine line = parse_command_line(arguments);
    // Compared first, because a failed comparison ends the test. The parser's own message is then
    // what the failure shows.
    QCOMPARE(line.text, text);
    QCOMPARE(line.action, action);
    QCOMPARE(line.exit_status, status);
    QCOMPARE(line.reset_position, reset_position);
    QCOMPARE(line.open_studio, open_studio);
}

void TestCommandLine::help_lists_the_options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");

    QTest::newRow("--help") << QStringList{"/usr/bin/velvix", "--help"}
                            << QStringLiteral("Usage: velvix [options]\n");
    QTest::newRow("-h") << QStringList{"velvix", "-h"}
                        << QStringLiteral("Usage: velvix [options]\n");
    // Help wins over the version although --version comes first.
    QTest::newRow("before --version") << QStringList{"velvix", "--version", "--help"}
                                      << QStringLiteral("Usage: velvix [options]\n");
    QTest::newRow("beside a task")
        << QStringList{"velvix", "--settings", "-h"} << QStringLiteral("Usage: velvix [options]\n");
    // The usage line takes the file name from the first argument. The folders go, and the part
    // after the dot stays.
    QTest::newRow("named as started") << QStringList{"./build/velvix-1.2", "--help"}
                                      << QStringLiteral("Usage: velvix-1.2 [options]\n");
}

void TestCommandLine::help_lists_the_options() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);

    const CommandLine line = parse_command_line(arguments);
    QCOMPARE(line.action, CommandLine::Action::Exit);
    QCOMPARE(line.exit_status, 0);
    // Whatever the test program's own name: the application object here is not the gadget's.
    QVERIFY2(line.text.startsWith(usage), qPrintable(line.text));
    QVERIFY2(line.text.contains(APP_DESCRIPTION), qPrintable(line.text));
    // The whole list in its order, so an option that is added, renamed or moved in the help has to
    // be changed here too.
    QCOMPARE(listed_options(line.text),
             (QStringList{"--help", "--version", "--reset-position", "--settings"}));
    QVERIFY2(line.text.contains(QStringLiteral("  -h, --help")), qPrintable(line.text));
    QVERIFY2(line.text.contains(QStringLiteral("  -v, --version")), qPrintable(line.text));
    // Qt's own options are Qt's to document; the help names where they are described.
    QVERIFY2(!line.text.contains(QStringLiteral("<value>")), qPrintable(line.text));
    QVERIFY2(line.text.contains(QStringLiteral("velvix(1)")), qPrintable(line.text));
    QVERIFY(line.text.endsWith(QLatin1Char('\n')));
}

// The manual describes the options the program takes, each with its short form where it has
// one, and says what a start that meets a running gadget ends with.
void TestCommandLine::man_page_lists_every_option() {
    const QString page = read_text(kSourceDir + QStringLiteral("/packaging/velvix.1"));
    QVERIFY2(!page.isEmpty(), "packaging/velvix.1 is missing");
    const CommandLine help = parse_command_line({QStringLiteral("velvix"), QStringLiteral("-h")});
    const QStringList options = listed_options(help.text);
    // With an empty list the loop below would check nothing and pass.
    QVERIFY(!options.isEmpty());
    // Each option as a paragraph of its own, with its short form first where it has one.
    for (QString option : options) {
        // The page writes each dash as \-, so --reset-position is looked for as
        // \-\-reset\-position. The loop works on copies, which is why the option can be changed in
        // place.
        option.replace(QLatin1Char('-'), QStringLiteral("\\-"));
        // The first form is an option with no short name, alone on the line after .TP. The second
        // follows a short name and the separator ", " in quotes. The newline at the end keeps a
        // longer option with the same beginning from matching.
        QVERIFY2(page.contains(QStringLiteral(".TP\n.B ") + option + QLatin1Char('\n')) ||
                     page.contains(QStringLiteral("\", \" ") + option + QLatin1Char('\n')),
                 qPrintable(option));
    }
    QVERIFY(page.contains(QStringLiteral(".SH \"EXIT STATUS\"")));
}

void TestCommandLine::man_page_formats_without_warnings() {
    QProcess groff;
    // -ww turns on all of groff's warnings and -z drops the formatted page, so what remains to be
    // read is the complaints.
    groff.start(QStringLiteral("groff"),
                {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                 QStringLiteral("-z"), kSourceDir + QStringLiteral("/packaging/velvix.1")});
    QVERIFY2(groff.waitForStarted(kRunTimeoutMs), "cannot run groff (Debian package groff-base)");
    QVERIFY(groff.waitForFinished(kRunTimeoutMs));
    const QString warnings = QString::fromLocal8Bit(groff.readAllStandardError());
    // Warnings alone do not change the exit code, so the error stream below has to be empty as
    // well.
    QCOMPARE(groff.exitCode(), 0);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

// Every command the menu runs from the desktop entry and its actions is one the program takes.
void TestCommandLine::desktop_entry_commands_are_taken() {
    const QString entry =
        read_text(kSourceDir + QStringLiteral("/packaging/example.quorvane.Velvix.desktop"));
    const QList<QStringList> commands = desktop_commands(entry);
    // Also guards against a missing or unreadable file, which would give no commands and leave the
    // loop with nothing to check.
    QVERIFY2(commands.size() >= 3, qPrintable(entry));
    bool opens_studio = false;
    bool resets_position = false;
    for (const QStringList& command : commands) {
        // The entry has to use the bare name, which the desktop looks up in the PATH. Everything
        // after it goes to the parser, so a field code such as %U would be refused as an
        // unexpected argument.
        QCOMPARE(command.first(), QStringLiteral("velvix"));
        const CommandLine line = parse_command_line(command);
        QVERIFY2(line.action == CommandLine::Action::Start,
                 qPrintable(command.join(QLatin1Char(' ')) + QStringLiteral(": ") + line.text));
        // Collected over all the commands: it does not matter which of them opens the studio or
        // resets the position, as long as one does.
        opens_studio = opens_studio || line.open_studio;
        resets_position = resets_position || line.reset_position;
    }
    QVERIFY(opens_studio);
    QVERIFY(resets_position);
}

void TestCommandLine::program_answers_without_a_display_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // The expected text comes from the parser in this process under the name velvix. It therefore
    // matches only when the built program's file has that name too.
    const QString help = parse_command_line({QStringLiteral("velvix"), QStringLiteral("-h")}).text;
    QTest::newRow("--help") << QStringList{"--help"} << 0 << help << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << help << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QStringLiteral("Velvix %1\n").arg(APP_VERSION) << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << QStringLiteral("Velvix %1\n").arg(APP_VERSION)
                        << QString();
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << QString()
                                    << try_help(QStringLiteral("unknown option '--frobnicate'"));
    QTest::newRow("an argument") << QStringList{"clock"} << 2 << QString()
                                 << try_help(QStringLiteral("unexpected argument 'clock'"));
}

// The built program, with no display of any kind: it answers at once, on the stream the answer
// belongs on, and touches no folder of the user's.
void TestCommandLine::program_answers_without_a_display() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const QTemporaryDir home(QDir::tempPath() + QStringLiteral("/velvix-cli-XXXXXX"));
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables Qt has no display to connect to and no platform plugin chosen for
    // it, so a program that set up its windows before answering would fail here.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    // The configuration and runtime folders lie inside the temporary home too, so a file written
    // to any of them shows up in the listing at the end.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELVIX_BINARY), arguments);
    QVERIFY(process.waitForStarted(kRunTimeoutMs));
    QVERIFY(process.waitForFinished(kRunTimeoutMs));

    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Both streams are compared in full, so a stray warning on the error stream fails the row even
    // when the answer itself is right.
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), err);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()), out);
    QCOMPARE(process.exitCode(), status);
    // Hidden entries are listed as well, since a folder such as .config would otherwise go
    // unnoticed.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// A QCoreApplication is enough because no test here creates a window, so these tests need no
// display themselves.
VELVIX_TEST_MAIN(TestCommandLine, QCoreApplication)

#include "tst_command_line.moc"
