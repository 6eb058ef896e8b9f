#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/core/face_kind.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/time_engine.h"
#include "velvix/core/user_folders.h"
#include "velvix/faces/wake_plan.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/base_theme.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileSystemWatcher>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <stdexcept>

using namespace velvix;
using namespace velvix::test;
using Json = nlohmann::ordered_json;

namespace {

// How long a test waits for a write that must not come; the wait ends at once if it does.
constexpr int kNoWriteWaitMs = 200;

// Mouse events with explicit global positions, so a drag does not depend on where the
// offscreen platform happens to place the window.
void send_mouse(QWidget& target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
                Qt::MouseButtons buttons) {
    // Taken from where the window is now, so during a drag the local position changes with the
    // window while the global one stays under the test's control.
    const QPointF local = QPointF(global - target.frameGeometry().topLeft());
    // The event can live on the stack because sendEvent delivers it before returning.
    QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
}

// The pressed button is also listed as held, as the toolkit does for a press.
void press(QWidget& w, const QPoint& global, Qt::MouseButton button) {
    send_mouse(w, QEvent::MouseButtonPress, global, button, button);
}

// A move has no button that caused it, only buttons held down, so the first is NoButton and held
// carries the state.
void drag_to(QWidget& w, const QPoint& global, Qt::MouseButtons held = Qt::LeftButton) {
    send_mouse(w, QEvent::MouseMove, global, Qt::NoButton, held);
}

// The held set is empty because it describes the state after the button has gone up.
void release(QWidget& w, const QPoint& global, Qt::MouseButton button) {
    send_mouse(w, QEvent::MouseButtonRelease, global, button, Qt::NoButton);
}

// What the toolkit delivers for a double-click: press, release, double-click, release.
void double_click(QWidget& w) {
    // Computed once, before the window changes. If the double-click turns a digital window at
    // (100, 100) into an analog one at (140, 40), the last release at (120, 120) falls left of the
    // window; it still arrives, since the event is sent straight to the widget.
    const QPoint at = w.frameGeometry().topLeft() + QPoint(20, 20);
    press(w, at, Qt::LeftButton);
    release(w, at, Qt::LeftButton);
    send_mouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    release(w, at, Qt::LeftButton);
}

// Counts hide events on a window it is installed on as an event filter. It needs no Q_OBJECT,
// having no signals or slots.
class HideCounter : public QObject {
public:
    int hides = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            ++hides;
        // The base class returns false, so the event goes on to the window and counting does not
        // alter its behaviour.
        return QObject::eventFilter(watched, event);
    }
};

