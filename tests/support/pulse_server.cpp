/*
 * Runs a private PulseAudio daemon with one null sink, records what that sink plays and measures
 * the recording. PulseServer::start writes the daemon's script and the client configuration,
 * launches the daemon and returns once pactl reports the sink as the default. A Recorder, started
 * only while the server runs, has parec write the sink's monitor to a raw file. The methods that
 * measure sound read that file anew on each call and share window_levels, which turns samples into
 * one level per window. Failures come back as Status or Outcome values that carry the reason.
 */
#include "support/pulse_server.h"

#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <sys/prctl.h>
#include <sys/un.h>
#include <thread>

namespace velvix::test {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Silence needed before a loud window counts as a new sound; shorter gaps inside a sound do not
// split it. With 10 ms windows this is 20 quiet windows in a row.
constexpr milliseconds QUIET_BEFORE_ONSET{200};
// Fine enough to time the first samples against the 10 ms the server hands over at once.
constexpr milliseconds ARRIVAL_POLL{2};
// parec is asked for one channel of s16le, so a sample is two bytes and a frame is one sample.
constexpr int BYTES_PER_SAMPLE = 2;

// A short write counts as a failure too, so neither configuration file is accepted with part of
// its text.
Status write_file(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return Status::fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return Status::ok();
}

// Multiplies before dividing, so little is lost to whole numbers: 10 ms at 44100 Hz gives 441
// samples. A span shorter than one sample gives 0.
qsizetype samples_per(milliseconds span, int rate) {
    return static_cast<qsizetype>(span.count()) * rate / 1000;
}

} // namespace

Status require_pulse_tools() {
    const QString missing = missing_tools({{"pulseaudio", "pulseaudio"},
                                           {"pactl", "pulseaudio-utils"},
                                           {"parec", "pulseaudio-utils"},
                                           {"pacat", "pulseaudio-utils"}},
                                          QStringLiteral("the sound tests"));
    return missing.isEmpty() ? Status::ok() : Status::fail(missing);
}

// The root mean square of each whole window, on a scale where 32768 is 1.0: a window filled with
// samples of 16384 gives 0.5. Samples left over at the end, too few for a window, are dropped.
QList<double> window_levels(const QList<qint16>& samples, int rate, milliseconds window) {
    const qsizetype length = samples_per(window, rate);
    QList<double> levels;
    // A rate too low for one sample per window would otherwise divide by zero below and leave the
    // loop without a step.
    if (length <= 0)
        return levels;
    levels.reserve(samples.size() / length);
    for (qsizetype start = 0; start + length <= samples.size(); start += length) {
        double sum = 0.0;
        for (qsizetype i = start; i < start + length; ++i) {
            const double value = samples.at(i) / 32768.0;
            sum += value * value;
        }
        levels.append(std::sqrt(sum / static_cast<double>(length)));
    }
    return levels;
}

// Counts quiet windows in a row and reports the start of a loud one that follows enough of them.
// With 10 ms windows, 25 quiet ones and then a loud one give an onset at 250 ms; a further loud
// window after a 50 ms gap gives none. Sound that is there from the first sample gives no onset,
// as no silence came before it.
QList<milliseconds> sound_onsets_in(const QList<qint16>& samples, int rate, double threshold) {
    const QList<double> levels = window_levels(samples, rate, Recorder::WINDOW);
    const qsizetype quiet_needed = QUIET_BEFORE_ONSET / Recorder::WINDOW;
    QList<milliseconds> onsets;
    qsizetype quiet = 0;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        // A level equal to the threshold is still quiet, so a threshold of 0 treats digital
        // silence as silence.
        if (levels.at(i) <= threshold) {
            ++quiet;
            continue;
        }
        if (quiet >= quiet_needed)
            onsets.append(Recorder::WINDOW * i);
        quiet = 0;
    }
    return onsets;
}

