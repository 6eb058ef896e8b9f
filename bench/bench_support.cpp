/*
 * Gives the benchmarks their argument parsing, statistics, timed painting and scratch home.
 * Painting takes wall time around the draw call alone, but CPU time around the whole loop, so the
 * two figures cover different work. The sample lists it fills are what the percentile function
 * later reduces to one number. The scratch home works through environment variables, which affect
 * the whole process.
 */
#include "bench_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace velvix::bench {

namespace {

constexpr int DOTS_PER_METER_96_DPI = 3780;

} // namespace

// atoi yields 0 for text that is no number, so such an argument also ends in `fallback`.
int positive_argument(int argc, char** argv, int index, int fallback) {
    if (argc <= index)
        return fallback;
    const int value = std::atoi(argv[index]);
    return value > 0 ? value : fallback;
}

// Sorts its own copy, so the caller's samples keep their order. The index is cut down, not
// interpolated: 400 samples at 0.9 give 359.1, hence element 359. There must be at least one
// sample.
double percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
}

double process_cpu_us() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto us = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
    };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

QImage paint_surface(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(DOTS_PER_METER_96_DPI);
    image.setDotsPerMeterY(DOTS_PER_METER_96_DPI);
    return image;
}

double paint_frames(QImage& surface, int count,
                    const std::function<void(QPainter&, const QRectF&)>& draw,
                    std::vector<double>* samples) {
    const QRectF rect(QPointF(0, 0), surface.size());
    const double cpu_start = process_cpu_us();
    for (int i = 0; i < count; ++i) {
        // The window's backing store is cleared before each paint, outside the paint handler;
        // so is the surface, outside the measured span.
        surface.fill(Qt::transparent);
        // Destroyed at the end of each pass, so no painter is active on the surface when the next
        // fill runs.
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const auto start = std::chrono::steady_clock::now();
        draw(painter, rect);
        const auto end = std::chrono::steady_clock::now();
        if (samples)
            samples->push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    return process_cpu_us() - cpu_start;
}

// The caller must hold the result for as long as the home is in use, since QTemporaryDir removes
// the folder when destroyed.
std::unique_ptr<QTemporaryDir> enter_scratch_home(const QString& parent, const QString& pattern) {
    auto home = std::make_unique<QTemporaryDir>(QDir(parent).filePath(pattern));
    if (!home->isValid()) {
        std::fprintf(stderr, "cannot create a temporary home folder in %s\n", qPrintable(parent));
        return nullptr;
    }
    const QByteArray home_path = QFile::encodeName(home->path());
    qputenv("HOME", home_path);
    qputenv("XDG_CONFIG_HOME", home_path + "/.config");
    return home;
}

} // namespace velvix::bench