// Each channel may differ by the tolerance, which absorbs smoothed edges. The alpha test comes
// first so that a nearly transparent pixel does not count as a match whatever its colour.
bool is_colour(QRgb pixel, const QColor& expected, int tolerance) {
    return qAlpha(pixel) > 200 && std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// The pixel at `distance` from `centre` in the direction `degrees` clockwise from 12 o'clock.
QPoint along(const QPointF& centre, double degrees, double distance) {
    const double radians = degrees * std::numbers::pi / 180.0;
    // Image y grows downward, hence the minus on the cosine: 0 degrees goes up and 90 degrees goes
    // right.
    const QPointF p = centre + QPointF(std::sin(radians), -std::cos(radians)) * distance;
    // Floor picks the pixel that contains the point. From (130, 130) at 181.5 degrees and distance
    // 60 the point is about (128.4, 189.98), which gives (128, 189).
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

} // namespace

class TestWatchWindow : public QObject {
    Q_OBJECT

private slots:
    void init();

    void first_start_uses_defaults_and_writes_position();
    void window_size_follows_mode_and_scale_data();
    void window_size_follows_mode_and_scale();
    void window_uses_clamped_values_and_leaves_the_stored_ones_data();
    void window_uses_clamped_values_and_leaves_the_stored_ones();
    void hand_edited_position_is_kept_in_range_data();
    void hand_edited_position_is_kept_in_range();
    void double_click_resizes_about_the_centre();
    void new_size_is_centred_with_truncation_data();
    void new_size_is_centred_with_truncation();
    void recentring_at_the_same_size_keeps_the_position();
    void unknown_mode_draws_analog_and_double_click_goes_digital();
    void set_mode_with_the_stored_mode_writes_nothing();

    void drag_moves_only_with_the_left_button_alone_data();
    void drag_moves_only_with_the_left_button_alone();
    void lock_is_read_again_on_every_move();
    void release_ends_the_drag();
    void release_writes_where_a_background_drag_ended();
    void locked_window_still_switches_on_double_click();

    void unchanged_flags_leave_a_shown_window_alone();
    void changed_flags_are_applied();

    void hourly_switch_stores_switches_and_announces_data();
    void hourly_switch_stores_switches_and_announces();

    void timer_sleeps_until_the_next_change();
    void a_long_sleep_ends_when_the_clock_or_the_face_changes_data();
    void a_long_sleep_ends_when_the_clock_or_the_face_changes();
    void an_alert_lets_go_of_its_pictures_when_it_ends();
    void failed_paint_does_not_break_the_next();
    void window_draws_the_time_of_its_clock();
};

// Qt Test calls this before each test function and again before each data row, so settings saved
// by one row cannot reach the next.
void TestWatchWindow::init() {
    QVERIFY(remove_store_files());
}

void TestWatchWindow::first_start_uses_defaults_and_writes_position() {
    SettingsManager store;
    QVERIFY(!QFile::exists(SETTINGS_FILE()));
    WatchWindow w(store);

    QCOMPARE(w.geometry(), QRect(100, 100, 340, 140));
    QCOMPARE(w.minimumSize(), QSize(340, 140));
    QCOMPARE(w.maximumSize(), QSize(340, 140));
    QCOMPARE(w.windowOpacity(), 1.0);
    QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(w.windowTitle(), QStringLiteral("Velvix"));
    QVERIFY(!w.isVisible());
    // One shot at a time, armed for the next change; the first comes at once.
    QVERIFY(w.tick_timer()->isSingleShot());
    QCOMPARE(w.tick_timer()->timerType(), Qt::PreciseTimer);
    QVERIFY(w.tick_timer()->isActive());

    Json file = read_settings_file();
    QVERIFY(file.is_object());
    QCOMPARE(file.size(), SETTING_COUNT);
    COMPARE_JSON(file["window_x"], Json(100));
    COMPARE_JSON(file["window_y"], Json(100));
}

void TestWatchWindow::window_size_follows_mode_and_scale_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("scale"); // JSON text, so hand-edited kinds fit in the table
    QTest::addColumn<QSize>("size");

    QTest::newRow("digital 1.0") << "digital" << QByteArray("1.0") << QSize(340, 140);
    QTest::newRow("digital 0.8") << "digital" << QByteArray("0.8") << QSize(272, 112);
    // 1.15 has no exact binary form: 340 * 1.15 comes out just below 391 and is cut to 390, while
    // 140 * 1.15 rounds to exactly 161. The same effect makes 475 rather than 476 out of 340 * 1.4
    // in the next row.
    QTest::newRow("digital 1.15 truncates") << "digital" << QByteArray("1.15") << QSize(390, 161);
    QTest::newRow("digital 1.4") << "digital" << QByteArray("1.4") << QSize(475, 196);
    QTest::newRow("analog 1.15") << "analog" << QByteArray("1.15") << QSize(299, 299);
    QTest::newRow("analog 2.0") << "analog" << QByteArray("2.0") << QSize(520, 520);
    QTest::newRow("analog integer 2") << "analog" << QByteArray("2") << QSize(520, 520);
    // Text and null fall back to scale 1.0, whereas numbers out of range are clamped, to 2.0 at
    // the top and 0.8 at the bottom.
    QTest::newRow("scale as text") << "digital" << QByteArray("\"abc\"") << QSize(340, 140);
    QTest::newRow("scale null") << "analog" << QByteArray("null") << QSize(260, 260);
    QTest::newRow("scale huge") << "digital" << QByteArray("1e300") << QSize(680, 280);
    QTest::newRow("scale negative") << "analog" << QByteArray("-5") << QSize(208, 208);
}

