#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// What an install of Velvix lays out below its prefix, shared by the test of `cmake --install`
// and the test of the Debian package, so the two cannot drift apart.
namespace velvix::test {

inline const QString APP_ID = QStringLiteral("example.quorvane.Velvix");

inline const QStringList ASSET_FILES = {
    QStringLiteral("velvix-icon.jpg"), QStringLiteral("velvix-icon.ico"),
    QStringLiteral("Velvix-logo.jpg"), QStringLiteral("QuorvaneLogo.png"),
    QStringLiteral("chime.wav"),
};

struct InstalledFile {
    // Relative to the install prefix.
    QString path;
    // The file of the source or build tree whose bytes it must have; empty for the executable,
    // which an install may strip.
    QString original;
};

// Every file an install must hold. The hicolor sizes are whatever the icon tool drew into the
// source tree; an empty list there is itself a fault the caller reports.
inline QList<InstalledFile> expected_installed_files(const QString& source_dir,
                                                     const QString& build_dir) {
    const QDir source(source_dir);
    QList<InstalledFile> files;
    files.append({QStringLiteral("bin/velvix"), QString()});
    for (const QString& asset : ASSET_FILES) {
        const QString original = source.filePath(QStringLiteral("assets/") + asset);
        files.append({QStringLiteral("share/velvix/") + asset, original});
        files.append({QStringLiteral("share/velvix/assets/") + asset, original});
    }
    files.append({QStringLiteral("share/applications/%1.desktop").arg(APP_ID),
                  source.filePath(QStringLiteral("packaging/%1.desktop").arg(APP_ID))});
    files.append({QStringLiteral("share/man/man1/velvix.1"),
                  source.filePath(QStringLiteral("packaging/velvix.1"))});
    files.append(
        {QStringLiteral("share/metainfo/%1.metainfo.xml").arg(APP_ID),
         QDir(build_dir).filePath(QStringLiteral("packaging/%1.metainfo.xml").arg(APP_ID))});
    const QDir hicolor(source.filePath(QStringLiteral("packaging/icons/hicolor")));
    for (const QString& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString icon = QStringLiteral("%1/apps/%2.png").arg(size, APP_ID);
        files.append({QStringLiteral("share/icons/hicolor/") + icon, hicolor.filePath(icon)});
    }
    return files;
}

// Why the file `expected` names below `prefix` is not as it should be, or nothing when it is.
inline std::optional<QString> installed_file_fault(const QString& prefix,
                                                   const InstalledFile& expected) {
    const QFileInfo info(QDir(prefix).filePath(expected.path));
    if (!info.isFile())
        return QStringLiteral("%1 is missing").arg(info.filePath());
    if (expected.original.isEmpty())
        return info.isExecutable()
                   ? std::nullopt
                   : std::optional(QStringLiteral("%1 is not executable").arg(info.filePath()));
    QFile copy(info.filePath());
    QFile original(expected.original);
    if (!copy.open(QIODevice::ReadOnly) || !original.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1 or %2").arg(info.filePath(), expected.original);
    if (copy.readAll() != original.readAll())
        return QStringLiteral("%1 differs from %2").arg(info.filePath(), expected.original);
    return std::nullopt;
}

struct ToolRun {
    int exit_code = -1;
    QString output;
    QString error; // set when the program did not run to its end
};

// Runs a command-line tool to its end with its output and error output merged.
inline ToolRun
run_tool(const QString& program, const QStringList& arguments,
         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
         int timeout_ms = 60000) {
    ToolRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const QString command = (QStringList{program} + arguments).join(QLatin1Char(' '));
    if (!process.waitForStarted()) {
        run.error = QStringLiteral("cannot run %1: %2").arg(command, process.errorString());
        return run;
    }
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished();
        run.error = QStringLiteral("%1 did not finish within %2 ms").arg(command).arg(timeout_ms);
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit)
        run.error = QStringLiteral("%1 crashed: %2").arg(command, run.output);
    run.exit_code = process.exitCode();
    return run;
}

} // namespace velvix::test
