#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <thread>
#include <utility>

// Drives a real program on a private X server with a window manager, and looks at its windows
// from outside with the standard X tools, the way a user's desktop would see them.
namespace velvix::test {

// X servers, window managers and freshly started programs on a loaded CI machine can take
// seconds; every wait is generous and ends with the last thing seen, never with a timing claim.
// Starting a program gets longer than the effect of one input on a program already running.
inline constexpr std::chrono::milliseconds START_WAIT{30000};
inline constexpr std::chrono::milliseconds DEFAULT_WAIT{10000};
inline constexpr std::chrono::milliseconds TOOL_TIMEOUT{15000};

// The result of one look from outside: a value, or why there is none.
template <typename T> class Outcome {
public:
    static Outcome ok(T value) { return Outcome(std::move(value), {}); }
    static Outcome fail(QString error) { return Outcome(std::nullopt, std::move(error)); }

    explicit operator bool() const { return m_value.has_value(); }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    const QString& error() const { return m_error; }

private:
    Outcome(std::optional<T> value, QString error)
        : m_value(std::move(value))
        , m_error(std::move(error)) {}

    std::optional<T> m_value;
    QString m_error;
};

class Status {
public:
    static Status ok() { return Status({}); }
    static Status fail(QString error) { return Status(std::move(error)); }

    explicit operator bool() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

private:
    explicit Status(QString error)
        : m_error(std::move(error)) {}

    QString m_error;
};

// Repeats `probe` until `done` accepts its value or `timeout` passes, and returns the last
// outcome either way, so the caller compares what was really there at the end.
template <typename Probe, typename Done>
auto poll_until(Probe probe, Done done, std::chrono::milliseconds timeout = DEFAULT_WAIT)
    -> decltype(probe()) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto last = probe();
        if ((last && done(*last)) || std::chrono::steady_clock::now() >= deadline)
            return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

enum class MouseButton { Left = 1, Middle = 2, Right = 3 };

// A window id as the X tools print and take it.
using WindowId = quint32;

// Fails with the Debian package to install when one of the programs the session runs is
// missing.
Status require_x11_tools();

// Fails with the Debian package to install when faketime is missing.
Status require_faketime();
// A launcher for GadgetProcess that starts the gadget's wall clock at `start`, in faketime's
// form ("2026-06-01 14:59:55", optionally followed by a speed such as " x40"), and lets it run
// on from there. The monotonic clock, which drives the toolkit's timers and times the alerts,
// keeps its real pace.
QStringList faketime_launcher(const QString& start);

// libfaketime's library, for preloading by hand; empty when it is not installed.
QString faketime_library();

// A wall clock for the gadget that the test sets while the gadget runs, through libfaketime's
// timestamp file: e.g. a few seconds before a full hour once the window is up, however long the
// start took. The monotonic clock keeps its real pace.
class GadgetProcess;

class FakeWallClock {
public:
    FakeWallClock();
    // From now on the gadget's wall clock reads `now` and runs on from there.
    Status set(const QDateTime& now) const;
    // For GadgetProcess::set_launcher; call set() first.
    Outcome<QStringList> launcher() const;
    // When the real wall clock reads what the gadget's reads as `fake`, after the last set().
    [[nodiscard]] QDateTime real_time_of(const QDateTime& fake) const {
        return fake.addSecs(-m_offset);
    }

private:
    QTemporaryDir m_dir;
    // Whole seconds, as the library adds them to the real clock.
    mutable qint64 m_offset = 0;
};

// Decodes an XWD image (ZPixmap, true colour, 16/24/32 bits per pixel) such as an Xvfb
// frame-buffer file or the output of xwd.
Outcome<QImage> decode_xwd(const QByteArray& data);

// Maximum per-channel difference between two colours.
int colour_distance(const QColor& a, const QColor& b);

// How many pixels of `area` in a screenshot `counts` accepts.
int count_pixels(const QImage& screen, const QRect& area, const std::function<bool(QRgb)>& counts);
// How many pixels of `area` in a screenshot lie within `tolerance` of `colour`.
int count_pixels_near(const QImage& screen, const QRect& area, const QColor& colour, int tolerance);

// A member of settings.json as JSON text, so that 139 and 139.0 and "139" stay apart in a
// comparison; "<missing>" where there is none.
QString json_member(const nlohmann::ordered_json& json, const char* key);
// Whether settings.json holds `mode` and the window position `position`, as integers.
bool stores_mode_at(const nlohmann::ordered_json& json, const QString& mode, QPoint position);

// A private Xvfb display on a free number, with openbox managing it. Everything it started
// ends with it.
class X11Session {
public:
    static constexpr QSize SCREEN_SIZE{1280, 800};