void TestWatchWindow::window_size_follows_mode_and_scale() {
    QFETCH(QString, mode);
    QFETCH(QByteArray, scale);
    QFETCH(QSize, size);

    SettingsManager store;
    store.set_held(settings::mode, mode.toStdString());
    store.set_held(settings::scale, Json::parse(scale.toStdString()));
    WatchWindow w(store);
    QCOMPARE(w.size(), size);
    QCOMPARE(w.minimumSize(), size);
    QCOMPARE(w.maximumSize(), size);
}

void TestWatchWindow::hand_edited_position_is_kept_in_range_data() {
    QTest::addColumn<QByteArray>("stored_x");
    QTest::addColumn<int>("x");

    // Only the numeric range is enforced, not visibility: a position far off the screen is kept.
    QTest::newRow("off screen kept") << QByteArray("-5000") << -5000;
    QTest::newRow("real truncated") << QByteArray("12.9") << 12;
    // Truncation goes toward zero, so -12.9 becomes -12 and not -13.
    QTest::newRow("negative real truncated") << QByteArray("-12.9") << -12;
    QTest::newRow("text") << QByteArray("\"abc\"") << 100;
    // A double this large cannot be converted to int, so it has to be limited before the
    // conversion.
    QTest::newRow("far beyond int") << QByteArray("1e300") << QWIDGETSIZE_MAX;
    QTest::newRow("far below int") << QByteArray("-1e300") << -QWIDGETSIZE_MAX;
}

void TestWatchWindow::hand_edited_position_is_kept_in_range() {
    QFETCH(QByteArray, stored_x);
    QFETCH(int, x);

    SettingsManager store;
    store.set_held(settings::window_x, Json::parse(stored_x.toStdString()));
    WatchWindow w(store);
    QCOMPARE(w.geometry(), QRect(x, 100, 340, 140));
    COMPARE_JSON(store.held(settings::window_x), Json(x));
}

void TestWatchWindow::window_uses_clamped_values_and_leaves_the_stored_ones_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("used_opacity");

    // The rows pin the usable ranges: scale from 0.8 to 2.0 and opacity from 0.3 to 1.0. Scale 50
    // is used as 2.0, giving 340 * 2 by 140 * 2.
    QTest::newRow("scale 50, opacity 0") << 50.0 << 0.0 << QSize(680, 280) << 0.3;
    QTest::newRow("scale 0.1, opacity -3") << 0.1 << -3.0 << QSize(272, 112) << 0.3;
    QTest::newRow("scale 2.5, opacity 1.5") << 2.5 << 1.5 << QSize(680, 280) << 1.0;
    QTest::newRow("within the ranges") << 1.5 << 0.75 << QSize(510, 210) << 0.75;
}

void TestWatchWindow::window_uses_clamped_values_and_leaves_the_stored_ones() {
    QFETCH(double, scale);
    QFETCH(double, opacity);
    QFETCH(QSize, size);
    QFETCH(double, used_opacity);

    SettingsManager store;
    store.set_held(settings::scale, scale);
    store.set_held(settings::opacity, opacity);
    WatchWindow w(store);
    QCOMPARE(w.size(), size);
    // The window keeps its opacity in 8 bits.
    QVERIFY2(std::abs(w.windowOpacity() - used_opacity) <= 1.0 / 255,
             qPrintable(QString::number(w.windowOpacity())));
    // The constructor saved the position; the values the user wrote went back as they were.
    COMPARE_JSON(read_settings_file()["scale"], Json(scale));
    COMPARE_JSON(read_settings_file()["opacity"], Json(opacity));

    // A write is kept to the range as well.
    w._set_opacity(0.05);
    QVERIFY(std::abs(w.windowOpacity() - 0.3) <= 1.0 / 255);
    COMPARE_JSON(store.held(settings::opacity), Json(0.3));
}

