/*
 * Runs a private X desktop, an Xvfb server with openbox on it, and drives the gadget there as a
 * separate process. X11Session starts the server first, then the manager, and answers questions by
 * running command line tools and reading their text; screenshots come from the server's frame
 * buffer file. GadgetHome holds the settings files of one gadget, and GadgetProcess joins a
 * session and a home into an environment, launches the binary and waits until its window is
 * managed. Failures travel as Status or Outcome values whose text is passed up and extended, often
 * with the end of a log.
 */
#include "support/x11_session.h"

#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <bit>
#include <csignal>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sys/prctl.h>

namespace velvix::test {

namespace {

// How long a gadget under a launcher has to end after SIGTERM before GadgetProcess::stop sends
// SIGKILL.
constexpr std::chrono::milliseconds END_GRACE{5000};

// Reads one "label: number" line out of a tool's text. The pattern is tied to both ends of a line,
// so a label that is only part of a longer one does not match: for the label "Width", the line "
// Width: 320" gives 320. The label is escaped because it goes into a regular expression, and a
// minus sign is accepted since a window may lie left of or above the screen's origin.
std::optional<int> field(const QString& text, const QString& label) {
    const QRegularExpression pattern(
        QStringLiteral("^\\s*%1:\\s*(-?\\d+)\\s*$").arg(QRegularExpression::escape(label)),
        QRegularExpression::MultilineOption);
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

// The processes whose parent is `parent`, read from /proc.
QList<qint64> children_of(qint64 parent) {
    QList<qint64> children;
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        // /proc also holds folders that are no processes, such as "sys"; only names that are
        // wholly a number are process ids.
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process can end between the listing and this open; it is then simply no longer a
        // child.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses, the rest not.
        const QByteArray text = stat.readAll();
        const qsizetype name_end = text.lastIndexOf(')');
        if (name_end < 0)
            continue;
        // Skips the closing parenthesis and the space after it, which leaves the state as field 0
        // and the parent as field 1. From "42 (a) b) S 7 1" the last parenthesis is the one before
        // " S", so the fields are "S", "7", "1" and the parent is 7.
        const QList<QByteArray> fields = text.mid(name_end + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            children << pid;
    }
    return children;
}

QString id_argument(WindowId window) {
    return QString::number(window);
}

// Repeats `ready` until it succeeds, and gives up early when `process` has ended, since then it
// never will.
template <typename Ready>
auto wait_while_running(QProcess& process, const QString& name, Ready ready) -> decltype(ready()) {
    using Result = decltype(ready());
    // The deadline is looked at between attempts, so an attempt that is itself slow can carry the
    // wait beyond START_WAIT.
    const auto deadline = std::chrono::steady_clock::now() + START_WAIT;
    for (;;) {
        // Tried before the process state is checked, so there is at least one attempt, and its
        // error is at hand for either failure message.
        auto last = ready();
        if (last)
            return last;
        if (process.state() == QProcess::NotRunning)
            return Result::fail(
                QStringLiteral("%1 %2 (%3)").arg(name, describe_exit(process), last.error()));
        if (std::chrono::steady_clock::now() >= deadline)
            return Result::fail(QStringLiteral("gave up after %1 ms: %2")
                                    .arg(START_WAIT.count())
                                    .arg(last.error()));
        // Serves as the pause between attempts, and returns early if the process ends. It also
        // lets QProcess notice that end without a running event loop, which the state check above
        // depends on.
        process.waitForFinished(50);
    }
}

} // namespace

// Pairs each program with the Debian package that holds it, so that the message can name what to
// install. Three of the programs share the package x11-utils.
Status require_x11_tools() {
    const QString missing = missing_tools({{"Xvfb", "xvfb"},
                                           {"openbox", "openbox"},
                                           {"xdotool", "xdotool"},
                                           {"xprop", "x11-utils"},
                                           {"xwininfo", "x11-utils"},
                                           {"xdpyinfo", "x11-utils"},
                                           {"sh", "dash"}},
                                          QStringLiteral("the real-window tests"));
    return missing.isEmpty() ? Status::ok() : Status::fail(missing);
}

Status require_faketime() {
    if (QStandardPaths::findExecutable(QStringLiteral("faketime")).isEmpty())
        return Status::fail(
            QStringLiteral("faketime is missing: sudo apt-get install -y faketime"));
    return Status::ok();
}

// Only names the folder. The timestamp file in it does not exist until set() has been called, so
// set() has to come before a program is started through launcher().
FakeWallClock::FakeWallClock()
    : m_dir(QDir::tempPath() + QStringLiteral("/velvix-clock-XXXXXX")) {}

Status FakeWallClock::set(const QDateTime& now) const {
    // An offset from the real clock, which the library reads again on every call.
    const qint64 offset = QDateTime::currentDateTime().secsTo(now);
    // Kept before the file is written, so it holds the requested offset even when the write below
    // fails.
    m_offset = offset;
    QFile file(QDir(m_dir.path()).filePath(QStringLiteral("faketime")));
    // A positive or zero offset needs an explicit plus sign, while a negative number brings its
    // own: an hour ahead is written as "+3600", a minute behind as "-60".
    const QByteArray line =
        (offset < 0 ? QByteArray() : QByteArray("+")) + QByteArray::number(offset) + '\n';
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(line) != line.size())
        return Status::fail(
            QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    return Status::ok();
}

// Builds the command prefix that runs a program under the library, by way of env. With the cache
// off, a later set() also moves the clock of a program that is already running, and with the
// monotonic clock left real, timers and timeouts keep their true pace.
Outcome<QStringList> FakeWallClock::launcher() const {
    using Result = Outcome<QStringList>;
    // The library lies in a folder named after the machine's architecture, for example
    // x86_64-linux-gnu, so the folders are searched rather than one being assumed. If several hold
    // it, the last in name order is used.
    const QStringList libraries =
        QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs);
    QString library;
    for (const QString& triplet : libraries) {
        const QString candidate =
            QStringLiteral("/usr/lib/%1/faketime/libfaketime.so.1").arg(triplet);
        if (QFileInfo(candidate).isFile())
            library = candidate;
    }
    if (library.isEmpty())
        return Result::fail(QStringLiteral("libfaketime is missing: sudo apt-get install -y "
                                           "faketime"));
    return Result::ok({QStringLiteral("env"), QStringLiteral("LD_PRELOAD=") + library,
                       QStringLiteral("FAKETIME_TIMESTAMP_FILE=") +
                           QDir(m_dir.path()).filePath(QStringLiteral("faketime")),
                       QStringLiteral("FAKETIME_NO_CACHE=1"),
                       QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC=1")});
}

// Returns the first copy found, with /usr/lib ahead of /usr/local/lib, and in each of them the
// direct faketime folder ahead of those one level down. The result is an empty string when there
// is none.
QString faketime_library() {
    const QStringList roots = {QStringLiteral("/usr/lib"), QStringLiteral("/usr/local/lib")};
    for (const QString& root : roots) {
        QStringList folders = {root + QStringLiteral("/faketime")};
        for (const QString& sub : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << root + QLatin1Char('/') + sub + QStringLiteral("/faketime");
        for (const QString& folder : folders) {
            const QString library = folder + QStringLiteral("/libfaketime.so.1");
            if (QFileInfo(library).isFile())
                return library;
        }
    }
    return {};
}

// Uses the faketime program instead of a timestamp file: the "@" makes `start` the moment at which
// the clock begins, and it runs on from there. Such a clock cannot be moved later through a
// FakeWallClock.
QStringList faketime_launcher(const QString& start) {
    return {QStringLiteral("faketime"), QStringLiteral("--exclude-monotonic"), QStringLiteral("-f"),
            QLatin1Char('@') + start};
}

// Turns an X window dump into an RGB32 image. The header is checked in full before a pixel is
// read, because the sizes in it decide how far the loops below reach into `data`. Palette images
// are refused; the colours have to be given by masks.
Outcome<QImage> decode_xwd(const QByteArray& data) {
    using Result = Outcome<QImage>;
    // The header fields read below have indexes up to 19, so a dump of at least 25 fields, or 100
    // bytes, covers them.
    constexpr qsizetype header_fields = 25;
    if (data.size() < header_fields * 4)
        return Result::fail(
            QStringLiteral("XWD data too short for a header (%1 bytes)").arg(data.size()));
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    // Header fields are 32-bit numbers with the high byte first, whatever the byte order of the
    // pixels: the bytes 0, 0, 0, 7 read as 7. They are put together byte by byte, so neither the
    // machine's own order nor the alignment of the data matters.
    const auto header = [bytes](int index) {
        const uchar* p = bytes + index * 4;
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    };
    const quint32 header_size = header(0);
    const quint32 version = header(1);
    const quint32 format = header(2);
    const int width = static_cast<int>(header(4));
    const int height = static_cast<int>(header(5));
    const quint32 byte_order = header(7);
    const quint32 bits_per_pixel = header(11);
    const qsizetype bytes_per_line = header(12);
    const quint32 visual_class = header(13);
    const std::array<quint32, 3> masks{header(14), header(15), header(16)};
    const quint32 colour_count = header(19);

    constexpr quint32 zpixmap = 2;
    constexpr quint32 true_color = 4;
    constexpr quint32 direct_color = 5;
    if (version != 7 || format != zpixmap)
        return Result::fail(QStringLiteral("unsupported XWD file (version %1, format %2)")
                                .arg(version)
                                .arg(format));
    if (visual_class != true_color && visual_class != direct_color)
        return Result::fail(QStringLiteral("unsupported XWD visual class %1").arg(visual_class));
    if (bits_per_pixel != 16 && bits_per_pixel != 24 && bits_per_pixel != 32)
        return Result::fail(QStringLiteral("unsupported XWD pixel size %1").arg(bits_per_pixel));
    // channel() divides by the mask shifted down to its lowest bit. A mask of zero would make that
    // a division by zero, after a shift by the full 32 bits.
    if (std::any_of(masks.begin(), masks.end(), [](quint32 mask) { return mask == 0; }))
        return Result::fail(QStringLiteral("XWD colour masks missing"));

    const qsizetype bytes_per_pixel = bits_per_pixel / 8;
    // The colour table stands between header and pixels, at 12 bytes an entry, and may be present
    // even though the masks give the colours. With a header of 160 bytes and 256 entries the
    // pixels begin at 160 + 3072 = 3232.
    const qsizetype pixels_offset = qsizetype(header_size) + qsizetype(colour_count) * 12;
    // A line may be longer than its pixels need, because of padding, but not shorter: 100 pixels
    // of 4 bytes need at least 400. A width or height too large for an int turns negative in the
    // cast above and is refused here as well.
    if (width <= 0 || height <= 0 || bytes_per_line < width * bytes_per_pixel ||
        data.size() < pixels_offset + bytes_per_line * height)
        return Result::fail(QStringLiteral("XWD data truncated or inconsistent (%1x%2, %3 bytes "
                                           "a line, %4 bytes in all)")
                                .arg(width)
                                .arg(height)
                                .arg(bytes_per_line)
                                .arg(data.size()));

    // Cuts one colour out of a pixel and stretches it to 0..255. For the mask 0xF800 the shift is
    // 11 and the maximum 31, so a stored 31 becomes 255 and a stored 16 becomes 16 * 255 / 31 =
    // 131, rounded down.
    const auto channel = [](quint32 pixel, quint32 mask) {
        const int shift = std::countr_zero(mask);
        const quint32 maximum = mask >> shift;
        return static_cast<int>(((pixel & mask) >> shift) * 255 / maximum);
    };
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Steps by the stored line length and not by the width, or padding would shift each
        // following row.
        const uchar* line = bytes + pixels_offset + bytes_per_line * y;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uchar* p = line + x * bytes_per_pixel;
            quint32 pixel = 0;
            for (qsizetype i = 0; i < bytes_per_pixel; ++i) {
                // With byte order 0 the first byte is the lowest: 60 40 20 00 in hexadecimal gives
                // 0x00204060. In the other order the first of four bytes is moved up by 24 bits,
                // so the same pixel is stored as 00 20 40 60.
                const qsizetype shift = byte_order == 0 ? i : bytes_per_pixel - 1 - i;
                pixel |= quint32(p[i]) << (8 * shift);
            }
            out[x] =
                qRgb(channel(pixel, masks[0]), channel(pixel, masks[1]), channel(pixel, masks[2]));
        }
    }
    return Result::ok(image);
}

// The largest difference in any one channel, with alpha left out: (10, 20, 30) and (13, 15, 30)
// are 5 apart. A tolerance therefore bounds each channel by itself and not their sum.
int colour_distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

// Both ends are included, since QRect's right and bottom are the last column and row inside it; an
// empty rectangle gives 0. The area has to lie within the image, as QImage has no pixel to return
// outside it.
int count_pixels(const QImage& screen, const QRect& area, const std::function<bool(QRgb)>& counts) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += counts(screen.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

// A pixel exactly `tolerance` away still counts, so a tolerance of 0 asks for the very colour.
int count_pixels_near(const QImage& screen, const QRect& area, const QColor& colour,
                      int tolerance) {
    return count_pixels(screen, area, [&](QRgb pixel) {
        return colour_distance(QColor(pixel), colour) <= tolerance;
    });
}

// Gives the member as JSON text, so a string keeps its quotes and the number 1 differs from the
// string "1". The marker for a missing key cannot be taken for a value, because no JSON text
// begins with "<".
QString json_member(const nlohmann::ordered_json& json, const char* key) {
    const auto found = json.find(key);
    return found == json.end() ? QStringLiteral("<missing>")
                               : QString::fromStdString(found->dump());
}

// Compares JSON text, which is why the mode is put in quotes first. A coordinate has to be stored
// as a whole number: 12 matches, 12.0 or "12" does not.
bool stores_mode_at(const nlohmann::ordered_json& json, const QString& mode, QPoint position) {
    return json_member(json, "mode") == QStringLiteral("\"%1\"").arg(mode) &&
           json_member(json, "window_x") == QString::number(position.x()) &&
           json_member(json, "window_y") == QString::number(position.y());
}

// Starts nothing yet; the screen size is used when start() launches the server.
X11Session::X11Session(QSize screen_size)
    : m_dir(QDir::tempPath() + QStringLiteral("/velvix-x11-XXXXXX"))
    , m_screen_size(screen_size) {}

X11Session::~X11Session() {
    stop();
}

QString X11Session::path(const QString& name) const {
    return QDir(m_dir.path()).filePath(name);
}

// The server has to come first, since its display number is what the manager connects to. If
// either step fails, stop() ends whatever was already started, and the Status returned still
// carries the first error.
Status X11Session::start() {
    if (const Status tools = require_x11_tools(); !tools)
        return tools;
    if (!m_dir.isValid())
        return Status::fail(QStringLiteral("cannot create a temporary folder for the X session"));
    if (const Status server = start_server(); !server) {
        stop();
        return server;
    }
    if (const Status manager = start_window_manager(); !manager) {
        stop();
        return manager;
    }
    return Status::ok();
}

void X11Session::stop() {
    // The manager is a client of the server, so it is ended while its display still exists;
    // otherwise it would lose its connection and exit by itself with an error.
    end_process(m_window_manager.get());
    end_process(m_server.get());
    m_window_manager.reset();
    m_server.reset();
}

// Starts Xvfb in two waits: first for the display number to appear in a file, then for a client to
// get an answer on that display. m_display is set between the two, because run_tool refuses to
// work without it.
Status X11Session::start_server() {
    const QString frame_buffer_dir = path(QStringLiteral("framebuffer"));
    const QString display_file = path(QStringLiteral("display"));
    QDir().mkpath(frame_buffer_dir);

    // The server picks the first free display itself and reports its number on descriptor 3:
    // other X servers may be running, so a fixed number is never safe. The frame buffer file
    // makes screenshots possible without any further tool.
    m_server = std::make_unique<QProcess>();
    end_with_parent(*m_server);
    m_server->setProgram(QStringLiteral("/bin/sh"));
    // The shell is there to open descriptor 3 on the display file, which QProcess has no means to
    // do. exec then puts Xvfb in the shell's place, so the process QProcess watches and ends is
    // the server itself. The paths arrive as $1 and $2, after "sh" as $0, and need no further
    // quoting. Without -noreset the server would reset once its last client leaves, as happens
    // after a single tool run.
    m_server->setArguments(
        {QStringLiteral("-c"),
         QStringLiteral("exec Xvfb -displayfd 3 -screen 0 %1x%2x24 -nolisten tcp -noreset "
                        "-fbdir \"$1\" 3>\"$2\"")
             .arg(m_screen_size.width())
             .arg(m_screen_size.height()),
         QStringLiteral("sh"), frame_buffer_dir, display_file});
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    m_server->setStandardOutputFile(path(QStringLiteral("xvfb.log")));
    m_server->start();
    if (!m_server->waitForStarted())
        return Status::fail(QStringLiteral("cannot start Xvfb: %1").arg(m_server->errorString()));

    const QString server_log = path(QStringLiteral("xvfb.log"));
    const auto reported = wait_while_running(*m_server, QStringLiteral("Xvfb"), [&] {
        const QString text = read_text_file(display_file);
        bool numeric = false;
        const int number = text.trimmed().toInt(&numeric);
        // The line break shows that the number is complete. Without this test a "1" read before
        // the rest of "12" was written would pass for display 1.
        if (!text.endsWith(QLatin1Char('\n')) || !numeric)
            return Outcome<int>::fail(QStringLiteral("no display number reported yet"));
        return Outcome<int>::ok(number);
    });
    if (!reported)
        return Status::fail(
            QStringLiteral("Xvfb: %1\n%2").arg(reported.error(), tail(read_text_file(server_log))));
    m_display = QStringLiteral(":%1").arg(*reported);

    // A reported number does not yet prove that clients are served, so a real client is run until
    // it succeeds.
    const auto answer = wait_while_running(*m_server, QStringLiteral("Xvfb"), [this] {
        return run_tool(QStringLiteral("xdpyinfo"), {});
    });
    if (!answer)
        return Status::fail(QStringLiteral("Xvfb on %1 does not answer: %2\n%3")
                                .arg(m_display, answer.error(), tail(read_text_file(server_log))));
    return Status::ok();
}

// Starts openbox with a configuration and home folder of its own, so its behaviour does not depend
// on the user's settings. Two waits follow: for the manager to announce itself, then for it to be
// ready for windows.
Status X11Session::start_window_manager() {
    // Undecorated clients keep no border of the manager's, so a frameless window's client area
    // sits exactly where the program put it.
    const QString config = path(QStringLiteral("openbox-rc.xml"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Status::fail(QStringLiteral("cannot write %1").arg(config));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><name>Clearlooks</name><keepBorder>no</keepBorder></theme>
  <desktops><number>1</number></desktops>
  <focus><focusNew>yes</focusNew></focus>
  <placement><policy>Smart</policy></placement>
</openbox_config>
)");
    // Closing writes out what QFile still buffers; openbox has to find the whole configuration
    // when it starts.
    file.close();

    const QString home = path(QStringLiteral("openbox-home"));
    QDir().mkpath(home);
    QProcessEnvironment environment = client_environment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));

    m_window_manager = std::make_unique<QProcess>();
    end_with_parent(*m_window_manager);
    m_window_manager->setProcessEnvironment(environment);
    m_window_manager->setProcessChannelMode(QProcess::MergedChannels);
    m_window_manager->setStandardOutputFile(path(QStringLiteral("openbox.log")));
    m_window_manager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"),
                                                        QStringLiteral("--config-file"), config});
    if (!m_window_manager->waitForStarted())
        return Status::fail(
            QStringLiteral("cannot start openbox: %1").arg(m_window_manager->errorString()));