    explicit X11Session(QSize screen_size = SCREEN_SIZE);
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    Status start();
    void stop();

    QString display() const { return m_display; }
    // The caller's environment with DISPLAY pointing here.
    QProcessEnvironment client_environment() const;

    // Runs one X tool against this display; fails on a non-zero exit, with its error output.
    Outcome<QByteArray> run_tool(const QString& program, const QStringList& arguments,
                                 std::chrono::milliseconds timeout = TOOL_TIMEOUT) const;

    // The root's _NET_SUPPORTING_WM_CHECK window, present only while a window manager runs.
    Outcome<WindowId> supporting_wm_check() const;
    // Every window the process `pid` has created, mapped or not.
    Outcome<QList<WindowId>> windows_of(qint64 pid) const;
    // The managed client windows, bottom-most first.
    Outcome<QList<WindowId>> client_list_stacking() const;

    // The client area's position on the screen and its size (not the manager's frame).
    Outcome<QRect> client_geometry(WindowId window) const;
    // "IsViewable", "IsUnviewable" or "IsUnMapped".
    Outcome<QString> map_state(WindowId window) const;
    Outcome<QString> window_name(WindowId window) const;
    Outcome<QStringList> net_wm_state(WindowId window) const;
    // The client geometry once it is `expected`, or the last one seen when it never gets there.
    Outcome<QRect> wait_for_geometry(WindowId window, QRect expected,
                                     std::chrono::milliseconds timeout = DEFAULT_WAIT) const;
    // The window's _NET_WM_STATE once it holds `atom`, or the last one seen.
    Outcome<QStringList> wait_for_net_wm_state(WindowId window, const QString& atom) const;
    // Any property as xprop prints its values; window 0 is the root, an unset property is empty.
    Outcome<QStringList> property_values(WindowId window, const QString& property) const;

    Status move_pointer(QPoint to) const;
    Status press(MouseButton button) const;
    Status release(MouseButton button) const;
    Status double_click(QPoint at) const;
    // Press at `from`, move in a few steps with the button held, release at `to`.
    Status drag(MouseButton button, QPoint from, QPoint to) const;

    // The whole screen as it is shown, read from the server's frame buffer.
    Outcome<QImage> screenshot() const;

private:
    Status start_server();
    Status start_window_manager();
    Status xdotool(const QStringList& arguments) const;
    QString path(const QString& name) const;

    QTemporaryDir m_dir;
    QSize m_screen_size;
    QString m_display;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_window_manager;
};

// An edit of one line of a file, written over it in place as many editors do.
Status edit_line(const QString& path, const QByteArray& from, const QByteArray& to);

// Starts the gadget with its wall clock at `start`, running on from there; the clock can be set
// again later.
Status start_on_fake_clock(GadgetProcess& gadget, const FakeWallClock& clock,
                           const QDateTime& start);

// The badge of an alert on the default digital card at scale 1.0: the rows of its centred
// text, in the orange of the default palette, which no colour of the default face comes near.
inline constexpr QRect DEFAULT_BADGE_ROWS{75, 14, 190, 15};
bool is_badge_orange(QRgb pixel);

// A home folder of its own for one gadget: the native settings store and the JSON backup live
// below it. Several runs may share one home to see what a restart keeps.
class GadgetHome {
public:
    GadgetHome();

