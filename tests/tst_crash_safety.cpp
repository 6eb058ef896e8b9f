#include "support/store_checks.h"
#include "support/test_home.h"
#include "support/x11_session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>

#include <csignal>
#include <nlohmann/json.hpp>

using namespace velvix::test;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);
const QString kProbe = QStringLiteral(VELVIX_SETTINGS_PROBE);

constexpr int kRounds = 25;
// Mouse moves per drag; the gadget stores the position at each, and writes both files a few
// times a second while the moves go on.
constexpr int kDragSteps = 600;

QPoint stored_position(const nlohmann::ordered_json& settings) {
    return {settings.value("window_x", 0), settings.value("window_y", 0)};
}

// A drag from inside the window, away from the nearer screen edges, sent without waiting for
// it to finish: the gadget is killed while the moves still arrive.
QStringList drag_arguments(QPoint window_origin) {
    const QPoint from = window_origin + QPoint(40, 40);
    const QPoint step(from.x() < X11Session::SCREEN_SIZE.width() / 2 ? 4 : -4,
                      from.y() < X11Session::SCREEN_SIZE.height() / 2 ? 2 : -2);
    // No --sync: while a client or the window manager holds the pointer frozen in a grab,
    // the pointer does not move and a synchronous move waits for ever, and on a loaded
    // machine a drag then saved nothing for 15 s. The pauses space the moves instead.
    const auto move = [](QPoint at) {
        return QStringList{QStringLiteral("mousemove"), QString::number(at.x()),
                           QString::number(at.y())};
    };
    QStringList arguments = {QStringLiteral("mousemove"), QString::number(from.x()),
                             QString::number(from.y()), QStringLiteral("sleep"),
                             QStringLiteral("0.1")};
    arguments << QStringLiteral("mousedown") << QStringLiteral("1");
    // Spaced out so the burst lasts seconds, far longer than the wait for the kill, the gadget
    // saving throughout.
    // Back and forth over 50 steps, so the pointer stays on the screen however long the drag.
    for (int i = 1; i <= kDragSteps; ++i) {
        const int along = i % 100 < 50 ? i % 100 : 100 - i % 100;
        arguments << move(from + step * along) << QStringLiteral("sleep") << QStringLiteral("0.01");
    }
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    return arguments;
}

// What a write cut off by the kill leaves beside the files: QSettings' lock, held while it
// writes, or the backup's copy cut off before it was renamed into place.
QStringList leftovers(const GadgetHome& home) {
    QStringList found;
    for (const QString& folder : {QFileInfo(home.settings_json_path()).absolutePath(),
                                  QFileInfo(home.native_store_path()).absolutePath()}) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (name != QStringLiteral("settings.json") && name != QStringLiteral("Velvix.conf"))
                found << name;
        }
    }
    return found;
}

// Whether QSettings' lock beside the native file appears within `timeout`: it exists only while
// a save writes that file, and so marks the moment for a kill inside a write.
bool native_write_seen(const GadgetHome& home, std::chrono::milliseconds timeout) {
    const QString lock = home.native_store_path() + QStringLiteral(".lock");
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeout.count()) {
        if (QFileInfo::exists(lock))
            return true;
        QThread::usleep(200);
    }
    return false;
}

// The backup's copies a kill cut off, which a later start removes.
QStringList temporary_copies(const GadgetHome& home) {
    static const QRegularExpression ours(
        QStringLiteral("^\\.settings\\.json\\.velvix-partial-[A-Za-z0-9]{6}$"));
    QStringList found;
    for (const QString& name : leftovers(home)) {
        if (ours.match(name).hasMatch())
            found << name;
    }
    return found;
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void kill_during_a_burst_of_saves_never_costs_a_file();

private:
    X11Session m_session;
};

void TestCrashSafety::initTestCase() {
    VERIFY_OK(m_session.start());
}