void TestWatchWindow::double_click_resizes_about_the_centre() {
    SettingsManager store;
    WatchWindow w(store);

    double_click(w);
    COMPARE_JSON(store.held(settings::mode), Json("analog"));
    QCOMPARE(w.geometry(), QRect(140, 40, 260, 260));
    COMPARE_JSON(store.held(settings::window_x), Json(140));
    COMPARE_JSON(store.held(settings::window_y), Json(40));

    double_click(w);
    COMPARE_JSON(store.held(settings::mode), Json("digital"));
    // Back exactly where it started: the centre is kept, not halved the integer way twice.
    QCOMPARE(w.geometry(), QRect(100, 100, 340, 140));
    COMPARE_JSON(read_settings_file()["window_x"], Json(100));
    COMPARE_JSON(read_settings_file()["window_y"], Json(100));
}

void TestWatchWindow::new_size_is_centred_with_truncation_data() {
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("centred");

    // At scale 1.15 the analog window is 299 pixels wide, so half the change is not whole: the
    // half pixel is dropped toward zero, the same way whichever side is larger.
    QTest::newRow("on screen") << QPoint(100, 100) << QPoint(145, 31);
    // Shows that the half change is truncated before it is added: (390 - 299) / 2 = 45.5 becomes
    // 45, and -400 + 45 = -355. Truncating the sum -354.5 would give -354 instead. The height
    // change of -138 halves evenly to -69.
    QTest::newRow("left of and above the screen") << QPoint(-400, -300) << QPoint(-355, -369);
}

void TestWatchWindow::new_size_is_centred_with_truncation() {
    QFETCH(QPoint, start);
    QFETCH(QPoint, centred);

    SettingsManager store;
    store.set_held(settings::scale, 1.15);
    store.set_held(settings::window_x, start.x());
    store.set_held(settings::window_y, start.y());
    WatchWindow w(store);
    QCOMPARE(w.geometry(), QRect(start, QSize(390, 161)));

    w.set_mode(MODE_ANALOG);
    QCOMPARE(w.geometry(), QRect(centred, QSize(299, 299)));
    COMPARE_JSON(store.held(settings::window_x), Json(centred.x()));
    COMPARE_JSON(store.held(settings::window_y), Json(centred.y()));
}

void TestWatchWindow::recentring_at_the_same_size_keeps_the_position() {
    SettingsManager store;
    WatchWindow w(store);
    // Pressing Apply or picking the current size must not make the window creep.
    for (int i = 0; i < 3; ++i)
        w._apply_geometry(true);
    QCOMPARE(w.geometry(), QRect(100, 100, 340, 140));
    COMPARE_JSON(read_settings_file()["window_x"], Json(100));

    store.set_held(settings::scale, 1.25);
    w._apply_geometry(true);
    QCOMPARE(w.geometry(), QRect(58, 83, 425, 175));
}

void TestWatchWindow::unknown_mode_draws_analog_and_double_click_goes_digital() {
    SettingsManager store;
    store.set_held(settings::mode, "bogus");
    WatchWindow w(store);
    QCOMPARE(w.size(), QSize(260, 260));

    double_click(w);
    COMPARE_JSON(store.held(settings::mode), Json("digital"));
    QCOMPARE(w.geometry(), QRect(60, 160, 340, 140));
}

