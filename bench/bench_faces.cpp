// Microseconds per face render, the way the window paints: a fresh painter state with
// antialiasing on an ARGB32 premultiplied surface, the face drawn from nothing.
//
//   bench_faces [runs] [warm-up runs] [pool threads]      (defaults: 400, 50, 1)
//
// Prints, for each of the 14 themes at scale 1.0 and 2.0, the median and the 90th percentile
// of the wall time of `runs` renders after the warm-up, and the process CPU time (all
// threads) per render over the same runs. Qt's raster engine hands large fills to the global
// thread pool, so the CPU time can differ from the wall time. The pool gets one thread, as
// the gadget's start-up gives it; the third argument sets another count, 0 leaves Qt's own.

#include "bench_support.h"

#include "velvix/core/face_kind.h"
#include "velvix/core/platform_choice.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_renderer.h"
#include "velvix/faces/digital_renderer.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/base_theme.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/window/application_setup.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace velvix {
namespace {

using bench::percentile;

constexpr int ROUNDS = 10;

struct Face {
    const char* mode;
    QString key;
    std::function<void(QPainter&, const QRectF&, const TimeSnapshot&)> render;
    int base_width;
    int base_height;
};

// One face at one scale, with everything measured of it so far.
struct Case {
    const Face* face;
    double scale;
    QImage image;
    std::vector<double> samples;
    double cpu_us = 0;
};

Case make_case(const Face& face, double scale) {
    const QSize size(static_cast<int>(face.base_width * scale),
                     static_cast<int>(face.base_height * scale));
    return {&face, scale, bench::paint_surface(size), {}, 0};
}

void render_into(Case& c, const TimeSnapshot& snapshot, int count, bool record) {
    const double cpu_us = bench::paint_frames(
        c.image, count,
        [&](QPainter& painter, const QRectF& rect) { c.face->render(painter, rect, snapshot); },
        record ? &c.samples : nullptr);
    if (record)
        c.cpu_us += cpu_us;
}

std::vector<Face> all_faces() {
    std::vector<Face> faces;
    for (const auto& [key, theme] : DIGITAL_THEMES) {
        const DigitalTheme* t = &theme;
        faces.push_back({"digital", key,
                         [t](QPainter& p, const QRectF& r, const TimeSnapshot& s) {
                             DigitalRenderer::render(p, r, s, *t);
                         },
                         DIGITAL_BASE_WIDTH, DIGITAL_BASE_HEIGHT});
    }
    for (const auto& [key, theme] : ANALOG_THEMES) {
        const AnalogTheme* t = &theme;
        faces.push_back({"analog", key,
                         [t](QPainter& p, const QRectF& r, const TimeSnapshot& s) {
                             AnalogRenderer::render(p, r, s, *t);
                         },
                         ANALOG_BASE_WIDTH, ANALOG_BASE_HEIGHT});
    }
    return faces;
}

} // namespace
} // namespace velvix

int main(int argc, char** argv) {
    using namespace velvix;

    velvix::default_to_offscreen_platform();

    QGuiApplication app(argc, argv);
    use_gadget_fonts();

    const int runs = bench::positive_argument(argc, argv, 1, 400);
    const int warm_up = bench::positive_argument(argc, argv, 2, 50);
    const int pool_threads = argc > 3 ? std::atoi(argv[3]) : 1;
    if (pool_threads > 0)
        QThreadPool::globalInstance()->setMaxThreadCount(pool_threads);
    const TimeSnapshot snapshot = TimeEngine::snapshot_at(2026, 8, 30, 10, 9, 30, 250);

    std::vector<Face> faces = all_faces();
    std::vector<Case> cases;
    for (const Face& face : faces) {
        cases.push_back(make_case(face, 1.0));
        cases.push_back(make_case(face, 2.0));
    }
    for (Case& c : cases)
        render_into(c, snapshot, warm_up, false);
    // Rounds over all cases, so that a passing load on the machine spreads over every face
    // instead of landing on a few.
    const int per_round = std::max(1, runs / ROUNDS);
    for (int round = 0; round < ROUNDS; ++round) {
        for (Case& c : cases)
            render_into(c, snapshot, per_round, true);
    }

    const QByteArray glyph_limit = qgetenv("QT_MAX_CACHED_GLYPH_SIZE");
    std::printf("µs per render: median and 90th percentile of the wall time, process CPU per "
                "render (all threads)\n%d runs per face after %d warm-up, in %d rounds; "
                "QT_MAX_CACHED_GLYPH_SIZE %s; global thread pool %d threads\n",
                per_round * ROUNDS, warm_up, ROUNDS,
                glyph_limit.isEmpty() ? "unset" : glyph_limit.constData(),
                QThreadPool::globalInstance()->maxThreadCount());
    std::printf("%-8s %-22s %9s %9s %9s   %9s %9s %9s\n", "", "", "scale 1.0", "", "", "scale 2.0",
                "", "");
    std::printf("%-8s %-22s %9s %9s %9s   %9s %9s %9s\n", "mode", "theme", "median", "p90", "cpu",
                "median", "p90", "cpu");
    for (std::size_t i = 0; i + 1 < cases.size(); i += 2) {
        const Case& one = cases[i];
        const Case& two = cases[i + 1];
        const auto cpu = [](const Case& c) {
            return c.cpu_us / static_cast<double>(c.samples.size());
        };
        std::printf("%-8s %-22s %9.1f %9.1f %9.1f   %9.1f %9.1f %9.1f\n", one.face->mode,
                    qPrintable(one.face->key), percentile(one.samples, 0.5),
                    percentile(one.samples, 0.9), cpu(one), percentile(two.samples, 0.5),
                    percentile(two.samples, 0.9), cpu(two));
    }
    return 0;
}
