#pragma once

#include "support/x11_session.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <utility>

// A sound server of the test's own, heard from outside: what the gadget plays reaches a null
// sink, and a recorder of that sink's monitor tells when sound started and how loud it was.
namespace velvix::test {

// Fails with the Debian package to install when one of the PulseAudio programs is missing.
Status require_pulse_tools();

// The RMS level of each whole `window` of mono samples, as a fraction of full scale (a
// full-scale sine is about 0.71).
QList<double> window_levels(const QList<qint16>& samples, int rate,
                            std::chrono::milliseconds window);

// Where the level over 10 ms windows rises above `threshold` (a fraction of full scale) after
// at least 200 ms below it, as the start of the first loud window. A sound already there when
// the recording starts is no onset: nothing says when it began.
QList<std::chrono::milliseconds> sound_onsets_in(const QList<qint16>& samples, int rate,
                                                 double threshold);

// A PulseAudio daemon of its own for one test: its runtime folder, home and configuration are
// private, it loads only the native protocol and a null sink, and it ends with the object.
class PulseServer {
public:
    // The default sink; its monitor source carries everything played into it.
    static QString sink_name() { return QStringLiteral("velvix_test"); }
    static QString monitor_name() { return sink_name() + QStringLiteral(".monitor"); }
    // The sink's own format, a desktop's usual one: streams at this rate are not resampled.
    static constexpr int SINK_RATE = 48000;
    static constexpr int SINK_CHANNELS = 2;

    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Starts the daemon and waits until it answers with the null sink as its default.
    [[nodiscard]] Status start();
    void stop();
    [[nodiscard]] bool running() const;

    // "unix:<socket>", the value of PULSE_SERVER for its clients.
    [[nodiscard]] QString address() const;
    // What a client needs to reach this server and no other, without XDG_RUNTIME_DIR: a gadget
    // keeps its own, which is what tells one login from another. For
    // GadgetProcess::set_environment.
    [[nodiscard]] QList<std::pair<QString, QString>> client_variables() const;
    // The caller's environment with client_variables() and XDG_RUNTIME_DIR pointing here.
    [[nodiscard]] QProcessEnvironment client_environment() const;

    // Runs one PulseAudio client (pactl, pacat, ...) against this server with `input` on its
    // standard input; fails on a non-zero exit, with its error output.
    [[nodiscard]] Outcome<QByteArray>
    run_tool(const QString& program, const QStringList& arguments, const QByteArray& input = {},
             std::chrono::milliseconds timeout = TOOL_TIMEOUT) const;

    // The daemon's own messages so far.
    [[nodiscard]] QString log() const;

private:
    [[nodiscard]] QString path(const QString& name) const;
    [[nodiscard]] QString socket_path() const;
    [[nodiscard]] Status write_configuration() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_daemon;
};

// parec on the server's monitor source: mono 16-bit samples written to a file as they come,
// which the test reads whenever it likes. Destroy it before its server.
class Recorder {
public:
    static constexpr int DEFAULT_RATE = 48000;
    static constexpr std::chrono::milliseconds WINDOW{10};

    explicit Recorder(const PulseServer& server, int rate = DEFAULT_RATE);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts recording and waits until the first samples have arrived.
    [[nodiscard]] Status start();
    void stop();

    [[nodiscard]] int rate() const { return m_rate; }
    // Every sample recorded so far.
    [[nodiscard]] Outcome<QList<qint16>> samples() const;
    // How long the recording is so far.
    [[nodiscard]] std::chrono::milliseconds recorded() const;
    // The recording's length once it holds at least `length`, or why it does not.
    [[nodiscard]] Outcome<std::chrono::milliseconds>
    wait_until_recorded(std::chrono::milliseconds length,
                        std::chrono::milliseconds timeout = DEFAULT_WAIT) const;

    // The steady-clock instant the recording's first sample stands for: when the first samples
    // arrived, less their length. The server hands them over 10 ms at a time, so it is good to
    // about that.
    [[nodiscard]] std::chrono::steady_clock::time_point origin() const { return m_origin; }
    // Where a steady-clock instant falls in the recording.
    [[nodiscard]] std::chrono::milliseconds
    recording_time(std::chrono::steady_clock::time_point instant) const;

    // sound_onsets_in() over everything recorded so far.
    [[nodiscard]] Outcome<QList<std::chrono::milliseconds>> sound_onsets(double threshold) const;
    // The highest level of a WINDOW so far, or of the windows that overlap [from, to).
    [[nodiscard]] Outcome<double> peak_rms() const;
    [[nodiscard]] Outcome<double> peak_rms(std::chrono::milliseconds from,
                                           std::chrono::milliseconds to) const;

    // parec's own messages so far.
    [[nodiscard]] QString log() const;

private:
    [[nodiscard]] QString path(const QString& name) const;
    [[nodiscard]] qint64 recorded_bytes() const;

    const PulseServer& m_server;
    int m_rate;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    std::chrono::steady_clock::time_point m_origin;
};

} // namespace velvix::test
