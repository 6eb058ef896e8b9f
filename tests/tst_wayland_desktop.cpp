#include "support/test_home.h"
#include "support/wayland_session.h"
#include "support/x11_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

using namespace velvix::test;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);
const QString kSourceDir = QStringLiteral(VELVIX_SOURCE_DIR);

constexpr QRect kFirstStart(100, 100, 340, 140);
// The card leaves 4 pixels of the window see-through on every side, but for its glow.
constexpr QSize kCard(332, 132);

// The compositor's pointer is far smaller than the card either way.
constexpr int kMinRun = 60;

bool is_the_card(const QRect& seen) {
    return seen.width() >= kCard.width() && seen.height() >= kCard.height() &&
           seen.width() <= kFirstStart.width() && seen.height() <= kFirstStart.height();
}

// The name of the program's desktop entry, which desktops match a Wayland window's
// application id against.
QString desktop_entry_id() {
    const QStringList entries = QDir(kSourceDir + QStringLiteral("/packaging"))
                                    .entryList({QStringLiteral("*.desktop")}, QDir::Files);
    return entries.size() == 1 ? QFileInfo(entries.first()).completeBaseName() : QString();
}

// The requests the gadget sent and the events it received, as WAYLAND_DEBUG logs them.
int count_matches(const QString& log, const QRegularExpression& pattern) {
    int count = 0;
    for (auto it = pattern.globalMatch(log); it.hasNext(); it.next())
        ++count;
    return count;
}

const QRegularExpression
    kSetTitle(QStringLiteral(R"re(-> xdg_toplevel@\d+\.set_title\("Velvix"\))re"));
// Not a raw string: moc miscounts the quotes of one holding an odd number of them and then
// finds no class in this file.
const QRegularExpression
    kSetAppId(QStringLiteral("-> xdg_toplevel@\\d+\\.set_app_id\\(\"([^\"]*)\"\\)"));
const QRegularExpression kMoveRequest(QStringLiteral(R"re(-> xdg_toplevel@\d+\.move\()re"));

// The pointer events the gadget received, for a failure message.
QString pointer_events(const QString& log) {
    static const QRegularExpression event(QStringLiteral(R"re(^.*\] wl_pointer@.*$)re"),
                                          QRegularExpression::MultilineOption);
    QStringList lines;
    for (auto it = event.globalMatch(log); it.hasNext();)
        lines << it.next().captured(0);
    return lines.mid(std::max<qsizetype>(0, lines.size() - 12)).join(QLatin1Char('\n'));
}

// True once the compositor has handled every request the gadget sent up to `from` in its log:
// a frame the gadget asked for after that point has been answered, and the compositor takes a
// client's requests in order.
bool compositor_caught_up(const QString& log, qsizetype from) {
    static const QRegularExpression frame(
        QStringLiteral(R"re(-> wl_surface@\d+\.frame\(new id wl_callback@(\d+)\))re"));
    const auto request = frame.match(log, from);
    if (!request.hasMatch())
        return false;
    const QString done = QStringLiteral("wl_callback@%1.done(").arg(request.captured(1));
    return log.indexOf(done, request.capturedEnd()) >= 0;
}

// Releases the left button when it goes, unless it was released already.
class ButtonHeld {
public:
    explicit ButtonHeld(const X11Session& session)
        : m_session(session) {}
    ~ButtonHeld() {
        if (m_held)
            m_session.release(MouseButton::Left);
    }
    ButtonHeld(const ButtonHeld&) = delete;
    ButtonHeld& operator=(const ButtonHeld&) = delete;

    Status release() {
        m_held = false;
        return m_session.release(MouseButton::Left);
    }

private:
    const X11Session& m_session;
    bool m_held = true;
};

// A display number no X server has taken: its lock file is missing.
QString unused_display() {
    for (int number = 900; number < 1000; ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            return QStringLiteral(":%1").arg(number);
    }
    return {};
}

} // namespace

class TestWaylandDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void wayland_session_with_an_x_display_starts_on_x11();
    void starts_on_wayland_data();
    void starts_on_wayland();
    void drag_asks_the_compositor_to_move_the_window_data();
    void drag_asks_the_compositor_to_move_the_window();

