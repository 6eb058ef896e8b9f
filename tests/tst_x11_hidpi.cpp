#include "support/test_home.h"
#include "support/x11_session.h"

#include "velvix/core/time_engine.h"
#include "velvix/faces/digital_renderer.h"
#include "velvix/faces/font_substitutes.h"
#include "velvix/themes/digital_themes.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <nlohmann/json.hpp>

using namespace velvix::test;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);

// The wall clock starts a few seconds into a minute and runs on, so that the card shows the
// same text for most of a minute and can be drawn here for comparison. The monotonic clock,
// which drives the toolkit's timers, is left alone.
const QStringList kEightPastTen = faketime_launcher(QStringLiteral("2026-06-01 10:08:05"));
const velvix::TimeSnapshot kEightPastTenSnapshot =
    velvix::TimeEngine::snapshot_at(2026, 6, 1, 10, 8, 5);
// Without seconds the card does not change during that minute.
const QByteArray kMinutesOnly = "[General]\nshow_seconds=false\n";

constexpr int kScaleFactor = 2;
constexpr QSize kLogicalCard(340, 140);
constexpr QSize kLogicalDial(260, 260);
constexpr QPoint kLogicalFirstStart(100, 100);

QRect device(QPoint logical_top_left, QSize logical_size) {
    return {logical_top_left * kScaleFactor, logical_size * kScaleFactor};
}

// The default card at the faked minute, drawn here the way the window paints it, at a device
// pixel ratio, onto black: without a compositor the X server shows the window's transparent
// pixels as black. Returned at its device size.
QImage card_at(qreal device_pixel_ratio) {
    QImage image(kLogicalCard * device_pixel_ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(device_pixel_ratio);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        velvix::DigitalRenderer::render(painter, QRectF(QPointF(0, 0), QSizeF(kLogicalCard)),
                                        kEightPastTenSnapshot,
                                        velvix::get_digital_theme(u"neon_cyber"),
                                        /*use_24h=*/false, /*show_seconds=*/false,
                                        /*show_date=*/true, /*show_day=*/true);
    }
    image.setDevicePixelRatio(1);
    return image;
}

// Mean over all pixels of the largest channel difference; both images of one size.
double mean_difference(const QImage& a, const QImage& b) {
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* line_a = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* line_b = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            total += colour_distance(QColor(line_a[x]), QColor(line_b[x]));
    }
    return total / (double(a.width()) * a.height());
}

} // namespace

class TestX11HiDpi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void window_has_twice_the_device_pixels_of_its_stored_geometry();
    void card_is_drawn_at_device_resolution();
    void drag_and_double_click_store_logical_coordinates();

private:
    Status start_at_scale_two(GadgetProcess& gadget) const {
        gadget.set_environment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(kScaleFactor));
        return gadget.start();
    }

    X11Session m_session;
};

void TestX11HiDpi::initTestCase() {
    VERIFY_OK(require_faketime());
    // The same fonts as the gadget's, for the card drawn here.
    velvix::register_font_substitutes();
    VERIFY_OK(m_session.start());
}

void TestX11HiDpi::window_has_twice_the_device_pixels_of_its_stored_geometry() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(start_at_scale_two(gadget));

    const QRect expected = device(kLogicalFirstStart, kLogicalCard);
    const auto geometry = m_session.wait_for_geometry(gadget.window(), expected);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, expected);

    // The store keeps what the user chose, in logical pixels: the default position and a
    // scale of 1, which is what makes the card 340 × 140 before the desktop's factor.
    const auto settings = home.wait_for_settings_json([](const auto&) { return true; });
    VERIFY_OK(settings);
    QVERIFY2(stores_mode_at(*settings, QStringLiteral("digital"), kLogicalFirstStart),
             settings->dump().c_str());
    QCOMPARE(json_member(*settings, "scale"), QStringLiteral("1.0"));
}