void TestWatchWindow::set_mode_with_the_stored_mode_writes_nothing() {
    SettingsManager store;
    WatchWindow w(store);
    const QRect before = w.geometry();

    // Every save rewrites the file, so a missing file shows that nothing was saved.
    QVERIFY(QFile::remove(SETTINGS_FILE()));
    // Digital is the default mode, so this call asks for what is already stored.
    w.set_mode(MODE_DIGITAL);
    QVERIFY(!QFile::exists(SETTINGS_FILE()));
    QCOMPARE(w.geometry(), before);

    // A real change brings the file back, which proves that the missing file above is a valid sign
    // of no save.
    w.set_mode(MODE_ANALOG);
    QVERIFY(QFile::exists(SETTINGS_FILE()));
    COMPARE_JSON(read_settings_file()["mode"], Json("analog"));
    const QRect analog = w.geometry();

    // The same check from the analog side, so that the early exit is not tied to the default mode.
    QVERIFY(QFile::remove(SETTINGS_FILE()));
    w.set_mode(MODE_ANALOG);
    QVERIFY(!QFile::exists(SETTINGS_FILE()));
    QCOMPARE(w.geometry(), analog);
}

// The buttons travel through the table as ints and are cast back when the events are built.
void TestWatchWindow::drag_moves_only_with_the_left_button_alone_data() {
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("moves");

    const int left = Qt::LeftButton;
    const int right = Qt::RightButton;
    const int middle = Qt::MiddleButton;
    QTest::newRow("left") << left << left << false << true;
    // A drag needs the left button as the only one held; left together with right does not move
    // the window.
    QTest::newRow("left and right held") << left << (left | right) << false << false;
    // The move reports the left button as held, so this row fails to move only because the drag
    // was not started by a left press.
    QTest::newRow("right press") << right << left << false << false;
    QTest::newRow("middle press") << middle << left << false << false;
    QTest::newRow("locked") << left << left << true << false;
}

void TestWatchWindow::drag_moves_only_with_the_left_button_alone() {
    QFETCH(int, pressed);
    QFETCH(int, held);
    QFETCH(bool, locked);
    QFETCH(bool, moves);

    SettingsManager store;
    store.set_held(settings::locked_position, locked);
    WatchWindow w(store);

    press(w, QPoint(110, 115), Qt::MouseButton(pressed));
    drag_to(w, QPoint(150, 175), Qt::MouseButtons(held));

    const QPoint expected = moves ? QPoint(140, 160) : QPoint(100, 100);
    QCOMPARE(w.pos(), expected);
    COMPARE_JSON(store.held(settings::window_x), Json(expected.x()));
    COMPARE_JSON(store.held(settings::window_y), Json(expected.y()));
    COMPARE_JSON(read_settings_file()["window_x"], Json(expected.x()));
    COMPARE_JSON(read_settings_file()["window_y"], Json(expected.y()));
}

void TestWatchWindow::lock_is_read_again_on_every_move() {
    SettingsManager store;
    WatchWindow w(store);

    press(w, QPoint(110, 110), Qt::LeftButton);
    drag_to(w, QPoint(130, 130));
    QCOMPARE(w.pos(), QPoint(120, 120));

    store.set_held(settings::locked_position, true);
    drag_to(w, QPoint(200, 200));
    QCOMPARE(w.pos(), QPoint(120, 120));
    COMPARE_JSON(store.held(settings::window_x), Json(120));

    store.set_held(settings::locked_position, false);
    drag_to(w, QPoint(210, 220));
    QCOMPARE(w.pos(), QPoint(200, 210));
    COMPARE_JSON(store.held(settings::window_y), Json(210));
}

void TestWatchWindow::release_ends_the_drag() {
    SettingsManager store;
    WatchWindow w(store);

    press(w, QPoint(110, 110), Qt::LeftButton);
    // The release of a different button ends the drag too, so the next move has no effect although
    // it reports the left button as held.
    release(w, QPoint(110, 110), Qt::RightButton);
    drag_to(w, QPoint(150, 150));
    QCOMPARE(w.pos(), QPoint(100, 100));
}

