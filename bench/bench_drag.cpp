// The GUI thread's time in one mouse-move event of a drag: a real WatchWindow (offscreen by
// default) in a temporary home, a left press, then moves that each move the window and store
// its position (two full saves of the native store and the JSON file).
//
//   bench_drag [moves] [folder for the temporary home]      (defaults: 200 and the temp folder)
//
// The home's folder matters: each save ends in fsync, whose cost is the file system's. Put the
// home on the disk the real home lives on to see what a user's drag costs.

#include "bench_support.h"

#include "velvix/config.h"
#include "velvix/core/settings_manager.h"
#include "velvix/ui/watch_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr double TICK_MS = 16.0;

void run_event_loop_for(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv) {
    using namespace velvix;

    const int moves = bench::positive_argument(argc, argv, 1, 200);
    const QString parent = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();

    const auto home = bench::enter_scratch_home(parent, QStringLiteral("velvix-drag-XXXXXX"));
    if (!home)
        return 2;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QString reason;
    if (!ensure_app_data_dir(&reason)) {
        std::fprintf(stderr, "cannot create the settings folder: %s\n", qPrintable(reason));
        return 2;
    }
    QApplication app(argc, argv);
    bench::start_up_as_the_gadget();

    SettingsManager store;
    WatchWindow window(store);
    window.show();
    run_event_loop_for(300);

    const QPointF grip(40, 40);
    QPointF global = QPointF(window.pos()) + grip;
    QMouseEvent press(QEvent::MouseButtonPress, grip, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&window, &press);

    const QPoint start_position = window.pos();
    bool moved = false;
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(moves));
    for (int i = 0; i < moves; ++i) {
        // Back and forth, so the window stays where the platform accepts it.
        global += QPointF(i % 40 < 20 ? 3 : -3, i % 40 < 20 ? 2 : -2);
        QMouseEvent move(QEvent::MouseMove, grip, global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        const auto start = std::chrono::steady_clock::now();
        QApplication::sendEvent(&window, &move);
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        moved = moved || window.pos() != start_position;
        // Whatever the move queued (geometry, the ticks' repaints) runs between moves, as it
        // would between two pointer events.
        QCoreApplication::processEvents();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, grip, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&window, &release);

    const int stored_x = store.get_int("window_x");
    const int stored_y = store.get_int("window_y");
    const auto over =
        std::count_if(samples.begin(), samples.end(), [](double ms) { return ms > TICK_MS; });
    std::printf("one mouse-move event of a drag, %d moves, home in %s\n", moves,
                qPrintable(parent));
    std::printf("  median %.2f ms, p90 %.2f ms, max %.2f ms\n", bench::percentile(samples, 0.5),
                bench::percentile(samples, 0.9), bench::percentile(samples, 1.0));
    std::printf("  moves longer than the %.0f ms tick: %lld of %d\n", TICK_MS,
                static_cast<long long>(over), moves);
    std::printf("  window at (%d, %d), stored (%d, %d)\n", window.x(), window.y(), stored_x,
                stored_y);
    // A drag that moved nothing measured nothing.
    return moved && window.pos() == QPoint(stored_x, stored_y) ? 0 : 1;
}