void TestX11HiDpi::card_is_drawn_at_device_resolution() {
    GadgetHome home;
    VERIFY_OK(home.write_native_store(kMinutesOnly));
    GadgetProcess gadget(m_session, home, kBinary);
    gadget.set_launcher(kEightPastTen);
    VERIFY_OK(start_at_scale_two(gadget));
    const QRect window = device(kLogicalFirstStart, kLogicalCard);
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), window));

    // Drawn at device resolution, the card matches one painted at a pixel ratio of 2. A card
    // painted at 1 and enlarged afterwards has blocky edges (nearest pixel) or soft ones
    // (smoothed); the window must be far closer to the sharp card than to either.
    const QImage sharp = card_at(kScaleFactor);
    const QImage one = card_at(1);
    const QImage blocky = one.scaled(window.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage soft = one.scaled(window.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The two ways of drawing really differ, or the comparison below could not tell them apart.
    const double enlargement_error =
        std::min(mean_difference(sharp, blocky), mean_difference(sharp, soft));
    QVERIFY2(enlargement_error > 1.0, qPrintable(QString::number(enlargement_error)));

    const auto shown = poll_until(
        [&]() -> Outcome<QImage> {
            const auto screen = m_session.screenshot();
            return screen ? Outcome<QImage>::ok(screen->copy(window)) : screen;
        },
        [&](const QImage& seen) {
            return mean_difference(seen, sharp) < mean_difference(seen, blocky) / 4;
        });
    VERIFY_OK(shown);
    const double to_sharp = mean_difference(*shown, sharp);
    const double to_blocky = mean_difference(*shown, blocky);
    const double to_soft = mean_difference(*shown, soft);
    const QString figures = QStringLiteral("mean difference to the card drawn at 2x: %1, to the "
                                           "1x card enlarged blocky: %2, smooth: %3")
                                .arg(to_sharp)
                                .arg(to_blocky)
                                .arg(to_soft);
    QVERIFY2(to_sharp < to_blocky / 4, qPrintable(figures));
    QVERIFY2(to_sharp < to_soft / 4, qPrintable(figures));
}

void TestX11HiDpi::drag_and_double_click_store_logical_coordinates() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(start_at_scale_two(gadget));
    VERIFY_OK(
        m_session.wait_for_geometry(gadget.window(), device(kLogicalFirstStart, kLogicalCard)));

    // Even device distances, so the logical move is exact: (120, 90) device is (60, 45).
    const QPoint from(300, 300);
    const QPoint to(420, 390);
    VERIFY_OK(m_session.drag(MouseButton::Left, from, to));
    const QPoint moved = kLogicalFirstStart + (to - from) / kScaleFactor;
    const QRect card = device(moved, kLogicalCard);
    const auto dragged = m_session.wait_for_geometry(gadget.window(), card);
    VERIFY_OK(dragged);
    QCOMPARE(*dragged, card);
    auto settings = home.wait_for_settings_json(
        [&](const auto& json) { return stores_mode_at(json, QStringLiteral("digital"), moved); });
    VERIFY_OK(settings);
    QVERIFY2(stores_mode_at(*settings, QStringLiteral("digital"), moved), settings->dump().c_str());

    // The dial opens about the card's centre in logical pixels: (160, 145) + (170, 70) -
    // (130, 130).
    VERIFY_OK(m_session.double_click(card.center()));
    const QPoint dial_position(200, 85);
    const QRect dial = device(dial_position, kLogicalDial);
    const auto switched = m_session.wait_for_geometry(gadget.window(), dial);
    VERIFY_OK(switched);
    QCOMPARE(*switched, dial);
    settings = home.wait_for_settings_json([&](const auto& json) {
        return stores_mode_at(json, QStringLiteral("analog"), dial_position);
    });
    VERIFY_OK(settings);
    QVERIFY2(stores_mode_at(*settings, QStringLiteral("analog"), dial_position),
             settings->dump().c_str());
}

VELVIX_TEST_MAIN(TestX11HiDpi, QGuiApplication)
#include "tst_x11_hidpi.moc"