// The writer would not write again for an hour on its own: only the release can bring the last
// position to the disk.
void TestWatchWindow::release_writes_where_a_background_drag_ended() {
    SettingsManager store(SettingsManager::Saving::Background, std::chrono::hours(1));
    WatchWindow w(store);
    store.flush();
    // Every save replaces the backup file in its folder, so a write the drag brought about,
    // on this thread or the writer's, shows as a change of the folder.
    QFileSystemWatcher data_folder({APP_DATA_DIR()});
    QSignalSpy folder_changes(&data_folder, &QFileSystemWatcher::directoryChanged);

    press(w, QPoint(110, 110), Qt::LeftButton);
    for (int step = 1; step <= 50; ++step)
        drag_to(w, QPoint(110 + step, 110 + 2 * step));
    QCOMPARE(w.pos(), QPoint(150, 200));
    // The writer runs on a thread of its own and tells nobody when it has nothing to do: a
    // write started by the drag is waited for, and none may come.
    QVERIFY2(!folder_changes.wait(kNoWriteWaitMs) && folder_changes.isEmpty(),
             "the drag wrote the settings before the release");
    QVERIFY(read_settings_file()["window_y"] != Json(200));

    release(w, QPoint(160, 210), Qt::LeftButton);
    QTRY_VERIFY(read_settings_file()["window_y"] == Json(200));
    COMPARE_JSON(read_settings_file(), store.all());
}

void TestWatchWindow::locked_window_still_switches_on_double_click() {
    SettingsManager store;
    store.set_held(settings::locked_position, true);
    WatchWindow w(store);

    double_click(w);
    COMPARE_JSON(store.held(settings::mode), Json("analog"));
    QCOMPARE(w.geometry(), QRect(140, 40, 260, 260));
}

void TestWatchWindow::unchanged_flags_leave_a_shown_window_alone() {
    SettingsManager store;
    WatchWindow w(store);
    w.show();
    // The window has to be really on screen first: a window that is not visible has nothing to
    // hide, and the counter would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const Qt::WindowFlags flags = w.windowFlags();
    // Kept to compare the pointer later; a different one would mean that the native window had
    // been created anew.
    const QWindow* native = w.windowHandle();

    HideCounter counter;
    // Installed after the window is shown, so only what the flag updates cause is counted.
    w.installEventFilter(&counter);
    w._update_window_flags();
    w._update_window_flags();

    QVERIFY(w.isVisible());
    QCOMPARE(counter.hides, 0);
    QCOMPARE(w.windowFlags(), flags);
    QCOMPARE(w.windowHandle(), native);
}

