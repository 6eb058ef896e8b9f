/*
 * Shows the clock face in a frameless window that a 16 ms timer keeps repainting, with its mode,
 * size, position and opacity read from a settings store. A tick only schedules a repaint; the
 * paint event reads the clock and the mode itself and hands both to the digital or analog
 * renderer. Changes go through the store first and are then applied from it, so a setting has to
 * be written before the geometry is refreshed. Dragging and re-centring write the new position
 * back.
 */
#include "velvix/ui/watch_window.h"

#include "velvix/config.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/time_engine.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/ui/analog_renderer.h"
#include "velvix/ui/digital_renderer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velvix {

namespace {

// Users pick 0.8 to 2.0; anything outside this band came from a hand-edited file.
constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 10.0;
constexpr double kDefaultScale = 1.0;
constexpr double kDefaultOpacity = 1.0;
constexpr int kCoordinateLimit = QWIDGETSIZE_MAX;
constexpr int kTickIntervalMs = 16;

// NaN is caught first because it passes through clamp unchanged, and casting it to int later would
// be undefined. Infinity ends at 10.0, and zero or a negative scale at 0.1.
double sane_scale(double scale) {
    if (std::isnan(scale))
        return kDefaultScale;
    return std::clamp(scale, kMinScale, kMaxScale);
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

QSize window_size_for(FaceKind face, double scale) {
    const double s = sane_scale(scale);
    const bool digital = face == FaceKind::Digital;
    const double base_w = digital ? DIGITAL_BASE_WIDTH : ANALOG_BASE_WIDTH;
    const double base_h = digital ? DIGITAL_BASE_HEIGHT : ANALOG_BASE_HEIGHT;
    return {static_cast<int>(base_w * s), static_cast<int>(base_h * s)};
}

// A 200 pixel wide window at x 100 has its integer centre at 199, so one 301 wide starts at 48.5,
// truncated to 48.
QPoint centred_top_left(const QRect& current, const QSize& size) {
    const QPoint c = current.center();
    return {window_coordinate(c.x() - size.width() / 2.0),
            window_coordinate(c.y() - size.height() / 2.0)};
}

int window_coordinate(double value) {
    if (std::isnan(value))
        return 0;
    const double limit = kCoordinateLimit;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

WatchWindow::WatchWindow(SettingsManager& settings_manager, WindowClocks clocks)
    : WatchWindow(&settings_manager, std::move(clocks)) {}

WatchWindow::WatchWindow()
    : WatchWindow(nullptr, WindowClocks{}) {}

// The member `_owned_store` must stay declared before `sm`: members are initialised in declaration
// order, and without a shared store `sm` binds to the object just made there.
WatchWindow::WatchWindow(SettingsManager* shared_store, WindowClocks clocks)
    : QWidget(nullptr)
    , _owned_store(shared_store ? nullptr : std::make_unique<SettingsManager>())
    , sm(shared_store ? *shared_store : *_owned_store)
    , _clocks(std::move(clocks)) {
    setWindowTitle(APP_NAME);
    if (QFileInfo(ICON_PATH()).isFile())
        setWindowIcon(QIcon(ICON_PATH()));
    setAttribute(Qt::WA_TranslucentBackground);
    _update_window_flags();
    _apply_geometry(false);

    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &WatchWindow::_on_tick);
    timer->start(kTickIntervalMs);
}

// Defined here because deleting the owned store needs the full type of SettingsManager, which the
// header only forward-declares.
WatchWindow::~WatchWindow() = default;

TimeSnapshot WatchWindow::_capture() const {
    if (_clocks.wall)
        return TimeEngine::snapshot_of(_clocks.wall());
    return TimeEngine::capture_now();
}

// The steady clock does not jump when the system time is changed, so differences between two
// readings stay usable as durations.
double WatchWindow::_monotonic_now() const {
    if (_clocks.monotonic)
        return _clocks.monotonic();
    using seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool WatchWindow::_is_digital() const {
    return sm.text_equals("mode", "digital");
}

QString WatchWindow::_stored_mode() const {
    return sm.get_text("mode");
}

// The mode is stored before the geometry is applied, since _apply_geometry reads it back to choose
// the size. Setting the current mode again changes nothing, not even the position.
void WatchWindow::set_mode(const QString& mode) {
    if (sm.text_equals("mode", utf8(mode)))
        return;
    sm.set("mode", utf8(mode));
    _apply_geometry(true);
    update();
}

void WatchWindow::_update_window_flags() {
    Qt::WindowFlags wanted = Qt::FramelessWindowHint | Qt::SubWindow;
    if (sm.get_bool("always_on_top", true))
        wanted |= Qt::WindowStaysOnTopHint;
    // A window without a parent always reports the Window bit on top of what it was given;
    // comparing against the bare flags would re-set them on every call, and re-setting the
    // flags of a shown window hides it.
    const Qt::WindowFlags as_reported = wanted | Qt::Window;
    // After a change of flags a visible window stays hidden until it is shown again, which this
    // method does not do.
    if (windowFlags() != as_reported)
        setWindowFlags(wanted);
}

void WatchWindow::_apply_geometry(bool center_on_existing) {
    const FaceKind face = _is_digital() ? FaceKind::Digital : FaceKind::Analog;
    const QSize size = window_size_for(face, sm.get_real("scale", kDefaultScale));

    QPoint top_left;
    if (center_on_existing) {
        top_left = centred_top_left(geometry(), size);
    } else {
        top_left = {window_coordinate(sm.get_real("window_x", 100.0)),
                    window_coordinate(sm.get_real("window_y", 100.0))};
    }

    // The previous call left minimum and maximum at the old fixed size, which would hold
    // setGeometry to it; both are opened first and fixed again afterwards.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(QRect(top_left, size));
    setFixedSize(size);

    double opacity = sm.get_real("opacity", kDefaultOpacity);
    if (!std::isfinite(opacity))
        opacity = kDefaultOpacity;
    setWindowOpacity(opacity);

    // Centring can move the corner, so it is written back; a later call that starts from the
    // stored position then finds the window where it is now.
    sm.set("window_x", top_left.x());
    sm.set("window_y", top_left.y());
}

// Both steps see the same instant. The paint that update() schedules comes later and captures its
// own time.
void WatchWindow::_on_tick() {
    const TimeSnapshot snapshot = _capture();
    const QString mode = _stored_mode();
    _auto_switch_step(snapshot, mode);
    _alert_step(snapshot);
    update();
}

void WatchWindow::_auto_switch_step(const TimeSnapshot& /*snapshot*/, const QString& /*mode*/) {
    // The hourly switch arrives together with the alert cycle.
}

void WatchWindow::_alert_step(const TimeSnapshot& /*snapshot*/) {
    // The interval alerts arrive together with the alert cycle.
}

void WatchWindow::_paint_alert(QPainter& /*painter*/, const QRectF& /*rect*/,
                               const TimeSnapshot& /*snapshot*/, const QString& /*mode*/) {
    // Drawn over the face once the alert cycle exists; until then no alert ever starts.
}

void WatchWindow::_paint_face(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                              const QString& mode) const {
    // Any other mode text falls to the analog face, just as _apply_geometry gives it the analog
    // size.
    if (mode == MODE_DIGITAL) {
        const DigitalTheme& theme = get_digital_theme(sm.get_text("digital_theme"));
        DigitalRenderer::render(painter, rect, snapshot, theme, sm.get_bool("use_24h_format"),
                                sm.get_bool("show_seconds", true), sm.get_bool("show_date", true),
                                sm.get_bool("show_day_of_week", true));
    } else {
        const AnalogTheme& theme = get_analog_theme(sm.get_text("analog_theme"));
        AnalogRenderer::render(painter, rect, snapshot, theme, sm.get_bool("show_seconds", true),
                               sm.get_bool("smooth_second_hand", true),
                               sm.get_bool("show_date", true));
    }
}

void WatchWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF rect(this->rect());

    // Nothing may escape into the toolkit's event dispatch; a failed paint just leaves what
    // it drew, and the next tick paints afresh. The guard also covers reading the clock,
    // which a caller may supply.
    try {
        const TimeSnapshot snapshot = _capture();
        const QString mode = _stored_mode();
        _paint_face(painter, rect, snapshot, mode);
        if (_flash_active)
            _paint_alert(painter, rect, snapshot, mode);
    } catch (...) {
    }
}

void WatchWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !sm.get_bool("locked_position")) {
        // The offset of the cursor within the window: a press at (520, 340) on a window at (500,
        // 300) keeps (20, 40), so a move to (600, 400) puts the window at (580, 360).
        _drag_pos = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void WatchWindow::mouseMoveEvent(QMouseEvent* event) {
    // The left button must be the only one held, and the lock is checked again, so locking the
    // position in mid-drag stops the window.
    if (_drag_pos && event->buttons() == Qt::LeftButton && !sm.get_bool("locked_position")) {
        move(event->globalPosition().toPoint() - *_drag_pos);
        sm.set("window_x", x());
        sm.set("window_y", y());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

// The release of any button ends the drag; moving again takes a new left press.
void WatchWindow::mouseReleaseEvent(QMouseEvent* event) {
    _drag_pos.reset();
    QWidget::mouseReleaseEvent(event);
}

// Qt sends this event in place of the second press, so no drag offset is taken and the window does
// not follow the cursor after the switch.
void WatchWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        set_mode(_is_digital() ? MODE_ANALOG : MODE_DIGITAL);
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace velvix
