/*
 * Runs the real gadget in X sessions and checks its window against the desktop around it: window
 * manager state, place on the screen, mode changes, and what happens when a second one starts. A
 * typical test writes a preset into a fresh home, starts the gadget, waits for its window to reach
 * a rectangle, acts on it with the mouse, a signal or another process, and then compares window
 * and stored settings. Most tests share the session that initTestCase starts; those that need
 * another screen size, work area or display start their own.
 */
#include "support/test_home.h"
#include "support/x11_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <nlohmann/json.hpp>

using namespace velvix::test;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);

constexpr QRect kFirstStart(100, 100, 340, 140);
constexpr QSize kDigitalSize(340, 140);

constexpr int kBadgeThreshold = 150;
// The badge rows are relative to the window, so they are shifted by its top left corner to find
// them in a picture of the whole screen.
int badge_pixels(const QImage& screen, QPoint origin) {
    return count_pixels(screen, DEFAULT_BADGE_ROWS.translated(origin), is_badge_orange);
}

QStringList lines_of(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase first, and takes a
// test's rows from the slot of the same name with _data at its end.
class TestX11Desktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void window_is_a_gadget_on_every_desktop_data();
    void window_is_a_gadget_on_every_desktop();
    void mode_round_trip_comes_back_where_it_started_data();
    void mode_round_trip_comes_back_where_it_started();
    void second_start_shows_the_running_gadget_and_exits();
    void lock_of_a_killed_gadget_is_taken_over();
    void second_start_during_a_drag_exits_and_the_drag_is_kept();
    void second_start_gives_up_on_a_stopped_gadget();
    void off_screen_position_comes_onto_the_screen_data();
    void off_screen_position_comes_onto_the_screen();
    void restart_on_a_smaller_screen_comes_onto_it();
    void screen_area_that_shrinks_pushes_the_gadget_back_on();
    void two_displays_with_one_home_keep_each_others_changes();

private:
    // Shared by the tests, so nothing that changes the display as a whole may be done to it; see
    // the work area test, which uses its own.
    X11Session m_session;
};

void TestX11Desktop::initTestCase() {
    VERIFY_OK(m_session.start());
}

void TestX11Desktop::window_is_a_gadget_on_every_desktop_data() {
    QTest::addColumn<QByteArray>("preset");
    QTest::addColumn<bool>("above");
    QTest::newRow("always on top") << QByteArray() << true;
    QTest::newRow("not on top") << QByteArray("[General]\nalways_on_top=false\n") << false;
}

void TestX11Desktop::window_is_a_gadget_on_every_desktop() {
    QFETCH(QByteArray, preset);
    QFETCH(bool, above);

    GadgetHome home;
    // An empty preset writes no store at all, so that row covers the defaults of a first start.
    if (!preset.isEmpty())
        VERIFY_OK(home.write_native_store(preset));
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());

    // Out of the taskbar, the pager and the window switcher, as the window manager keeps it.
    const auto state =
        poll_until([&] { return m_session.net_wm_state(gadget.window()); },
                   [](const QStringList& atoms) {
                       // The wait is for the two skip atoms alone. The state for staying on top is
                       // read from the same list afterwards, so it is compared with `above` in
                       // both directions.
                       return atoms.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) &&
                              atoms.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"));
                   });
    VERIFY_OK(state);
    const QString seen = state->join(QStringLiteral(", "));
    QVERIFY2(state->contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(seen));
    QVERIFY2(state->contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")), qPrintable(seen));
    // With always_on_top=false the atom must be missing, not merely ignored.
    QCOMPARE(state->contains(QStringLiteral("_NET_WM_STATE_ABOVE")), above);

    // On every virtual desktop.
    const auto desktop = poll_until(
        [&] {
            return m_session.property_values(gadget.window(), QStringLiteral("_NET_WM_DESKTOP"));
        },
        [](const QStringList& values) {
            // 4294967295 is 0xFFFFFFFF, which the window manager hints define as "on all
            // desktops". The value is compared as text, in the form property_values returns it.
            return values == QStringList{QStringLiteral("4294967295")};
        });
    VERIFY_OK(desktop);
    QCOMPARE(*desktop, QStringList{QStringLiteral("4294967295")});

    // Still frameless and where it was put.
    const QStringList no_frame(4, QStringLiteral("0"));
    const auto extents = poll_until(
        [&] {
            // The four values are the frame's widths at the left, right, top and bottom; four
            // zeros mean that the window manager added no border or title bar.
            return m_session.property_values(gadget.window(), QStringLiteral("_NET_FRAME_EXTENTS"));
        },
        [&](const QStringList& values) { return values == no_frame; });
    VERIFY_OK(extents);
    QCOMPARE(*extents, no_frame);
    const auto geometry = m_session.wait_for_geometry(gadget.window(), kFirstStart);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, kFirstStart);
}