void TestWatchWindow::changed_flags_are_applied() {
    SettingsManager store;
    WatchWindow w(store);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    HideCounter counter;
    w.installEventFilter(&counter);
    store.set_held(settings::always_on_top, false);
    w._update_window_flags();

    QVERIFY(!w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The toolkit hides a window whose flags change; the callers show it again.
    QCOMPARE(counter.hides, 1);

    store.set_held(settings::always_on_top, true);
    w._update_window_flags();
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestWatchWindow::hourly_switch_stores_switches_and_announces_data() {
    QTest::addColumn<int>("alert"); // a HourlySwitchAlert
    QTest::addColumn<bool>("alerts_on");
    QTest::addColumn<bool>("announced");

    const int tick = int(HourlySwitchAlert::WhenIntervalAlertsOn);
    const int test = int(HourlySwitchAlert::Always);
    QTest::newRow("tick, alerts on") << tick << true << true;
    QTest::newRow("tick, alerts off") << tick << false << false;
    // The switch itself is the same in the three rows; only the announcement depends on the alert
    // kind and the setting.
    QTest::newRow("dialog test, alerts off") << test << false << true;
}

void TestWatchWindow::hourly_switch_stores_switches_and_announces() {
    QFETCH(int, alert);
    QFETCH(bool, alerts_on);
    QFETCH(bool, announced);

    SettingsManager store;
    store.set_held(settings::interval_flash_enabled, alerts_on);
    WatchWindow w(store);
    const QString digital = get_digital_theme_keys().last();
    const QString analog = get_analog_theme_keys().last();
    w._run_hourly_switch(NextState{MODE_ANALOG, digital, analog, "Switched to Analog Mode"},
                         HourlySwitchAlert(alert));

    COMPARE_JSON(store.held(settings::mode), Json("analog"));
    COMPARE_JSON(store.held(settings::digital_theme), Json(digital.toStdString()));
    COMPARE_JSON(store.held(settings::analog_theme), Json(analog.toStdString()));
    // The analog size about the digital window's centre.
    QCOMPARE(w.geometry(), QRect(140, 40, 260, 260));
    QCOMPARE(w.flash_active(), announced);
    if (announced)
        QCOMPARE(w.flash_reason(), QStringLiteral("Hourly Switch · Switched to Analog Mode"));
}

void TestWatchWindow::timer_sleeps_until_the_next_change() {
    // Away from the marks, so that no alert of its own runs.
    QDateTime now(QDate(2026, 6, 1), QTime(15, 7, 0, 250));
    WindowClocks clocks;
    clocks.wall = [&now] {
        return now;
    };
    double monotonic = 0.0;
    clocks.monotonic = [&monotonic] {
        return monotonic;
    };
    SettingsManager store;
    WatchWindow w(store, clocks);
    QTimer* timer = w.tick_timer();

    // The first shot comes at once; it ticks and sleeps to the card's next second.
    QTRY_COMPARE(timer->interval(), 750);
    QVERIFY(timer->isActive());

    // An alert takes every frame while it runs, and the sleep comes back once it is over.
    w.trigger_visual_flash(0.5, QStringLiteral("Live Preview"));
    QCOMPARE(timer->interval(), ANIMATION_FRAME_MS);
    monotonic = 1.0;
    now = now.addMSecs(100);
    w.grab();
    QVERIFY(!w.flash_active());
    QTRY_COMPARE(timer->interval(), 650);

    // A timer stopped by its caller stays stopped when an alert starts.
    timer->stop();
    w.trigger_visual_flash(0.5, QStringLiteral("Live Preview"));
    QVERIFY(!timer->isActive());
}

void TestWatchWindow::a_long_sleep_ends_when_the_clock_or_the_face_changes_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("longest_next_sleep");

    // The wall clock set to just before the half hour: read at once, 200 ms to the mark.
    QTest::newRow("wall clock stepped") << "step" << 200;
    // Seconds on: the card changes each second again; the sweep moves within a second.
    QTest::newRow("seconds switched on in the menu") << "action_show_seconds" << 750;
    QTest::newRow("the dial chosen in the menu") << "action_mode_analog" << 999;
}

// The card without seconds sleeps a minute at a time; what changes the clock or the face ends
// that sleep at once instead of up to a minute late.
void TestWatchWindow::a_long_sleep_ends_when_the_clock_or_the_face_changes() {
    QFETCH(QString, change);
    QFETCH(int, longest_next_sleep);

    QDateTime now(QDate(2026, 6, 1), QTime(15, 7, 20, 250));
    double monotonic = 0.0;
    WindowClocks clocks;
    clocks.wall = [&now] {
        return now;
    };
    clocks.monotonic = [&monotonic] {
        return monotonic;
    };
    SettingsManager store;
    store.set(settings::show_seconds, false);
    WatchWindow w(store, clocks);
    QTimer* timer = w.tick_timer();
    QTRY_COMPARE(timer->interval(), 39750);

    if (change != u"step") {
        const std::unique_ptr<QMenu> menu = w._build_context_menu();
        auto* action = menu->findChild<QAction*>(change);
        QVERIFY(action);
        action->trigger();
        QTRY_VERIFY(timer->interval() <= longest_next_sleep);
        return;
    }

    now = QDateTime(QDate(2026, 6, 1), QTime(15, 29, 59, 800));
    w._on_clock_changed();
    QTRY_COMPARE(timer->interval(), longest_next_sleep);
    QVERIFY(!w.flash_active());
    // The wake at the mark reads it and alerts.
    now = QDateTime(QDate(2026, 6, 1), QTime(15, 30));
    QTRY_VERIFY(w.flash_active());
    // The alert ends at its next frame; the window is not shown, so the frame is a grab.
    monotonic = 10.0;
    w.grab();
    QVERIFY(!w.flash_active());
    QTRY_VERIFY(timer->interval() > 1000);

    // Set back over the mark and forward again: it does not alert twice.
    now = QDateTime(QDate(2026, 6, 1), QTime(15, 29, 59, 900));
    w._on_clock_changed();
    QTRY_COMPARE(timer->interval(), 100);
    now = QDateTime(QDate(2026, 6, 1), QTime(15, 30, 0, 100));
    QTRY_COMPARE(timer->interval(), 59900);
    QVERIFY(!w.flash_active());
}

// Alerts come twice an hour at most; what the badge and the glow hold is not kept between.
void TestWatchWindow::an_alert_lets_go_of_its_pictures_when_it_ends() {
    double monotonic = 0.0;
    WindowClocks clocks;
    clocks.wall = [] {
        return QDateTime(QDate(2026, 6, 1), QTime(15, 7, 0, 250));
    };
    clocks.monotonic = [&monotonic] {
        return monotonic;
    };
    SettingsManager store;
    WatchWindow w(store, clocks);
    w.tick_timer()->stop();
    w.grab();
    const qsizetype face = w.held_image_bytes();
    QVERIFY(face > 0);

    w.trigger_visual_flash(1.0, QStringLiteral("Live Preview"));
    monotonic = 0.4;
    w.grab();
    QVERIFY(w.flash_active());
    QVERIFY(w.held_image_bytes() > face);

    monotonic = 5.0;
    w.grab();
    QVERIFY(!w.flash_active());
    QCOMPARE(w.held_image_bytes(), face);
}

void TestWatchWindow::failed_paint_does_not_break_the_next() {
    bool failing = true;
    WindowClocks clocks;
    clocks.wall = [&failing] {
        if (failing)
            throw std::runtime_error("clock unavailable");
        return QDateTime(QDate(2026, 6, 1), QTime(10, 9, 30, 250));
    };
    SettingsManager store;
    store.set_held(settings::mode, "analog");
    WatchWindow w(store, clocks);
    w.tick_timer()->stop();

    const QImage failed = w.grab().toImage();
    const QPoint centre(130, 130);
    QCOMPARE(qAlpha(failed.pixel(centre)), 0);

    failing = false;
    const QImage next = w.grab().toImage();
    QCOMPARE(qAlpha(next.pixel(centre)), 255);
    QCOMPARE(qAlpha(next.pixel(0, 0)), 0);
}

void TestWatchWindow::window_draws_the_time_of_its_clock() {
    WindowClocks clocks;
    clocks.wall = [] {
        return QDateTime(QDate(2026, 6, 1), QTime(10, 9, 30, 250));
    };
    SettingsManager store;
    store.set_held(settings::mode, "analog");
    store.set_held(settings::analog_theme, "classic_swiss");
    WatchWindow w(store, clocks);

    const QImage image = w.grab().toImage();
    QCOMPARE(image.size(), QSize(260, 260));
    const QColor hand(get_analog_theme(u"classic_swiss").second_hand_color);
    const QPointF centre(130.0, 130.0);

    // A smooth second hand at 30.25 s stands at 181.5 degrees; its mirror image at 178.5
    // degrees lies three pixels away at these distances and shows no hand.
    for (const double distance : {45.0, 60.0, 75.0}) {
        const QPoint on = along(centre, 181.5, distance);
        const QPoint mirror = along(centre, 178.5, distance);
        QVERIFY2(is_colour(image.pixel(on), hand, 40),
                 qPrintable(QStringLiteral("no hand at %1,%2").arg(on.x()).arg(on.y())));
        QVERIFY2(!is_colour(image.pixel(mirror), hand, 60),
                 qPrintable(QStringLiteral("hand at %1,%2").arg(mirror.x()).arg(mirror.y())));
    }
}

// Widgets need a QApplication, not just a QCoreApplication. The moc include that follows is
// required because the Q_OBJECT class is declared in a source file.
VELVIX_TEST_MAIN(TestWatchWindow, QApplication)

#include "tst_watch_window.moc"