void TestCrashSafety::kill_during_a_burst_of_saves_never_costs_a_file() {
    // One home for every round: each start loads what the kill before it left.
    const GadgetHome home;
    int during_a_write = 0;
    QSet<QString> copies_seen;
    QPoint expected_origin(100, 100);

    for (int round = 1; round <= kRounds; ++round) {
        GadgetProcess gadget(m_session, home, kBinary);
        VERIFY_OK(gadget.start());
        const auto placed =
            poll_until([&] { return m_session.client_geometry(gadget.window()); },
                       [&](const QRect& seen) { return seen.topLeft() == expected_origin; });
        VERIFY_OK(placed);
        QVERIFY2(placed->topLeft() == expected_origin,
                 qPrintable(QStringLiteral("round %1: the window came up at %2, %3, not where the "
                                           "files said (%4, %5)")
                                .arg(round)
                                .arg(placed->x())
                                .arg(placed->y())
                                .arg(expected_origin.x())
                                .arg(expected_origin.y())));
        const auto before = home.read_settings_json();
        VERIFY_OK(before);
        const QStringList left_before = leftovers(home);

        QProcess drag;
        drag.setProcessEnvironment(m_session.client_environment());
        drag.start(QStringLiteral("xdotool"), drag_arguments(placed->topLeft()));
        QVERIFY2(drag.waitForStarted(), qPrintable(drag.errorString()));

        // Wait until the burst is under way, then let it run a little longer each round, so
        // the kills fall at different points of the saves.
        const auto moving = home.wait_for_settings_json(
            [&](const nlohmann::ordered_json& now) {
                return stored_position(now) != stored_position(*before);
            },
            std::chrono::milliseconds(15000));
        VERIFY_OK(moving);
        QVERIFY2(stored_position(*moving) != stored_position(*before),
                 qPrintable(QStringLiteral("round %1: the drag saved nothing (xdotool: %2 %3)\n%4")
                                .arg(round)
                                .arg(drag.state())
                                .arg(QString::fromLocal8Bit(drag.readAllStandardError()))
                                .arg(gadget.log())));
        // The gadget writes a few times a second, not at every move, so a kill at a random
        // moment seldom falls inside a write: every other round waits for one to begin.
        if (round % 2 == 0)
            native_write_seen(home, std::chrono::milliseconds(2000));
        else
            QTest::qWait((round * 37) % 300);
        // Still sending moves: the kill falls inside the burst, not after it.
        QVERIFY2(drag.state() == QProcess::Running,
                 qPrintable(QStringLiteral("round %1: the drag ended before the kill (exit %2: "
                                           "%3)")
                                .arg(round)
                                .arg(drag.exitCode())
                                .arg(QString::fromLocal8Bit(drag.readAllStandardError()))));
        QCOMPARE(::kill(static_cast<pid_t>(gadget.pid()), SIGKILL), 0);
        gadget.stop();
        drag.kill();
        drag.waitForFinished();
        // The cut-off drag left the button held on the server; the next press must be new.
        VERIFY_OK(m_session.release(MouseButton::Left));

        if (leftovers(home) != left_before)
            ++during_a_write;
        for (const QString& name : temporary_copies(home))
            copies_seen.insert(name);
        VERIFY_OK(check_backup_file(home.settings_json_path()));
        VERIFY_OK(check_native_file(home.native_store_path()));
        const auto loaded = load_in_fresh_process(kProbe, home.path(), home.config_home());
        VERIFY_OK(loaded);
        // A start loads the store's last complete save; the backup is that save too, or, when
        // the kill fell between the two halves of a save, the one before it.
        auto backup = home.read_settings_json();
        VERIFY_OK(backup);
        auto same_but_position = *loaded;
        same_but_position["window_x"] = (*backup)["window_x"];
        same_but_position["window_y"] = (*backup)["window_y"];
        QCOMPARE(QString::fromStdString(same_but_position.dump()),
                 QString::fromStdString(backup->dump()));
        expected_origin = stored_position(*loaded);
    }
    // Once the copies are older than any save takes, a start removes every one of them: they
    // are aged by their time stamps rather than by waiting.
    for (const QString& folder : {QFileInfo(home.settings_json_path()).absolutePath(),
                                  QFileInfo(home.native_store_path()).absolutePath()}) {
        for (const QString& name : temporary_copies(home)) {
            QFile copy(QDir(folder).filePath(name));
            if (!copy.exists())
                continue;
            QVERIFY(copy.open(QIODevice::ReadWrite));
            QVERIFY(copy.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
        }
    }
    {
        GadgetProcess gadget(m_session, home, kBinary);
        VERIFY_OK(gadget.start());
        gadget.stop();
    }
    QCOMPARE(temporary_copies(home), QStringList());
    qInfo("%d kills during a drag survived; %d of them fell inside a write of the native store "
          "(its lock was left behind); %lld temporary copies were left and removed by later "
          "starts",
          kRounds, during_a_write, static_cast<long long>(copies_seen.size()));
}

VELVIX_TEST_MAIN(TestCrashSafety, QCoreApplication)
#include "tst_crash_safety.moc"
