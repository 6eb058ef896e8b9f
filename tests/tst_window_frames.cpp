#include "support/pixel_difference.h"
#include "support/test_home.h"

#include "velvix/alerts/alert_geometry.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_renderer.h"
#include "velvix/faces/digital_renderer.h"
#include "velvix/faces/font_substitutes.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/window/watch_window.h"
#include "velvix/window/window_placement.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

using namespace velvix;
using velvix::test::pixel_difference;
using velvix::test::PixelDifference;

namespace {

// Antialiased edges may land a level or two apart when a held layer is blended instead of
// drawn in place; a trace of an old digit is far beyond this.
constexpr int kTolerance = 8;
constexpr double kAlertDuration = 1.5;
constexpr double kAlertProgress = 0.3;

QDateTime local(int year, int month, int day, int hour, int minute, int second) {
    return {QDate(year, month, day), QTime(hour, minute, second, 300)};
}

// The instants a row steps through, in order: seconds, a minute and an hour, the frozen
// seconds of a 12-hour card whose digits differ in width, noon, the hour where "12" becomes
// "1", and midnight into a new year.
QList<QDateTime> steps() {
    return {
        local(2026, 12, 31, 9, 59, 58),  local(2026, 12, 31, 9, 59, 59),
        local(2026, 12, 31, 10, 0, 0),   local(2026, 12, 31, 10, 0, 1),
        local(2026, 12, 31, 10, 58, 6),  local(2026, 12, 31, 10, 58, 7),
        local(2026, 12, 31, 10, 58, 8),  local(2026, 12, 31, 10, 58, 9),
        local(2026, 12, 31, 10, 58, 10), local(2026, 12, 31, 10, 58, 11),
        local(2026, 12, 31, 11, 59, 59), local(2026, 12, 31, 12, 0, 0),
        local(2026, 12, 31, 12, 59, 59), local(2026, 12, 31, 13, 0, 0),
        local(2026, 12, 31, 23, 59, 59), local(2027, 1, 1, 0, 0, 0),
    };
}

// The window against a fresh frame. Only the pixels that the face covers count: the offscreen
// platform's backing store has no alpha channel and is not cleared before a paint, so around the
// face it holds whatever was there before, where a translucent window's backing store on a
// desktop clears it.
PixelDifference compare(const QImage& got, const QImage& want, const QImage& face) {
    QImage w = want;
    if (!got.hasAlphaChannel()) {
        // A store without alpha shows the frame over black.
        w = QImage(want.size(), QImage::Format_ARGB32_Premultiplied);
        w.fill(Qt::black);
        QPainter(&w).drawImage(0, 0, want);
    }
    return pixel_difference(got, w, kTolerance, face);
}

QString describe(const PixelDifference& d) {
    if (d.pixels < 0)
        return QStringLiteral("sizes differ");
    return QStringLiteral("%1 pixels beyond %2 levels, up to %3, the first at (%4, %5), within "
                          "(%6, %7) to (%8, %9)")
        .arg(d.pixels)
        .arg(kTolerance)
        .arg(d.most)
        .arg(d.first.x())
        .arg(d.first.y())
        .arg(d.box.left())
        .arg(d.box.top())
        .arg(d.box.right())
        .arg(d.box.bottom());
}

// A gadget window on the offscreen platform whose clocks the test holds: it ticks only when
// told, and what it shows is read from its backing store, as the screen would get it.
class SteppedGadget {
public:
    explicit SteppedGadget(SettingsManager& store)
        : m_store(store)
        , m_window(std::make_unique<WatchWindow>(store, WindowClocks{[this] { return m_wall; },
                                                                     [this] {
                                                                         return m_monotonic;
                                                                     }})) {
        m_window->tick_timer()->stop();
    }

    bool show(const QDateTime& wall) {
        m_wall = wall;
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return false;
        paint_pending();
        return true;
    }

    WatchWindow& window() { return *m_window; }
    const QDateTime& wall() const { return m_wall; }
    double monotonic() const { return m_monotonic; }
    void set_monotonic(double seconds) { m_monotonic = seconds; }

    // One tick at `wall`, and the paint it asked for.
    void tick_at(const QDateTime& wall) {
        m_wall = wall;
        m_window->_on_tick();
        paint_pending();
    }
    void paint_pending() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }

