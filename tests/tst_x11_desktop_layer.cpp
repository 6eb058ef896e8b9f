/*
 * Runs the real gadget binary on an X11 session and checks its place among other windows: kept
 * below or above, letting clicks through, and raised from its tray icon. One session, started
 * first, serves all the tests, while each test makes its own settings home and gadget process.
 * Helper programs such as xev and the tray run beside the gadget and end with the test. State is
 * read back from the X server by polling, since the window manager, tray and gadget act in their
 * own time, and what a poll returns is mostly checked again so that a failure shows the last state
 * seen.
 */
#include "support/test_home.h"
#include "support/x11_session.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <nlohmann/json.hpp>

using namespace velvix::test;

namespace {

// VELVIX_BINARY has to be a string literal from the build, as QStringLiteral works on literals
// only.
const QString kBinary = QStringLiteral(VELVIX_BINARY);
// Position and size of the default card. QRect's right and bottom are 439 and 239, so center() is
// (269, 169) in whole pixels.
constexpr QRect kCard(100, 100, 340, 140);

// A program of the test's own on the session's display, ended with the test.
class SessionProgram {
public:
    // Starts the program at once. Environment and channel mode are set first because QProcess
    // applies them at the start, and merged channels bring error messages into output() too.
    SessionProgram(const X11Session& session, const QString& program, const QStringList& arguments)
        : m_process(std::make_unique<QProcess>()) {
        m_process->setProcessEnvironment(session.client_environment());
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(program, arguments);
    }
    // The wait after the kill lets the process end before its QProcess is destroyed. It is bounded
    // at five seconds, so a stuck program cannot hang the test.
    ~SessionProgram() {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    SessionProgram(const SessionProgram&) = delete;
    SessionProgram& operator=(const SessionProgram&) = delete;

    // Blocks for up to five seconds. True means only that the process runs, not that its window is
    // mapped; callers wait for that separately.
    [[nodiscard]] bool started() { return m_process->waitForStarted(5000); }
    // Everything it printed so far.
    QByteArray output() {
        // Without an event loop to read the pipe, it is read here.
        m_process->waitForReadyRead(50);
        // readAll() drains the pipe, so each piece is appended to what came before. A line that
        // arrives in two reads is still found whole by a later search.
        m_output += m_process->readAll();
        return m_output;
    }

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};

// The mapped window named `name`, once there is one.
Outcome<WindowId> mapped_window_named(const X11Session& session, const QString& name) {
    // Set by the second lambda, and 0 while nothing fits. The verdict rests on this rather than on
    // the poll's list, which may hold windows that are not mapped.
    WindowId found = 0;
    const auto windows = poll_until(
        [&]() -> Outcome<QList<WindowId>> {
            // xdotool takes the name as a pattern, so a window whose title merely contains it is
            // listed as well. A failed run becomes an empty list, which reads as "no window yet".
            const auto listed =
                session.run_tool(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--name"), name});
            QList<WindowId> ids;
            if (listed)
                for (const QByteArray& line : listed->split('\n'))
                    if (const WindowId id = line.trimmed().toUInt(); id != 0)
                        ids << id;
            return Outcome<QList<WindowId>>::ok(ids);
        },
        [&](const QList<WindowId>& ids) {
            for (const WindowId id : ids) {
                const auto state = session.map_state(id);
                if (state && *state == u"IsViewable") {
                    found = id;
                    return true;
                }
            }
            return false;
        });
    if (found == 0)
        return Outcome<WindowId>::fail(QStringLiteral("no mapped window named %1").arg(name));
    return Outcome<WindowId>::ok(found);
}

// The tray's panel, which holds the icons.
Outcome<WindowId> tray_panel(const X11Session& session) {
    // Blank output counts as no panel yet. After the poll the text is tested once more, so that an
    // empty answer becomes a failure instead of window id 0.
    const auto found = poll_until(
        [&] {
            return session.run_tool(
                QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("panel")});
        },
        [](const QByteArray& out) { return !out.trimmed().isEmpty(); });
    if (!found || found->trimmed().isEmpty())
        return Outcome<WindowId>::fail(QStringLiteral("no tray panel"));
    // With several matches, one id to a line, the first is taken.
    return Outcome<WindowId>::ok(found->trimmed().split('\n').first().toUInt());
}

// The _NET_WM_STATE of the gadget's shown window once it holds `atom`: a change of the
// window's layer makes the toolkit map a new window.
Outcome<QStringList> state_with(const X11Session& session, const GadgetProcess& gadget,
                                const QString& atom) {
    // The atoms of the shown window read last. They are returned even if `atom` never turned up,
    // so a caller must test for it and can print what was there instead.
    QStringList last;
    // Windows are listed afresh by process id on each round, because an id taken before the layer
    // change may belong to a window that is gone.
    const auto found = poll_until([&] { return session.windows_of(gadget.pid()); },
                                  [&](const QList<WindowId>& windows) {
                                      for (const WindowId id : windows) {
                                          const auto state = session.map_state(id);
                                          // An unmapped window may still carry the old layer's
                                          // atoms, so only viewable ones count.
                                          if (!state || *state != u"IsViewable")
                                              continue;
                                          if (const auto atoms = session.net_wm_state(id)) {
                                              last = *atoms;
                                              if (atoms->contains(atom))
                                                  return true;
                                          }
                                      }
                                      return false;
                                  });
    if (!found)
        return Outcome<QStringList>::fail(found.error());
    return Outcome<QStringList>::ok(last);
}

// The caller owns the tray through `tray` and must keep it for as long as the icon is needed. It
// is set even if a later step here fails.
Status start_tray(const X11Session& session, std::unique_ptr<SessionProgram>& tray) {
    // Looked up first, so a missing package is reported with the command that installs it and not
    // as a failed start.
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        return Status::fail(QStringLiteral("trayer is missing: sudo apt-get install -y trayer"));
    // The "request" width type lets the panel's width follow its icons, which the tray menu test
    // uses to tell that an icon has arrived.
    tray = std::make_unique<SessionProgram>(
        session, QStringLiteral("trayer"),
        QStringList{QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                    QStringLiteral("right"), QStringLiteral("--widthtype"),
                    QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("32"),
                    QStringLiteral("--SetDockType"), QStringLiteral("true")});
    if (!tray->started())
        return Status::fail(QStringLiteral("trayer did not start"));
    // The tray runs once its panel, where the icons go, is up.
    const auto panel = tray_panel(session);
    return panel ? Status::ok() : Status::fail(panel.error());
}

} // namespace

class TestX11DesktopLayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void keep_below_sets_below_and_clears_above();
    void clicks_pass_through_to_the_window_beneath();
    void tray_icon_menu_shows_the_gadget_above_other_windows();

private:
    // Outlives the gadgets and programs, which are locals of the tests and end before the next
    // test begins.
    X11Session m_session;
};