    const auto check = wait_while_running(*m_window_manager, QStringLiteral("openbox"),
                                          [this] { return supporting_wm_check(); });
    if (!check)
        return Status::fail(QStringLiteral("no window manager on %1: %2\n%3")
                                .arg(m_display, check.error(),
                                     tail(read_text_file(path(QStringLiteral("openbox.log"))))));

    // Openbox announces itself before it has finished starting up; a window mapped in that
    // gap is never managed and stays unmapped. It publishes the work area only once it is
    // ready to take clients.
    const auto ready = wait_while_running(*m_window_manager, QStringLiteral("openbox"), [this] {
        const auto area = property_values(0, QStringLiteral("_NET_WORKAREA"));
        if (!area)
            return Outcome<QStringList>::fail(area.error());
        // property_values reports a property that is not there as an empty list and not as an
        // error, so it is turned into a failure here to keep the wait going.
        if (area->isEmpty())
            return Outcome<QStringList>::fail(QStringLiteral("no _NET_WORKAREA yet"));
        return area;
    });
    if (!ready)
        return Status::fail(
            QStringLiteral("openbox on %1 never became ready: %2").arg(m_display, ready.error()));
    return Status::ok();
}

// The test's own environment with the display changed. WAYLAND_DISPLAY is taken out so that a
// toolkit which prefers Wayland cannot open its windows on the desktop the tests were started
// from.
QProcessEnvironment X11Session::client_environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// The way the other methods reach the X tools. run_to_end answers with an error text that is empty
// on success, which becomes an Outcome here; the joined command line is used only in the message
// for a session that has not started.
Outcome<QByteArray> X11Session::run_tool(const QString& program, const QStringList& arguments,
                                         std::chrono::milliseconds timeout) const {
    using Result = Outcome<QByteArray>;
    const QString command = (QStringList{program} + arguments).join(QLatin1Char(' '));
    if (m_display.isEmpty())
        return Result::fail(QStringLiteral("%1: the X session has not started").arg(command));
    QByteArray output;
    if (const QString failed =
            run_to_end(program, arguments, client_environment(), timeout, {}, &output);
        !failed.isEmpty())
        return Result::fail(failed);
    return Result::ok(output);
}

