#include "support/child_process.h"

#include <QFile>
#include <QProcess>

#include <chrono>
#include <csignal>
#include <sys/prctl.h>

namespace velvix::test {

namespace {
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
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

QString describe_exit(const QProcess& process) {
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("crashed");
    return QStringLiteral("exited with code %1").arg(process.exitCode());
}

} // namespace velvix::test
