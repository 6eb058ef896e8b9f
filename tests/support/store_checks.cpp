/*
 * Checks the settings files a store leaves on disk and measures a running process. Both file
 * checks read the bytes through read_all and compare the keys found with those of
 * DEFAULT_SETTINGS, the JSON one strictly and the native one for missing keys.
 * load_in_fresh_process instead has a separate program load the files and parses the JSON it
 * prints. Failures come back as a message for the test to show, except in resident_kib, which
 * returns nothing.
 */
#include "support/store_checks.h"

#include "velvix/core/settings_schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace velvix::test {

namespace {

QStringList table_keys() {
    QStringList keys;
    for (const auto& [key, value] : DEFAULT_SETTINGS.items())
        keys << QString::fromStdString(key);
    return keys;
}

// Leaves `error` untouched on success, so callers pass an empty string and test that rather than
// the bytes: an empty file is a successful read.
QByteArray read_all(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    return file.readAll();
}

} // namespace

Status check_backup_file(const QString& path) {
    QString error;
    const QByteArray text = read_all(path, &error);
    if (!error.isEmpty())
        return Status::fail(error);
    // With exceptions turned off, bad JSON gives a discarded value, which the next test turns into
    // a failure quoting at most 2000 bytes.
    const auto parsed = nlohmann::ordered_json::parse(
        text.constData(), text.constData() + text.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return Status::fail(QStringLiteral("%1 holds no JSON object:\n%2")
                                .arg(path, QString::fromUtf8(text.left(2000))));
    QStringList keys;
    for (const auto& item : parsed.items())
        keys << QString::fromStdString(item.key());
    // List equality also compares order, so a missing, an extra or a misplaced key fails alike.
    if (keys != table_keys())
        return Status::fail(QStringLiteral("%1 has %2 members: %3")
                                .arg(path)
                                .arg(keys.size())
                                .arg(keys.join(QStringLiteral(", "))));
    return Status::ok();
}

Status check_native_file(const QString& path) {
    QString error;
    const QByteArray text = read_all(path, &error);
    if (!error.isEmpty())
        return Status::fail(error);
    // Tested on the raw bytes because a file cut off inside its last value could still parse as
    // INI. An empty file fails here too.
    if (!text.endsWith('\n'))
        return Status::fail(QStringLiteral("%1 (%2 bytes) does not end with a line break")
                                .arg(path)
                                .arg(text.size()));
    // QSettings caches parsed files by path within a process, so a copy under a new random name
    // makes it parse these very bytes. The folder is deleted when the function returns, after the
    // store declared below it is gone.
    const QTemporaryDir copy_dir(QDir::tempPath() + QStringLiteral("/velvix-store-copy-XXXXXX"));
    const QString copy = QDir(copy_dir.path()).filePath(QStringLiteral("Velvix.conf"));
    QFile out(copy);
    if (!copy_dir.isValid() || !out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        return Status::fail(QStringLiteral("cannot copy %1 to %2").arg(path, copy));
    // Flushes the buffered bytes, which QSettings would otherwise not find when it opens the copy
    // by name.
    out.close();

    const QSettings store(copy, QSettings::IniFormat);
    if (store.status() != QSettings::NoError)
        return Status::fail(
            QStringLiteral("Qt cannot read %1 (status %2)").arg(path).arg(store.status()));
    QStringList missing;
    // Presence is enough here: values are not compared, and keys outside the table are accepted.
    for (const QString& key : table_keys()) {
        if (!store.contains(key))
            missing << key;
    }
    if (!missing.isEmpty())
        return Status::fail(
            QStringLiteral("%1 lacks %2").arg(path, missing.join(QStringLiteral(", "))));
    return Status::ok();
}

Outcome<nlohmann::ordered_json> load_in_fresh_process(const QString& probe_binary,
                                                      const QString& home,
                                                      const QString& config_home) {
    using Result = Outcome<nlohmann::ordered_json>;
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_home);
    probe.setProcessEnvironment(environment);
    probe.start(probe_binary, {});
    // Also false when the program could not be started or ran past DEFAULT_WAIT. The exit code
    // means something only after a normal exit, so a crash is tested first.
    if (!probe.waitForFinished(static_cast<int>(DEFAULT_WAIT.count())) ||
        probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return Result::fail(
            QStringLiteral("the settings probe %1 failed: %2")
                .arg(probe_binary, QString::fromLocal8Bit(probe.readAllStandardError())));
    const QByteArray text = probe.readAllStandardOutput();
    auto parsed = nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(),
                                                nullptr, false);
    // A discarded value is not an object either, so this one test covers both broken and
    // unexpected output.
    if (!parsed.is_object())
        return Result::fail(
            QStringLiteral("the settings probe printed: %1").arg(QString::fromUtf8(text)));
    return Result::ok(std::move(parsed));
}

std::optional<qint64> resident_kib(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromLatin1(status.readAll());
    // The multiline option lets ^ match at the start of an inner line: "VmRSS:     5120 kB" yields
    // 5120. A process that has ended but is not yet reaped has no such line, which gives an empty
    // result rather than zero.
    const auto match = QRegularExpression(QStringLiteral("^VmRSS:\\s*(\\d+)\\s*kB"),
                                          QRegularExpression::MultilineOption)
                           .match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

} // namespace velvix::test