    // The window's pixels as its backing store holds them.
    QImage on_screen() const { return m_window->screen()->grabWindow(m_window->winId()).toImage(); }

    // The same instant drawn from nothing by the renderers.
    QImage fresh(std::optional<double> alert_progress = std::nullopt) const {
        const qreal ratio = m_window->devicePixelRatioF();
        QImage image(m_window->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        const int dots_per_meter = qRound(m_window->logicalDpiY() / 0.0254);
        image.setDotsPerMeterX(dots_per_meter);
        image.setDotsPerMeterY(dots_per_meter);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF rect(QPointF(0, 0), QSizeF(m_window->size()));
        const TimeSnapshot now = TimeEngine::snapshot_of(m_wall);
        const bool digital = m_store.is(settings::mode, "digital");
        if (digital)
            DigitalRenderer::render(
                painter, rect, now, get_digital_theme(m_store.get(settings::digital_theme)),
                m_store.get(settings::use_24h_format), m_store.get(settings::show_seconds),
                m_store.get(settings::show_date), m_store.get(settings::show_day_of_week));
        else
            AnalogRenderer::render(
                painter, rect, now, get_analog_theme(m_store.get(settings::analog_theme)),
                m_store.get(settings::show_seconds), m_store.get(settings::smooth_second_hand),
                m_store.get(settings::show_date));
        if (alert_progress)
            m_window->_render_flash_overlay(painter, rect, *alert_progress, now,
                                            digital ? MODE_DIGITAL : MODE_ANALOG);
        return image;
    }

private:
    SettingsManager& m_store;
    QDateTime m_wall = local(2026, 12, 31, 9, 0, 0);
    double m_monotonic = 1000.0;
    std::unique_ptr<WatchWindow> m_window;
};

// Fails the test with what differs between the window and a fresh frame.
#define COMPARE_WITH_FRESH(gadget, what, ...)                                                      \
    do {                                                                                           \
        const QImage face_ = (gadget).fresh();                                                     \
        const std::optional<double> alert_ = {__VA_ARGS__};                                        \
        const PixelDifference d_ =                                                                 \
            compare((gadget).on_screen(), alert_ ? (gadget).fresh(alert_) : face_, face_);         \
        QVERIFY2(d_.pixels == 0, qPrintable(QStringLiteral("%1 at %2: %3")                         \
                                                .arg(what)                                         \
                                                .arg((gadget).wall().toString(u"HH:mm:ss"))        \
                                                .arg(describe(d_))));                              \
    } while (false)

} // namespace

class TestWindowFrames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void stepped_frames_equal_fresh_ones_data();
    void stepped_frames_equal_fresh_ones();
    void menu_changes_equal_fresh_frames_data();
    void menu_changes_equal_fresh_frames();
};

void TestWindowFrames::initTestCase() {
    register_font_substitutes();
}

void TestWindowFrames::stepped_frames_equal_fresh_ones_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("use_24h");
    QTest::addColumn<bool>("seconds");
    QTest::addColumn<bool>("date");
    const auto add = [](const QString& mode, const QStringList& themes) {
        for (const QString& theme : themes)
            for (const double scale : {0.8, 1.0, 1.25, 1.5, 2.0})
                for (const bool use_24h : {false, true})
                    for (const bool seconds : {true, false})
                        for (const bool date : {true, false})
                            QTest::addRow("%s %.2f %s%s%s", qPrintable(theme), scale,
                                          use_24h ? "24h" : "12h", seconds ? " seconds" : "",
                                          date ? " date" : "")
                                << mode << theme << scale << use_24h << seconds << date;
    };
    add(QStringLiteral("digital"), get_digital_theme_keys());
    add(QStringLiteral("analog"), get_analog_theme_keys());
}