// The dial is centred on the card. At scale 1.0 its x is 100 + (340 - 260) / 2 = 140 and its y is
// 100 + (140 - 260) / 2 = 40. At 1.15 the widths differ by 91, so x moves by 45, not 45.5: 200 to
// 245, and back from 245 to 200.
void TestX11Desktop::mode_round_trip_comes_back_where_it_started_data() {
    QTest::addColumn<QByteArray>("preset");
    QTest::addColumn<QRect>("card");
    QTest::addColumn<QRect>("dial");

    QTest::newRow("scale 1.0") << QByteArray() << kFirstStart << QRect(140, 40, 260, 260);
    // Sizes that differ by odd amounts: the half pixel goes toward zero both ways.
    QTest::newRow("scale 1.15") << QByteArray("[General]\nscale=1.15\nwindow_x=200\nwindow_y=300\n")
                                << QRect(200, 300, 390, 161) << QRect(245, 231, 299, 299);
    // Here the sizes differ by 100 and 150, so nothing is rounded: x is 157 + 50 = 207 and y is
    // 203 - 75 = 128.
    QTest::newRow("scale 1.25") << QByteArray("[General]\nscale=1.25\nwindow_x=157\nwindow_y=203\n")
                                << QRect(157, 203, 425, 175) << QRect(207, 128, 325, 325);
}

void TestX11Desktop::mode_round_trip_comes_back_where_it_started() {
    QFETCH(QByteArray, preset);
    QFETCH(QRect, card);
    QFETCH(QRect, dial);

    GadgetHome home;
    if (!preset.isEmpty())
        VERIFY_OK(home.write_native_store(preset));
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), card));

    // Two rounds, so that a pixel lost on each change would add up and show. Card and dial share
    // their centre, (269, 169) at scale 1.0; the click that leads back is 60 pixels lower, at
    // (269, 229), which is still inside the dial.
    for (int round = 0; round < 2; ++round) {
        VERIFY_OK(m_session.double_click(card.center()));
        const auto analog = m_session.wait_for_geometry(gadget.window(), dial);
        VERIFY_OK(analog);
        QCOMPARE(*analog, dial);
        // Far from where the first click was, so the toolkit never pairs them.
        VERIFY_OK(m_session.double_click(dial.center() + QPoint(0, 60)));
        const auto digital = m_session.wait_for_geometry(gadget.window(), card);
        VERIFY_OK(digital);
        QCOMPARE(*digital, card);
    }
    // The stored place must be the card's again, not the dial's, or the next start would come up
    // shifted.
    const auto settings = home.wait_for_settings_json([&](const auto& json) {
        return stores_mode_at(json, QStringLiteral("digital"), card.topLeft());
    });
    VERIFY_OK(settings);
    QVERIFY2(stores_mode_at(*settings, QStringLiteral("digital"), card.topLeft()),
             settings->dump().c_str());
}

