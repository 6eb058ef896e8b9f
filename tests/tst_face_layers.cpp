#include "support/test_home.h"

#include "velvix/alerts/held_alert.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_renderer.h"
#include "velvix/faces/digital_renderer.h"
#include "velvix/faces/face_layers.h"
#include "velvix/faces/font_substitutes.h"
#include "velvix/faces/frame_decision.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdlib>

using namespace velvix;

Q_DECLARE_METATYPE(velvix::FaceKind)

namespace {

// Antialiased edges may land one or two levels apart when a layer is blended instead of drawn
// in place; anything a viewer could see is far beyond this.
constexpr int kTolerance = 8;
constexpr int kDotsPerMeter96Dpi = 3780;
constexpr double kAlertProgress = 0.3;
const std::array<const char*, 4> kStyles = {"aurora_sweep", "particle_sparkles", "breathing_halo",
                                            "holographic_scan"};

TimeSnapshot at(int hour, int minute, int second, int millisecond) {
    return TimeEngine::snapshot_at(2026, 8, 30, hour, minute, second, millisecond);
}

// Just before and just after a full hour: every digit of the card changes and its marker moves,
// every hand and both gears move.
const TimeSnapshot kBefore = at(9, 59, 59, 600);
const TimeSnapshot kAfter = at(10, 0, 0, 250);
const TimeSnapshot kLater = at(10, 0, 15, 250);

QImage surface(const QSize& size, qreal ratio) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.setDotsPerMeterX(kDotsPerMeter96Dpi);
    image.setDotsPerMeterY(kDotsPerMeter96Dpi);
    image.fill(Qt::transparent);
    return image;
}

void switch_on_hints(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

// The first difference beyond the tolerance, or an empty text.
QString difference(const QImage& got, const QImage& want) {
    if (got.size() != want.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < want.height(); ++y) {
        const auto* g = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        const auto* w = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        for (int x = 0; x < want.width(); ++x) {
            const int d = std::max(
                {std::abs(qRed(g[x]) - qRed(w[x])), std::abs(qGreen(g[x]) - qGreen(w[x])),
                 std::abs(qBlue(g[x]) - qBlue(w[x])), std::abs(qAlpha(g[x]) - qAlpha(w[x]))});
            if (d > kTolerance)
                return QStringLiteral("device pixel (%1, %2): %3 against %4, %5 levels apart")
                    .arg(x)
                    .arg(y)
                    .arg(g[x], 8, 16, QLatin1Char('0'))
                    .arg(w[x], 8, 16, QLatin1Char('0'))
                    .arg(d);
        }
    }
    return {};
}

} // namespace

class TestFaceLayers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void layered_frames_match_a_full_render_data();
    void layered_frames_match_a_full_render();
    void layers_are_rebuilt_only_when_their_key_changes();

private:
    QImage reference(const FaceSettings& s, const QSize& size, qreal ratio,
                     const TimeSnapshot& when, bool alert);
    void overlay(QPainter& painter, const QRectF& rect, const TimeSnapshot& when,
                 const FaceSettings& s, HeldAlert* held = nullptr);

    std::unique_ptr<SettingsManager> m_store;
    std::unique_ptr<WatchWindow> m_window;
};

void TestFaceLayers::initTestCase() {
    register_font_substitutes();
    m_store = std::make_unique<SettingsManager>();
    m_window = std::make_unique<WatchWindow>(*m_store);
    m_window->tick_timer()->stop();
}

QImage TestFaceLayers::reference(const FaceSettings& s, const QSize& size, qreal ratio,
                                 const TimeSnapshot& when, bool alert) {
    QImage image = surface(size, ratio);
    QPainter painter(&image);
    switch_on_hints(painter);
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    if (s.mode == FaceKind::Digital)
        DigitalRenderer::render(painter, rect, when, get_digital_theme(s.theme), s.use_24h,
                                s.show_seconds, s.show_date, s.show_day);
    else
        AnalogRenderer::render(painter, rect, when, get_analog_theme(s.theme), s.show_seconds,
                               s.smooth_seconds, s.show_date);
    if (alert)
        overlay(painter, rect, when, s);
    return image;
}

void TestFaceLayers::overlay(QPainter& painter, const QRectF& rect, const TimeSnapshot& when,
                             const FaceSettings& s, HeldAlert* held) {
    m_window->_render_flash_overlay(painter, rect, kAlertProgress, when, mode_name(s.mode), held);
}

void TestFaceLayers::layered_frames_match_a_full_render_data() {
    QTest::addColumn<FaceKind>("mode");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<double>("scale");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("style");
    int index = 0;
    const auto add = [&](FaceKind mode, const QStringList& keys) {
        for (const QString& theme : keys)
            for (const double scale : {0.8, 1.0, 1.25, 1.5, 2.0})
                for (const qreal ratio : {1.0, 2.0})
                    QTest::addRow("%s %.2f x%.0f", qPrintable(theme), scale, ratio)
                        << mode << theme << scale << ratio
                        << QString::fromLatin1(kStyles[index++ % kStyles.size()]);
    };
    add(FaceKind::Digital, get_digital_theme_keys());
    add(FaceKind::Analog, get_analog_theme_keys());
}