private:
    // The gadget as a client of the compositor, with its Wayland traffic in its log.
    void prepare_wayland_client(GadgetProcess& gadget) const {
        gadget.unset_environment(QStringLiteral("QT_QPA_PLATFORM"));
        gadget.unset_environment(QStringLiteral("DISPLAY"));
        gadget.set_environment(QStringLiteral("WAYLAND_DISPLAY"), m_weston.socket());
        gadget.set_environment(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        gadget.set_environment(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    }

    // Waits until the gadget's window is on the compositor's output and returns where. The
    // compositor repaints only what changed, so the last frame of a gadget that has ended can
    // linger on the screen until another window shows: only a screenshot taken after the
    // compositor has answered one of this gadget's frames counts, and only a place seen twice.
    Outcome<QRect> wait_for_card(const GadgetProcess& gadget,
                                 const std::function<bool(const QRect&)>& done) const {
        static const QRegularExpression frame_shown(
            QStringLiteral(R"re(\] wl_callback@\d+\.done\()re"));
        std::optional<QRect> previous;
        return poll_until(
            [&]() -> Outcome<QRect> {
                if (!gadget.running())
                    return Outcome<QRect>::fail(
                        QStringLiteral("the gadget ended:\n%1").arg(gadget.log().right(4000)));
                if (!frame_shown.match(gadget.log()).hasMatch())
                    return Outcome<QRect>::fail(
                        QStringLiteral("the compositor has shown no frame of the gadget yet"));
                const auto screen = m_session.screenshot();
                if (!screen)
                    return Outcome<QRect>::fail(screen.error());
                const auto seen = window_on_background(*screen, m_weston.output(), kMinRun);
                if (!seen)
                    return seen;
                const bool settled = previous == *seen;
                previous = *seen;
                if (!settled)
                    return Outcome<QRect>::fail(
                        QStringLiteral("a window at %1, %2, %3 × %4, not yet seen twice")
                            .arg(seen->x())
                            .arg(seen->y())
                            .arg(seen->width())
                            .arg(seen->height()));
                return seen;
            },
            done, START_WAIT);
    }

    X11Session m_session;
    WestonCompositor m_weston{m_session};
};

void TestWaylandDesktop::initTestCase() {
    VERIFY_OK(require_wayland_tools());
    VERIFY_OK(m_session.start());
    VERIFY_OK(m_weston.start());
}

void TestWaylandDesktop::wayland_session_with_an_x_display_starts_on_x11() {
    // A Wayland desktop with XWayland, the user having chosen no platform: left alone, the
    // toolkit would take the compositor, which decides itself where the window goes and
    // whether it stays on top. The gadget takes the X display instead.
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    gadget.unset_environment(QStringLiteral("QT_QPA_PLATFORM"));
    gadget.set_environment(QStringLiteral("WAYLAND_DISPLAY"), m_weston.socket());
    gadget.set_environment(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    VERIFY_OK(gadget.start());

    const auto geometry = m_session.wait_for_geometry(gadget.window(), kFirstStart);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, kFirstStart);
    const auto state =
        m_session.wait_for_net_wm_state(gadget.window(), QStringLiteral("_NET_WM_STATE_ABOVE"));
    VERIFY_OK(state);
    QVERIFY2(state->contains(QStringLiteral("_NET_WM_STATE_ABOVE")),
             qPrintable(state->join(QStringLiteral(", "))));
    // The X window's class is what the desktop entry's StartupWMClass names.
    const auto wm_class = m_session.property_values(gadget.window(), QStringLiteral("WM_CLASS"));
    VERIFY_OK(wm_class);
    QCOMPARE(*wm_class, QStringList({QStringLiteral("velvix"), QStringLiteral("Velvix")}));
}

void TestWaylandDesktop::starts_on_wayland_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");

    QTest::newRow("Wayland only") << QString() << QString();
    QTest::newRow("the user chose Wayland")
        << QStringLiteral("wayland") << QStringLiteral("session");
    QTest::newRow("X display unreachable") << QString() << QStringLiteral("unused");
}