PulseServer::PulseServer()
    : m_dir(QDir::tempPath() + QStringLiteral("/velvix-pulse-XXXXXX")) {}

PulseServer::~PulseServer() {
    stop();
}

QString PulseServer::path(const QString& name) const {
    return QDir(m_dir.path()).filePath(name);
}

// The daemon's script and the clients' address both take the path from here, so the two ends
// cannot disagree.
QString PulseServer::socket_path() const {
    return path(QStringLiteral("runtime/pulse/native"));
}

QString PulseServer::address() const {
    return QStringLiteral("unix:") + socket_path();
}

QString PulseServer::log() const {
    return read_text_file(path(QStringLiteral("pulseaudio.log")));
}

// False before start(), after stop() and when the daemon has ended by itself.
bool PulseServer::running() const {
    return m_daemon && m_daemon->state() != QProcess::NotRunning;
}

QList<std::pair<QString, QString>> PulseServer::client_variables() const {
    // PULSE_SERVER names this server alone, so a client never falls back to the user's; the
    // client configuration keeps one that cannot reach it from starting a daemon of its own
    // instead of failing.
    return {{QStringLiteral("PULSE_SERVER"), address()},
            {QStringLiteral("PULSE_CLIENTCONFIG"), path(QStringLiteral("client.conf"))}};
}

QProcessEnvironment PulseServer::client_environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    for (const auto& [name, value] : client_variables())
        environment.insert(name, value);
    // Either variable would send a client to a device by name in place of this server's default,
    // and a name from the user's desktop does not exist here.
    environment.remove(QStringLiteral("PULSE_SINK"));
    environment.remove(QStringLiteral("PULSE_SOURCE"));
    return environment;
}

Status PulseServer::write_configuration() const {
    // Anonymous access: a client's cookie lives in its own home, which is not the daemon's.
    // The sink's format is set, not left to the daemon's 44.1 kHz default.
    const QByteArray script =
        QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                       "load-module module-null-sink sink_name=%2 rate=%3 channels=%4\n"
                       "set-default-sink %2\n")
            .arg(socket_path(), sink_name())
            .arg(SINK_RATE)
            .arg(SINK_CHANNELS)
            .toLocal8Bit();
    if (const Status written = write_file(path(QStringLiteral("velvix.pa")), script); !written)
        return written;
    return write_file(path(QStringLiteral("client.conf")), "autospawn = no\n");
}

