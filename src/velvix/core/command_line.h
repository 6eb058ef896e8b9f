#pragma once

#include <QString>
#include <QStringList>

namespace velvix {

// The status of a command line the program does not take, as other command-line tools end.
inline constexpr int USAGE_EXIT_STATUS = 2;

// What the program's arguments ask for.
struct CommandLine {
    // Start the gadget (or ask the one already running), or end at once.
    enum class Action { Start, Exit };
    Action action = Action::Start;

    // For Exit: the status to end with and the text to print first, which ends in a newline.
    // With status 0 it goes to standard output (the help, the version), else to standard error.
    int exit_status = 0;
    QString text;

    // For Start: what the gadget does besides showing itself.
    bool reset_position = false;
    bool open_studio = false;
};

// Reads the arguments as main() has them, the program's name first. It needs no application
// object, so --help and --version work where there is no display. The toolkit's own options
// (-platform, -display, -style, -reverse and the others QApplication removes as it starts) are
// taken and left to it; anything else the program does not know ends it with one line and
// USAGE_EXIT_STATUS.
[[nodiscard]] CommandLine parse_command_line(const QStringList& arguments);

} // namespace velvix
