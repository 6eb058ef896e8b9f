#include "support/pulse_server.h"
#include "support/test_home.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QTest>
#include <QtEndian>

#include <chrono>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

using namespace std::chrono_literals;
using velvix::test::PulseServer;
using velvix::test::Recorder;

namespace {

// An onset is a rise above a hundredth of full scale (-40 dBFS); what the null sink gives
// without playback is digital silence, far below a thousandth.
constexpr double ONSET_THRESHOLD = 0.01;
constexpr double SILENCE = 0.001;
constexpr int RATE = 48000;
constexpr double TONE_HZ = 1000.0;
constexpr double TONE_AMPLITUDE = 0.5;
constexpr std::chrono::milliseconds TONE_LENGTH = 200ms;
// Enough quiet before the tone for it to count as an onset, and after it to see it ended.
constexpr std::chrono::milliseconds QUIET_MARGIN = 300ms;
constexpr std::chrono::milliseconds HEARD_WITHIN = 1000ms;

// Whole periods of the tone fit a 10 ms window, so every window inside it has the same level.
void append_tone(QList<qint16>& samples, std::chrono::milliseconds length, double amplitude) {
    const qsizetype count = length.count() * RATE / 1000;
    for (qsizetype i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        samples.append(static_cast<qint16>(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * TONE_HZ * t))));
    }
}

void append_silence(QList<qint16>& samples, std::chrono::milliseconds length) {
    samples.append(QList<qint16>(length.count() * RATE / 1000, 0));
}

QByteArray s16le(const QList<qint16>& samples) {
    QByteArray bytes(samples.size() * 2, '\0');
    for (qsizetype i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples.at(i), bytes.data() + 2 * i);
    return bytes;
}

QList<int> in_ms(const QList<std::chrono::milliseconds>& times) {
    QList<int> ms;
    for (const auto time : times)
        ms.append(static_cast<int>(time.count()));
    return ms;
}

// The test tone played into `server` the way any client plays; ends once the sink has taken
// its last sample.
velvix::test::Status play_tone(const PulseServer& server) {
    QList<qint16> tone;
    append_tone(tone, TONE_LENGTH, TONE_AMPLITUDE);
    const auto played =
        server.run_tool(QStringLiteral("pacat"),
                        {QStringLiteral("--playback"), QStringLiteral("--raw"),
                         QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(RATE),
                         QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")},
                        s16le(tone));
    return played ? velvix::test::Status::ok() : velvix::test::Status::fail(played.error());
}

// A server with a recorder on its sink.
struct Listening {
    PulseServer server;
    Recorder recorder{server, RATE};

    // Starts both and waits until `quiet` is recorded, so that a sound after it is an onset.
    velvix::test::Status start(std::chrono::milliseconds quiet) {
        if (const auto started = server.start(); !started)
            return started;
        if (const auto started = recorder.start(); !started)
            return started;
        const auto recorded = recorder.wait_until_recorded(quiet);
        return recorded ? velvix::test::Status::ok() : velvix::test::Status::fail(recorded.error());
    }
};

} // namespace

class TestPulseServer : public QObject {
    Q_OBJECT

private slots:
    void onsets_data();
    void onsets();
    void hears_one_tone_after_silence();
    void records_silence_without_playback();
    void servers_are_apart();
};

void TestPulseServer::onsets_data() {
    QTest::addColumn<QList<qint16>>("samples");
    QTest::addColumn<QList<int>>("expected");

    const auto signal =
        [](std::initializer_list<std::pair<std::chrono::milliseconds, double>> parts) {
            QList<qint16> samples;
            for (const auto& [length, amplitude] : parts) {
                if (amplitude == 0.0)
                    append_silence(samples, length);
                else
                    append_tone(samples, length, amplitude);
            }
            return samples;
        };
    QTest::newRow("silence") << signal({{1000ms, 0.0}}) << QList<int>{};
    QTest::newRow("one tone") << signal({{300ms, 0.0}, {200ms, 0.5}, {300ms, 0.0}})
                              << QList<int>{300};
    QTest::newRow("two tones apart")
        << signal({{300ms, 0.0}, {100ms, 0.5}, {300ms, 0.0}, {100ms, 0.5}}) << QList<int>{300, 700};
    // A pause shorter than 200 ms goes on with the same sound.
    QTest::newRow("short gap") << signal({{300ms, 0.0}, {100ms, 0.5}, {190ms, 0.0}, {100ms, 0.5}})
                               << QList<int>{300};
    QTest::newRow("just quiet enough")
        << signal({{200ms, 0.0}, {100ms, 0.5}, {200ms, 0.0}, {100ms, 0.5}}) << QList<int>{200, 500};
    QTest::newRow("sound from the start") << signal({{200ms, 0.5}, {300ms, 0.0}}) << QList<int>{};
    QTest::newRow("too quiet") << signal({{300ms, 0.0}, {200ms, 0.005}}) << QList<int>{};
    // Onsets fall on the start of the window the sound begins in.
    QTest::newRow("inside a window") << signal({{305ms, 0.0}, {200ms, 0.5}}) << QList<int>{300};
}

