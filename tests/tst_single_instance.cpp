/*
 * Exercises the rule that only one gadget runs per session: which folder may hold its lock and
 * socket, and how the listening first start treats what peers send it. The folder test is
 * table-driven and calls private_runtime_folder directly on temporary folders. The socket tests
 * each build a Listening, which points XDG_RUNTIME_DIR at a fresh folder, claims the first role
 * and hands out real QLocalSocket peers. Gadget and peers live in one process, so their traffic
 * moves while the event loop runs, which the QTRY macros see to as they wait. The variable is
 * process-wide, so only one Listening may be alive at a time.
 */
#include "support/test_home.h"

#include "velvix/core/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace velvix;

namespace {

// What stands where the gadget's own folder goes before it looks.
enum class Planted { Nothing, PrivateFolder, OpenFolder, Link, File, OthersFolder };

// Sets the mode explicitly because the one mkdir gives depends on the umask, and a planted 0777
// could come out narrower.
bool chmod_to(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Uses lstat, so a link is measured itself and not through its target. The mask drops the file
// type and keeps the permission, set-id and sticky bits; a path that cannot be read gives 0,
// because the struct starts zeroed.
mode_t mode_of(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// A first start listening in a runtime folder of the test's own.
class Listening {
public:
    // The variable is set before the instance is built and claims, so both steps see the test's
    // folder.
    Listening() {
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_instance = std::make_unique<SingleInstance>(QStringLiteral("x11-:99"));
        m_role = m_instance->claim();
    }
    ~Listening() { qunsetenv("XDG_RUNTIME_DIR"); }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

    bool first() const { return m_role == SingleInstance::Role::First; }
    SingleInstance& instance() { return *m_instance; }

    // A peer connected to the listening gadget, or null.
    std::unique_ptr<QLocalSocket> peer() const {
        // The system completes a local connect as soon as it is queued on the listening socket, so
        // a peer can count as connected before the gadget has looked at it. A non-null result does
        // not mean that the gadget will keep the connection.
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(m_instance->socket_path());
        if (!socket->waitForConnected(2000))
            return nullptr;
        return socket;
    }

private:
    // Declared before the instance, so it is destroyed after it: the folder still exists while the
    // instance shuts down.
    QTemporaryDir m_runtime;
    std::unique_ptr<SingleInstance> m_instance;
    // Starts as Second so that first() holds only if claim() said so.
    SingleInstance::Role m_role = SingleInstance::Role::Second;
};

// A hang-up by the gadget shows here only after the peer's own socket events have been handled, so
// callers poll it with the event loop running.
bool closed(const QLocalSocket& socket) {
    return socket.state() == QLocalSocket::UnconnectedState;
}

} // namespace

// The data table's Planted column passes through Qt's metatype system, which has to know the enum.
Q_DECLARE_METATYPE(Planted)

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void runtime_folder_is_private_or_none_data();
    void runtime_folder_is_private_or_none();
    void a_show_request_is_answered();
    void a_request_asks_for_what_it_names_data();
    void a_request_asks_for_what_it_names();
    void a_line_longer_than_a_request_closes_the_connection();
    void an_idle_connection_is_closed();
    void only_a_few_connections_are_open_at_once();
};

void TestSingleInstance::runtime_folder_is_private_or_none_data() {
    QTest::addColumn<bool>("session");
    QTest::addColumn<mode_t>("session_mode");
    QTest::addColumn<Planted>("planted");
    // Which folder comes back: the session's, the gadget's own, or none; and why not.
    QTest::addColumn<QString>("chosen");
    // Compared only when no folder is chosen; rows that name a folder leave it empty.
    QTest::addColumn<QString>("why");
    QTest::newRow("the session's own")
        << true << mode_t(0700) << Planted::Nothing << QStringLiteral("session") << QString();
    QTest::newRow("no session folder")
        << false << mode_t(0) << Planted::Nothing << QStringLiteral("own") << QString();
    // An unsuitable session folder is passed over for the gadget's own, while an unsuitable folder
    // in the own place, as in the rows below, yields none.
    QTest::newRow("a session folder others may write")
        << true << mode_t(0777) << Planted::Nothing << QStringLiteral("own") << QString();
    QTest::newRow("our folder from an earlier start")
        << false << mode_t(0) << Planted::PrivateFolder << QStringLiteral("own") << QString();
    QTest::newRow("a folder others may write in its place")
        << false << mode_t(0) << Planted::OpenFolder << QString()
        << QStringLiteral("may be written by other users");
    QTest::newRow("a link in its place")
        << false << mode_t(0) << Planted::Link << QString() << QStringLiteral("is not a folder");
    QTest::newRow("a file in its place")
        << false << mode_t(0) << Planted::File << QString() << QStringLiteral("is not a folder");
    QTest::newRow("another user's folder in its place")
        << false << mode_t(0) << Planted::OthersFolder << QString()
        << QStringLiteral("belongs to another user");
}

// Another user can put anything into the shared temporary folder: a lock that makes a start
// wait and give up, a socket that answers for a gadget that is not there. The lock and the
// socket live only in a folder that is this user's alone, or nowhere.
void TestSingleInstance::runtime_folder_is_private_or_none() {
    QFETCH(bool, session);
    QFETCH(mode_t, session_mode);
    QFETCH(Planted, planted);
    QFETCH(QString, chosen);
    QFETCH(QString, why);

    QTemporaryDir session_dir;
    QTemporaryDir temp_dir;
    QVERIFY(session_dir.isValid() && temp_dir.isValid());
    if (session)
        QVERIFY(chmod_to(session_dir.path(), session_mode));
    const QString own =
        QDir(temp_dir.path()).filePath(QStringLiteral("velvix-%1").arg(::geteuid()));
    // The link's target is a real folder, private to this user, so a check that followed the link
    // would accept it. Only looking at the link itself gives the expected refusal.
    QTemporaryDir elsewhere;
    switch (planted) {
    case Planted::Nothing:
        break;
    case Planted::PrivateFolder:
        QVERIFY(QDir().mkdir(own) && chmod_to(own, 0700));
        break;
    case Planted::OpenFolder:
        QVERIFY(QDir().mkdir(own) && chmod_to(own, 0777));
        break;
    case Planted::Link:
        QVERIFY(QFile::link(elsewhere.path(), own));
        break;
    case Planted::File: {
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case Planted::OthersFolder:
        // Skips this row only; the other rows still run for an ordinary user.
        if (::geteuid() != 0)
            QSKIP("only root can make a folder that belongs to another user");
        QVERIFY(QDir().mkdir(own) && chmod_to(own, 0700));
        // The mode is already 0700, so the owner is the only thing left to refuse.
        QVERIFY(::chown(QFile::encodeName(own).constData(), 65534, 65534) == 0);
        break;
    }

    QString reason;
    const QString folder =
        private_runtime_folder(session ? session_dir.path() : QString(), temp_dir.path(), &reason);
    if (chosen == u"session") {
        QCOMPARE(folder, session_dir.path());
    } else if (chosen == u"own") {
        QCOMPARE(folder, own);
        // Holds for a folder the call had to create as well as for one planted beforehand.
        QCOMPARE(mode_of(own), mode_t(0700));
    } else {
        QCOMPARE(folder, QString());
        QVERIFY2(reason.contains(why), qPrintable(reason));
    }
}

void TestSingleInstance::a_show_request_is_answered() {
    Listening gadget;
    QVERIFY(gadget.first());
    QSignalSpy shown(&gadget.instance(), &SingleInstance::show_requested);
    const auto peer = gadget.peer();
    QVERIFY(peer);
    peer->write("show\n");
    QTRY_VERIFY(peer->canReadLine());
    QCOMPARE(peer->readLine(), QByteArray("shown\n"));
    // Counted after the answer has arrived, with no further wait: the request must have been
    // signalled by then, and just once.
    QCOMPARE(shown.count(), 1);
}

void TestSingleInstance::a_request_asks_for_what_it_names_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("reset_position");
    QTest::addColumn<bool>("studio");

    QTest::newRow("show") << QByteArray("show\n") << true << false << false;
    QTest::newRow("and reset") << QByteArray("show reset-position\n") << true << true << false;
    QTest::newRow("and the studio") << QByteArray("show settings\n") << true << false << true;
    QTest::newRow("both") << QByteArray("show reset-position settings\n") << true << true << true;
    QTest::newRow("both, the other way round")
        << QByteArray("show settings reset-position\n") << true << true << true;
    // From here on the lines are refused whole. "show settings settings" begins with a valid
    // request, yet neither the studio nor the show signal may come from it.
    QTest::newRow("a word twice") << QByteArray("show settings settings\n") << false << false
                                  << false;
    QTest::newRow("an unknown word") << QByteArray("show colours\n") << false << false << false;
    QTest::newRow("without show") << QByteArray("settings\n") << false << false << false;
    QTest::newRow("two spaces") << QByteArray("show  settings\n") << false << false << false;
    QTest::newRow("a trailing space") << QByteArray("show \n") << false << false << false;
    QTest::newRow("the answer") << QByteArray("shown\n") << false << false << false;
}

// Whatever else a start asks, the gadget shows itself, after it has gone to its place.
void TestSingleInstance::a_request_asks_for_what_it_names() {
    QFETCH(QByteArray, line);
    QFETCH(bool, taken);
    QFETCH(bool, reset_position);
    QFETCH(bool, studio);

    Listening gadget;
    QVERIFY(gadget.first());
    QStringList heard;
    // Makes one slot per signal, all appending to the same list, so the order between different
    // signals can be checked, which separate spies would not show.
    const auto note = [&heard](const char* what) {
        return [&heard, what] {
            heard << QString::fromLatin1(what);
        };
    };
    connect(&gadget.instance(), &SingleInstance::reset_position_requested, this, note("reset"));
    connect(&gadget.instance(), &SingleInstance::studio_requested, this, note("studio"));
    connect(&gadget.instance(), &SingleInstance::show_requested, this, note("show"));
    const auto peer = gadget.peer();
    QVERIFY(peer);
    peer->write(line);
    // A taken line ends the wait with an answer, a refused one with a hang-up, so neither kind of
    // row has to run into the timeout.
    QTRY_VERIFY(peer->canReadLine() || closed(*peer));

    // The order is fixed whatever the order of the words: "show settings reset-position" must
    // still be heard as reset, studio, show.
    QStringList expected;
    if (reset_position)
        expected << QStringLiteral("reset");
    if (studio)
        expected << QStringLiteral("studio");
    if (taken)
        expected << QStringLiteral("show");
    QCOMPARE(peer->readLine(), taken ? QByteArray("shown\n") : QByteArray());
    QCOMPARE(heard, expected);
}

// A peer that never ends its line is not buffered without limit: past the longest request the
// gadget hangs up, while the peer still has more to send.
void TestSingleInstance::a_line_longer_than_a_request_closes_the_connection() {
    Listening gadget;
    QVERIFY(gadget.first());
    QSignalSpy shown(&gadget.instance(), &SingleInstance::show_requested);
    const auto peer = gadget.peer();
    QVERIFY(peer);
    const QByteArray chunk(64 * 1024, 'x');
    // Offers up to 16 chunks of 64 KiB, 1 MiB in all, and stops early once the hang-up is noticed.
    for (int i = 0; i < 16 && !closed(*peer); ++i) {
        peer->write(chunk);
        peer->waitForBytesWritten(100);
        // waitForBytesWritten serves only the peer's socket; this lets the gadget read what came
        // and close.
        QCoreApplication::processEvents();
    }
    // Shorter than the 5000 ms allowed for an idle connection in the next test, so that a close
    // for length is not confused with one for idleness.
    QTRY_VERIFY_WITH_TIMEOUT(closed(*peer), 1500);
    QCOMPARE(shown.count(), 0);
}

void TestSingleInstance::an_idle_connection_is_closed() {
    Listening gadget;
    QVERIFY(gadget.first());
    const auto peer = gadget.peer();
    QVERIFY(peer);
    QTRY_VERIFY_WITH_TIMEOUT(closed(*peer), 5000);
}

// Twenty peers at once: all but a few are turned away at once, before any idle one is closed,
// and a real request gets through once the idle ones are gone.
void TestSingleInstance::only_a_few_connections_are_open_at_once() {
    Listening gadget;
    QVERIFY(gadget.first());
    // Keeps the sockets alive; a peer destroyed in the loop would free its place and spoil the
    // count.
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (int i = 0; i < 20; ++i) {
        auto peer = gadget.peer();
        QVERIFY(peer);
        peers.push_back(std::move(peer));
    }
    const auto turned_away = [&] {
        return std::count_if(peers.begin(), peers.end(),
                             [](const auto& peer) { return closed(*peer); });
    };
    // 16 of the 20 closed means that four stay open.
    QTRY_COMPARE_WITH_TIMEOUT(turned_away(), 16, 1500);
    QSignalSpy shown(&gadget.instance(), &SingleInstance::show_requested);
    // The remaining four never send anything, so they go as idle connections do, and that frees
    // the places for the late peer.
    QTRY_COMPARE_WITH_TIMEOUT(turned_away(), 20, 5000);
    const auto late = gadget.peer();
    QVERIFY(late);
    late->write("show\n");
    QTRY_VERIFY(late->canReadLine());
    // The spy was set before the idle peers were closed, so a count of one also shows that their
    // closing asked for nothing.
    QCOMPARE(shown.count(), 1);
}

VELVIX_TEST_MAIN(TestSingleInstance, QCoreApplication)
#include "tst_single_instance.moc"
