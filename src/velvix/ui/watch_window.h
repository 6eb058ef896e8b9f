#pragma once

#include "velvix/core/time_engine.h"
#include "velvix/ui/frame_decision.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>

class QColor;
class QContextMenuEvent;
class QDateTime;
class QMenu;
class QPainter;
class QRectF;
class QTimer;

namespace velvix {

class FaceLayers;
class HeldAlert;
class SettingsManager;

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
    // Starts an alert, or restarts the one that runs; without a duration the stored one.
    void trigger_visual_flash(std::optional<double> duration = std::nullopt,
                              const QString& reason = QString());
    void apply_auto_switch(const QString& new_mode, const QString& new_dig_theme = QString(),
                           const QString& new_ana_theme = QString(),
                           const QString& reason = QString());
    void _update_window_flags();
    void _apply_geometry(bool center_on_existing = false);

    // Both dialogs run modally over the window; the clock keeps ticking behind them.
    void _open_settings_dialog();
    // Re-applies flags and geometry from the store, which Apply has just written; the
    // payload itself is not needed here.
    void _on_settings_updated(const nlohmann::ordered_json& settings_dict);
    void _open_about_dialog();

    // The right-click menu as it would open now: built afresh from the store, parented to the
    // window, not yet shown. Its entries run the quick setters below.
    std::unique_ptr<QMenu> _build_context_menu();
    void _set_digital_theme(const QString& key);
    void _set_analog_theme(const QString& key);
    // Stores the style and previews it at once, whether or not interval alerts are on.
    void _set_flash_style(const QString& key);
    void _toggle_always_on_top(bool checked);
    void _set_scale(double scale);
    void _set_opacity(double opacity);

    SettingsManager& settings() const { return sm; }
    QTimer* tick_timer() const { return timer; }

    // The running alert as the window holds it, read-only.
    bool flash_active() const { return _flash_active; }
    double flash_start_time() const { return _flash_start_time; }
    double flash_duration() const { return _flash_duration; }
    const QString& flash_reason() const { return _flash_reason; }
    // Bytes of the images the window holds for its face and its alert badge.
    qsizetype held_image_bytes() const;
    // What the badge of the running alert shows at `snapshot`.
    QString badge_text_for(const TimeSnapshot& snapshot) const;

    // The alert drawn over a face, in the stored palette, intensity and style; callable on any
    // painter, so frames can be drawn without running an alert. For the window's own
    // painting frames, with `held` the badge's text and the ambient glow come from what it
    // holds.
    void _render_flash_overlay(QPainter& painter, const QRectF& rect, double progress,
                               const TimeSnapshot& snapshot, const QString& mode,
                               HeldAlert* held = nullptr) const;
    // With `held`, the ambient glow and the outline are laid from what it holds.
    static void _render_aurora_sweep(QPainter& painter, const QRectF& rect, double progress,
                                     const QColor& primary, const QColor& secondary,
                                     const QColor& glow, double intensity, const QString& mode,
                                     HeldAlert* held = nullptr);
    static void _render_particle_sparkles(QPainter& painter, const QRectF& rect, double progress,
                                          const QColor& primary, const QColor& secondary,
                                          const QColor& glow, double intensity, const QString& mode,
                                          HeldAlert* held = nullptr);
    static void _render_breathing_halo(QPainter& painter, const QRectF& rect, double progress,
                                       const QColor& primary, const QColor& secondary,
                                       const QColor& glow, double intensity, const QString& mode);
    static void _render_holographic_scan(QPainter& painter, const QRectF& rect, double progress,
                                         const QColor& primary, const QColor& secondary,
                                         const QColor& glow, double intensity, const QString& mode,
                                         HeldAlert* held = nullptr);

public slots:
    void _on_tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    WatchWindow(SettingsManager* shared_store, WindowClocks clocks);

    TimeSnapshot _capture() const;
    double _monotonic_now() const;
    bool _is_digital() const;
    QString _stored_mode() const;

    void _auto_switch_step(const TimeSnapshot& snapshot, const QString& mode);
    void _alert_step(const TimeSnapshot& snapshot);
    FaceSettings _face_settings() const;
    // The tick's last step: a repaint of what the tick's time changes on screen, if anything.
    void _request_repaint(const TimeSnapshot& snapshot);
    // Remembers what a paint of `painted` put on screen, unless the paint left some of the
    // change it showed undrawn; then the next tick repaints the whole window.
    void _note_painted(const QRegion& painted, const FrameKey& shown);
    void _paint_face(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                     const FaceSettings& settings);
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
    std::unique_ptr<FaceLayers> _layers;
    std::unique_ptr<HeldAlert> _held_alert;
    // The frame on screen, and the time of the tick whose repaint has not been painted yet.
    std::optional<FrameKey> _painted_key;
    std::optional<TimeSnapshot> _tick_snapshot;
};

} // namespace velvix
