/*
 * Runs one program to its end on Qt's offscreen platform and hands back whether it finished, its
 * exit code and its error output.
 */
#include "support/tool_run.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velvix::test {

namespace {

constexpr int kRunTimeoutMs = 60000;

} // namespace

ToolRun run_offscreen(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ToolRun result;
    // The exit code means something only when this is true; a program still running is killed
    // along with the QProcess object.
    result.finished = process.waitForFinished(kRunTimeoutMs);
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.errors = process.readAllStandardError();
    return result;
}

} // namespace velvix::test
