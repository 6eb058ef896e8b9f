// The GUI thread's time in one mouse-move event of a drag: a real WatchWindow (offscreen by
// default) in a temporary home, a left press, then moves spread over the drag's length, each
// of which moves the window and stores its position. Also counts the saves the drag caused
// (each completed replacement of the JSON file is one) and how long after the release both
// files hold where the drag ended.
//
//   bench_drag [moves] [folder for the temporary home] [background|immediate] [drag ms]
//              (defaults: 250, the temp folder, background, 2000)
//
// "immediate" is the store that saves on the GUI thread before set returns; "background" is
// the gadget's own, which hands every change to its writer thread. The home's folder matters:
// each save ends in fsync, whose cost is the file system's. Put the home on the disk the real
// home lives on to see what a user's drag costs, or preload the slow-fsync shim built beside
// this benchmark (libvelvix_slow_fsync.so) to make every fsync take VELVIX_SLOW_FSYNC_MS.

#include "bench_support.h"

#include "velvix/core/platform_choice.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"
#include "velvix/window/application_setup.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double TICK_MS = 16.0;

void run_event_loop_until(Clock::time_point until) {
    while (Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

double ms_between(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Counts the times the JSON file is put in place, which every completed save does once.
class SaveCounter {
public:
    explicit SaveCounter(const QString& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                              IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~SaveCounter() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SaveCounter(const SaveCounter&) = delete;
    SaveCounter& operator=(const SaveCounter&) = delete;

    int count() {
        alignas(inotify_event) char buffer[8192];
        ssize_t length = 0;
        while (m_fd >= 0 && (length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // QSaveFile puts the file in place by a rename; where it must write in place,
                // the close after the write is the save.
                const bool placed = (event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) != 0;
                if (placed && event->len > 0 && std::strcmp(event->name, "settings.json") == 0)
                    ++m_count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    int m_fd = -1;
    int m_count = 0;
};

} // namespace

int main(int argc, char** argv) {
    using namespace velvix;

    const int moves = bench::positive_argument(argc, argv, 1, 250);
    const QString parent = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    const bool immediate = argc > 3 && std::strcmp(argv[3], "immediate") == 0;
    const int drag_ms = bench::positive_argument(argc, argv, 4, 2000);

    const auto home = bench::enter_scratch_home(parent, QStringLiteral("velvix-drag-XXXXXX"));
    if (!home)
        return 2;
    velvix::default_to_offscreen_platform();

    QString reason;
    if (!ensure_app_data_dir(&reason)) {
        std::fprintf(stderr, "cannot create the settings folder: %s\n", qPrintable(reason));
        return 2;
    }
    QApplication app(argc, argv);
    configure_application();

    SettingsManager store(immediate ? SettingsManager::Saving::Immediate
                                    : SettingsManager::Saving::Background);
    WatchWindow window(store);
    window.show();
    run_event_loop_until(Clock::now() + std::chrono::milliseconds(300));
    store.flush();

    SaveCounter saves(APP_DATA_DIR());
    const QPointF grip(40, 40);
    QPointF global = QPointF(window.pos()) + grip;
    QMouseEvent press(QEvent::MouseButtonPress, grip, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&window, &press);

    const QPoint start_position = window.pos();
    bool moved = false;
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(moves));
    const auto drag_start = Clock::now();
    const auto spacing = std::chrono::duration<double, std::milli>(double(drag_ms) / moves);
    for (int i = 0; i < moves; ++i) {
        // Back and forth, so the window stays where the platform accepts it.
        global += QPointF(i % 40 < 20 ? 3 : -3, i % 40 < 20 ? 2 : -2);
        QMouseEvent move(QEvent::MouseMove, grip, global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        const auto start = Clock::now();
        QApplication::sendEvent(&window, &move);
        const auto end = Clock::now();
        samples.push_back(ms_between(start, end));
        moved = moved || window.pos() != start_position;
        // Whatever the move queued (geometry, the ticks' repaints) runs until the next pointer
        // event is due, as it would between two real ones.
        run_event_loop_until(drag_start +
                             std::chrono::duration_cast<Clock::duration>(spacing * (i + 1)));
    }
    const int saves_during_drag = saves.count();
    QMouseEvent release(QEvent::MouseButtonRelease, grip, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    const auto release_start = Clock::now();
    QApplication::sendEvent(&window, &release);
    const auto release_end = Clock::now();
    store.flush();
    const auto landed = Clock::now();
    const int saves_in_all = saves.count();

    // The files as a fresh start reads them, not this store's map.
    const SettingsManager reread;
    const int stored_x = reread.get(settings::window_x);
    const int stored_y = reread.get(settings::window_y);
    const auto over =
        std::count_if(samples.begin(), samples.end(), [](double ms) { return ms > TICK_MS; });
    const char* shim = std::getenv("LD_PRELOAD");
    std::printf("one mouse-move event of a drag, %d moves over %.1f s, saving %s, home in %s%s%s\n",
                moves, ms_between(drag_start, release_start) / 1000.0,
                immediate ? "immediately" : "in the background", qPrintable(parent),
                shim ? ", preloaded " : "", shim ? shim : "");
    std::printf("  median %.3f ms, p90 %.3f ms, max %.3f ms\n", bench::percentile(samples, 0.5),
                bench::percentile(samples, 0.9), bench::percentile(samples, 1.0));
    std::printf("  moves longer than the %.0f ms tick: %lld of %d\n", TICK_MS,
                static_cast<long long>(over), moves);
    std::printf("  saves: %d during the drag, %d with the release; the release event %.3f ms, "
                "on disk %.1f ms after it\n",
                saves_during_drag, saves_in_all, ms_between(release_start, release_end),
                ms_between(release_start, landed));
    std::printf("  window at (%d, %d), stored (%d, %d)\n", window.x(), window.y(), stored_x,
                stored_y);
    // A drag that moved nothing measured nothing.
    return moved && window.pos() == QPoint(stored_x, stored_y) ? 0 : 1;
}
