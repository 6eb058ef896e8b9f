/*
 * Checks what a later start of the binary with an option does to a gadget already running, and
 * what the option does when none runs. Each test makes its own home and gadget on the X session
 * that initTestCase starts. run_second starts the later process in the first one's runtime folder,
 * waits for it to end and checks its exit code and words. The test then looks at the first
 * gadget's window, studio windows or stored settings.
 */
#include "support/test_home.h"
#include "support/x11_session.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <nlohmann/json.hpp>

using namespace velvix::test;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);
const QString kStudioName = QStringLiteral("Velvix - Settings & Theme Studio");
constexpr QPoint kFirstStartPlace(100, 100);
// run_second compares the whole line, so a changed word in the binary's message fails the tests
// that use it.
const QString kAskedForStudio = QStringLiteral("velvix: already running on this display; the "
                                               "running gadget was asked to show itself and open "
                                               "its settings");

// Skipping empty parts drops the empty entry after a final newline, so one printed line counts as
// one.
QStringList lines_of(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Viewable serves to wait until a studio is shown. Any also counts windows that are made but not
// mapped, as a test needs to show that there is none yet, or no second one.
enum class Mapped { Viewable, Any };

// The windows of the process `pid` named `name`: the viewable ones, or all it has created.
Outcome<QList<WindowId>> windows_named(const X11Session& session, qint64 pid, const QString& name,
                                       Mapped mapped) {
    const auto windows = session.windows_of(pid);
    if (!windows)
        return Outcome<QList<WindowId>>::fail(windows.error());
    QList<WindowId> found;
    for (const WindowId window : *windows) {
        const auto title = session.window_name(window);
        // A window whose title cannot be read is passed over, so one that vanishes during the walk
        // does not fail the search.
        if (!title || *title != name)
            continue;
        const auto state = session.map_state(window);
        // With Any even a failed state query keeps the window; with Viewable it drops it.
        if (mapped == Mapped::Any || (state && *state == QStringLiteral("IsViewable")))
            found << window;
    }
    return Outcome<QList<WindowId>>::ok(found);
}

// The gadget's studio windows once one is shown; a failure when none is.
Outcome<QList<WindowId>> wait_for_studio(const X11Session& session, const GadgetProcess& gadget) {
    const auto shown = poll_until(
        [&] { return windows_named(session, gadget.pid(), kStudioName, Mapped::Viewable); },
        [](const QList<WindowId>& found) { return !found.isEmpty(); });
    // The poll can end with an empty list that still counts as a success, so it is turned into a
    // failure here, with the gadget's log.
    if (shown && shown->isEmpty())
        return Outcome<QList<WindowId>>::fail(
            QStringLiteral("the gadget shows no studio window\n%1").arg(gadget.log()));
    return shown;
}

} // namespace

class TestX11CommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void reset_position_puts_the_gadget_back_data();
    void reset_position_puts_the_gadget_back();
    void settings_opens_the_studio_data();
    void settings_opens_the_studio();
    void settings_again_raises_the_open_studio();

private:
    // A later start with `arguments` beside the running `first`, which must end with status 0
    // once it has said `said` and nothing else.
    Status run_second(const GadgetProcess& first, const GadgetHome& home,
                      const QStringList& arguments, const QString& said);

    X11Session m_session;
};

void TestX11CommandLine::initTestCase() {
    VERIFY_OK(m_session.start());
}

// Returns a Status instead of using QVERIFY, which would leave just this helper and let the
// calling test run on.
Status TestX11CommandLine::run_second(const GadgetProcess& first, const GadgetHome& home,
                                      const QStringList& arguments, const QString& said) {
    GadgetProcess second(m_session, home, kBinary);
    // The shared runtime folder lets the second process find the first; with a folder of its own
    // it would run as a separate gadget.
    second.set_environment(QStringLiteral("XDG_RUNTIME_DIR"), first.runtime_dir());
    second.set_arguments(arguments);
    if (const Status launched = second.launch(); !launched)
        return launched;
    const auto exit_code = second.wait_for_exit();
    if (!exit_code)
        return Status::fail(exit_code.error());
    const QString log = second.log();
    // The log must be exactly the one expected line: an extra warning fails as much as a missing
    // message.
    if (*exit_code != 0 || lines_of(log) != QStringList{said})
        return Status::fail(QStringLiteral("velvix %1 ended with %2, saying:\n%3")
                                .arg(arguments.join(QLatin1Char(' ')))
                                .arg(*exit_code)
                                .arg(log));
    return Status::ok();
}

