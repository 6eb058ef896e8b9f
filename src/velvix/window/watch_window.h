#pragma once

#include "velvix/core/alarm_engine.h"
#include "velvix/core/date_names.h"
#include "velvix/core/local_clock.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/frame_decision.h"
#include "velvix/window/menu_host.h"
#include "velvix/window/window_placement.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>

class QColor;
class QContextMenuEvent;
class QDateTime;
class QMenu;
class QPainter;
class QRectF;
class QTimer;

namespace velvix {

class ChimePlayer;
class FaceLayers;
class GadgetTray;
class HeldAlert;
class WallClockWatch;
class SettingsDialog;
class SettingsManager;
struct NextState;
struct TimeSnapshot;

// How long an alarm rings when nobody dismisses it, and how often its chime sounds meanwhile.
inline constexpr double ALARM_RING_SECONDS = 60.0;
inline constexpr double ALARM_CHIME_INTERVAL_SECONDS = 4.0;

// Whether an hourly switch asks for its alert: the tick's only while interval alerts are on,
// the settings dialog's test always.
enum class HourlySwitchAlert { WhenIntervalAlertsOn, Always };

// Where the window reads the time. Tests put the window at any instant without waiting.
struct WindowClocks {
    std::function<QDateTime()> wall;   // local wall clock; empty means the system clock
    std::function<double()> monotonic; // seconds from any fixed origin; empty means steady clock
};

// The gadget: a frameless, translucent top-level window that shows the clock face.
class WatchWindow : public QWidget, public MenuHost {
    Q_OBJECT

public:
    // The store is shared: its owner keeps it alive for the window's life.
    explicit WatchWindow(SettingsManager& settings_manager, WindowClocks clocks = {});
    // Without a store the window makes and owns one.
    WatchWindow();
    ~WatchWindow() override;

    void set_mode(const QString& mode) override;
    // What shapes the face changed: it is repainted, and a sleep armed for the face as it was
    // ends now, so a face that starts to move (a sweep after the card) moves at once.
    void _refresh() override;
    // Starts an alert, or restarts the one that runs; without a duration the stored one.
    void trigger_visual_flash(std::optional<double> duration = std::nullopt,
                              const QString& reason = QString()) override;
    void apply_auto_switch(const QString& new_mode, const QString& new_dig_theme = QString(),
                           const QString& new_ana_theme = QString(),
                           const QString& reason = QString());
    // One hourly switch as the engine computed it: the themes stored, the mode switched where
    // it differs, and the alert that announces it.
    void _run_hourly_switch(const NextState& next, HourlySwitchAlert alert);
    // The alert of a switch: the dialog's test shows its switch as a preview, and only this.
    void _announce_hourly_switch(const NextState& next);
    void _update_window_flags();
    void _apply_geometry(bool center_on_existing = false);

    // Both dialogs run modally over the window; the clock keeps ticking behind them.
    void _open_settings_dialog() override;
    void _open_alarms() override;
    // What the dialog asks of the gadget: Apply re-shapes it, the two test buttons play an
    // alert or take an hourly switch on it.
    void _connect_settings_dialog(SettingsDialog& dialog);
    // Re-applies flags and geometry from the store, which Apply has just written; the
    // payload itself is not needed here.
    void _on_settings_updated(const nlohmann::ordered_json& settings_dict);
    // Flags, size, place and opacity as the store reads now: applied dialog choices or a
    // preview of them, which keep the window's centre, or what another process stored, which
    // brings its place too.
    enum class Placing { KeepCentre, StoredPlace };
    void _show_settings(Placing placing);
    void _open_about_dialog() override;

    // The right-click menu as it would open now: built afresh from the store, parented to the
    // window, not yet shown. Its entries run the quick setters below.
    std::unique_ptr<QMenu> _build_context_menu();
    void _set_digital_theme(const QString& key) override;
    void _set_analog_theme(const QString& key) override;
    // Stores the style and previews it at once, whether or not interval alerts are on.
    void _set_flash_style(const QString& key) override;
    void _toggle_always_on_top(bool checked) override;
    void _toggle_keep_below(bool checked) override;
    void _toggle_click_through(bool checked) override;
    [[nodiscard]] bool clicks_pass_through() const override;
    [[nodiscard]] bool tray_available() const override;
    // Whether the tray icon shows now.
    [[nodiscard]] bool tray_shown() const;
    void _set_scale(double scale) override;
    void _set_opacity(double opacity) override;

    // Brings the gadget to the user's eye: shown, raised and playing a short alert, for a second
    // start that found this one running.
    void present_to_user() override;
    // Moves a window that is not wholly on the screens onto the nearest one, and stores where.
    void _keep_on_screen();
    // A ringing alarm: a click or the menu dismisses it, or snoozes it for five minutes.
    [[nodiscard]] bool alarm_ringing() const override { return _ringing.has_value(); }
    void dismiss_alarm() override;
    void snooze_alarm() override;
    // When the next alarm rings, as the menu tells it; empty when none is set.
    [[nodiscard]] QString next_alarm_text() override;