    QString path() const { return m_dir.path(); }
    QString config_home() const;
    QString native_store_path() const;
    QString settings_json_path() const;

    // Presets the native store before a start, e.g. "[General]\nlocked_position=true\n".
    Status write_native_store(const QByteArray& ini_text) const;
    Outcome<nlohmann::ordered_json> read_settings_json() const;
    // settings.json once `done` accepts it, or the last content read when it never does.
    Outcome<nlohmann::ordered_json>
    wait_for_settings_json(const std::function<bool(const nlohmann::ordered_json&)>& done,
                           std::chrono::milliseconds timeout = DEFAULT_WAIT) const;

private:
    QTemporaryDir m_dir;
};

// One run of the gadget binary on a session, with its window found.
class GadgetProcess {
public:
    GadgetProcess(const X11Session& session, const GadgetHome& home, QString binary);
    ~GadgetProcess();
    GadgetProcess(const GadgetProcess&) = delete;
    GadgetProcess& operator=(const GadgetProcess&) = delete;

    // Runs the binary through a launcher that starts it as its child, such as
    // {"faketime", "-f", "@2026-06-01 14:59:56"}. Set before start().
    void set_launcher(QStringList launcher) { m_launcher = std::move(launcher); }
    // The gadget's own command line, such as {"--settings"}. Set before start().
    void set_arguments(QStringList arguments) { m_arguments = std::move(arguments); }
    // Changes the environment the gadget starts with, over the session's and the harness's
    // own (HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, QT_QPA_PLATFORM=xcb), e.g.
    // QT_SCALE_FACTOR=2, or no DISPLAY at all. Set before start().
    void set_environment(const QString& name, const QString& value);
    void unset_environment(const QString& name);
    // Preloads libfaketime so that the gadget's wall clock reads `timestamp_file` on every
    // call: a fixed time ("2026-12-31 10:58:06") stands still, an offset ("+3600.000") runs at
    // the real pace. The monotonic clock keeps its real pace. Set before start().
    void set_wall_clock_file(const QString& timestamp_file);

    // Starts the binary and waits until its mapped top-level window named `window_name` is
    // managed by the window manager.
    Status start(const QString& window_name = QStringLiteral("Velvix"));
    // Starts the binary without looking for an X window, for a gadget that shows elsewhere.
    Status launch();
    bool running() const;
    void stop();
    // The exit code once the gadget has ended by itself within `timeout`, or why not.
    Outcome<int> wait_for_exit(std::chrono::milliseconds timeout = START_WAIT);
    // The gadget's XDG_RUNTIME_DIR; another gadget given the same one counts as the same login.
    QString runtime_dir() const { return m_runtime_dir.path(); }

    WindowId window() const { return m_window; }
    // The gadget's own process, also when a launcher runs it.
    qint64 pid() const;
    // What the program wrote to its standard output and error so far.
    QString log() const;

private:
    Outcome<WindowId> find_window(const QString& window_name) const;

    const X11Session& m_session;
    const GadgetHome& m_home;
    QString m_binary;
    QStringList m_launcher;
    QStringList m_arguments;
    QList<std::pair<QString, std::optional<QString>>> m_environment_changes;
    QTemporaryDir m_runtime_dir;
    std::unique_ptr<QProcess> m_process;
    WindowId m_window = 0;
};

} // namespace velvix::test

// Fails the running Qt Test function with the reason when an Outcome or a Status holds none.
#define VERIFY_OK(outcome)                                                                         \
    do {                                                                                           \
        const auto& verify_ok_ = (outcome);                                                        \
        QVERIFY2(static_cast<bool>(verify_ok_), qPrintable(verify_ok_.error()));                   \
    } while (false)