// Checks first, then folders, then configuration, then the daemon: it reads its script as it
// starts, so the files must be complete by then. Success means that a client can connect and finds
// the null sink as the default.
Status PulseServer::start() {
    if (const Status tools = require_pulse_tools(); !tools)
        return tools;
    if (!m_dir.isValid())
        return Status::fail(QStringLiteral("cannot create a temporary folder for the sound "
                                           "server"));
    if (running())
        return Status::fail(QStringLiteral("the sound server is already running"));
    // sun_path also has to hold the terminating zero, hence >=: with the 108 bytes Linux gives it,
    // a path of 107 bytes passes and one of 108 is refused. The size is taken from the encoded
    // bytes, since a character may need several.
    if (static_cast<std::size_t>(socket_path().toLocal8Bit().size()) >=
        sizeof(sockaddr_un{}.sun_path))
        return Status::fail(QStringLiteral("the socket path %1 is too long for a UNIX socket; "
                                           "set TMPDIR to a shorter folder")
                                .arg(socket_path()));

    const QString home = path(QStringLiteral("home"));
    const QString runtime = path(QStringLiteral("runtime"));
    // Creating runtime/pulse creates runtime on the way, so both exist when their permissions are
    // set below.
    for (const QString& folder : {home, runtime + QStringLiteral("/pulse")}) {
        if (!QDir().mkpath(folder))
            return Status::fail(QStringLiteral("cannot create %1").arg(folder));
    }
    // The daemon wants its runtime folder for its owner alone.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(runtime + QStringLiteral("/pulse"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (const Status written = write_configuration(); !written)
        return written;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The home, configuration, runtime and state folders all lie below m_dir, apart from those of
    // the user's own sound server.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime + QStringLiteral("/pulse"));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), home + QStringLiteral("/state"));
    // Nothing of the desktop the tests run on: no display, no session bus.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                             "PULSE_SERVER", "PULSE_CLIENTCONFIG"})
        environment.remove(QString::fromLatin1(name));

    // Per-user mode, which as root only warns ("This program is not intended to be run as root
    // (unless --system is specified)") and runs: --system would share one daemon among all
    // tests and ignore the private folders. -n skips default.pa, so the null sink is the only
    // device; the daemon never exits by itself while the test runs.
    m_daemon = std::make_unique<QProcess>();
    // Must come before start(), as it sets what the child does ahead of its exec.
    end_with_parent(*m_daemon);
    m_daemon->setProcessEnvironment(environment);
    m_daemon->setWorkingDirectory(home);
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    m_daemon->setStandardOutputFile(path(QStringLiteral("pulseaudio.log")));
    m_daemon->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                     QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                     QStringLiteral("--log-target=stderr"), QStringLiteral("-F"),
                     path(QStringLiteral("velvix.pa"))});
    if (!m_daemon->waitForStarted()) {
        // Copied first, because stop() destroys the process object that holds the error.
        const QString error = m_daemon->errorString();
        stop();
        return Status::fail(QStringLiteral("cannot start pulseaudio: %1").arg(error));
    }

    // The daemon's process exists well before its socket does, so pactl is asked again and again
    // until it answers or START_WAIT has passed.
    const auto deadline = steady_clock::now() + START_WAIT;
    for (;;) {
        const auto info = run_tool(QStringLiteral("pactl"), {QStringLiteral("info")});
        const QString text = info ? QString::fromLocal8Bit(*info) : info.error();
        // An answer alone is not enough. The default sink is set by the last line of the script,
        // so seeing its name shows that the lines before it have taken effect as well.
        if (info && text.contains(QStringLiteral("Default Sink: ") + sink_name()))
            return Status::ok();
        QString why;
        if (!running())
            why = QStringLiteral("pulseaudio %1").arg(describe_exit(*m_daemon));
        else if (steady_clock::now() >= deadline)
            why = QStringLiteral("pulseaudio did not answer within %1 ms").arg(START_WAIT.count());
        if (!why.isEmpty()) {
            // The exit was described above while the process object still existed. The log
            // survives stop(), since it is a file in m_dir, and can be read afterwards.
            stop();
            return Status::fail(
                QStringLiteral("%1; pactl info: %2\n%3").arg(why, text, tail(log())));
        }
        // Paces the loop and also lets QProcess notice that the daemon has ended, which it would
        // not do here without an event loop; running() relies on that in the next round.
        m_daemon->waitForFinished(50);
    }
}

// Does no harm when nothing runs, as end_process accepts a null pointer; the destructor can
// therefore call it after an explicit stop(). The temporary folder stays until the object goes.
void PulseServer::stop() {
    end_process(m_daemon.get());
    m_daemon.reset();
}

Outcome<QByteArray> PulseServer::run_tool(const QString& program, const QStringList& arguments,
                                          const QByteArray& input, milliseconds timeout) const {
    using Result = Outcome<QByteArray>;
    const QString command = (QStringList{program} + arguments).join(QLatin1Char(' '));
    // Fails at once with the real reason, where the client would only report a refused connection.
    if (!running())
        return Result::fail(QStringLiteral("%1: the sound server is not running").arg(command));
    QByteArray output;
    if (const QString failed =
            run_to_end(program, arguments, client_environment(), timeout, input, &output);
        !failed.isEmpty())
        return Result::fail(failed);
    return Result::ok(output);
}