// `stored` is the rectangle the preset should give: a card of 340 x 140, or a dial of 260 x 1.25 =
// 325 pixels a side. `running` decides whether the option goes to a second process or to the
// gadget itself.
void TestX11CommandLine::reset_position_puts_the_gadget_back_data() {
    QTest::addColumn<QByteArray>("preset");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<bool>("running");

    QTest::newRow("running card stored elsewhere")
        << QByteArray("[General]\nwindow_x=700\nwindow_y=500\n") << QStringLiteral("digital")
        << QRect(700, 500, 340, 140) << true;
    QTest::newRow("running dial at 1.25")
        << QByteArray("[General]\nmode=analog\nscale=1.25\nwindow_x=900\nwindow_y=400\n")
        << QStringLiteral("analog") << QRect(900, 400, 325, 325) << true;
    // The user asked by name: a lock against dragging does not keep it where it is.
    QTest::newRow("running and locked")
        << QByteArray("[General]\nlocked_position=true\nwindow_x=640\nwindow_y=20\n")
        << QStringLiteral("digital") << QRect(640, 20, 340, 140) << true;
    QTest::newRow("none running") << QByteArray("[General]\nwindow_x=700\nwindow_y=500\n")
                                  << QStringLiteral("digital") << QRect(700, 500, 340, 140)
                                  << false;
}

void TestX11CommandLine::reset_position_puts_the_gadget_back() {
    QFETCH(QByteArray, preset);
    QFETCH(QString, mode);
    QFETCH(QRect, stored);
    QFETCH(bool, running);

    GadgetHome home;
    VERIFY_OK(home.write_native_store(preset));
    GadgetProcess gadget(m_session, home, kBinary);
    if (!running)
        gadget.set_arguments({QStringLiteral("--reset-position")});
    VERIFY_OK(gadget.start());
    if (running) {
        VERIFY_OK(m_session.wait_for_geometry(gadget.window(), stored));
        VERIFY_OK(run_second(
            gadget, home, {QStringLiteral("--reset-position")},
            QStringLiteral("velvix: already running on this display; the running gadget was "
                           "asked to show itself and go back to its first-start place")));
    }

    // The place is reset but not the size: the dial stored at (900, 400) must end at (100, 100),
    // still 325 x 325.
    const QRect home_place(kFirstStartPlace, stored.size());
    const auto geometry = m_session.wait_for_geometry(gadget.window(), home_place);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, home_place);
    // The new place must be stored too, under the mode the gadget already had.
    const auto settings = home.wait_for_settings_json(
        [&](const auto& json) { return stores_mode_at(json, mode, kFirstStartPlace); });
    VERIFY_OK(settings);
    QVERIFY2(stores_mode_at(*settings, mode, kFirstStartPlace), settings->dump().c_str());
    QVERIFY(gadget.running());
}

void TestX11CommandLine::settings_opens_the_studio_data() {
    QTest::addColumn<bool>("running");
    QTest::newRow("to the running gadget") << true;
    QTest::newRow("none running") << false;
}

void TestX11CommandLine::settings_opens_the_studio() {
    QFETCH(bool, running);

    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    if (!running)
        gadget.set_arguments({QStringLiteral("--settings")});
    VERIFY_OK(gadget.start());
    if (running) {
        // No studio window may exist yet, mapped or not; otherwise the one counted below need not
        // come from the second start.
        const auto none = windows_named(m_session, gadget.pid(), kStudioName, Mapped::Any);
        VERIFY_OK(none);
        QCOMPARE(none->size(), 0);
        VERIFY_OK(run_second(gadget, home, {QStringLiteral("--settings")}, kAskedForStudio));
    }

    const auto studio = wait_for_studio(m_session, gadget);
    VERIFY_OK(studio);
    QCOMPARE(studio->size(), 1);
    QVERIFY(gadget.running());
}

// A second --settings while the studio is open raises that one; a plain start after it, which
// the gadget answers only once it has handled what came before, marks when to count.
void TestX11CommandLine::settings_again_raises_the_open_studio() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    gadget.set_arguments({QStringLiteral("--settings")});
    VERIFY_OK(gadget.start());
    VERIFY_OK(wait_for_studio(m_session, gadget));

    VERIFY_OK(run_second(gadget, home, {QStringLiteral("--settings")}, kAskedForStudio));
    VERIFY_OK(run_second(gadget, home, {},
                         QStringLiteral("velvix: already running on this display; the running "
                                        "gadget was asked to show itself")));
    // Every studio window the gadget made, shown or not yet.
    const auto studio = windows_named(m_session, gadget.pid(), kStudioName, Mapped::Any);
    VERIFY_OK(studio);
    QCOMPARE(studio->size(), 1);
}

// QCoreApplication is enough: the windows belong to the gadget processes, and the test shows none
// itself.
VELVIX_TEST_MAIN(TestX11CommandLine, QCoreApplication)

#include "tst_x11_command_line.moc"
