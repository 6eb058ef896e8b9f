#include "support/pixel_difference.h"
#include "support/test_home.h"
#include "support/x11_session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velvix::test;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);
const QPoint kOrigin(100, 100);
// Antialiased edges may land a level or two apart; a trace of an old digit is tens of levels.
constexpr int kTolerance = 8;

// A wall clock that stands still at the instant the test last wrote, read by libfaketime on
// every call of the gadget's clock.
class FrozenClock {
public:
    QString file() const { return m_dir.filePath(QStringLiteral("frozen")); }

    bool set(const QDateTime& at) {
        QSaveFile out(file());
        const QByteArray text = at.toString(u"yyyy-MM-dd HH:mm:ss").toLatin1() + "\n";
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestX11FreshFrames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void stepped_window_equals_a_fresh_gadget_data();
    void stepped_window_equals_a_fresh_gadget();

private:
    // A gadget on the frozen clock, started and shown with its first frame painted.
    Status start(GadgetProcess& gadget, const FrozenClock& clock);
    // The window's pixels once a frame other than `before` is on the screen, or the last seen.
    Outcome<QImage> next_frame(const QRect& area, const QImage& before);
    // The window's pixels once two looks a moment apart agree and show a face.
    Outcome<QImage> settled_frame(const QRect& area);

    X11Session m_session;
};

void TestX11FreshFrames::initTestCase() {
    VERIFY_OK(require_faketime());
    if (faketime_library().isEmpty())
        QFAIL("libfaketime.so.1 is missing: sudo apt-get install -y faketime");
    VERIFY_OK(m_session.start());
}

Status TestX11FreshFrames::start(GadgetProcess& gadget, const FrozenClock& clock) {
    gadget.set_wall_clock_file(clock.file());
    return gadget.start();
}

Outcome<QImage> TestX11FreshFrames::next_frame(const QRect& area, const QImage& before) {
    const auto shot = poll_until([&] { return m_session.screenshot(); },
                                 [&](const QImage& screen) { return screen.copy(area) != before; });
    if (!shot)
        return Outcome<QImage>::fail(shot.error());
    return Outcome<QImage>::ok(shot->copy(area));
}

namespace {

bool one_colour(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

} // namespace

Outcome<QImage> TestX11FreshFrames::settled_frame(const QRect& area) {
    QImage last;
    const auto shot = poll_until([&] { return m_session.screenshot(); },
                                 [&](const QImage& screen) {
                                     const QImage now = screen.copy(area);
                                     // A window not painted yet is one colour, black on this
                                     // server, and stays so on a slow machine for more than two
                                     // looks.
                                     const bool settled =
                                         now == last && !one_colour(now) &&
                                         now.pixel(area.width() / 2, area.height() / 2) !=
                                             screen.pixel(area.right() + 20, area.top());
                                     last = now;
                                     return settled;
                                 });
    if (!shot)
        return Outcome<QImage>::fail(shot.error());
    return Outcome<QImage>::ok(shot->copy(area));
}

void TestX11FreshFrames::stepped_window_equals_a_fresh_gadget_data() {
    QTest::addColumn<QByteArray>("preset");
    const auto row = [](const char* name, const char* settings) {
        QTest::newRow(name) << QByteArray("[General]\nwindow_x=100\nwindow_y=100\n"
                                          "interval_flash_enabled=false\n") +
                                   settings;
    };
    // The proportional cards whose 12-hour time shrinks to leave the marker its room.
    row("dark_oled 1.00 12h", "mode=digital\ndigital_theme=dark_oled\nscale=1.0\n");
    row("quorvane_corporate 0.80 12h",
        "mode=digital\ndigital_theme=quorvane_corporate\nscale=0.8\n");
    row("glassmorphism 1.00 12h", "mode=digital\ndigital_theme=glassmorphism\nscale=1.0\n");
    row("neon_cyber 2.00 12h", "mode=digital\ndigital_theme=neon_cyber\nscale=2.0\n");
    // A face of one thin weight, whose header tag takes a second pass.
    row("retro_arcade 0.80", "mode=digital\ndigital_theme=retro_arcade\nscale=0.8\n");
    row("retro_arcade 2.00", "mode=digital\ndigital_theme=retro_arcade\nscale=2.0\n");
    row("classic_swiss 1.00", "mode=analog\nanalog_theme=classic_swiss\nscale=1.0\n");
    row("steampunk_gear 1.00", "mode=analog\nanalog_theme=steampunk_gear\nscale=1.0\n");
    // The gears' pictures are laid in bands of rows, most of them at this size.
    row("steampunk_gear 2.00", "mode=analog\nanalog_theme=steampunk_gear\nscale=2.0\n");
}

// The clock stands still and is stepped a second at a time through five seconds and over a
// minute, each step shown on the screen; then a fresh gadget is started at the last instant.
// Both windows, read from the X server's frame buffer, show the same pixels.
void TestX11FreshFrames::stepped_window_equals_a_fresh_gadget() {
    QFETCH(QByteArray, preset);
    GadgetHome home;
    VERIFY_OK(home.write_native_store(preset));
    FrozenClock clock;
    QDateTime now(QDate(2026, 12, 31), QTime(10, 58, 6));
    QVERIFY(clock.set(now));

    QImage stepped;
    QRect area;
    {
        GadgetProcess gadget(m_session, home, kBinary);
        VERIFY_OK(start(gadget, clock));
        const auto geometry = m_session.client_geometry(gadget.window());
        VERIFY_OK(geometry);
        area = *geometry;
        QCOMPARE(area.topLeft(), kOrigin);
        auto frame = settled_frame(area);
        VERIFY_OK(frame);
        QList<QDateTime> steps;
        for (int s = 1; s <= 5; ++s)
            steps << now.addSecs(s);
        steps << QDateTime(now.date(), QTime(10, 58, 59)) << QDateTime(now.date(), QTime(10, 59, 0))
              << QDateTime(now.date(), QTime(10, 59, 1));
        for (const QDateTime& step : steps) {
            QVERIFY(clock.set(step));
            frame = next_frame(area, *frame);
            VERIFY_OK(frame);
        }
        now = steps.constLast();
        // A moment more on the same instant, so a late repaint would still be seen.
        frame = settled_frame(area);
        VERIFY_OK(frame);
        stepped = *frame;
        gadget.stop();
    }

    GadgetProcess fresh(m_session, home, kBinary);
    VERIFY_OK(start(fresh, clock));
    const auto geometry = m_session.client_geometry(fresh.window());
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, area);
    const auto frame = settled_frame(area);
    VERIFY_OK(frame);
    const PixelDifference d = pixel_difference(stepped, *frame, kTolerance);
    if (d.pixels != 0) {
        stepped.save(QDir::temp().filePath(QStringLiteral("velvix-stepped.png")));
        frame->save(QDir::temp().filePath(QStringLiteral("velvix-fresh.png")));
    }
    QVERIFY2(d.pixels == 0, qPrintable(QStringLiteral("%1 pixels beyond %2 levels, up to %3, at %4")
                                           .arg(d.pixels)
                                           .arg(kTolerance)
                                           .arg(d.most)
                                           .arg(now.toString(u"HH:mm:ss"))));
}

VELVIX_TEST_MAIN(TestX11FreshFrames, QCoreApplication)
#include "tst_x11_fresh_frames.moc"