// Qt Test calls this once before the test functions and skips them if it fails.
void TestX11DesktopLayer::initTestCase() {
    VERIFY_OK(m_session.start());
}

// Below the other windows as a desktop widget, and back on top, from the store's file as
// another process or a hand edit changes it.
void TestX11DesktopLayer::keep_below_sets_below_and_clears_above() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    const auto above = m_session.wait_for_net_wm_state(gadget.window(), "_NET_WM_STATE_ABOVE");
    VERIFY_OK(above);
    QVERIFY2(above->contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(above->join(' ')));
    // The store as the first start wrote it, always-on-top by default.
    const auto written =
        poll_until([&] { return home.read_settings_json(); },
                   [](const nlohmann::ordered_json& json) { return json.contains("keep_below"); });
    VERIFY_OK(written);

    VERIFY_OK(edit_line(home.native_store_path(), "keep_below=false", "keep_below=true"));
    // Only the file was touched, so the new state also shows that the running gadget noticed the
    // change.
    const auto below = state_with(m_session, gadget, "_NET_WM_STATE_BELOW");
    VERIFY_OK(below);
    QVERIFY2(below->contains(QStringLiteral("_NET_WM_STATE_BELOW")),
             qPrintable(below->join(' ') + gadget.log()));
    // Tested on the same reading that held BELOW, so both atoms are judged at one moment.
    QVERIFY2(!below->contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(below->join(' ')));

    VERIFY_OK(edit_line(home.native_store_path(), "keep_below=true", "keep_below=false"));
    const auto back = state_with(m_session, gadget, "_NET_WM_STATE_ABOVE");
    VERIFY_OK(back);
    QVERIFY2(back->contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(back->join(' ')));
    QVERIFY2(!back->contains(QStringLiteral("_NET_WM_STATE_BELOW")), qPrintable(back->join(' ')));
}

