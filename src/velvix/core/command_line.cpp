#include "velvix/core/command_line.h"

#include "velvix/core/identity.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <array>

namespace velvix {

namespace {

// The options that QApplication and its X11 plugin remove from the arguments when they start,
// as Qt 6.4 takes them: with one dash or two, and those with a value followed by it.
constexpr std::array kToolkitOptionsWithValue{
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowtitle",
    "title",
    "qwindowicon",
    "icon",
    "session",
    "display",
    "name",
    "visual",
    "style",
    "stylesheet",
    "qmljsdebugger",
};
constexpr std::array kToolkitFlags{"reverse", "widgetcount", "testability", "nograb", "dograb"};

QString try_help(const QString& fault) {
    return QStringLiteral("velvix: %1; try 'velvix --help'\n").arg(fault);
}

CommandLine exit_with(int status, const QString& text) {
    CommandLine line;
    line.action = CommandLine::Action::Exit;
    line.exit_status = status;
    line.text = text;
    return line;
}

// The argument that gave the parser the unknown option `name`, as it was written.
QString written_option(const QStringList& arguments, const QString& name) {
    for (qsizetype at = 1; at < arguments.size(); ++at) {
        const QString& argument = arguments.at(at);
        if (argument == u"--")
            break;
        const QString bare = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        if (argument.startsWith(QLatin1Char('-')) && bare.section(QLatin1Char('='), 0, 0) == name)
            return argument.section(QLatin1Char('='), 0, 0);
    }
    return QLatin1Char('-') + name;
}

// The parser's own message, "Missing value after '-platform'.", as the rest of a line.
QString parser_fault(QString text) {
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text.at(0).toLower();
    return text;
}

} // namespace

CommandLine parse_command_line(const QStringList& arguments) {
    QCommandLineParser parser;
    // The toolkit's options are single words after one dash: "-platform" is not "-p -l -a ...".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(APP_DESCRIPTION);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption reset_position(
        QStringLiteral("reset-position"),
        QStringLiteral("Put the gadget back at its first-start place on the primary screen."));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Open the Settings & Theme Studio."));
    parser.addOptions({help, version, reset_position, settings});
    for (const char* name : kToolkitOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kToolkitFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // The parser takes the first argument for the program's name, which a caller may leave out.
    const QStringList given =
        arguments.isEmpty() ? QStringList{QStringLiteral("velvix")} : arguments;
    if (!parser.parse(given)) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString fault =
            unknown.isEmpty()
                ? parser_fault(parser.errorText())
                : QStringLiteral("unknown option '%1'").arg(written_option(given, unknown.first()));
        return exit_with(USAGE_EXIT_STATUS, try_help(fault));
    }
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty())
        return exit_with(USAGE_EXIT_STATUS,
                         try_help(QStringLiteral("unexpected argument '%1'").arg(extra.first())));
    if (parser.isSet(help)) {
        // The parser names the program after the application object's arguments, or a
        // placeholder without one; the usage line names it after the arguments given here.
        const QString program = QFileInfo(given.first()).fileName();
        QString text = parser.helpText();
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: %1 [options]")
                         .arg(program.isEmpty() ? QStringLiteral("velvix") : program));
        text += QStringLiteral("\nA gadget already running on this display is asked to do it, and "
                               "this start\nends. Qt's own options, such as -platform and "
                               "-display, are passed on to Qt;\nsee velvix(1).\n");
        return exit_with(0, text);
    }
    if (parser.isSet(version))
        return exit_with(0, QStringLiteral("%1 %2\n").arg(APP_NAME, APP_VERSION));

    CommandLine line;
    line.reset_position = parser.isSet(reset_position);
    line.open_studio = parser.isSet(settings);
    return line;
}

} // namespace velvix
