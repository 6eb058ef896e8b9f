/*
 * Runs a Weston compositor inside a window of an X session and finds client windows in screenshots
 * of it. start() checks the tools, writes the configuration, launches Weston and waits until both
 * its socket and its X window are there, then moves the pointer off that window. One temporary
 * folder holds the configuration, the logs and the socket, so the paths handed to Weston and those
 * read back agree. window_on_background() needs no running compositor: it works on a picture and
 * the rectangle that output() gave.
 */
#include "support/wayland_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>

namespace velvix::test {

namespace {

constexpr int END_GRACE_MS = 5000;
const QString SOCKET_NAME = QStringLiteral("wayland-velvix");
const QString WINDOW_TITLE = QStringLiteral("Weston Compositor");

// A file that cannot be opened reads as empty text, so log() may be called before Weston has
// written anything.
QString read_text_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

} // namespace

Status require_wayland_tools() {
    QStringList missing;
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
        missing << QStringLiteral("weston");
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    // Qt loads its Wayland platform as a plugin at run time, so a missing one would show up only
    // when a client starts; looking for the file here gives a clear message before that.
    if (platforms.entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty())
        missing << QStringLiteral("qt6-wayland");
    if (missing.isEmpty())
        return Status::ok();
    return Status::fail(QStringLiteral("missing for the Wayland tests: %1. scripts/test.sh "
                                       "installs them; by hand: sudo apt-get install -y %1")
                            .arg(missing.join(QLatin1Char(' '))));
}

// Keeps a reference to the session, which therefore has to outlive the compositor. Nothing is
// launched before start().
WestonCompositor::WestonCompositor(const X11Session& session)
    : m_session(session)
    , m_dir(QDir::tempPath() + QStringLiteral("/velvix-weston-XXXXXX")) {}

WestonCompositor::~WestonCompositor() {
    stop();
}

QString WestonCompositor::path(const QString& name) const {
    return QDir(m_dir.path()).filePath(name);
}

// A full path instead of the bare name: a client with another XDG_RUNTIME_DIR, such as the one
// GadgetProcess sets, would look for a bare name in the wrong folder.
QString WestonCompositor::socket() const {
    return path(SOCKET_NAME);
}

QString WestonCompositor::log() const {
    return read_text_file(path(QStringLiteral("weston.log")));
}

Status WestonCompositor::start() {
    if (const Status tools = require_wayland_tools(); !tools)
        return tools;
    if (!m_dir.isValid())
        return Status::fail(QStringLiteral("cannot create a temporary folder for Weston"));

    // No panel, no screen lock, no blanking: the output shows the clients and nothing else.
    const QString config = path(QStringLiteral("weston.ini"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Status::fail(QStringLiteral("cannot write %1").arg(config));
    // BACKGROUND is written as eight hex digits, so 0xFF204060 becomes "0xff204060".
    // window_on_background() compares against the same constant, which keeps the drawn and the
    // expected colour in step.
    file.write(QStringLiteral("[core]\nidle-time=0\n\n"
                              "[shell]\nbackground-color=0x%1\npanel-position=none\n"
                              "locking=false\nanimation=none\nclose-animation=none\n"
                              "startup-animation=none\nfocus-animation=none\n")
                   .arg(BACKGROUND, 8, 16, QLatin1Char('0'))
                   .toLatin1());
    file.close();

    // The compositor's own folder serves as its XDG_RUNTIME_DIR: it is private to this user,
    // as a runtime folder must be, and the socket lands in it.
    QProcessEnvironment environment = m_session.client_environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    m_process = std::make_unique<QProcess>();
    // Has to be set before the process starts, as it runs in the child ahead of the program:
    // Weston then gets SIGTERM if the test process dies without reaching stop().
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(path(QStringLiteral("output.log")));
    m_process->start(QStringLiteral("weston"),
                     {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                      QStringLiteral("--width=%1").arg(OUTPUT_SIZE.width()),
                      QStringLiteral("--height=%1").arg(OUTPUT_SIZE.height()),
                      QStringLiteral("--socket=") + SOCKET_NAME,
                      QStringLiteral("--config=") + config,
                      QStringLiteral("--log=") + path(QStringLiteral("weston.log"))});
    if (!m_process->waitForStarted())
        return Status::fail(
            QStringLiteral("cannot start weston: %1").arg(m_process->errorString()));

    // Socket, title and size are all needed: the socket lets clients connect, while the managed
    // window at its full size proves that the output is on the X screen. Until then each failure
    // text says which step is still open.
    const auto shown = poll_until(
        [this]() -> Outcome<QRect> {
            if (m_process->state() == QProcess::NotRunning)
                return Outcome<QRect>::fail(QStringLiteral("weston ended"));
            if (!QFileInfo::exists(socket()))
                return Outcome<QRect>::fail(QStringLiteral("no socket yet"));
            // Weston names its window in _NET_WM_NAME only.
            const auto clients = m_session.client_list_stacking();
            if (!clients)
                return Outcome<QRect>::fail(clients.error());
            for (const WindowId window : *clients) {
                const auto name = m_session.property_values(window, QStringLiteral("_NET_WM_NAME"));
                if (name && !name->isEmpty() && name->first().startsWith(WINDOW_TITLE))
                    return m_session.client_geometry(window);
            }
            return Outcome<QRect>::fail(QStringLiteral("no window of weston managed yet"));
        },
        [](const QRect& seen) { return seen.size() == OUTPUT_SIZE; }, START_WAIT);
    // The size is compared once more, so that a window which did appear but with other dimensions
    // is reported with its numbers instead of being accepted.
    if (!shown || shown->size() != OUTPUT_SIZE) {
        const QString error =
            shown ? QStringLiteral("its window is %1x%2").arg(shown->width()).arg(shown->height())
                  : shown.error();
        // Weston's own messages go to the --log file, whatever else the process prints lands in
        // output.log; the report joins both and keeps the last 4000 characters.
        const QString text = log() + read_text_file(path(QStringLiteral("output.log")));
        stop();
        return Status::fail(QStringLiteral("weston on %1 did not come up: %2\n%3")
                                .arg(m_session.display(), error, text.right(4000)));
    }
    m_output = *shown;
    // Weston follows the X pointer only after it has entered the window from outside; a
    // window mapped under the pointer never sees it come in.
    const QPoint outside = m_output.left() > 0 ? QPoint(0, 0)
                                               : QPoint(X11Session::SCREEN_SIZE.width() - 1,
                                                        X11Session::SCREEN_SIZE.height() - 1);
    if (const Status moved = m_session.move_pointer(outside); !moved) {
        stop();
        return moved;
    }
    return Status::ok();
}

// May be called repeatedly: the reset at the end makes later calls, and the one from the
// destructor, return at once. A Weston that ignores SIGTERM for five seconds is killed.
void WestonCompositor::stop() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(END_GRACE_MS)) {
            m_process->kill();
            m_process->waitForFinished(END_GRACE_MS);
        }
    }
    m_process.reset();
}