// With a tray to reach it, the gadget takes no click: a click on it lands on the window
// beneath, here xev, which prints the press it gets.
void TestX11DesktopLayer::clicks_pass_through_to_the_window_beneath() {
    std::unique_ptr<SessionProgram> tray;
    // The tray comes up before the gadget, as the gadget lets clicks through only with a tray to
    // reach it.
    VERIFY_OK(start_tray(m_session, tray));
    // At 600 by 400 from the screen's corner, this window covers the whole card area, so a click
    // at (269, 169) falls inside it.
    SessionProgram beneath(m_session, QStringLiteral("xev"),
                           {QStringLiteral("-geometry"), QStringLiteral("600x400+0+0"),
                            QStringLiteral("-event"), QStringLiteral("button"),
                            QStringLiteral("-name"), QStringLiteral("beneath")});
    QVERIFY(beneath.started());
    // Mapped before the gadget is launched, so that the gadget's window arrives later and lies
    // over it.
    VERIFY_OK(mapped_window_named(m_session, QStringLiteral("beneath")));

    GadgetHome home;
    // Written before the launch, so the gadget starts with the setting in place.
    VERIFY_OK(home.write_native_store("[General]\nclick_through=true\n"));
    GadgetProcess gadget(m_session, home, kBinary);
    // Unmanaged, so that no frame of the window manager's takes the clicks either: it shows
    // where it was put, over the window beneath.
    VERIFY_OK(gadget.launch());
    const auto placed =
        poll_until([&] { return m_session.windows_of(gadget.pid()); },
                   [&](const QList<WindowId>& windows) {
                       for (const WindowId id : windows) {
                           const auto state = m_session.map_state(id);
                           const auto at = m_session.client_geometry(id);
                           // Comparing with the card's exact rectangle passes over other windows
                           // of the process, such as its tray icon.
                           if (state && *state == u"IsViewable" && at && *at == kCard)
                               return true;
                       }
                       return false;
                   });
    VERIFY_OK(placed);
    // xev's window is white, so another colour at the card's centre means the gadget is drawn
    // there. Without this, a click reaching xev would prove nothing.
    const auto shown = poll_until(
        [&] { return m_session.screenshot(); },
        [](const QImage& screen) { return screen.pixelColor(kCard.center()) != Qt::white; });
    VERIFY_OK(shown);
    QVERIFY2(shown->pixelColor(kCard.center()) != Qt::white, "the gadget is not drawn");

    VERIFY_OK(m_session.move_pointer(kCard.center()));
    VERIFY_OK(m_session.press(MouseButton::Left));
    VERIFY_OK(m_session.release(MouseButton::Left));
    // Each round reads the output gathered so far, so a press printed between two looks is not
    // lost.
    const auto pressed =
        poll_until([&] { return Outcome<QByteArray>::ok(beneath.output()); },
                   [](const QByteArray& out) { return out.contains("ButtonPress event"); });
    QVERIFY2(pressed && pressed->contains("ButtonPress event"),
             qPrintable(QStringLiteral("the window beneath got no click\n") +
                        QString::fromLocal8Bit(beneath.output()) + gadget.log()));
}

