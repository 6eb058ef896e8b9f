/*
 * Starts, ends and describes helper programs for the tests. run_to_end takes a short-lived program
 * from its start to its collected output and turns a failure into a message, with end_process for
 * a timeout and describe_exit for a bad ending. A long-lived program is started by its owner, who
 * calls end_with_parent before the start and end_process when done with it.
 */
#include "support/child_process.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <sys/prctl.h>

namespace velvix::test {

namespace {
// Applied twice by end_process, once after each signal, so a child that ignores SIGTERM can hold
// the caller for up to 10 s.
constexpr std::chrono::milliseconds END_GRACE{5000};
} // namespace

QString tail(const QString& text, qsizetype max_chars) {
    return text.size() <= max_chars ? text : QStringLiteral("…") + text.right(max_chars);
}

QString read_text_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

void end_process(QProcess* process) {
    if (process == nullptr || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (process->waitForFinished(static_cast<int>(END_GRACE.count())))
        return;
    process->kill();
    process->waitForFinished(static_cast<int>(END_GRACE.count()));
}

void end_with_parent(QProcess& process) {
    // The modifier runs in the child between fork and exec, so it must be set before start().
    // Linux keeps the death signal across the exec and sends it when the thread that started the
    // child ends.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

QString describe_exit(const QProcess& process) {
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("crashed");
    return QStringLiteral("exited with code %1").arg(process.exitCode());
}

QString run_to_end(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, std::chrono::milliseconds timeout,
                   const QByteArray& input, QByteArray* output) {
    const QString command = (QStringList{program} + arguments).join(QLatin1Char(' '));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return QStringLiteral("cannot run %1: %2").arg(command, process.errorString());
    if (!input.isEmpty())
        process.write(input);
    // Closing the channel gives the program its end of input once the written bytes are through;
    // one that reads to the end would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
        end_process(&process);
        return QStringLiteral("%1 did not finish within %2 ms").arg(command).arg(timeout.count());
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 %2: %3")
            .arg(command, describe_exit(process),
                 QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    *output = process.readAllStandardOutput();
    return {};
}

QString missing_tools(std::initializer_list<RequiredTool> tools, const QString& what) {
    QStringList missing;
    QStringList packages;
    for (const RequiredTool& tool : tools) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(tool.program)).isEmpty())
            continue;
        missing << QStringLiteral("%1 (Debian package %2)").arg(tool.program, tool.package);
        // One package can hold several tools: with pactl and parec both missing, pulseaudio-utils
        // is named once.
        if (!packages.contains(QString::fromLatin1(tool.package)))
            packages << QString::fromLatin1(tool.package);
    }
    if (missing.isEmpty())
        return {};
    return QStringLiteral("missing programs for %1: %2. scripts/test.sh installs them; by hand: "
                          "sudo apt-get install -y %3")
        .arg(what, missing.join(QStringLiteral(", ")), packages.join(QLatin1Char(' ')));
}

} // namespace velvix::test