// Asks xprop for one property and splits the answer at its commas; window 0 stands for the root
// window. "_NET_WORKAREA(CARDINAL) = 0, 0, 1024, 768" gives four values. A text that contains a
// comma would be split too, so window_name() reads the title by itself.
Outcome<QStringList> X11Session::property_values(WindowId window, const QString& property) const {
    using Result = Outcome<QStringList>;
    const QStringList target = window == 0
                                   ? QStringList{QStringLiteral("-root")}
                                   : QStringList{QStringLiteral("-id"), id_argument(window)};
    const auto output = run_tool(QStringLiteral("xprop"), target + QStringList{property});
    if (!output)
        return Result::fail(output.error());
    const QString text = QString::fromLocal8Bit(*output).trimmed();
    // A property that is not set is a normal answer, given as an empty list; only a failed run or
    // text of another form is an error.
    if (text.endsWith(QStringLiteral("not found.")))
        return Result::ok({});
    // Window properties are printed without an equals sign, as in
    // "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x200003", so this form is looked for first.
    qsizetype start = text.indexOf(QStringLiteral("window id #"));
    if (start >= 0) {
        // sizeof also counts the closing zero byte, hence the 1 taken off: the text has 11
        // characters.
        start += qsizetype(sizeof("window id #")) - 1;
    } else {
        // An empty list reads "NAME(TYPE) =", with nothing after the sign.
        start = text.indexOf(QStringLiteral(" ="));
        if (start < 0)
            return Result::fail(QStringLiteral("cannot read xprop's answer: %1").arg(text));
        start += 2;
    }
    QStringList values;
    for (const QString& part : text.mid(start).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString value = part.trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        values << value;
    }
    return Result::ok(values);
}

