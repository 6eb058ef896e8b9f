#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QDateTime;
class QPainter;
class QRectF;
class QTimer;

namespace velvix {

class SettingsManager;
struct TimeSnapshot;

// Where the window reads the time. Tests put the window at any instant without waiting.
struct WindowClocks {
    std::function<QDateTime()> wall;   // local wall clock; empty means the system clock
    std::function<double()> monotonic; // seconds from any fixed origin; empty means steady clock
};

enum class FaceKind { Digital, Analog };

// The window's size for a face at a scale: the base size times the scale, truncated toward
// zero. Scales far outside anything a user can pick are clamped first, so the size stays
// within what the toolkit accepts.
QSize window_size_for(FaceKind face, double scale);
// The top-left corner that puts a window of `size` about the centre of `current`, with the
// centre halved the toolkit's integer way and the offset truncated toward zero.
QPoint centred_top_left(const QRect& current, const QSize& size);
// A stored coordinate as a window position: truncated toward zero and kept far enough inside
// the int range that the window's right and bottom edges still fit.
int window_coordinate(double value);

// The gadget: a frameless, translucent top-level window that shows the clock face.
class WatchWindow : public QWidget {
    Q_OBJECT

public:
    // The store is shared: its owner keeps it alive for the window's life.
    explicit WatchWindow(SettingsManager& settings_manager, WindowClocks clocks = {});
    // Without a store the window makes and owns one.
    WatchWindow();
    ~WatchWindow() override;

    void set_mode(const QString& mode);
    void _update_window_flags();
    void _apply_geometry(bool center_on_existing = false);

    SettingsManager& settings() const { return sm; }
    QTimer* tick_timer() const { return timer; }

public slots:
    void _on_tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    WatchWindow(SettingsManager* shared_store, WindowClocks clocks);

    TimeSnapshot _capture() const;
    double _monotonic_now() const;
    bool _is_digital() const;
    QString _stored_mode() const;

    void _auto_switch_step(const TimeSnapshot& snapshot, const QString& mode);
    void _alert_step(const TimeSnapshot& snapshot);
    void _paint_face(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                     const QString& mode) const;
    void _paint_alert(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                      const QString& mode);

    std::unique_ptr<SettingsManager> _owned_store;
    SettingsManager& sm;
    WindowClocks _clocks;
    std::optional<QPoint> _drag_pos;
    bool _flash_active = false;
    double _flash_start_time = 0.0;
    double _flash_duration = 1.5;
    QString _flash_reason;
    QTimer* timer = nullptr;
};

} // namespace velvix