// Counts the differing pixels of each row and column, then takes the first and last row and column
// that reach min_run. The pixels need not be adjacent, and two windows would come out as one
// rectangle around both.
Outcome<QRect> window_on_background(const QImage& screen, const QRect& output, int min_run) {
    const QRect area = output.intersected(screen.rect());
    const QColor background = QColor::fromRgb(WestonCompositor::BACKGROUND);
    constexpr int tolerance = 6;
    QList<int> row_counts(area.height(), 0);
    QList<int> column_counts(area.width(), 0);
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QColor seen = screen.pixelColor(area.left() + x, area.top() + y);
            // The distance is that of the worst channel. Against the background 32, 64, 96 a pixel
            // 38, 64, 96 still counts as background, while 39, 64, 96 counts as window.
            if (colour_distance(seen, background) > tolerance) {
                ++row_counts[y];
                ++column_counts[x];
            }
        }
    }
    const auto span = [min_run](const QList<int>& counts) -> std::pair<int, int> {
        int first = -1;
        int last = -1;
        for (int i = 0; i < counts.size(); ++i) {
            if (counts.at(i) >= min_run) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        return {first, last};
    };
    const auto [top, bottom] = span(row_counts);
    const auto [left, right] = span(column_counts);
    if (top < 0 || left < 0)
        return Outcome<QRect>::fail(QStringLiteral("no window on the compositor's background"));
    // Both corners are inclusive. Columns 100 to 299 and rows 50 to 149 give a rectangle at 100,
    // 50 of size 200x100.
    return Outcome<QRect>::ok(QRect(QPoint(left, top), QPoint(right, bottom)));
}

} // namespace velvix::test
