// Start-up to the first painted frame, and what the process holds once it shows: started like
// the gadget, in a scratch home with the face given on the command line, it prints how long
// the event loop took from its start to the end of the first paint (and the whole process from
// its own start), then, after a second of running, its resident memory and the bytes of the
// images the window holds for its face.
//
//   velvix_first_frame [mode theme scale]      (default: digital neon_cyber 1.0)
//
// Run it on a display (xvfb-run -a) several times; the first runs warm the font caches.

#include "bench_support.h"

#include "velvix/core/asset_paths.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"
#include "velvix/window/application_setup.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace velvix {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds since the process was started by the kernel, from /proc.
double process_age_ms() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    constexpr int START_TIME = 22 - 3;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (now.tv_sec + now.tv_nsec / 1e9 - fields.value(START_TIME).toDouble() / ticks) * 1000;
}

long resident_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class TimedWindow : public WatchWindow {
public:
    TimedWindow(SettingsManager& store, Clock::time_point loop_start)
        : WatchWindow(store)
        , m_loop_start(loop_start) {}

    Clock::time_point* loop_start() { return &m_loop_start; }

protected:
    void paintEvent(QPaintEvent* event) override {
        WatchWindow::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        std::printf("first frame: %.1f ms after the event loop started, %.1f ms after the "
                    "process started\n",
                    ms_since(m_loop_start), process_age_ms());
        QTimer::singleShot(1000, this, [this] {
            std::printf("after 1 s: resident %ld KiB, face images held %lld KiB\n", resident_kib(),
                        static_cast<long long>(held_image_bytes() / 1024));
            QApplication::quit();
        });
    }

private:
    Clock::time_point m_loop_start;
    bool m_painted = false;
};

} // namespace
} // namespace velvix

int main(int argc, char** argv) {
    using namespace velvix;
    const auto home =
        bench::enter_scratch_home(QDir::tempPath(), QStringLiteral("velvix-first-XXXXXX"));
    if (!home)
        return 2;
    QString reason;
    if (!ensure_app_data_dir(&reason)) {
        std::fprintf(stderr, "cannot create the settings folder: %s\n", qPrintable(reason));
        return 2;
    }
    resolve_asset_paths();
    QApplication app(argc, argv);
    configure_application();

    SettingsManager store;
    if (argc >= 4) {
        const QString mode = QString::fromLocal8Bit(argv[1]);
        store.set(settings::mode, mode);
        store.set(mode == MODE_DIGITAL ? settings::digital_theme : settings::analog_theme,
                  QString::fromLocal8Bit(argv[2]));
        store.set(settings::scale, QByteArray(argv[3]).toDouble());
    }
    TimedWindow window(store, std::chrono::steady_clock::now());
    window.show();
    *window.loop_start() = std::chrono::steady_clock::now();
    return QApplication::exec();
}