// Returns the window by which a running manager makes itself known. A missing property is an error
// here, unlike in property_values, so that start_window_manager can simply repeat the call until
// it succeeds.
Outcome<WindowId> X11Session::supporting_wm_check() const {
    using Result = Outcome<WindowId>;
    const auto values = property_values(0, QStringLiteral("_NET_SUPPORTING_WM_CHECK"));
    if (!values)
        return Result::fail(values.error());
    if (values->isEmpty())
        return Result::fail(QStringLiteral("the root window has no _NET_SUPPORTING_WM_CHECK"));
    bool numeric = false;
    // Base 0 lets the prefix decide, as xprop prints ids in hexadecimal with 0x. An id of 0 is
    // refused below, since it names no window and property_values would take it for the root.
    const WindowId check = values->first().toUInt(&numeric, 0);
    if (!numeric || check == 0)
        return Result::fail(
            QStringLiteral("odd _NET_SUPPORTING_WM_CHECK value %1").arg(values->first()));
    return Result::ok(check);
}

// All windows xdotool finds for the process, helper windows included; find_window sorts them out.
Outcome<QList<WindowId>> X11Session::windows_of(qint64 pid) const {
    const auto found =
        run_tool(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid)});
    if (!found)
        return Outcome<QList<WindowId>>::fail(found.error());
    QList<WindowId> windows;
    for (const QByteArray& line : found->split('\n')) {
        bool numeric = false;
        // xdotool prints one decimal id a line. The empty piece after the last line break is not a
        // number and is dropped.
        const WindowId window = line.trimmed().toUInt(&numeric);
        if (numeric)
            windows << window;
    }
    return Outcome<QList<WindowId>>::ok(windows);
}

