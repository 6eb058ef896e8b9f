// The CPU floor of the gadget: a frameless, translucent top-level window of the gadget's size,
// repainted on the same 16 ms timer, whose paint does nothing but open a painter. Whatever a
// process showing such a window costs (event loop, timer, backing store, the flush to the X
// server) the gadget pays too; what it costs beyond that is the face.
//
//   velvix_floor_window [width height]
//
// Without a size it takes the gadget's window size from the gadget's own settings store
// (mode and scale), so a run in the same home shows a window of exactly the same size.

#include "velvix/core/face_kind.h"
#include "velvix/core/settings_manager.h"
#include "velvix/window/application_setup.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace velvix {
namespace {

constexpr int TICK_INTERVAL_MS = 16;

class FloorWindow : public QWidget {
public:
    explicit FloorWindow(const QSize& size) {
        setWindowTitle(QStringLiteral("Velvix Floor"));
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowFlags(Qt::FramelessWindowHint | Qt::SubWindow | Qt::WindowStaysOnTopHint);
        setGeometry(QRect(QPoint(100, 100), size));
        setFixedSize(size);
        connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_timer.start(TICK_INTERVAL_MS);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override { QPainter painter(this); }

private:
    QTimer m_timer;
};

QSize size_from_settings() {
    SettingsManager store;
    const FaceKind face = face_kind_of(store.get(settings::mode));
    return window_size_for(face, store.get(settings::scale));
}

} // namespace
} // namespace velvix

int main(int argc, char** argv) {
    using namespace velvix;
    QApplication app(argc, argv);
    configure_application();

    QSize size;
    if (argc >= 3)
        size = QSize(std::atoi(argv[1]), std::atoi(argv[2]));
    if (size.isEmpty())
        size = size_from_settings();

    FloorWindow window(size);
    window.show();
    return QApplication::exec();
}
