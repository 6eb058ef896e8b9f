#pragma once

#include "support/x11_session.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>
#include <optional>

// Looks at the two settings files a gadget left behind, from outside the gadget: whether each
// one holds every key, and what a fresh start would load from them.
namespace velvix::test {

// The settings file's members, which must be exactly the keys of the table in table order.
Status check_backup_file(const QString& path);
// The native store's file as a fresh process reads it: Qt reads it without error, it holds
// every key of the table and it ends with a line break, as every complete save leaves it.
// Read from a copy under a new name, so this process's cache of the store cannot answer.
Status check_native_file(const QString& path);
// What a store constructed in a new process loads from the files under `home`: the output of
// the settings probe program, run with HOME and XDG_CONFIG_HOME pointing there.
Outcome<nlohmann::ordered_json>
load_in_fresh_process(const QString& probe_binary, const QString& home, const QString& config_home);
// Resident memory of a process in KiB (VmRSS of /proc/<pid>/status).
std::optional<qint64> resident_kib(qint64 pid);

} // namespace velvix::test