void TestPulseServer::onsets() {
    QFETCH(QList<qint16>, samples);
    QFETCH(QList<int>, expected);

    QCOMPARE(in_ms(velvix::test::sound_onsets_in(samples, RATE, ONSET_THRESHOLD)), expected);
}

void TestPulseServer::hears_one_tone_after_silence() {
    Listening listening;
    VERIFY_OK(listening.start(QUIET_MARGIN));
    const Recorder& recorder = listening.recorder;

    const auto played = std::chrono::steady_clock::now();
    VERIFY_OK(play_tone(listening.server));
    const auto drained = std::chrono::steady_clock::now();
    const auto end = recorder.recording_time(drained) + QUIET_MARGIN;
    VERIFY_OK(recorder.wait_until_recorded(end));

    const auto onsets = recorder.sound_onsets(ONSET_THRESHOLD);
    VERIFY_OK(onsets);
    QCOMPARE(onsets->size(), 1);
    const auto onset = onsets->first();
    qInfo("play started at %lld ms of the recording, the tone at %lld ms, pacat ended at %lld ms",
          static_cast<long long>(recorder.recording_time(played).count()),
          static_cast<long long>(onset.count()),
          static_cast<long long>(recorder.recording_time(drained).count()));
    // Not heard before it was played, and begun before its last sample was taken. The origin is
    // good to a window, and an onset falls on the start of the window the sound begins in.
    QVERIFY(onset >= recorder.recording_time(played) - 2 * Recorder::WINDOW);
    QVERIFY(onset <= recorder.recording_time(drained));
    // Heard well within a second of the play: a recording whose times were off by more could
    // not tell whether a chime came on time. Starting pacat takes most of it on a loaded machine.
    QVERIFY(onset <= recorder.recording_time(played) + HEARD_WITHIN);

    const auto before = recorder.peak_rms(0ms, onset);
    VERIFY_OK(before);
    QVERIFY2(*before <= SILENCE, qPrintable(QString::number(*before)));
    // The tone at its own level: played at full volume, mono into the stereo sink and back.
    const auto during = recorder.peak_rms(onset, onset + TONE_LENGTH);
    VERIFY_OK(during);
    const double tone_rms = TONE_AMPLITUDE / std::numbers::sqrt2;
    QVERIFY2(std::abs(*during - tone_rms) < 0.02, qPrintable(QString::number(*during)));
    // Over after its 200 ms; the window it ends in may hold its last samples.
    const auto after = recorder.peak_rms(onset + TONE_LENGTH + Recorder::WINDOW, end);
    VERIFY_OK(after);
    QVERIFY2(*after <= SILENCE, qPrintable(QString::number(*after)));
}

void TestPulseServer::records_silence_without_playback() {
    Listening listening;
    VERIFY_OK(listening.start(1000ms));
    const Recorder& recorder = listening.recorder;

    const auto onsets = recorder.sound_onsets(ONSET_THRESHOLD);
    VERIFY_OK(onsets);
    QCOMPARE(in_ms(*onsets), QList<int>{});
    const auto peak = recorder.peak_rms();
    VERIFY_OK(peak);
    QVERIFY2(*peak <= SILENCE, qPrintable(QString::number(*peak)));
}

// Each test's server is its own: what is played into one, only that one hears, also when
// another started after it.
void TestPulseServer::servers_are_apart() {
    Listening first;
    VERIFY_OK(first.start(QUIET_MARGIN));
    Listening second;
    VERIFY_OK(second.start(QUIET_MARGIN));

    VERIFY_OK(play_tone(first.server));
    const auto drained = std::chrono::steady_clock::now();
    for (const Listening* listening : {&first, &second}) {
        const Recorder& recorder = listening->recorder;
        VERIFY_OK(recorder.wait_until_recorded(recorder.recording_time(drained) + QUIET_MARGIN));
    }

    const auto heard = first.recorder.sound_onsets(ONSET_THRESHOLD);
    VERIFY_OK(heard);
    QCOMPARE(heard->size(), 1);
    const auto peak = second.recorder.peak_rms();
    VERIFY_OK(peak);
    QVERIFY2(*peak <= SILENCE, qPrintable(QString::number(*peak)));
}

VELVIX_TEST_MAIN(TestPulseServer, QCoreApplication)

#include "tst_pulse_server.moc"