void TestX11Desktop::second_start_shows_the_running_gadget_and_exits() {
    GadgetHome home;
    GadgetProcess first(m_session, home, kBinary);
    VERIFY_OK(first.start());
    VERIFY_OK(m_session.wait_for_geometry(first.window(), kFirstStart));
    // A picture from before the second start: with no badge in it, a badge seen later can be put
    // down to that start.
    const auto quiet = m_session.screenshot();
    VERIFY_OK(quiet);
    QCOMPARE(badge_pixels(*quiet, kFirstStart.topLeft()), 0);

    GadgetProcess second(m_session, home, kBinary);
    // Both processes must use one runtime folder, or the second would not find the first and would
    // stay running.
    second.set_environment(QStringLiteral("XDG_RUNTIME_DIR"), first.runtime_dir());
    VERIFY_OK(second.launch());
    const auto exit_code = second.wait_for_exit();
    VERIFY_OK(exit_code);
    QCOMPARE(*exit_code, 0);
    const QStringList said = lines_of(second.log());
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().startsWith(QStringLiteral("velvix: already running")),
             qPrintable(said.first()));

    // The running one plays its short alert where it is, so the user sees it.
    const auto shown =
        poll_until([&] { return m_session.screenshot(); },
                   [&](const QImage& screen) {
                       // The alert is short, so the screen is polled until enough badge pixels
                       // appear instead of being looked at once.
                       return badge_pixels(screen, kFirstStart.topLeft()) >= kBadgeThreshold;
                   });
    VERIFY_OK(shown);
    QVERIFY2(badge_pixels(*shown, kFirstStart.topLeft()) >= kBadgeThreshold,
             qPrintable(first.log()));
    QVERIFY(first.running());

    // A gadget of another login, with a runtime folder of its own, is not the same one.
    GadgetHome other_home;
    GadgetProcess other(m_session, other_home, kBinary);
    VERIFY_OK(other.start());
}

