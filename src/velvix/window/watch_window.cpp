#include "velvix/window/watch_window.h"

#include "velvix/alerts/alert_geometry.h"
#include "velvix/alerts/alert_overlay.h"
#include "velvix/alerts/alert_styles.h"
#include "velvix/alerts/chime_player.h"
#include "velvix/alerts/held_alert.h"
#include "velvix/core/alarm_list.h"
#include "velvix/core/asset_paths.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/identity.h"
#include "velvix/core/next_alarm.h"
#include "velvix/core/option_catalogues.h"
#include "velvix/core/setting_values.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/time_engine.h"
#include "velvix/core/time_locale.h"
#include "velvix/core/utf8.h"
#include "velvix/core/wall_clock_watch.h"
#include "velvix/dialogs/about_dialog.h"
#include "velvix/dialogs/dialog_placement.h"
#include "velvix/dialogs/settings_dialog.h"
#include "velvix/faces/analog_renderer.h"
#include "velvix/faces/digital_renderer.h"
#include "velvix/faces/face_layers.h"
#include "velvix/faces/wake_plan.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/window/context_menu.h"
#include "velvix/window/desktop_hints.h"
#include "velvix/window/gadget_tray.h"

#include <QBackingStore>
#include <QColor>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

namespace velvix {

namespace {

bool on_wayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Where the window sits is the program's own matter only on a desktop that lets it say so and
// that the user sees: not under Wayland, where the compositor places it, nor on the offscreen
// platform, whose one screen is an invention of the plugin.
bool places_itself() {
    const QString platform = QGuiApplication::platformName();
    return !on_wayland() && platform != u"offscreen" && platform != u"minimal";
}

QList<QRect> available_areas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

} // namespace

WatchWindow::WatchWindow(SettingsManager& settings_manager, WindowClocks clocks)
    : WatchWindow(&settings_manager, std::move(clocks)) {}

WatchWindow::WatchWindow()
    : WatchWindow(nullptr, WindowClocks{}) {}

WatchWindow::WatchWindow(SettingsManager* shared_store, WindowClocks clocks)
    : QWidget(nullptr)
    , _owned_store(shared_store ? nullptr : std::make_unique<SettingsManager>())
    , sm(shared_store ? *shared_store : *_owned_store)
    , _clocks(std::move(clocks))
    , _layers(std::make_unique<FaceLayers>())
    , _held_alert(std::make_unique<HeldAlert>()) {
    _system_date_names = DateNames(time_locale(QProcessEnvironment::systemEnvironment()));
    setWindowTitle(APP_NAME);
    if (QFileInfo(ICON_PATH()).isFile())
        setWindowIcon(QIcon(ICON_PATH()));
    setAttribute(Qt::WA_TranslucentBackground);
    _update_window_flags();
    _apply_geometry(false);
    _follow_screen_changes();

    _clock_watch = new WallClockWatch(this);
    connect(_clock_watch, &WallClockWatch::changed, this, &WatchWindow::_on_clock_changed);
    // One shot at a time, armed for the next instant the picture can change.
    timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &WatchWindow::_on_wake);
    timer->start(0);

    _chime = new ChimePlayer(get_asset_path(QStringLiteral("chime.wav")), this);
    _prepare_chime();
    _update_tray();
}

WatchWindow::~WatchWindow() = default;

void WatchWindow::_prepare_chime() {
    if (sm.get(settings::sound_hourly_chime))
        _chime->prepare();
}

void WatchWindow::_sound_chime() {
    if (sm.get(settings::sound_hourly_chime))
        _chime->play(sm.get(settings::chime_volume));
}

TimeSnapshot WatchWindow::_capture() const {
    if (_clocks.wall)
        return TimeEngine::snapshot_of(_clocks.wall());
    return _local_clock.now();
}

