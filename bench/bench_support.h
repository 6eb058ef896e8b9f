#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class QImage;
class QPainter;
class QRectF;
class QSize;

// What the benchmarks share: their arguments, their statistics, and a process set up the way
// the gadget sets itself up, in a home of its own.
namespace velvix::bench {

// The integer argument at `index`, or `fallback` when it is missing or not above zero.
int positive_argument(int argc, char** argv, int index, int fallback);

// The value below which `fraction` of the samples lie (0.5 the median, 1.0 the largest).
double percentile(std::vector<double> samples, double fraction);

// User and system CPU time of this process so far, all threads, in microseconds.
double process_cpu_us();

// A surface to paint a face on as the window's backing store is: ARGB32 premultiplied, at the
// 96 dpi a standard desktop gives the gadget, since its fonts are sized in points.
QImage paint_surface(const QSize& size);

// Paints `count` frames into `surface` the way the window paints one: cleared to transparent,
// then a fresh painter with antialiasing. Only `draw` is timed; each frame's wall time in µs
// goes to `samples`, unless that is null, as for warm-up frames. Returns the process CPU time of
// all the frames, clearing and painter set-up included: both are small next to a face, and the
// window pays for them as well.
double paint_frames(QImage& surface, int count,
                    const std::function<void(QPainter&, const QRectF&)>& draw,
                    std::vector<double>* samples);

// A scratch folder below `parent` that HOME and XDG_CONFIG_HOME point at from now on, so that
// the settings store never touches the user's own. The store reads both once: call this before
// the application object exists. Empty, with a message on standard error, when the folder
// cannot be made.
std::unique_ptr<QTemporaryDir> enter_scratch_home(const QString& parent, const QString& pattern);

} // namespace velvix::bench