// The window ticked through the table's instants, each frame painted by the regions its own
// frame decision asked for over the frame before, then an alert and its end: every frame
// equals the renderers' full frame of the same instant.
void TestWindowFrames::stepped_frames_equal_fresh_ones() {
    QFETCH(QString, mode);
    QFETCH(QString, theme);
    QFETCH(double, scale);
    QFETCH(bool, use_24h);
    QFETCH(bool, seconds);
    QFETCH(bool, date);
    SettingsManager store;
    store.set_held(settings::mode, mode.toStdString());
    store.set(mode == u"digital" ? settings::digital_theme : settings::analog_theme, theme);
    store.set_held(settings::scale, scale);
    store.set_held(settings::use_24h_format, use_24h);
    store.set_held(settings::show_seconds, seconds);
    store.set_held(settings::show_date, date);
    store.set_held(settings::show_day_of_week, date);
    // The alert is played by hand below, at a known point of its animation.
    store.set_held(settings::interval_flash_enabled, false);

    SteppedGadget gadget(store);
    const QList<QDateTime> instants = steps();
    QVERIFY(gadget.show(instants.first()));
    COMPARE_WITH_FRESH(gadget, QStringLiteral("first frame"));
    for (const QDateTime& instant : instants) {
        gadget.tick_at(instant);
        COMPARE_WITH_FRESH(gadget, QStringLiteral("stepped frame"));
    }

    const double start = gadget.monotonic();
    gadget.window().trigger_visual_flash(kAlertDuration, QStringLiteral("Top of the Hour"));
    gadget.set_monotonic(start + kAlertProgress * kAlertDuration);
    gadget.tick_at(gadget.wall().addSecs(1));
    COMPARE_WITH_FRESH(gadget, QStringLiteral("alert"), kAlertProgress);
    gadget.set_monotonic(start + 2 * kAlertDuration);
    gadget.tick_at(gadget.wall().addSecs(1));
    COMPARE_WITH_FRESH(gadget, QStringLiteral("after the alert"));
    gadget.tick_at(gadget.wall().addSecs(1));
    COMPARE_WITH_FRESH(gadget, QStringLiteral("a second after the alert"));
}

void TestWindowFrames::menu_changes_equal_fresh_frames_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<double>("scale");
    QTest::newRow("dark_oled 1.00") << QStringLiteral("dark_oled") << 1.0;
    QTest::newRow("quorvane_corporate 0.80") << QStringLiteral("quorvane_corporate") << 0.8;
    QTest::newRow("glassmorphism 2.00") << QStringLiteral("glassmorphism") << 2.0;
}

// A theme, a size and a mode chosen from the menu, each followed by a second's tick: the window
// shows what a fresh gadget with the new settings would.
void TestWindowFrames::menu_changes_equal_fresh_frames() {
    QFETCH(QString, theme);
    QFETCH(double, scale);
    SettingsManager store;
    store.set_held(settings::mode, "digital");
    store.set_held(settings::digital_theme, theme.toStdString());
    store.set_held(settings::scale, scale);
    store.set_held(settings::interval_flash_enabled, false);
    SteppedGadget gadget(store);
    QDateTime now = local(2026, 12, 31, 10, 58, 6);
    QVERIFY(gadget.show(now));

    const QStringList digital = get_digital_theme_keys();
    const QString other = digital.at((digital.indexOf(theme) + 1) % digital.size());
    const auto then_a_second = [&](const QString& what) {
        gadget.paint_pending();
        COMPARE_WITH_FRESH(gadget, what);
        now = now.addSecs(1);
        gadget.tick_at(now);
        COMPARE_WITH_FRESH(gadget, what + QStringLiteral(", a second later"));
    };
    gadget.window()._set_digital_theme(other);
    then_a_second(QStringLiteral("new theme"));
    if (QTest::currentTestFailed())
        return;
    gadget.window()._set_scale(scale == 2.0 ? 1.25 : 2.0);
    then_a_second(QStringLiteral("new size"));
    if (QTest::currentTestFailed())
        return;
    gadget.window().set_mode(MODE_ANALOG);
    then_a_second(QStringLiteral("analog mode"));
    if (QTest::currentTestFailed())
        return;
    gadget.window()._set_analog_theme(get_analog_theme_keys().constLast());
    then_a_second(QStringLiteral("new analog theme"));
    if (QTest::currentTestFailed())
        return;
    gadget.window().set_mode(MODE_DIGITAL);
    then_a_second(QStringLiteral("digital mode again"));
}

VELVIX_TEST_MAIN(TestWindowFrames, QApplication)

#include "tst_window_frames.moc"