void TestX11Desktop::lock_of_a_killed_gadget_is_taken_over() {
    GadgetHome home;
    // Held by pointer so that the test can drop it by hand at its end, once the two later starts
    // are done with the runtime folder taken from it.
    auto killed = std::make_unique<GadgetProcess>(m_session, home, kBinary);
    VERIFY_OK(killed->start());
    const QString runtime = killed->runtime_dir();
    // SIGKILL cannot be caught, so the gadget gets no chance to tidy up after itself.
    QVERIFY(::kill(static_cast<pid_t>(killed->pid()), SIGKILL) == 0);
    // An end by signal comes back from wait_for_exit as an error that says "crashed", not as an
    // exit code.
    QVERIFY(killed->wait_for_exit(std::chrono::milliseconds(10000)).error().contains("crashed"));
    // The lock and the socket stay behind, as a crash leaves them.
    const QStringList left =
        QDir(runtime).entryList({QStringLiteral("velvix-*")}, QDir::Files | QDir::System);
    // Exactly two entries, the lock and the socket. The listing above needs QDir::System, because
    // QDir::Files alone leaves sockets out.
    QVERIFY2(left.size() == 2, qPrintable(left.join(QStringLiteral(", "))));

    GadgetProcess next(m_session, home, kBinary);
    next.set_environment(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    VERIFY_OK(next.start());
    // And this one is now the running gadget that a third start finds.
    GadgetProcess third(m_session, home, kBinary);
    third.set_environment(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    VERIFY_OK(third.launch());
    const auto exit_code = third.wait_for_exit();
    VERIFY_OK(exit_code);
    QCOMPARE(*exit_code, 0);
    // The third start gave way with status 0 and `next` lives on, so the lock now belongs to
    // `next` and not to the dead process.
    QVERIFY(next.running());
    killed.reset();
}

void TestX11Desktop::second_start_during_a_drag_exits_and_the_drag_is_kept() {
    GadgetHome home;
    GadgetProcess first(m_session, home, kBinary);
    VERIFY_OK(first.start());
    VERIFY_OK(m_session.wait_for_geometry(first.window(), kFirstStart));

    // The second start comes while the first saves at every step of a drag; with two gadgets,
    // the one that saved last would win with a stale position.
    GadgetProcess second(m_session, home, kBinary);
    second.set_environment(QStringLiteral("XDG_RUNTIME_DIR"), first.runtime_dir());
    // Not waited for here: the drag begins while this process is still starting, so that the two
    // overlap.
    VERIFY_OK(second.launch());
    const QPoint from(160, 160);
    const QPoint to(460, 360);
    VERIFY_OK(m_session.drag(MouseButton::Left, from, to));
    // The window moves by as much as the pointer, (300, 200), so its corner goes from (100, 100)
    // to (400, 300).
    const QRect dragged(kFirstStart.topLeft() + (to - from), kDigitalSize);
    VERIFY_OK(m_session.wait_for_geometry(first.window(), dragged));

    const auto exit_code = second.wait_for_exit();
    VERIFY_OK(exit_code);
    QCOMPARE(*exit_code, 0);
    QCOMPARE(lines_of(second.log()).size(), 1);

    // Read once the only gadget has stopped, so its last save has landed.
    first.stop();
    const auto settings = home.read_settings_json();
    VERIFY_OK(settings);
    QVERIFY2(stores_mode_at(*settings, QStringLiteral("digital"), dragged.topLeft()),
             settings->dump().c_str());
}

void TestX11Desktop::second_start_gives_up_on_a_stopped_gadget() {
    GadgetHome home;
    GadgetProcess first(m_session, home, kBinary);
    VERIFY_OK(first.start());
    const auto pid = static_cast<pid_t>(first.pid());
    // A stopped process still exists and keeps its lock, but it runs no code and so cannot answer
    // on its socket.
    QVERIFY(::kill(pid, SIGSTOP) == 0);

    // The lock's owner lives but cannot answer: the new start says so and still gives way,
    // since two gadgets would write over each other's settings.
    GadgetProcess second(m_session, home, kBinary);
    second.set_environment(QStringLiteral("XDG_RUNTIME_DIR"), first.runtime_dir());
    VERIFY_OK(second.launch());
    // The result is checked only after SIGCONT, because a failed check returns from the test at
    // once and would leave the first gadget stopped.
    const auto exit_code = second.wait_for_exit();
    ::kill(pid, SIGCONT);
    VERIFY_OK(exit_code);
    QCOMPARE(*exit_code, 0);
    const QStringList said = lines_of(second.log());
    QCOMPARE(said.size(), 1);
    // The message must name the process id, so that the user can tell which process holds the
    // lock.
    QVERIFY2(said.first().contains(QStringLiteral("does not answer")) &&
                 said.first().contains(QString::number(pid)),
             qPrintable(said.first()));
    QVERIFY(first.running());
}

// Each axis is corrected by itself and by no more than needed: window_x=-5000 becomes 0 while
// window_y stays 300.
void TestX11Desktop::off_screen_position_comes_onto_the_screen_data() {
    QTest::addColumn<QByteArray>("preset");
    QTest::addColumn<QRect>("expected");

    const QSize screen = X11Session::SCREEN_SIZE;
    QTest::newRow("window_x beyond the right edge")
        << QByteArray("[General]\nwindow_x=2200\nwindow_y=100\n")
        << QRect(QPoint(screen.width() - 340, 100), kDigitalSize);
    QTest::newRow("window_x=-5000") << QByteArray("[General]\nwindow_x=-5000\nwindow_y=300\n")
                                    << QRect(QPoint(0, 300), kDigitalSize);
    // At y = -106 the lowest 34 of the card's 140 pixels still show; a partly visible window is
    // brought in whole as well.
    QTest::newRow("a strip above the top") << QByteArray("[General]\nwindow_x=400\nwindow_y=-106\n")
                                           << QRect(QPoint(400, 0), kDigitalSize);
    // The dial is 260 x 2.0 = 520 pixels a side, so from (1000, 600) it would reach to (1520,
    // 1120); it has to move along both axes.
    QTest::newRow("large dial over the bottom right corner")
        << QByteArray("[General]\nmode=analog\nscale=2.0\nwindow_x=1000\nwindow_y=600\n")
        << QRect(QPoint(screen.width() - 520, screen.height() - 520), QSize(520, 520));
    // The counterpart to the rows above: this card ends at x = 1280 and y = 800 and must not be
    // moved.
    QTest::newRow("wholly on the screen stays")
        << QByteArray("[General]\nwindow_x=940\nwindow_y=660\n")
        << QRect(QPoint(940, 660), kDigitalSize);
}

void TestX11Desktop::off_screen_position_comes_onto_the_screen() {
    QFETCH(QByteArray, preset);
    QFETCH(QRect, expected);

    GadgetHome home;
    VERIFY_OK(home.write_native_store(preset));
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    const auto geometry = m_session.wait_for_geometry(gadget.window(), expected);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, expected);
    // The corrected place is stored as well, not just shown.
    const auto settings = home.wait_for_settings_json([&](const auto& json) {
        return json.value("window_x", 0) == expected.x() &&
               json.value("window_y", 0) == expected.y();
    });
    VERIFY_OK(settings);
    QCOMPARE(settings->value("window_x", 0), expected.x());
    QCOMPARE(settings->value("window_y", 0), expected.y());
}

void TestX11Desktop::restart_on_a_smaller_screen_comes_onto_it() {
    GadgetHome home;
    const QRect far_corner(1200, 700, 340, 140);
    VERIFY_OK(home.write_native_store("[General]\nwindow_x=1200\nwindow_y=700\n"));
    {
        // The block ends the large session before the small one starts. The gadget is declared
        // after the session and so is destroyed before it, while the home outlives both and
        // carries the settings over.
        X11Session large(QSize(1600, 900));
        VERIFY_OK(large.start());
        GadgetProcess gadget(large, home, kBinary);
        VERIFY_OK(gadget.start());
        const auto there = large.wait_for_geometry(gadget.window(), far_corner);
        VERIFY_OK(there);
        QCOMPARE(*there, far_corner);
    }

    // The same settings on a smaller monitor: where the gadget was is no longer on any screen.
    X11Session small(QSize(1024, 768));
    VERIFY_OK(small.start());
    GadgetProcess gadget(small, home, kBinary);
    VERIFY_OK(gadget.start());
    // The card needs 1200 + 340 = 1540 pixels across and 700 + 140 = 840 down, too much for 1024 x
    // 768. It must end flush with the bottom right corner, at (684, 628).
    const QRect fitted(1024 - 340, 768 - 140, 340, 140);
    const auto geometry = small.wait_for_geometry(gadget.window(), fitted);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, fitted);
    // Stopped before the file is read, so that no save is still to come.
    gadget.stop();
    const auto settings = home.read_settings_json();
    VERIFY_OK(settings);
    QVERIFY2(stores_mode_at(*settings, QStringLiteral("digital"), fitted.topLeft()),
             settings->dump().c_str());
}