    SettingsManager& settings() const override { return sm; }
    QWidget& menu_parent() override { return *this; }
    QTimer* tick_timer() const { return timer; }
    // Answers whether a system tray runs, in place of asking the desktop.
    void set_tray_check(std::function<bool()> available) { _tray_available = std::move(available); }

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

    // Puts the window at its default place on the primary screen and stores it there, also
    // where the position is locked: the user asked for it by name.
    void reset_position();

public slots:
    // Shows what the store holds now, after another process changed it.
    void apply_stored_settings();
    // One tick: the alert and switch steps, then what to repaint. It does not arm the timer.
    void _on_tick();
    // The wall clock stepped, the machine resumed or the zone changed: the face is read again
    // now, with the zone's offset looked up afresh, and not when the sleep would have ended.
    void _on_clock_changed();
    // Opens the settings dialog once the event loop runs again, so that the caller (a request
    // from another start) returns first; a settings dialog already open is raised instead.
    void open_studio();

private slots:
    // The timer's shot: a tick, then the timer armed for the next change.
    void _on_wake();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The steps of one tick at `snapshot`; gives the face settings the repaint was decided for.
    FaceSettings _tick(const TimeSnapshot& snapshot);
    WatchWindow(SettingsManager* shared_store, WindowClocks clocks);

    TimeSnapshot _capture() const;
    double _monotonic_now() const;
    bool _is_digital() const;
    QString _stored_mode() const;

    void _auto_switch_step(const TimeSnapshot& snapshot, const QString& mode);
    void _alert_step(const TimeSnapshot& snapshot);
    void _alarm_step(const TimeSnapshot& snapshot);
    enum class SettingsPage { First, Alarms };
    void _run_settings_dialog(SettingsPage page);
    void _start_ringing(const Alarm& alarm);
    void _stop_ringing();
    // The stored alarms, read again only when their text changed; what cannot be read is said
    // once on stderr.
    const QList<Alarm>& _stored_alarms();
    void _follow_screen_changes();
    FaceSettings _face_settings() const;
    // The tick's last step: a repaint of what the tick's time changes on screen, if anything.
    void _request_repaint(const TimeSnapshot& snapshot, const FaceSettings& face);
    // Remembers what a paint of `painted` put on screen, unless the paint left some of the
    // change it showed undrawn; then the next tick repaints the whole window.
    void _note_painted(const QRegion& painted, const FrameKey& shown);
    void _paint_face(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                     const FaceSettings& settings);
    void _paint_alert(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                      const QString& mode);
    // The alert is over: what it held is let go of.
    void _end_alert();
    // With the chime on, it is loaded ahead of the next alert, and sounds with it.
    void _prepare_chime();
    void _sound_chime();
    // The tray icon shows while it is chosen, or while clicks pass through, where a tray runs.
    void _update_tray();
    [[nodiscard]] bool _tray_icon_chosen() const;

    std::unique_ptr<SettingsManager> _owned_store;
    // Whether a system tray runs; tests answer for a desktop they do not have.
    std::function<bool()> _tray_available;
    SettingsManager& sm;
    WindowClocks _clocks;
    // Read from const members too: it only keeps the zone's offset between readings.
    mutable LocalClock _local_clock;
    WallClockWatch* _clock_watch = nullptr;
    // Each step's reading of the tick before, so a step sees the clock pass a mark even when
    // no tick lands on it; kept while the step is switched off, so switching it on mid-hour
    // reports nothing stale.
    std::optional<TimeSnapshot> _previous_switch_tick;
    std::optional<TimeSnapshot> _previous_alert_tick;
    // The marks this window reported; another window on the same clock reports its own.
    HourlyAutoSwitchEngine _hourly_switch;
    IntervalAlertEngine _interval_alerts;
    // A mark reported while another alert ran, and the wall-clock second it was reported in:
    // it plays if that alert ends within the same second.
    std::optional<std::pair<QString, qint64>> _held_mark;
    AlarmEngine _alarm_engine;
    std::optional<TimeSnapshot> _previous_alarm_tick;
    double _previous_alarm_monotonic = 0.0;
    // The stored text the alarms were read from, as the store holds it.
    std::string _alarms_text;
    QList<Alarm> _alarms;
    bool _alarms_read = false;
    struct Ringing {
        Alarm alarm;
        double started = 0.0;
        double chimed = 0.0;
    };
    std::optional<Ringing> _ringing;
    // Alarms due while another rang, each rung in turn.
    QList<Alarm> _waiting_alarms;
    std::optional<QPoint> _drag_pos;
    bool _flash_active = false;
    double _flash_start_time = 0.0;
    double _flash_duration = 1.5;
    QString _flash_reason;
    QTimer* timer = nullptr;
    // Whether the gadget hints were asked of the window manager since the window was last shown.
    bool _hints_requested = false;
    std::unique_ptr<FaceLayers> _layers;
    std::unique_ptr<HeldAlert> _held_alert;
    // The names of the locale's time settings, read once: the environment stays as it started.
    DateNames _system_date_names;
    ChimePlayer* _chime = nullptr;
    GadgetTray* _tray = nullptr;
    // The frame on screen, and the time of the tick whose repaint has not been painted yet.
    std::optional<FrameKey> _painted_key;
    std::optional<TimeSnapshot> _tick_snapshot;
};

} // namespace velvix