// The windows the manager has taken charge of, from the bottom of the stack to the top. An entry
// that cannot be read fails the whole call, because leaving it out would make a managed window
// look unmanaged.
Outcome<QList<WindowId>> X11Session::client_list_stacking() const {
    using Result = Outcome<QList<WindowId>>;
    const auto values = property_values(0, QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    if (!values)
        return Result::fail(values.error());
    QList<WindowId> windows;
    for (const QString& value : *values) {
        bool numeric = false;
        const WindowId window = value.toUInt(&numeric, 0);
        if (!numeric)
            return Result::fail(
                QStringLiteral("odd _NET_CLIENT_LIST_STACKING entry %1").arg(value));
        windows << window;
    }
    return Result::ok(windows);
}

// The client area without the manager's frame, in coordinates of the whole screen and thus
// comparable with screenshots and pointer positions. The four numbers come from one xwininfo run,
// so they belong together.
Outcome<QRect> X11Session::client_geometry(WindowId window) const {
    using Result = Outcome<QRect>;
    const auto output =
        run_tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id_argument(window)});
    if (!output)
        return Result::fail(output.error());
    const QString text = QString::fromLocal8Bit(*output);
    const auto x = field(text, QStringLiteral("Absolute upper-left X"));
    const auto y = field(text, QStringLiteral("Absolute upper-left Y"));
    const auto width = field(text, QStringLiteral("Width"));
    const auto height = field(text, QStringLiteral("Height"));
    if (!x || !y || !width || !height)
        return Result::fail(QStringLiteral("cannot read xwininfo's answer:\n%1").arg(text));
    return Result::ok(QRect(*x, *y, *width, *height));
}

// Gives xwininfo's own word, such as IsViewable or IsUnMapped. IsViewable also requires that the
// window's parents are mapped.
Outcome<QString> X11Session::map_state(WindowId window) const {
    using Result = Outcome<QString>;
    const auto output =
        run_tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id_argument(window)});
    if (!output)
        return Result::fail(output.error());
    const QString text = QString::fromLocal8Bit(*output);
    const auto match = QRegularExpression(QStringLiteral("Map State:\\s*(\\w+)")).match(text);
    if (!match.hasMatch())
        return Result::fail(QStringLiteral("xwininfo shows no map state:\n%1").arg(text));
    return Result::ok(match.captured(1));
}