double WatchWindow::_monotonic_now() const {
    if (_clocks.monotonic)
        return _clocks.monotonic();
    using seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool WatchWindow::_is_digital() const {
    return sm.is(settings::mode, "digital");
}

QString WatchWindow::_stored_mode() const {
    return sm.get(settings::mode);
}

void WatchWindow::set_mode(const QString& mode) {
    if (sm.is(settings::mode, utf8(mode)))
        return;
    sm.set(settings::mode, mode);
    _apply_geometry(true);
    _refresh();
}

void WatchWindow::trigger_visual_flash(std::optional<double> duration, const QString& reason) {
    // An alert draws every frame: a sleeping timer is woken for it. A stopped one stays
    // stopped, for callers that drive the ticks themselves.
    if (timer && timer->isActive())
        timer->start(ANIMATION_FRAME_MS);
    _flash_active = true;
    _flash_start_time = _monotonic_now();
    _flash_duration = duration ? *duration : sm.get(settings::flash_duration);
    _flash_reason = reason;
    update();
}

void WatchWindow::apply_auto_switch(const QString& new_mode, const QString& new_dig_theme,
                                    const QString& new_ana_theme, const QString& /*reason*/) {
    if (!new_dig_theme.isEmpty())
        sm.set(settings::digital_theme, new_dig_theme);
    if (!new_ana_theme.isEmpty())
        sm.set(settings::analog_theme, new_ana_theme);
    if (!sm.is(settings::mode, utf8(new_mode)))
        set_mode(new_mode);
    else
        _refresh();
}

void WatchWindow::_run_hourly_switch(const NextState& next, HourlySwitchAlert alert) {
    apply_auto_switch(next.mode, next.digital_theme, next.analog_theme, next.description);
    if (alert == HourlySwitchAlert::Always || sm.get(settings::interval_flash_enabled))
        _announce_hourly_switch(next);
}

void WatchWindow::_announce_hourly_switch(const NextState& next) {
    trigger_visual_flash(std::nullopt, QStringLiteral("Hourly Switch · ") + next.description);
    _sound_chime();
}

void WatchWindow::_update_window_flags() {
    Qt::WindowFlags wanted = Qt::FramelessWindowHint | Qt::SubWindow;
    // Below the windows, as a desktop widget, wins over a stored always-on-top: the two
    // exclude each other, and a hand-edited file may hold both.
    if (sm.get(settings::keep_below))
        wanted |= Qt::WindowStaysOnBottomHint;
    else if (sm.get(settings::always_on_top))
        wanted |= Qt::WindowStaysOnTopHint;
    // A window manager's frame round the window would still take the clicks the window lets
    // through, so a window that takes none is left unmanaged, with no frame.
    if (clicks_pass_through())
        wanted |= Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint;
    // A window without a parent always reports the Window bit on top of what it was given;
    // comparing against the bare flags would re-set them on every call, and re-setting the
    // flags of a shown window hides it.
    const Qt::WindowFlags as_reported = wanted | Qt::Window;
    if (windowFlags() != as_reported)
        setWindowFlags(wanted);
    // An unparented sub-window is not among the window types that the toolkit lets end the
    // program, and every change of flags clears the mark again; closing the program's one
    // window must still end it.
    setAttribute(Qt::WA_QuitOnClose);
}

void WatchWindow::_apply_geometry(bool center_on_existing) {
    const FaceKind face = _is_digital() ? FaceKind::Digital : FaceKind::Analog;
    const QSize size = window_size_for(face, sm.get(settings::scale));

    const QPoint stored{window_coordinate(sm.get(settings::window_x)),
                        window_coordinate(sm.get(settings::window_y))};
    QPoint top_left = center_on_existing ? centred_top_left(geometry(), size) : stored;
    if (places_itself()) {
        if (const auto on_screen = position_on_screens(QRect(top_left, size), available_areas()))
            top_left = *on_screen;
    }

    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(QRect(top_left, size));
    setFixedSize(size);

    setWindowOpacity(usable_opacity(sm.get(settings::opacity)));

    // A preview is shown, not stored: the place it takes is stored once it is applied.
    if (sm.previewing())
        return;
    // A Wayland compositor places the window itself and never tells where, so the position
    // the window believes it has means nothing there; the stored one is kept for the next
    // start on X11.
    const QPoint kept = on_wayland() ? stored : top_left;
    sm.set(settings::window_x, kept.x());
    sm.set(settings::window_y, kept.y());
}

void WatchWindow::_keep_on_screen() {
    if (!places_itself())
        return;
    const auto on_screen = position_on_screens(geometry(), available_areas());
    if (!on_screen)
        return;
    move(*on_screen);
    sm.set(settings::window_x, on_screen->x());
    sm.set(settings::window_y, on_screen->y());
}

void WatchWindow::_follow_screen_changes() {
    // The toolkit may still be moving the window off a screen that went away when it reports
    // the change, so the check runs once the event loop has settled that.
    const auto recheck = [this] {
        QTimer::singleShot(0, this, &WatchWindow::_keep_on_screen);
    };
    const auto watch = [this, recheck](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, recheck);
        connect(screen, &QScreen::geometryChanged, this, recheck);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [watch, recheck](QScreen* screen) {
        watch(screen);
        recheck();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, recheck);
}

void WatchWindow::present_to_user() {
    show();
    raise();
    activateWindow();
    trigger_visual_flash(std::nullopt, QStringLiteral("Live Preview"));
}

void WatchWindow::showEvent(QShowEvent* event) {
    // Sent just before the window is mapped, which is when a window manager reads the hints;
    // every change of flags maps the window afresh. Once the manager shows it, they are asked
    // for again.
    if (QWindow* handle = windowHandle()) {
        set_gadget_desktop_hints(*handle, HintMoment::BeforeMap);
        _hints_requested = false;
        handle->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

bool WatchWindow::eventFilter(QObject* watched, QEvent* event) {
    QWindow* handle = windowHandle();
    if (watched == handle && event->type() == QEvent::Expose && handle->isExposed() &&
        !_hints_requested) {
        _hints_requested = true;
        set_gadget_desktop_hints(*handle, HintMoment::Managed);
    }
    return QWidget::eventFilter(watched, event);
}

void WatchWindow::_open_settings_dialog() {
    _run_settings_dialog(SettingsPage::First);
}

void WatchWindow::_open_alarms() {
    _run_settings_dialog(SettingsPage::Alarms);
}

void WatchWindow::_run_settings_dialog(SettingsPage page) {
    SettingsDialog dialog(sm, this);
    if (page == SettingsPage::Alarms)
        dialog.show_alarms();
    // Beside the gadget, not over it: the test buttons and Apply act on it while it shows.
    fit_beside(dialog, *this);
    _connect_settings_dialog(dialog);
    dialog.exec();
}

void WatchWindow::_connect_settings_dialog(SettingsDialog& dialog) {
    connect(&dialog, &SettingsDialog::sig_settings_changed, this,
            &WatchWindow::_on_settings_updated);
    connect(&dialog, &SettingsDialog::sig_preview_alert, this,
            [this](double duration, const QString& reason) {
                trigger_visual_flash(duration, reason);
                _sound_chime();
            });
    // The dialog previews the switch it computed; the gadget shows it and announces it, and
    // stores it only if the dialog's choices are applied.
    connect(&dialog, &SettingsDialog::sig_test_hourly_switch, this,
            &WatchWindow::_announce_hourly_switch);
    connect(&dialog, &SettingsDialog::sig_preview_changed, this,
            [this] { _show_settings(Placing::KeepCentre); });
}

void WatchWindow::_on_settings_updated(const nlohmann::ordered_json& /*settings_dict*/) {
    _show_settings(Placing::KeepCentre);
}

void WatchWindow::apply_stored_settings() {
    // The stored place, which the other process may have changed.
    _show_settings(Placing::StoredPlace);
}

void WatchWindow::_show_settings(Placing placing) {
    const bool shown = isVisible();
    _update_tray();
    _update_window_flags();
    _apply_geometry(placing == Placing::KeepCentre);
    // A change of flags hides the window; showing it again is harmless when it did not. The
    // dialog's choices always end with the window shown.
    if (placing == Placing::KeepCentre || shown)
        show();
    _refresh();
}

void WatchWindow::_open_about_dialog() {
    AboutDialog dialog(this);
    fit_beside(dialog, *this);
    dialog.exec();
}

std::unique_ptr<QMenu> WatchWindow::_build_context_menu() {
    return build_context_menu(*this);
}

void WatchWindow::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu = _build_context_menu();
    if (const QScreen* screen = QGuiApplication::screenAt(event->globalPos()))
        fit_menu_below(*menu, screen->availableGeometry().bottom() - event->globalPos().y());
    menu->exec(event->globalPos());
}

void WatchWindow::_set_digital_theme(const QString& key) {
    sm.set(settings::digital_theme, key);
    if (!_is_digital())
        set_mode(MODE_DIGITAL);
    _refresh();
}

void WatchWindow::_set_analog_theme(const QString& key) {
    sm.set(settings::analog_theme, key);
    if (!sm.is(settings::mode, "analog"))
        set_mode(MODE_ANALOG);
    _refresh();
}

void WatchWindow::_set_flash_style(const QString& key) {
    sm.set(settings::flash_style, key);
    const AlertStyle* style = ALERT_STYLES.find(key);
    trigger_visual_flash(std::nullopt, style ? style->name : QStringLiteral("Alert Style"));
}

void WatchWindow::_toggle_always_on_top(bool checked) {
    const SettingsManager::Batch batch(sm);
    sm.set(settings::always_on_top, checked);
    if (checked)
        sm.set(settings::keep_below, false);
    _update_window_flags();
    // A change of flags hides the window.
    show();
}

void WatchWindow::_toggle_keep_below(bool checked) {
    const SettingsManager::Batch batch(sm);
    sm.set(settings::keep_below, checked);
    if (checked)
        sm.set(settings::always_on_top, false);
    _update_window_flags();
    show();
}

void WatchWindow::_toggle_click_through(bool checked) {
    sm.set(settings::click_through, checked);
    _update_tray();
    _update_window_flags();
    show();
}

bool WatchWindow::_tray_icon_chosen() const {
    // A state the store cannot tell apart from "no" (a hand-edited "maybe") keeps the
    // default, so the icon is not lost to a typo.
    return told_truth(sm.held(settings::tray_icon)).value_or(default_of(settings::tray_icon));
}

bool WatchWindow::tray_shown() const {
    return _tray != nullptr && _tray->shown();
}

bool WatchWindow::tray_available() const {
    return _tray_available ? _tray_available() : GadgetTray::available();
}

bool WatchWindow::clicks_pass_through() const {
    return sm.get(settings::click_through) && tray_available();
}

void WatchWindow::_update_tray() {
    // With clicks passing through, the tray is the only way to the gadget: it shows then
    // whatever its own setting says.
    const bool wanted =
        tray_available() && (_tray_icon_chosen() || sm.get(settings::click_through));
    if (!wanted && _tray == nullptr)
        return;
    if (_tray == nullptr)
        _tray = new GadgetTray(*this, this);
    _tray->set_shown(wanted);
}

void WatchWindow::_set_scale(double scale) {
    sm.set(settings::scale, scale);
    _apply_geometry(true);
    _refresh();
}

void WatchWindow::_set_opacity(double opacity) {
    sm.set(settings::opacity, opacity);
    setWindowOpacity(usable_opacity(opacity));
}

void WatchWindow::_on_tick() {
    _tick(_capture());
}

void WatchWindow::_on_clock_changed() {
    _local_clock.forget_offset();
    if (timer->isActive())
        timer->start(0);
}

void WatchWindow::_refresh() {
    _prepare_chime();
    update();
    // A stopped timer belongs to a caller that drives the ticks itself.
    if (timer && timer->isActive())
        timer->start(0);
}

void WatchWindow::_on_wake() {
    // Where no new zone would be reported, the zone is looked up on every wake, as a reading
    // of local time did before the offset was kept.
    const bool watched = _clock_watch->sees_steps() && _clock_watch->sees_zone_changes();
    if (!_clock_watch->sees_zone_changes())
        _local_clock.forget_offset();
    // The sleep is measured from the tick's own reading, so that the wake falls on the change
    // and not a tick's duration after it.
    const TimeSnapshot snapshot = _capture();
    const FaceSettings face = _tick(snapshot);
    int longest = watched || _clocks.wall ? WATCHED_LONGEST_SLEEP_MS : UNWATCHED_LONGEST_SLEEP_MS;
    // A snooze rings on its second, which a face without seconds does not wake for.
    if (_alarm_engine.has_snoozes())
        longest = std::min(longest, UNWATCHED_LONGEST_SLEEP_MS);
    timer->start(milliseconds_to_next_change(snapshot, face, size(), devicePixelRatioF(),
                                             _flash_active, longest));
}

FaceSettings WatchWindow::_tick(const TimeSnapshot& snapshot) {
    const QString mode = _stored_mode();
    _auto_switch_step(snapshot, mode);
    // An alarm before the mark of the same minute: the mark's alert waits for it to end.
    _alarm_step(snapshot);
    _alert_step(snapshot);
    // Read after the steps, which may have switched the face.
    FaceSettings face = _face_settings();
    _request_repaint(snapshot, face);
    return face;
}

FaceSettings WatchWindow::_face_settings() const {
    FaceSettings settings;
    settings.mode = _is_digital() ? FaceKind::Digital : FaceKind::Analog;
    settings.theme = settings.mode == FaceKind::Digital ? sm.get(settings::digital_theme)
                                                        : sm.get(settings::analog_theme);
    settings.use_24h = sm.get(settings::use_24h_format);
    settings.show_seconds = sm.get(settings::show_seconds);
    settings.show_date = sm.get(settings::show_date);
    settings.show_day = sm.get(settings::show_day_of_week);
    settings.smooth_seconds = sm.get(settings::smooth_second_hand);
    // Only "system" follows the locale; any other stored value writes English.
    settings.date_names =
        sm.is(settings::date_language, "system") ? _system_date_names : DateNames();
    return settings;
}

void WatchWindow::_request_repaint(const TimeSnapshot& snapshot, const FaceSettings& face) {
    const FrameKey next = frame_key(snapshot, face, size(), devicePixelRatioF(),
                                    _flash_active ? AlertState::Running : AlertState::Idle);
    const FrameDecision decision = decide_frame(_painted_key, next);
    if (decision.repaint == Repaint::Nothing)
        return;
    // The paint shows this tick's time: the damage was measured for it, and a later reading
    // could put a hand outside the box.
    _tick_snapshot = snapshot;
    if (decision.repaint == Repaint::Whole)
        update();
    else
        update(decision.region);
}

void WatchWindow::_note_painted(const QRegion& painted, const FrameKey& shown) {
    const FrameDecision needed = decide_frame(_painted_key, shown);
    const QRegion wanted = needed.repaint == Repaint::Whole ? QRegion(rect()) : needed.region;
    if ((wanted - painted).isEmpty())
        _painted_key = shown;
    else
        _painted_key.reset();
}

void WatchWindow::_auto_switch_step(const TimeSnapshot& snapshot, const QString& mode) {
    const std::optional<TimeSnapshot> previous = std::exchange(_previous_switch_tick, snapshot);
    if (!sm.get(settings::auto_switch_hourly) || !_hourly_switch.should_switch(snapshot, previous))
        return;
    const NextState next = HourlyAutoSwitchEngine::compute_next_state(
        mode, sm.get(settings::digital_theme), sm.get(settings::analog_theme),
        sm.get(settings::auto_switch_mode), get_digital_theme_keys(), get_analog_theme_keys());
    _run_hourly_switch(next, HourlySwitchAlert::WhenIntervalAlertsOn);
}

void WatchWindow::_alert_step(const TimeSnapshot& snapshot) {
    const std::optional<TimeSnapshot> previous = std::exchange(_previous_alert_tick, snapshot);
    if (!sm.get(settings::interval_flash_enabled)) {
        _held_mark.reset();
        return;
    }
    // Asked on every tick, a running alert or not: each mark is latched as the clock passes it,
    // so an alert running over it (the hourly switch's own) cannot leave it to be reported
    // again when the clock later shows the same time, as the repeated hour of an autumn night.
    const qint64 second = TimeEngine::local_milliseconds(snapshot) / 1000;
    if (const std::optional<QString> mark = _interval_alerts.should_trigger(
            snapshot, sm.get(settings::interval_flash_mode), previous)) {
        _held_mark.emplace(*mark == u"hourly" ? QStringLiteral("Top of the Hour")
                                              : QStringLiteral("Half-Hour Mark (:30)"),
                           second);
    }
    if (_held_mark && _held_mark->second != second && !_ringing)
        _held_mark.reset();
    if (!_held_mark || _flash_active)
        return;
    const QString reason = std::move(_held_mark->first);
    _held_mark.reset();
    trigger_visual_flash(std::nullopt, reason);
    _sound_chime();
}

void WatchWindow::_paint_alert(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                               const QString& mode) {
    const double progress = alert_progress(_monotonic_now() - _flash_start_time, _flash_duration);
    if (alert_progress_draws(progress)) {
        _render_flash_overlay(painter, rect, progress, snapshot, mode, _held_alert.get());
        return;
    }
    // A ringing alarm plays its alert over and over, with no frame between two rounds.
    if (_ringing) {
        _flash_start_time = _monotonic_now();
        _render_flash_overlay(painter, rect, 0.0, snapshot, mode, _held_alert.get());
        return;
    }
    _end_alert();
}

const QList<Alarm>& WatchWindow::_stored_alarms() {
    // Asked on every tick: the stored text is compared where it is held, and decoded and
    // parsed only when it changed.
    if (_alarms_read && sm.is(settings::alarms, _alarms_text))
        return _alarms;
    const QString text = sm.get(settings::alarms);
    std::string held = text.toStdString();
    // A value that is no text reads as none, on every tick alike.
    if (_alarms_read && held == _alarms_text)
        return _alarms;
    AlarmList read = parse_alarms(text);
    for (const QString& problem : read.problems)
        std::fprintf(stderr, "velvix: an alarm is skipped: %s\n", qPrintable(problem));
    _alarms = std::move(read.alarms);
    _alarms_text = std::move(held);
    _alarms_read = true;
    return _alarms;
}

void WatchWindow::_alarm_step(const TimeSnapshot& snapshot) {
    const double now = _monotonic_now();
    const std::optional<TimeSnapshot> previous = std::exchange(_previous_alarm_tick, snapshot);
    const double before = std::exchange(_previous_alarm_monotonic, now);
    const auto elapsed_ms = static_cast<qint64>(std::llround((now - before) * 1000.0));
    for (const AlarmRing& ring :
         _alarm_engine.due(_stored_alarms(), snapshot, previous, elapsed_ms))
        _waiting_alarms.append(ring.alarm);
    if (!_ringing && !_waiting_alarms.isEmpty())
        _start_ringing(_waiting_alarms.takeFirst());
    if (!_ringing)
        return;
    if (now - _ringing->started >= ALARM_RING_SECONDS) {
        _stop_ringing();
        return;
    }
    if (!_flash_active)
        trigger_visual_flash(std::nullopt, _ringing->alarm.label);
    if (now - _ringing->chimed >= ALARM_CHIME_INTERVAL_SECONDS) {
        _ringing->chimed = now;
        _sound_chime();
    }
}

void WatchWindow::_start_ringing(const Alarm& alarm) {
    const double now = _monotonic_now();
    _ringing = Ringing{alarm, now, now};
    trigger_visual_flash(std::nullopt, alarm.label);
    _sound_chime();
}

void WatchWindow::_stop_ringing() {
    _ringing.reset();
    _end_alert();
    // A mark that came while the alarm rang plays now.
    if (_held_mark)
        _held_mark->second = TimeEngine::local_milliseconds(_capture()) / 1000;
    if (!_waiting_alarms.isEmpty())
        _start_ringing(_waiting_alarms.takeFirst());
    _refresh();
}

void WatchWindow::dismiss_alarm() {
    if (_ringing)
        _stop_ringing();
}

void WatchWindow::snooze_alarm() {
    if (!_ringing)
        return;
    _alarm_engine.snooze(_ringing->alarm, _capture());
    _stop_ringing();
}

QString WatchWindow::next_alarm_text() {
    const TimeSnapshot now = _capture();
    const std::optional<UpcomingAlarm> upcoming = next_alarm(_stored_alarms(), now);
    if (!upcoming)
        return {};
    return upcoming_alarm_text(*upcoming, now, sm.get(settings::use_24h_format));
}

void WatchWindow::_end_alert() {
    _flash_active = false;
    _held_alert->release();
}

qsizetype WatchWindow::held_image_bytes() const {
    return _layers->held_bytes() + _held_alert->held_bytes();
}

QString WatchWindow::badge_text_for(const TimeSnapshot& snapshot) const {
    const bool use_24h = sm.get(settings::use_24h_format);
    if (_ringing)
        return alarm_badge_text(alarm_time_text(_ringing->alarm, use_24h), _ringing->alarm.label);
    return badge_text(snapshot, use_24h, _flash_reason);
}

void WatchWindow::_render_flash_overlay(QPainter& painter, const QRectF& rect, double progress,
                                        const TimeSnapshot& snapshot, const QString& mode,
                                        HeldAlert* held) const {
    AlertLook look = alert_look(sm.get(settings::flash_style), sm.get(settings::flash_color),
                                sm.get(settings::flash_intensity), progress, held);
    // The alarm's label stays readable for as long as it rings.
    look.hold_badge = _ringing.has_value();
    paint_alert_overlay(painter, rect, look, face_kind_of(mode), badge_text_for(snapshot));
}

void WatchWindow::_paint_face(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                              const FaceSettings& settings) {
    _layers->paint(painter, rect, snapshot, settings);
}

void WatchWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF rect(this->rect());

    // Nothing may escape into the toolkit's event dispatch; a failed paint just leaves what
    // it drew, and the next tick paints afresh. The guard also covers reading the clock,
    // which a caller may supply.
    // A grab paints into a picture of its own; the frame on screen stays what it was.
    const bool on_screen = backingStore() != nullptr &&
                           painter.paintEngine()->paintDevice() == backingStore()->paintDevice();
    try {
        const TimeSnapshot snapshot = _tick_snapshot ? *_tick_snapshot : _capture();
        if (on_screen)
            _tick_snapshot.reset();
        const QString mode = _stored_mode();
        const FaceSettings settings = _face_settings();
        _paint_face(painter, rect, snapshot, settings);
        if (_flash_active)
            _paint_alert(painter, rect, snapshot, mode);
        if (on_screen)
            _note_painted(event->region(),
                          frame_key(snapshot, settings, size(), devicePixelRatioF(),
                                    _flash_active ? AlertState::Running : AlertState::Idle));
    } catch (...) {
        _painted_key.reset();
    }
}

void WatchWindow::mousePressEvent(QMouseEvent* event) {
    // A click on a ringing alarm silences it, and moves nothing.
    if (event->button() == Qt::LeftButton && _ringing) {
        dismiss_alarm();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !sm.get(settings::locked_position)) {
        // A Wayland client cannot move its own window, nor learn where it is: the compositor
        // moves it for us, and the stored position stays as it was, for the next X11 start.
        if (on_wayland()) {
            if (QWindow* handle = windowHandle())
                handle->startSystemMove();
        } else {
            _drag_pos = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void WatchWindow::mouseMoveEvent(QMouseEvent* event) {
    if (_drag_pos && event->buttons() == Qt::LeftButton && !sm.get(settings::locked_position)) {
        QPoint top_left = event->globalPosition().toPoint() - *_drag_pos;
        if (places_itself()) {
            const QList<QRect> areas = available_areas();
            top_left = snapped_to_edges(QRect(top_left, size()), areas, DRAG_SNAP_REACH_PX);
            // Held on a screen as it goes, not only put back at the release: a release handled
            // before the window manager has reported the last move would read an older place
            // and leave the gadget where the last move asked for.
            if (const auto on_screen = position_on_screens(QRect(top_left, size()), areas))
                top_left = *on_screen;
        }
        move(top_left);
        sm.set(settings::window_x, x());
        sm.set(settings::window_y, y());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void WatchWindow::mouseReleaseEvent(QMouseEvent* event) {
    // A drag ends with the whole gadget on a screen, and where it ended reaches the disk now,
    // not a quarter second later.
    if (_drag_pos) {
        _keep_on_screen();
        sm.end_burst();
    }
    _drag_pos.reset();
    QWidget::mouseReleaseEvent(event);
}

void WatchWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        set_mode(_is_digital() ? MODE_ANALOG : MODE_DIGITAL);
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void WatchWindow::reset_position() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QPoint place =
        default_place(size(), primary != nullptr ? primary->availableGeometry() : QRect());
    if (places_itself())
        move(place);
    sm.set(settings::window_x, place.x());
    sm.set(settings::window_y, place.y());
}

void WatchWindow::open_studio() {
    QTimer::singleShot(0, this, [this] {
        if (auto* open = findChild<SettingsDialog*>(QString(), Qt::FindDirectChildrenOnly);
            open != nullptr && open->isVisible()) {
            open->raise();
            open->activateWindow();
            return;
        }
        _open_settings_dialog();
    });
}

} // namespace velvix