// Each row: with seconds on and off, the frame the window paints after a tick (the damage
// region painted over the frame before it) and a whole frame from the held layers, and with an
// alert running, against the renderer drawing the same instant from nothing.
void TestFaceLayers::layered_frames_match_a_full_render() {
    QFETCH(FaceKind, mode);
    QFETCH(QString, theme);
    QFETCH(double, scale);
    QFETCH(qreal, ratio);
    QFETCH(QString, style);
    m_store->set(settings::flash_style, style);
    const QSize size = window_size_for(mode, scale);
    const QRectF rect(QPointF(0, 0), QSizeF(size));

    for (const bool seconds : {true, false}) {
        FaceSettings s;
        s.mode = mode;
        s.theme = theme;
        s.show_seconds = seconds;
        // The first paint of a glyph differs at its edges from later ones.
        for (const TimeSnapshot& when : {kBefore, kAfter})
            reference(s, size, ratio, when, true);
        const QImage want = reference(s, size, ratio, kAfter, false);

        FaceLayers layers;
        QImage frame = surface(size, ratio);
        {
            QPainter painter(&frame);
            switch_on_hints(painter);
            layers.paint(painter, rect, kBefore, s);
        }
        const QString before = difference(frame, reference(s, size, ratio, kBefore, false));
        QVERIFY2(before.isEmpty(), qPrintable(QStringLiteral("first frame: ") + before));

        const FrameDecision decision =
            decide_frame(frame_key(kBefore, s, size, ratio, AlertState::Idle),
                         frame_key(kAfter, s, size, ratio, AlertState::Idle));
        QCOMPARE(decision.repaint, Repaint::Region);
        {
            // As the window's backing store does for a translucent window: the region is
            // cleared, then painted with it as the clip.
            QPainter painter(&frame);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.setClipRegion(decision.region);
            painter.fillRect(rect, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            switch_on_hints(painter);
            layers.paint(painter, rect, kAfter, s);
        }
        const QString damaged = difference(frame, want);
        QVERIFY2(damaged.isEmpty(),
                 qPrintable(QStringLiteral("damage, seconds %1: ").arg(seconds) + damaged));

        // The badge's text is held as well; the second frame draws it from what the first held.
        HeldAlert badge;
        QImage whole = surface(size, ratio);
        for (int frame_count = 0; frame_count < 2; ++frame_count) {
            whole.fill(Qt::transparent);
            QPainter painter(&whole);
            switch_on_hints(painter);
            layers.paint(painter, rect, kAfter, s);
            overlay(painter, rect, kAfter, s, &badge);
        }
        const QString alerted = difference(whole, reference(s, size, ratio, kAfter, true));
        QVERIFY2(alerted.isEmpty(),
                 qPrintable(QStringLiteral("alert, seconds %1: ").arg(seconds) + alerted));

        // The analog faces hold moving parts too (the gears by their step of a pitch, the
        // centre cap): they are laid down again a whole number of pitches later, 15 s on,
        // where the renderer draws them afresh.
        if (mode != FaceKind::Analog || !seconds)
            continue;
        reference(s, size, ratio, kLater, true);
        whole.fill(Qt::transparent);
        {
            QPainter painter(&whole);
            switch_on_hints(painter);
            layers.paint(painter, rect, kLater, s);
        }
        const QString later = difference(whole, reference(s, size, ratio, kLater, false));
        QVERIFY2(later.isEmpty(),
                 qPrintable(QStringLiteral("15 s later, seconds %1: ").arg(seconds) + later));
    }
}

void TestFaceLayers::layers_are_rebuilt_only_when_their_key_changes() {
    FaceSettings s;
    s.mode = FaceKind::Analog;
    s.theme = QStringLiteral("classic_swiss");
    const QSize size(260, 260);
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    FaceLayers layers;
    QImage frame = surface(size, 1.0);
    const auto paint_at = [&](const TimeSnapshot& when) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        layers.paint(painter, rect, when, s);
    };
    paint_at(at(10, 15, 7, 0));
    // The dial, the dial with the hour and minute hands, and the centre cap in its box.
    const qsizetype two_layers = 2 * 260 * 260 * 4;
    QVERIFY(layers.held_bytes() > two_layers);
    QVERIFY(layers.held_bytes() <= two_layers + 32 * 32 * 4);
    // A layer kept past a change of its key would show the minute hand where it was.
    paint_at(at(10, 45, 7, 0));
    const QString moved = difference(frame, reference(s, size, 1.0, at(10, 45, 7, 0), false));
    QVERIFY2(moved.isEmpty(), qPrintable(moved));
    layers.release();
    QCOMPARE(layers.held_bytes(), qsizetype(0));
}

VELVIX_TEST_MAIN(TestFaceLayers, QApplication)

#include "tst_face_layers.moc"
