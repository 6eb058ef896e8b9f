/*
 * Checks which Qt platform the program forces for a given session, first with made-up environments
 * and then with the variables of the process itself. The table passes four variables to
 * forced_platform and expects either a platform list or nothing, in which case Qt chooses. The
 * rows show the rule: a list is forced when there is an X display and a sign of Wayland, unless
 * the user has already named a platform.
 */
#include "support/test_home.h"

#include "velvix/core/platform_choice.h"

#include <QCoreApplication>
#include <QTest>

using velvix::SessionEnvironment;

class TestPlatformChoice : public QObject {
    Q_OBJECT

private slots:
    void forced_platform_data();
    void forced_platform();
    void environment_is_read_from_the_process();
};

void TestPlatformChoice::forced_platform_data() {
    QTest::addColumn<QByteArray>("qt_qpa_platform");
    QTest::addColumn<QByteArray>("wayland_display");
    QTest::addColumn<QByteArray>("xdg_session_type");
    QTest::addColumn<QByteArray>("display");
    // Empty: the toolkit is left to choose.
    QTest::addColumn<QByteArray>("expected");

    // Qt tries the platforms of a semicolon list in order, so Wayland remains as the fallback if
    // X11 cannot be used.
    const QByteArray x11_first = "xcb;wayland";

    QTest::newRow("nothing known")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray("x11")
                                 << QByteArray(":0") << QByteArray();
    QTest::newRow("Wayland session with XWayland")
        << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray(":0")
        << x11_first;
    QTest::newRow("Wayland socket and X display, no session type")
        << QByteArray() << QByteArray("wayland-0") << QByteArray() << QByteArray(":1") << x11_first;
    QTest::newRow("Wayland session type and X display, no socket named")
        << QByteArray() << QByteArray() << QByteArray("wayland") << QByteArray(":0") << x11_first;
    // A compositor nested in an X session: its clients could not place themselves either.
    QTest::newRow("Wayland socket in an X11 session")
        << QByteArray() << QByteArray("wayland-1") << QByteArray("x11") << QByteArray(":0")
        << x11_first;
    // With no X display there is nothing for the X11 platform to connect to, so nothing is forced.
    QTest::newRow("Wayland only") << QByteArray() << QByteArray("wayland-0")
                                  << QByteArray("wayland") << QByteArray() << QByteArray();
    QTest::newRow("Wayland session type only")
        << QByteArray() << QByteArray() << QByteArray("wayland") << QByteArray() << QByteArray();
    // An X display alone is not enough: neither the session type nor a socket points to Wayland
    // here.
    QTest::newRow("other session type with X display")
        << QByteArray() << QByteArray() << QByteArray("tty") << QByteArray(":0") << QByteArray();
    QTest::newRow("user chose Wayland")
        << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray("wayland")
        << QByteArray(":0") << QByteArray();
    QTest::newRow("user chose X11") << QByteArray("xcb") << QByteArray("wayland-0")
                                    << QByteArray("wayland") << QByteArray(":0") << QByteArray();
    QTest::newRow("user chose offscreen")
        << QByteArray("offscreen") << QByteArray("wayland-0") << QByteArray("wayland")
        << QByteArray(":0") << QByteArray();
    // The toolkit itself treats an empty QT_QPA_PLATFORM as none.
    QTest::newRow("empty choice counts as none")
        << QByteArray("") << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray(":0")
        << x11_first;
}

void TestPlatformChoice::forced_platform() {
    QFETCH(QByteArray, qt_qpa_platform);
    QFETCH(QByteArray, wayland_display);
    QFETCH(QByteArray, xdg_session_type);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, expected);

    // The braces fill the members by position, so the order here has to match the declaration of
    // SessionEnvironment.
    const std::optional<QByteArray> forced = velvix::forced_platform(
        SessionEnvironment{qt_qpa_platform, wayland_display, xdg_session_type, display});
    QCOMPARE(forced.value_or(QByteArray()), expected);
    // The comparison above treats no value and an empty value alike. This one tells them apart:
    // where nothing is expected, the optional itself must be empty.
    QCOMPARE(forced.has_value(), !expected.isEmpty());
}

void TestPlatformChoice::environment_is_read_from_the_process() {
    const char* names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY"};
    QList<std::pair<QByteArray, bool>> saved;
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so the
    // flag is kept beside the value to restore the right one of the two.
    for (const char* name : names)
        saved.append({qgetenv(name), qEnvironmentVariableIsSet(name)});

    qputenv("QT_QPA_PLATFORM", "platform-value");
    qputenv("WAYLAND_DISPLAY", "socket-value");
    qputenv("XDG_SESSION_TYPE", "session-value");
    // One variable is removed, to see that an unset one is read as empty.
    qunsetenv("DISPLAY");
    const SessionEnvironment seen = velvix::current_session_environment();

    // The environment is put back before the comparisons, because a failing QCOMPARE returns at
    // once and would leave the made-up values to whatever runs next.
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (saved.at(i).second)
            qputenv(names[i], saved.at(i).first);
        else
            qunsetenv(names[i]);
    }

    QCOMPARE(seen.qt_qpa_platform, QByteArray("platform-value"));
    QCOMPARE(seen.wayland_display, QByteArray("socket-value"));
    QCOMPARE(seen.xdg_session_type, QByteArray("session-value"));
    QCOMPARE(seen.display, QByteArray());
}

VELVIX_TEST_MAIN(TestPlatformChoice, QCoreApplication)
#include "tst_platform_choice.moc"
