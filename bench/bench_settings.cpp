/*
 * Measures how long the settings store takes to save and to load, and prints the median of each in
 * microseconds. The process first moves into a scratch home, and only then creates the application
 * object and the store. One untimed save comes before the measurements. Loads are then timed
 * twice, with the native file left alone and with its time stamp changed before each run, to tell
 * a cached read from a parsed one.
 */
#include "bench_support.h"

#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using velvix::SettingsManager;

namespace {

constexpr int kRuns = 200;

// Runs `prepare` before each sample but outside the timed span. `runs` must be above zero; with
// 200 samples the result is sorted element 100, the upper of the two middle ones.
double median_us(int runs, const std::function<void()>& prepare,
                 const std::function<void()>& work) {
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const auto home =
        velvix::bench::enter_scratch_home(QDir::tempPath(), QStringLiteral("velvix-bench-XXXXXX"));
    if (!home)
        return 2;
    QCoreApplication app(argc, argv);
    QDir().mkpath(velvix::APP_DATA_DIR());

    SettingsManager store;
    store.save();
    const QString native_file =
        QDir(home->path()).filePath(QStringLiteral(".config/Quorvane/Velvix.conf"));

    const double save = median_us(
        kRuns, [] {}, [&] { store.save(); });
    const double load_cached = median_us(
        kRuns, [] {}, [&] { store.load(); });
    // A new time stamp makes QSettings parse the file again, as the one load at start-up does.
    int generation = 0;
    const double load_from_disk = median_us(
        kRuns,
        [&] {
            // setFileTime needs an open file, and ReadWrite keeps the contents that WriteOnly
            // would truncate. The growing offset keeps stamps apart even when runs follow within
            // one clock tick.
            QFile file(native_file);
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(QDateTime::currentDateTime().addSecs(++generation),
                                 QFileDevice::FileModificationTime);
        },
        [&] { store.load(); });

    std::printf("settings store, median of %d runs\n", kRuns);
    std::printf("  save (native store and JSON file): %.1f us\n", save);
    std::printf("  load, native file parsed:          %.1f us\n", load_from_disk);
    std::printf("  load, native store cached:         %.1f us\n", load_cached);
    return 0;
}
