#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <initializer_list>

class QProcess;

// What the harnesses do with the programs they start: end them, tie them to the test process,
// and describe how they went.
namespace velvix::test {

// The last `max_chars` of a log, for a failure message.
QString tail(const QString& text, qsizetype max_chars = 4000);
QString read_text_file(const QString& path);
// A polite end first, so the program can let go of what it holds; a kill when it does not
// listen.
void end_process(QProcess* process);
// Destructors end every child in an orderly run; this also ends it when the test process is
// killed outright (a CTest timeout), so no server outlives it.
void end_with_parent(QProcess& process);
QString describe_exit(const QProcess& process);

// Runs `program` to its end with `input` on its standard input: empty when it exited 0 within
// `timeout`, with its standard output in `output`; otherwise why not, its error output with it.
QString run_to_end(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, std::chrono::milliseconds timeout,
                   const QByteArray& input, QByteArray* output);

// A program a test runs, and the Debian package that has it.
struct RequiredTool {
    const char* program;
    const char* package;
};
// Empty when every program is on the PATH; otherwise what is missing for `what`, and the
// packages to install.
QString missing_tools(std::initializer_list<RequiredTool> tools, const QString& what);

} // namespace velvix::test