// Under another window, the gadget comes back from its tray icon: a right click opens the
// gadget's menu there, and "Show Velvix", its first entry, raises it.
void TestX11DesktopLayer::tray_icon_menu_shows_the_gadget_above_other_windows() {
    std::unique_ptr<SessionProgram> tray;
    VERIFY_OK(start_tray(m_session, tray));
    GadgetHome home;
    // Not kept on top, or the window opened next could not cover it.
    VERIFY_OK(home.write_native_store("[General]\nalways_on_top=false\n"));
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    // The gadget is in place before the other window opens, so the newer one is stacked over it.
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), kCard));

    SessionProgram over(m_session, QStringLiteral("xev"),
                        {QStringLiteral("-geometry"), QStringLiteral("600x400+0+0"),
                         QStringLiteral("-event"), QStringLiteral("button"),
                         QStringLiteral("-name"), QStringLiteral("over")});
    QVERIFY(over.started());
    const auto over_window = mapped_window_named(m_session, QStringLiteral("over"));
    VERIFY_OK(over_window);
    const auto covered =
        poll_until([&] { return m_session.client_list_stacking(); },
                   [&](const QList<WindowId>& windows) {
                       return windows.indexOf(gadget.window()) < windows.indexOf(*over_window);
                   });
    VERIFY_OK(covered);

    // The icon: the tray's only one, in the middle of its panel, which grows to hold it.
    const auto panel = tray_panel(m_session);
    VERIFY_OK(panel);
    // The width is polled because the icon docks some time after the panel appears. A click before
    // that would miss it.
    const auto tray_geometry = poll_until([&] { return m_session.client_geometry(*panel); },
                                          [](const QRect& at) { return at.width() >= 16; });
    VERIFY_OK(tray_geometry);
    QVERIFY2(tray_geometry->width() >= 16, "the tray holds no icon");
    VERIFY_OK(m_session.move_pointer(tray_geometry->center()));
    VERIFY_OK(m_session.press(MouseButton::Right));
    VERIFY_OK(m_session.release(MouseButton::Right));
    // The menu is a window of the gadget's of its own, mapped once it opens.
    const auto menu_open = poll_until([&] { return m_session.windows_of(gadget.pid()); },
                                      [&](const QList<WindowId>& windows) {
                                          int mapped = 0;
                                          for (const WindowId id : windows) {
                                              const auto state = m_session.map_state(id);
                                              // The condition adds 1 or 0. Card and tray icon make
                                              // 2, and the opened menu brings the count to 3.
                                              mapped += state && *state == u"IsViewable";
                                          }
                                          // The gadget, its tray icon and the menu.
                                          return mapped >= 3;
                                      });
    VERIFY_OK(menu_open);
    // Down selects the first entry and Return triggers it. The keys are sent only once the menu is
    // mapped, or they would go elsewhere.
    VERIFY_OK(m_session.run_tool(
        QStringLiteral("xdotool"),
        {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")}));
    const auto raised =
        poll_until([&] { return m_session.client_list_stacking(); },
                   [&](const QList<WindowId>& windows) {
                       return windows.indexOf(gadget.window()) > windows.indexOf(*over_window);
                   });
    VERIFY_OK(raised);
    // Compares the positions again in the list last read, so a gadget that was never raised fails
    // here with its log.
    QVERIFY2(
        raised->indexOf(gadget.window()) > raised->indexOf(*over_window),
        qPrintable(QStringLiteral("the gadget stays under the other window\n") + gadget.log()));
}

// A core application is enough, as the test opens no window itself and QImage can be read without
// a GUI application.
VELVIX_TEST_MAIN(TestX11DesktopLayer, QCoreApplication)
#include "tst_x11_desktop_layer.moc"