// Reads the title whole, from the first quote to the last, so commas in it survive.
// WM_NAME(UTF8_STRING) = "a, b" gives a, b.
Outcome<QString> X11Session::window_name(WindowId window) const {
    using Result = Outcome<QString>;
    const auto output =
        run_tool(QStringLiteral("xprop"),
                 {QStringLiteral("-id"), id_argument(window), QStringLiteral("WM_NAME")});
    if (!output)
        return Result::fail(output.error());
    const QString text = QString::fromUtf8(*output).trimmed();
    const auto match =
        QRegularExpression(QStringLiteral("^WM_NAME\\([^)]*\\) = \"(.*)\"$")).match(text);
    // Helper windows often have no title, so a missing one is an empty name and not an error.
    if (!match.hasMatch())
        return Result::ok({});
    return Result::ok(match.captured(1));
}

// The state atoms by name, for example _NET_WM_STATE_ABOVE; a window without the property gives an
// empty list.
Outcome<QStringList> X11Session::net_wm_state(WindowId window) const {
    return property_values(window, QStringLiteral("_NET_WM_STATE"));
}

// Polls because the manager and the gadget handle a move or resize in their own time. Position and
// size both have to match exactly.
Outcome<QRect> X11Session::wait_for_geometry(WindowId window, QRect expected,
                                             std::chrono::milliseconds timeout) const {
    return poll_until([&] { return client_geometry(window); },
                      [&](const QRect& seen) { return seen == expected; }, timeout);
}

Outcome<QStringList> X11Session::wait_for_net_wm_state(WindowId window, const QString& atom) const {
    return poll_until([&] { return net_wm_state(window); },
                      [&](const QStringList& atoms) { return atoms.contains(atom); });
}

Status X11Session::xdotool(const QStringList& arguments) const {
    const auto output = run_tool(QStringLiteral("xdotool"), arguments);
    return output ? Status::ok() : Status::fail(output.error());
}

// With --sync xdotool returns only after the pointer has moved, so a press sent next lands at the
// new place.
Status X11Session::move_pointer(QPoint to) const {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(to.x()),
                    QString::number(to.y())});
}

// The enum's values go to xdotool unchanged, so they have to be X button numbers. The button stays
// down after the call, until release() is called with the same one.
Status X11Session::press(MouseButton button) const {
    return xdotool({QStringLiteral("mousedown"), QString::number(static_cast<int>(button))});
}

Status X11Session::release(MouseButton button) const {
    return xdotool({QStringLiteral("mouseup"), QString::number(static_cast<int>(button))});
}

// Move and clicks are one xdotool command, so the time needed to start a program does not come
// between the two clicks.
Status X11Session::double_click(QPoint at) const {
    // The two clicks come well inside the toolkit's double-click interval (400 ms by default).
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                    QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                    QString::number(static_cast<int>(MouseButton::Left))});
}

// Strings the whole gesture into one xdotool command: go to the start, press, move in steps,
// release. If that command fails midway the release may not have been sent, and the button can
// still be down.
Status X11Session::drag(MouseButton button, QPoint from, QPoint to) const {
    const QString number = QString::number(static_cast<int>(button));
    const auto move = [](QPoint point) {
        return QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync"),
                           QString::number(point.x()), QString::number(point.y())};
    };
    QStringList arguments = move(from);
    arguments << QStringLiteral("mousedown") << number;
    // Intermediate points give the client several motion events, as a hand would, instead of one
    // jump. Multiplying before dividing keeps the path exact at its end: from (0, 0) to (40, 20)
    // it passes (10, 5), (20, 10) and (30, 15) and ends on (40, 20).
    constexpr int steps = 4;
    for (int step = 1; step <= steps; ++step)
        arguments << move(from + (to - from) * step / steps);
    arguments << QStringLiteral("mouseup") << number;
    return xdotool(arguments);
}

// Reads the file that Xvfb keeps its screen in, so no client or X request is involved. It shows
// the screen as it is at this moment; a window that is still painting is caught half done, and the
// caller has to wait or look again.
Outcome<QImage> X11Session::screenshot() const {
    QFile file(path(QStringLiteral("framebuffer/Xvfb_screen0")));
    if (!file.open(QIODevice::ReadOnly))
        return Outcome<QImage>::fail(QStringLiteral("cannot read the frame buffer %1: %2")
                                         .arg(file.fileName(), file.errorString()));
    return decode_xwd(file.readAll());
}

GadgetHome::GadgetHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/velvix-x11-home-XXXXXX")) {
    // Made at once so that the folder given as XDG_CONFIG_HOME exists before a gadget starts.
    QDir().mkpath(config_home());
}

QString GadgetHome::config_home() const {
    return QDir(path()).filePath(QStringLiteral(".config"));
}

QString GadgetHome::native_store_path() const {
    return QDir(config_home()).filePath(QStringLiteral("Quorvane/Velvix.conf"));
}

// Lies directly under the home folder, not under the configuration folder, so it follows HOME
// alone.
QString GadgetHome::settings_json_path() const {
    return QDir(path()).filePath(QStringLiteral(".velvix/settings.json"));
}

// An edit of one line, written over the file in place as many editors do.
Status edit_line(const QString& path, const QByteArray& from, const QByteArray& to) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return Status::fail(QStringLiteral("cannot open %1").arg(path));
    QByteArray text = file.readAll();
    // A missing `from` is an error; otherwise the file would be written back unchanged and a test
    // would wait for an edit that never took place.
    if (!text.contains(from))
        return Status::fail(QStringLiteral("%1 lacks %2").arg(path, QString::fromUtf8(from)));
    // Each occurrence is replaced, so `from` has to be long enough to be found just once if one
    // line is meant.
    text.replace(from, to);
    // Cutting the file to nothing also brings the write position back to the start, and keeps the
    // end of a longer old text from staying behind a shorter new one. For a moment the file is
    // empty, which a program watching it may see.
    if (!file.resize(0) || file.write(text) != text.size())
        return Status::fail(QStringLiteral("cannot write %1").arg(path));
    return Status::ok();
}

