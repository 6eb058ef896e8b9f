#pragma once

#include <QByteArray>
#include <QString>

// Writing fuzz inputs where the settings stores live.
namespace velvix::fuzz {

// Replaces a file with `bytes` and gives it a time stamp no earlier write had: QSettings keeps
// one parsed copy per file and per process, and parses again only when size or time changed.
void replace_file(const QString& path, const QByteArray& bytes);

// Stops the process with the reason, so the fuzzer keeps the input.
[[noreturn]] void fail(const char* what);

} // namespace velvix::fuzz
