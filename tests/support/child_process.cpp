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

QString missing_tools(std::initializer_list<RequiredTool> tools, const QString& what) {
    QStringList missing;
    QStringList packages;
    for (const RequiredTool& tool : tools) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(tool.program)).isEmpty())
            continue;
        missing << QStringLiteral("%1 (Debian package %2)").arg(tool.program, tool.package);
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