void TestX11Desktop::screen_area_that_shrinks_pushes_the_gadget_back_on() {
    // A session of its own: the work area is changed for the whole display.
    X11Session session;
    VERIFY_OK(session.start());
    GadgetHome home;
    VERIFY_OK(home.write_native_store("[General]\nwindow_x=100\nwindow_y=600\n"));
    GadgetProcess gadget(session, home, kBinary);
    VERIFY_OK(gadget.start());
    const QRect low(100, 600, 340, 140);
    VERIFY_OK(session.wait_for_geometry(gadget.window(), low));

    // A panel of 150 pixels appears along the bottom, over the lower part of the card: the
    // window manager publishes the smaller area that is left.
    const QSize screen = X11Session::SCREEN_SIZE;
    // The test sets the root window's work area itself, in place of a real panel: four 32-bit
    // numbers for x, y, width and height, with 150 pixels taken off the height.
    VERIFY_OK(session.run_tool(
        QStringLiteral("xprop"),
        {QStringLiteral("-root"), QStringLiteral("-format"), QStringLiteral("_NET_WORKAREA"),
         QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WORKAREA"),
         QStringLiteral("0, 0, %1, %2").arg(screen.width()).arg(screen.height() - 150)}));
    // x stays at 100; y becomes the screen height less 290, which puts the card's lower edge on
    // the panel's upper one.
    const QRect above_the_panel(100, screen.height() - 150 - 140, 340, 140);
    const auto geometry = session.wait_for_geometry(gadget.window(), above_the_panel);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, above_the_panel);
    const auto settings = home.wait_for_settings_json([&](const auto& json) {
        return stores_mode_at(json, QStringLiteral("digital"), above_the_panel.topLeft());
    });
    VERIFY_OK(settings);
    QVERIFY2(stores_mode_at(*settings, QStringLiteral("digital"), above_the_panel.topLeft()),
             settings->dump().c_str());
}

