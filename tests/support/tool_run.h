#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velvix::test {

struct ToolRun {
    bool finished = false;
    // -1 when the program crashed.
    int exit_code = -1;
    QByteArray errors;
};

// Runs one of the build's programs on the offscreen platform and waits for it, a minute at
// most: a tool that hangs fails its test instead of stalling the whole run.
ToolRun run_offscreen(const QString& program, const QStringList& arguments);

} // namespace velvix::test
