// Microseconds per alert frame, the way the window paints one: a fresh painter with
// antialiasing on an ARGB32 premultiplied surface, the face of the default theme of each mode,
// then the alert overlay (style and time badge) at progress 0.35, near the envelope's peak.
//
//   bench_alerts [runs] [warm-up runs] [pool threads]      (defaults: 400, 50, 1 as the gadget)
//
// For each style over each face kind at scale 1.0 and 2.0 it prints the median wall time of
// the face alone, of the face with the overlay and of the overlay alone (over a cleared
// surface), the ratio of the face with the overlay to the face alone, and the process CPU time
// (all threads) per face-with-overlay frame. As in
// bench_faces, the raster engine hands large span runs to the global thread pool, which the
// third argument caps.

#include "bench_support.h"

#include "velvix/alerts/alert_overlay.h"
#include "velvix/alerts/alert_styles.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/option_catalogues.h"
#include "velvix/core/platform_choice.h"
#include "velvix/core/settings_schema.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_renderer.h"
#include "velvix/faces/digital_renderer.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/base_theme.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/window/application_setup.h"
#include "velvix/window/window_placement.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace velvix {
namespace {

using bench::percentile;

constexpr int ROUNDS = 10;
constexpr double PROGRESS = 0.35;

enum class Layers { Face, FaceAndOverlay, Overlay };

struct Case {
    QString style;
    QString mode;
    double scale = 1.0;
    QImage image;
    std::vector<double> samples[3];
    double cpu_us = 0; // face with overlay only
};

// The gadget's overlay in the default palette, intensity and badge, drawn afresh each frame.
class Bench {
public:
    Bench()
        : m_snapshot(TimeEngine::snapshot_at(2026, 8, 30, 10, 9, 30, 250))
        , m_badge(badge_text(m_snapshot, default_of(settings::use_24h_format), {})) {}

    void paint(Case& c, Layers layers, int count, bool record) {
        const AlertLook look = alert_look(c.style, default_of(settings::flash_color),
                                          default_of(settings::flash_intensity), PROGRESS);
        const FaceKind alert_face = face_kind_of(c.mode);
        const double cpu_us = bench::paint_frames(
            c.image, count,
            [&](QPainter& painter, const QRectF& rect) {
                if (layers != Layers::Overlay)
                    face(painter, rect, c.mode);
                if (layers != Layers::Face)
                    paint_alert_overlay(painter, rect, look, alert_face, m_badge);
            },
            record ? &c.samples[static_cast<int>(layers)] : nullptr);
        if (record && layers == Layers::FaceAndOverlay)
            c.cpu_us += cpu_us;
    }

private:
    void face(QPainter& painter, const QRectF& rect, const QString& mode) const {
        if (mode == MODE_DIGITAL)
            DigitalRenderer::render(painter, rect, m_snapshot, get_digital_theme(m_digital_theme));
        else
            AnalogRenderer::render(painter, rect, m_snapshot, get_analog_theme(m_analog_theme));
    }

    TimeSnapshot m_snapshot;
    QString m_badge;
    QString m_digital_theme = default_of(settings::digital_theme);
    QString m_analog_theme = default_of(settings::analog_theme);
};

} // namespace
} // namespace velvix

int main(int argc, char** argv) {
    using namespace velvix;

    velvix::default_to_offscreen_platform();

    QApplication app(argc, argv);
    use_gadget_fonts();

    const int runs = bench::positive_argument(argc, argv, 1, 400);
    const int warm_up = bench::positive_argument(argc, argv, 2, 50);
    const int pool_threads = bench::positive_argument(argc, argv, 3, 1);
    if (pool_threads > 0)
        QThreadPool::globalInstance()->setMaxThreadCount(pool_threads);

    Bench bench;

    std::vector<Case> cases;
    for (const auto& [style, option] : ALERT_STYLES) {
        for (const QString& mode : {MODE_DIGITAL, MODE_ANALOG}) {
            for (const double scale : {1.0, 2.0}) {
                const FaceKind kind = face_kind_of(mode);
                cases.push_back({style,
                                 mode,
                                 scale,
                                 bench::paint_surface(window_size_for(kind, scale)),
                                 {},
                                 0});
            }
        }
    }

    const Layers all_layers[] = {Layers::Face, Layers::FaceAndOverlay, Layers::Overlay};
    for (Case& c : cases) {
        for (const Layers layers : all_layers)
            bench.paint(c, layers, warm_up, false);
    }
    // Rounds over all cases, so that a passing load on the machine spreads over all of them.
    const int per_round = std::max(1, runs / ROUNDS);
    for (int round = 0; round < ROUNDS; ++round) {
        for (Case& c : cases) {
            for (const Layers layers : all_layers)
                bench.paint(c, layers, per_round, true);
        }
    }

    std::printf("µs per paint at progress %.2f: median wall time of the face alone, the face "
                "with the overlay and the overlay alone; p90 and process CPU (all threads) of "
                "the face with the overlay\n%d runs each after %d warm-up, in %d rounds; "
                "QT_MAX_CACHED_GLYPH_SIZE=%s; global thread pool %d threads\n",
                PROGRESS, per_round * ROUNDS, warm_up, ROUNDS,
                qgetenv("QT_MAX_CACHED_GLYPH_SIZE").constData(),
                QThreadPool::globalInstance()->maxThreadCount());
    std::printf("%-18s %-8s %5s %9s %10s %9s %9s %9s %7s\n", "style", "mode", "scale", "face",
                "face+alert", "alert", "p90", "cpu", "ratio");
    for (const Case& c : cases) {
        const double face = percentile(c.samples[0], 0.5);
        const double both = percentile(c.samples[1], 0.5);
        std::printf("%-18s %-8s %5.1f %9.1f %10.1f %9.1f %9.1f %9.1f %7.2f\n", qPrintable(c.style),
                    qPrintable(c.mode), c.scale, face, both, percentile(c.samples[2], 0.5),
                    percentile(c.samples[1], 0.9),
                    c.cpu_us / static_cast<double>(c.samples[1].size()), both / face);
    }
    return 0;
}