// Keeps a reference to the server, which must outlive the recorder.
Recorder::Recorder(const PulseServer& server, int rate)
    : m_server(server)
    , m_rate(rate)
    , m_dir(QDir::tempPath() + QStringLiteral("/velvix-recording-XXXXXX")) {}

Recorder::~Recorder() {
    stop();
}

QString Recorder::path(const QString& name) const {
    return QDir(m_dir.path()).filePath(name);
}

QString Recorder::log() const {
    return read_text_file(path(QStringLiteral("parec.log")));
}

// parec may be in the middle of a sample when the size is read, so an odd last byte is left out:
// 4411 bytes count as 4410. A new QFileInfo each time avoids a remembered size, and a file that
// does not exist yet counts as 0.
qint64 Recorder::recorded_bytes() const {
    const qint64 size = QFileInfo(path(QStringLiteral("recording.raw"))).size();
    return size - size % BYTES_PER_SAMPLE;
}

// For example, 88200 bytes at 44100 Hz are 44100 samples, or 1000 ms.
milliseconds Recorder::recorded() const {
    return milliseconds(recorded_bytes() / BYTES_PER_SAMPLE * 1000 / m_rate);
}

Status Recorder::start() {
    if (!m_dir.isValid())
        return Status::fail(QStringLiteral("cannot create a temporary folder for the recording"));
    // Tests the object, not the process: a recorder whose parec has ended still needs stop()
    // before it can start again.
    if (m_process)
        return Status::fail(QStringLiteral("the recorder is already running"));
    if (!m_server.running())
        return Status::fail(QStringLiteral("the sound server is not running"));

    // Left to itself, parec asks for two-second fragments and the samples come in lumps that
    // long; 10 ms fragments keep the file no more than that behind the sink.
    m_process = std::make_unique<QProcess>();
    end_with_parent(*m_process);
    m_process->setProcessEnvironment(m_server.client_environment());
    m_process->setStandardOutputFile(path(QStringLiteral("recording.raw")));
    m_process->setStandardErrorFile(path(QStringLiteral("parec.log")));
    m_process->start(QStringLiteral("parec"),
                     {QStringLiteral("-d"), PulseServer::monitor_name(),
                      QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(m_rate),
                      QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                      QStringLiteral("--latency-msec=%1").arg(WINDOW.count())});
    if (!m_process->waitForStarted())
        return Status::fail(QStringLiteral("cannot start parec: %1").arg(m_process->errorString()));

    // A null sink renders its first two seconds ahead when it is created, so a recorder started
    // right after its server hears nothing until they have passed.
    const auto deadline = steady_clock::now() + START_WAIT;
    for (;;) {
        const qint64 bytes = recorded_bytes();
        const auto now = steady_clock::now();
        if (bytes > 0) {
            // Counts back from now by the length of what has arrived, which gives the instant of
            // the first sample: 882 bytes at 44100 Hz are 441 samples, so the origin lies 10 ms
            // ago. recording_time() measures from here. The size and the clock are read one right
            // after the other so that they belong together.
            m_origin = now - std::chrono::duration_cast<steady_clock::duration>(
                                 std::chrono::duration<double>(
                                     static_cast<double>(bytes / BYTES_PER_SAMPLE) / m_rate));
            return Status::ok();
        }
        QString why;
        if (m_process->state() == QProcess::NotRunning)
            why = QStringLiteral("parec %1").arg(describe_exit(*m_process));
        else if (now >= deadline)
            why = QStringLiteral("no samples from %1 within %2 ms")
                      .arg(PulseServer::monitor_name())
                      .arg(START_WAIT.count());
        if (!why.isEmpty()) {
            const QString messages = log();
            stop();
            return Status::fail(
                QStringLiteral("%1\n%2\n%3").arg(why, tail(messages), tail(m_server.log())));
        }
        std::this_thread::sleep_for(ARRIVAL_POLL);
    }
}

// Leaves the recording in its folder, so samples() and the measurements built on it still work
// afterwards.
void Recorder::stop() {
    end_process(m_process.get());
    m_process.reset();
}