// Puts the gadget's clock at `start` before it runs. The timestamp file has to be written first,
// since the gadget may ask for the time as soon as it starts, and the launcher has to be set
// before start(), which builds the command from it.
Status start_on_fake_clock(GadgetProcess& gadget, const FakeWallClock& clock,
                           const QDateTime& start) {
    if (const Status set = clock.set(start); !set)
        return set;
    const auto launcher = clock.launcher();
    if (!launcher)
        return Status::fail(launcher.error());
    gadget.set_launcher(*launcher);
    return gadget.start();
}

// Tells the badge's orange by ranges, which leaves room for blended edges. (230, 120, 30) counts;
// (255, 165, 0) does not, as its green is above 150. It fits count_pixels as the test for a pixel.
bool is_badge_orange(QRgb pixel) {
    return qRed(pixel) >= 170 && qGreen(pixel) >= 80 && qGreen(pixel) <= 150 && qBlue(pixel) <= 60;
}

// Replaces the whole store with the given text, for a gadget started afterwards to load.
Status GadgetHome::write_native_store(const QByteArray& ini_text) const {
    if (!m_dir.isValid())
        return Status::fail(QStringLiteral("cannot create a temporary home folder"));
    // The constructor makes only the configuration folder, and opening a file does not create the
    // folder it lies in.
    QDir().mkpath(QFileInfo(native_store_path()).absolutePath());
    QFile file(native_store_path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(ini_text) != ini_text.size())
        return Status::fail(
            QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    return Status::ok();
}

Outcome<nlohmann::ordered_json> GadgetHome::read_settings_json() const {
    using Result = Outcome<nlohmann::ordered_json>;
    QFile file(settings_json_path());
    if (!file.open(QIODevice::ReadOnly))
        return Result::fail(
            QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    const QByteArray text = file.readAll();
    // The gadget rewrites the file on every change, so a read can catch it half written.
    auto parsed = nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(),
                                                nullptr, false);
    // Parsing is told not to throw, so broken text comes back as a discarded value and becomes an
    // ordinary failure. A valid text that is not an object, such as a bare number, is refused as
    // well.
    if (parsed.is_discarded() || !parsed.is_object())
        return Result::fail(QStringLiteral("%1 holds no JSON object:\n%2")
                                .arg(file.fileName(), QString::fromUtf8(text)));
    return Result::ok(std::move(parsed));
}

// Reads the file afresh for each look and hands `done` only what parsed as an object, so the
// condition never sees half a file.
Outcome<nlohmann::ordered_json>
GadgetHome::wait_for_settings_json(const std::function<bool(const nlohmann::ordered_json&)>& done,
                                   std::chrono::milliseconds timeout) const {
    return poll_until([&] { return read_settings_json(); }, done, timeout);
}

// Keeps references to the session and the home, so both have to outlive this object. Nothing is
// started, and the binary is not looked at until launch().
GadgetProcess::GadgetProcess(const X11Session& session, const GadgetHome& home, QString binary)
    : m_session(session)
    , m_home(home)
    , m_binary(std::move(binary))
    , m_runtime_dir(QDir::tempPath() + QStringLiteral("/velvix-x11-run-XXXXXX")) {}

GadgetProcess::~GadgetProcess() {
    stop();
}

// The gadget's own process id, or 0 when there is none. Under a launcher that is the first child
// of the started process. If that has no child, its own id is returned: either the gadget has not
// been started yet, or the launcher, as env does, has turned into the gadget.
qint64 GadgetProcess::pid() const {
    if (!m_process)
        return 0;
    const qint64 started = m_process->processId();
    if (m_launcher.isEmpty() || started == 0)
        return started;
    const QList<qint64> children = children_of(started);
    return children.isEmpty() ? started : children.first();
}

// Output and error text together, up to now. The file lies in this object's runtime folder, so it
// can still be read after stop().
QString GadgetProcess::log() const {
    return read_text_file(QDir(m_runtime_dir.path()).filePath(QStringLiteral("output.log")));
}

// Changes are collected here and applied in the order of the calls by launch(), so for the same
// name the last one counts. A gadget that already runs is not affected.
void GadgetProcess::set_environment(const QString& name, const QString& value) {
    m_environment_changes.append({name, value});
}

// The empty value marks a name to be removed, which differs from setting it to an empty text.
void GadgetProcess::unset_environment(const QString& name) {
    m_environment_changes.append({name, std::nullopt});
}

// Gives the gadget a movable clock through its environment alone, without a launcher, so the
// started process is the gadget itself and signals reach it directly. The variables match those of
// FakeWallClock::launcher().
void GadgetProcess::set_wall_clock_file(const QString& timestamp_file) {
    set_environment(QStringLiteral("LD_PRELOAD"), faketime_library());
    set_environment(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), timestamp_file);
    set_environment(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    set_environment(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    // A FAKETIME inherited from the test's environment would take precedence over the timestamp
    // file.
    unset_environment(QStringLiteral("FAKETIME"));
}

bool GadgetProcess::running() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

Status GadgetProcess::launch() {
    // A gadget that has ended by itself still counts here: stop() has to clear m_process before
    // another launch, also after a failed one.
    if (m_process)
        return Status::fail(QStringLiteral("the gadget is already running"));
    const QFileInfo binary(m_binary);
    if (!binary.isFile() || !binary.isExecutable())
        return Status::fail(QStringLiteral("the gadget binary %1 is missing; build the velvix "
                                           "target first")
                                .arg(m_binary));

    QProcessEnvironment environment = m_session.client_environment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.config_home());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime_dir.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Applied last, so a test can override or remove the values set above, the platform plugin
    // among them.
    for (const auto& [name, value] : std::as_const(m_environment_changes)) {
        if (value)
            environment.insert(name, *value);
        else
            environment.remove(name);
    }

    m_process = std::make_unique<QProcess>();
    end_with_parent(*m_process);
    m_process->setProcessEnvironment(environment);
    m_process->setWorkingDirectory(m_home.path());
    // A file, not a pipe: nobody reads while the gadget runs, and a full pipe would stall it.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(
        QDir(m_runtime_dir.path()).filePath(QStringLiteral("output.log")));
    // A launcher is a program with its arguments, to which the gadget's command is added: {"env",
    // "A=1"} runs env with "A=1", the binary and then the gadget's arguments.
    if (m_launcher.isEmpty())
        m_process->start(m_binary, m_arguments);
    else
        m_process->start(m_launcher.first(), m_launcher.mid(1) << m_binary << m_arguments);
    if (!m_process->waitForStarted())
        return Status::fail(
            QStringLiteral("cannot start %1: %2").arg(m_binary, m_process->errorString()));
    return Status::ok();
}