void TestWaylandDesktop::starts_on_wayland() {
    QFETCH(QString, platform);
    QFETCH(QString, display);

    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    prepare_wayland_client(gadget);
    if (!platform.isEmpty())
        gadget.set_environment(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (display == QStringLiteral("session")) {
        gadget.set_environment(QStringLiteral("DISPLAY"), m_session.display());
    } else if (display == QStringLiteral("unused")) {
        const QString unused = unused_display();
        QVERIFY2(!unused.isEmpty(), "no free X display number between 900 and 999");
        gadget.set_environment(QStringLiteral("DISPLAY"), unused);
    }
    VERIFY_OK(gadget.launch());

    const auto card = wait_for_card(gadget, is_the_card);
    VERIFY_OK(card);
    QVERIFY2(is_the_card(*card),
             qPrintable(QStringLiteral("%1x%2").arg(card->width()).arg(card->height())));

    const QString log = gadget.log();
    QCOMPARE(count_matches(log, kSetTitle), 1);
    // Desktops find the menu entry, its name and icon by the window's application id.
    const auto app_id = kSetAppId.match(log);
    QVERIFY2(app_id.hasMatch(), "the window has no application id");
    QCOMPARE(app_id.captured(1), desktop_entry_id());
}

void TestWaylandDesktop::drag_asks_the_compositor_to_move_the_window_data() {
    QTest::addColumn<QByteArray>("preset");
    QTest::addColumn<bool>("moves");

    QTest::newRow("unlocked") << QByteArray() << true;
    QTest::newRow("locked position") << QByteArray("[General]\nlocked_position=true\n") << false;
}

void TestWaylandDesktop::drag_asks_the_compositor_to_move_the_window() {
    QFETCH(QByteArray, preset);
    QFETCH(bool, moves);

    GadgetHome home;
    if (!preset.isEmpty())
        VERIFY_OK(home.write_native_store(preset));
    GadgetProcess gadget(m_session, home, kBinary);
    prepare_wayland_client(gadget);
    VERIFY_OK(gadget.launch());
    const auto placed = wait_for_card(gadget, is_the_card);
    VERIFY_OK(placed);
    QVERIFY2(is_the_card(*placed),
             qPrintable(QStringLiteral("%1x%2").arg(placed->width()).arg(placed->height())));

    // Where the compositor happened to place the window decides which way there is room.
    const QRect output(QPoint(0, 0), m_weston.output().size());
    const QPoint delta(placed->center().x() < output.center().x() ? 150 : -150,
                       placed->center().y() < output.center().y() ? 100 : -100);
    const QPoint origin = m_weston.output().topLeft();
    const QPoint from = origin + placed->center();

    VERIFY_OK(m_session.move_pointer(from));
    VERIFY_OK(m_session.press(MouseButton::Left));
    // A failed check must not leave the button held for the cases after it.
    ButtonHeld held(m_session);
    if (moves) {
        // The compositor moves the window only while the button is held and from where the
        // pointer is when it takes the request, so the pointer waits until it has.
        const auto asked = poll_until(
            [&]() -> Outcome<QString> {
                const QString log = gadget.log();
                const auto request = kMoveRequest.match(log);
                if (!request.hasMatch())
                    return Outcome<QString>::fail(
                        QStringLiteral("no move request; the pointer events it had:\n%1")
                            .arg(pointer_events(log)));
                if (!compositor_caught_up(log, request.capturedEnd()))
                    return Outcome<QString>::fail(QStringLiteral("no frame answered since"));
                return Outcome<QString>::ok(log);
            },
            [](const QString&) { return true; });
        VERIFY_OK(asked);
    }
    constexpr int steps = 5;
    for (int step = 1; step <= steps; ++step)
        VERIFY_OK(m_session.move_pointer(from + delta * step / steps));
    VERIFY_OK(held.release());
    // Out of the way of the card, so that it is measured whole.
    VERIFY_OK(m_session.move_pointer(origin + QPoint(4, 4)));

    const QRect expected = moves ? placed->translated(delta) : *placed;
    if (moves) {
        const auto card =
            wait_for_card(gadget, [&](const QRect& seen) { return seen == expected; });
        VERIFY_OK(card);
        QCOMPARE(*card, expected);
    }

    // A double-click is never locked and comes after the drag's events, so once its mode shows
    // in the store, the drag has been handled in full.
    VERIFY_OK(m_session.double_click(origin + expected.center()));
    const auto settings = home.wait_for_settings_json([](const nlohmann::ordered_json& json) {
        return json_member(json, "mode") == QStringLiteral("\"analog\"");
    });
    VERIFY_OK(settings);
    // Wayland never tells a client where its window is: the stored position stays as it was,
    // through the drag and the mode switch, for the next start on X11.
    QVERIFY2(stores_mode_at(*settings, QStringLiteral("analog"), kFirstStart.topLeft()),
             settings->dump().c_str());
    if (!moves)
        QCOMPARE(count_matches(gadget.log(), kMoveRequest), 0);
}

VELVIX_TEST_MAIN(TestWaylandDesktop, QCoreApplication)
#include "tst_wayland_desktop.moc"