Outcome<QList<qint16>> Recorder::samples() const {
    using Result = Outcome<QList<qint16>>;
    QFile file(path(QStringLiteral("recording.raw")));
    if (!file.open(QIODevice::ReadOnly))
        return Result::fail(
            QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    const QByteArray bytes = file.readAll();
    // The division drops half a sample at the end of a file that is still growing.
    QList<qint16> samples(bytes.size() / BYTES_PER_SAMPLE);
    // The file is little-endian whatever the host is, so the bytes 00 40 become 16384 everywhere.
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(bytes.constData() + BYTES_PER_SAMPLE * i);
    return Result::ok(samples);
}

// Waits by the amount of sound in the file, not by the clock, so a recording that lags is given
// time to catch up. On success the value is the length reached, which may be more than was asked
// for.
Outcome<milliseconds> Recorder::wait_until_recorded(milliseconds length,
                                                    milliseconds timeout) const {
    using Result = Outcome<milliseconds>;
    const auto reached = poll_until(
        [this] {
            if (!m_process || m_process->state() == QProcess::NotRunning)
                return Result::fail(
                    QStringLiteral("the recorder is not running:\n%1").arg(tail(log())));
            return Result::ok(recorded());
        },
        [length](milliseconds recorded) { return recorded >= length; }, timeout);
    // Polling can end with a reading that is still too short; it becomes a failure here, so a
    // success holds at least `length`.
    if (reached && *reached < length)
        return Result::fail(QStringLiteral("the recording holds %1 ms after %2 ms of waiting, "
                                           "not %3 ms")
                                .arg(reached->count())
                                .arg(timeout.count())
                                .arg(length.count()));
    return reached;
}

// Places a moment of the test on the time line of the recording, where it can be compared with
// sound_onsets(). Needs the origin that start() sets; a moment before the first sample comes out
// negative.
milliseconds Recorder::recording_time(steady_clock::time_point instant) const {
    return std::chrono::duration_cast<milliseconds>(instant - m_origin);
}

Outcome<QList<milliseconds>> Recorder::sound_onsets(double threshold) const {
    using Result = Outcome<QList<milliseconds>>;
    const auto recorded = samples();
    if (!recorded)
        return Result::fail(recorded.error());
    return Result::ok(sound_onsets_in(*recorded, m_rate, threshold));
}

Outcome<double> Recorder::peak_rms() const {
    // The largest value stands for the end of the recording, however long it is.
    return peak_rms(milliseconds::zero(), milliseconds::max());
}

// The loudest window that touches [from, to). The start is rounded down and the end up to whole
// windows: with 10 ms windows, [25, 41) looks at windows 2, 3 and 4, which cover 20 to 50 ms.
Outcome<double> Recorder::peak_rms(milliseconds from, milliseconds to) const {
    using Result = Outcome<double>;
    const auto recorded = samples();
    if (!recorded)
        return Result::fail(recorded.error());
    const QList<double> levels = window_levels(*recorded, m_rate, WINDOW);
    const qsizetype first = std::max<qsizetype>(0, from / WINDOW);
    // The largest value is handled apart because adding WINDOW to it would overflow. Any other end
    // is cut to the windows that exist.
    const qsizetype end =
        to == milliseconds::max()
            ? levels.size()
            : std::min<qsizetype>(levels.size(), (to + WINDOW - milliseconds(1)) / WINDOW);
    // An empty range is a failure and not a level of 0, which would pass for silence; it also
    // keeps max_element below from returning an end that must not be read.
    if (first >= end)
        return Result::fail(QStringLiteral("the recording (%1 ms) holds nothing in [%2, %3) ms")
                                .arg(recorded->size() * 1000 / m_rate)
                                .arg(from.count())
                                .arg(to.count()));
    return Result::ok(*std::max_element(levels.begin() + first, levels.begin() + end));
}

} // namespace velvix::test