// Launches the gadget and waits for a visible window of that title that the manager has also taken
// on. On failure the process is left as it is, so its log and state can be looked at until stop()
// or the destructor ends it.
Status GadgetProcess::start(const QString& window_name) {
    if (const Status launched = launch(); !launched)
        return launched;

    const auto window = wait_while_running(*m_process, QStringLiteral("the gadget"), [&] {
        const auto found = find_window(window_name);
        if (!found)
            return found;
        const auto managed = m_session.client_list_stacking();
        if (!managed)
            return Outcome<WindowId>::fail(managed.error());
        // A window can be mapped before the manager lists it, and until then requests that go
        // through the manager, such as state changes, may have no effect.
        if (!managed->contains(*found))
            return Outcome<WindowId>::fail(
                QStringLiteral("window %1 is not managed by the window manager yet").arg(*found));
        return found;
    });
    if (!window)
        return Status::fail(QStringLiteral("no managed window \"%1\" of the gadget: %2\n%3")
                                .arg(window_name, window.error(), tail(log())));
    m_window = *window;
    return Status::ok();
}

// Returns the exit code of a gadget that ends by itself; a code other than 0 is still a result,
// and only a crash or a timeout is a failure. Under a launcher it is the launcher's code. The
// process object is kept, so stop() is needed before the next launch.
Outcome<int> GadgetProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    using Result = Outcome<int>;
    if (!m_process)
        return Result::fail(QStringLiteral("the gadget was never started"));
    // waitForFinished also returns false for a process that had ended before the call, so only a
    // state other than NotRunning means a timeout.
    if (!m_process->waitForFinished(static_cast<int>(timeout.count())) &&
        m_process->state() != QProcess::NotRunning)
        return Result::fail(QStringLiteral("the gadget still runs after %1 ms\n%2")
                                .arg(timeout.count())
                                .arg(tail(log())));
    if (m_process->exitStatus() != QProcess::NormalExit)
        return Result::fail(QStringLiteral("the gadget crashed\n%1").arg(tail(log())));
    return Result::ok(m_process->exitCode());
}

void GadgetProcess::stop() {
    // A launcher does not pass signals on to the gadget, but ends once the gadget has.
    if (m_process && !m_launcher.isEmpty() && m_process->state() != QProcess::NotRunning) {
        // Listed before any signal is sent, because the same ids are needed again for SIGKILL, and
        // a child whose launcher has gone gets another parent and would not be found.
        const QList<qint64> children = children_of(m_process->processId());
        for (const qint64 child : children)
            ::kill(static_cast<pid_t>(child), SIGTERM);
        if (!m_process->waitForFinished(static_cast<int>(END_GRACE.count()))) {
            for (const qint64 child : children)
                ::kill(static_cast<pid_t>(child), SIGKILL);
        }
    }
    // Without a launcher this ends the gadget itself; with one it deals with the launcher, which
    // may have ended already. Clearing m_process and m_window afterwards allows launch() to be
    // used again.
    end_process(m_process.get());
    m_process.reset();
    m_window = 0;
}

// Makes a single attempt and returns the first match; start() repeats it. The process id is worked
// out anew each time, as under a launcher the gadget may not have existed at the last attempt.
Outcome<WindowId> GadgetProcess::find_window(const QString& window_name) const {
    using Result = Outcome<WindowId>;
    // The toolkit also creates unmapped helper windows; only a viewable one with the title
    // counts. All of the process's windows are looked at, so a failure can say what there was.
    const auto found = m_session.windows_of(pid());
    if (!found)
        return Result::fail(QStringLiteral("the gadget has no window yet (%1)").arg(found.error()));
    QStringList seen;
    for (const WindowId window : *found) {
        // A window can vanish between the search and these two questions. Its failed answer then
        // counts as no match, and the error text takes the place of the state or name in the list.
        const auto state = m_session.map_state(window);
        const auto name = m_session.window_name(window);
        if (state && *state == QStringLiteral("IsViewable") && name && *name == window_name)
            return Result::ok(window);
        seen << QStringLiteral("%1 (%2, \"%3\")")
                    .arg(window)
                    .arg(state ? *state : state.error(), name ? *name : name.error());
    }
    return Result::fail(QStringLiteral("no mapped top-level window named \"%1\" among: %2")
                            .arg(window_name, seen.join(QStringLiteral(", "))));
}

} // namespace velvix::test
