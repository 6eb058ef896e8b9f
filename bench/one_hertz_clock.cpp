// The simplest clock the gadget is measured against: a frameless, translucent window of the
// card's size that paints the time text once a second, on a single-shot timer armed for the
// next second. Its cost is what a desktop clock that does nothing else costs.
//
//   velvix_one_hertz_clock

#include <QApplication>
#include <QDateTime>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class OneHertzClock : public QWidget {
public:
    OneHertzClock() {
        setWindowTitle(QStringLiteral("Velvix 1 Hz Clock"));
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(100, 100, 340, 140);
        setFixedSize(340, 140);
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            update();
            arm();
        });
        arm();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        QFont font = painter.font();
        font.setPixelSize(48);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter,
                         QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    }

private:
    void arm() { m_timer.start(1000 - QTime::currentTime().msec()); }

    QTimer m_timer;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    OneHertzClock clock;
    clock.show();
    return QApplication::exec();
}