// A second X session with the same home, such as a remote desktop: a mode picked on one
// display is not undone by a drag on the other, each gadget shows what the other changed, and
// a hand edit of the store shows on both.
void TestX11Desktop::two_displays_with_one_home_keep_each_others_changes() {
    X11Session second_display;
    VERIFY_OK(second_display.start());
    GadgetHome home;
    // Neither gadget is given the other's runtime folder, so both keep running; what they share is
    // the home.
    GadgetProcess one(m_session, home, kBinary);
    VERIFY_OK(one.start());
    GadgetProcess other(second_display, home, kBinary);
    VERIFY_OK(other.start());
    VERIFY_OK(m_session.wait_for_geometry(one.window(), kFirstStart));
    VERIFY_OK(second_display.wait_for_geometry(other.window(), kFirstStart));

    // The mode is changed on the first display alone; the second gadget has to follow through the
    // shared settings.
    VERIFY_OK(m_session.double_click(kFirstStart.center()));
    const QRect dial(140, 40, 260, 260);
    VERIFY_OK(m_session.wait_for_geometry(one.window(), dial));
    const auto other_dial = second_display.wait_for_geometry(other.window(), dial);
    VERIFY_OK(other_dial);
    QCOMPARE(*other_dial, dial);

    const QPoint moved(340, 140);
    // The dial's corner is to go from (140, 40) to (340, 140), so the pointer moves by (200, 100)
    // from the dial's centre.
    VERIFY_OK(second_display.drag(MouseButton::Left, dial.center(),
                                  dial.center() + (moved - dial.topLeft())));
    const auto one_moved = m_session.wait_for_geometry(one.window(), QRect(moved, dial.size()));
    VERIFY_OK(one_moved);
    QCOMPARE(*one_moved, QRect(moved, dial.size()));
    // The drag was saved by the second gadget, so finding "analog" beside the new place shows that
    // its save kept the mode picked on the first display.
    const auto settings = home.wait_for_settings_json(
        [&](const auto& json) { return stores_mode_at(json, QStringLiteral("analog"), moved); });
    VERIFY_OK(settings);
    QVERIFY2(stores_mode_at(*settings, QStringLiteral("analog"), moved), settings->dump().c_str());

    VERIFY_OK(edit_line(home.native_store_path(), "mode=analog", "mode=digital"));
    // A hand edit changes the mode and leaves the stored place alone, so the card takes the dial's
    // corner, (340, 140). A double click would have centred it on the dial, at (300, 200).
    const QRect card(moved, kDigitalSize);
    const auto one_card = m_session.wait_for_geometry(one.window(), card);
    VERIFY_OK(one_card);
    QCOMPARE(*one_card, card);
    const auto other_card = second_display.wait_for_geometry(other.window(), card);
    VERIFY_OK(other_card);
    QCOMPARE(*other_card, card);
}

VELVIX_TEST_MAIN(TestX11Desktop, QCoreApplication)
#include "tst_x11_desktop.moc"
