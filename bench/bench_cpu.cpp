// The whole process's CPU share of the real gadget on a private X server with a window manager,
// face by face, next to the floor: an empty translucent window of the same size repainted at
// the same rate (velvix_floor_window). Every run gets a home of its own with the face preset
// in the native settings store.
//
//   bench_cpu [--seconds S] [--settle S] [--scale F] [--face mode:theme]... [--gadget path]
//             [--compare path] [--rounds N] [--set key=value]... [--alert] [--tray]
//
// Defaults: 20 s measured per run after 2 s of settling, scale 1.0, all 14 faces, the velvix of
// this build. Each window size's floor is measured before the faces and again after them; the
// ratio uses their median. With --compare, a second build of the gadget (say, one from before a
// change) runs right after the first on every face. With --rounds, every face is measured that
// many times, the gadgets' order turned round each time and the floors measured again after
// each round; the table gives the medians and the range of the ratios. On a shared machine one
// run varies by a tenth or so, more than many a change it is meant to show.
// The CPU time is the sum of every thread's time on a CPU (/proc/<pid>/task/*/schedstat, in
// nanoseconds: the tick counts of /proc/<pid>/stat are too coarse below 1 %), and a wake-up is a
// context switch of any thread (voluntary and not, from each thread's status). The peers, a
// 1 Hz Qt clock built here (velvix_one_hertz_clock) and `xclock -update 1` where it is
// installed, are measured in every round beside the floors. Each run also reports the
// gadget's resident memory at its end (VmRSS), once it holds what its face and alerts hold.
// --set adds a line to every gadget's preset (show_seconds=false, say); --alert measures the
// faces while an alert plays, started by a second start after the settling (its duration is
// set to outlast the run); --tray runs a system tray (trayer) on the display, where the gadget
// shows its tray icon.

#include "support/x11_session.h"

#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace velvix::test;

namespace {

const QString GADGET = QStringLiteral(VELVIX_BINARY);
const QString FLOOR = QStringLiteral(VELVIX_FLOOR_BINARY);
const QString ONE_HERTZ = QStringLiteral(VELVIX_ONE_HERTZ_BINARY);

struct Face {
    QString mode;
    QString theme;
};

struct Usage {
    double cpu_seconds = 0;
    qint64 switches = 0;
};

// Every thread's time on a CPU and context switches, summed; nothing once the process is gone.
std::optional<Usage> process_usage(qint64 pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return std::nullopt;
    Usage usage;
    for (const QString& thread : threads) {
        QFile schedstat(tasks.filePath(thread + QStringLiteral("/schedstat")));
        QFile status(tasks.filePath(thread + QStringLiteral("/status")));
        // A thread may end between the listing and the reads; it then counts no more.
        if (!schedstat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        usage.cpu_seconds += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                usage.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return usage;
}

// The process's resident memory in MiB; 0 once it is gone.
double resident_mib(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

struct Sample {
    double cpu_percent = 0;
    double wakeups_per_second = 0;
    double resident_mib = 0;
    QString error;
};

enum class Alert { None, Playing };

// Starts `binary` in a home preset with `ini`, lets it settle, and measures its CPU share.
// `launcher`, when given, runs the binary (with arguments of its own, say).
Sample measure(const X11Session& session, const QString& binary, const QString& window_name,
               const QByteArray& ini, std::chrono::seconds settle, std::chrono::seconds span,
               const QStringList& launcher = {}, Alert alert = Alert::None) {
    GadgetHome home;
    if (const Status written = home.write_native_store(ini); !written)
        return {0, 0, 0, written.error()};
    GadgetProcess process(session, home, binary);
    if (!launcher.isEmpty())
        process.set_launcher(launcher);
    if (const Status started = process.start(window_name); !started)
        return {0, 0, 0, started.error()};
    std::this_thread::sleep_for(settle);
    if (alert == Alert::Playing) {
        // A second start finds the first, which shows itself with an alert, and leaves.
        GadgetProcess twin(session, home, binary);
        twin.set_environment(QStringLiteral("XDG_RUNTIME_DIR"), process.runtime_dir());
        if (const Status launched = twin.launch(); !launched)
            return {0, 0, 0, launched.error()};
        if (const auto ended = twin.wait_for_exit(); !ended)
            return {0, 0, 0, ended.error()};
    }

    const auto wall_start = std::chrono::steady_clock::now();
    const std::optional<Usage> start = process_usage(process.pid());
    std::this_thread::sleep_for(span);
    const std::optional<Usage> end = process_usage(process.pid());
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;
    const double resident = resident_mib(process.pid());
    process.stop();
    if (!start || !end)
        return {0, 0, 0,
                QStringLiteral("the process ended while it was measured:\n") + process.log()};
    return {100.0 * (end->cpu_seconds - start->cpu_seconds) / wall.count(),
            static_cast<double>(end->switches - start->switches) / wall.count(),
            resident,
            {}};
}

QByteArray preset(const Face& face, const QString& scale, const QStringList& extra = {}) {
    const QString theme_key = face.mode == QLatin1String("digital")
                                  ? QStringLiteral("digital_theme")
                                  : QStringLiteral("analog_theme");
    QString ini = QStringLiteral("[General]\nmode=%1\n%2=%3\nscale=%4\n")
                      .arg(face.mode, theme_key, face.theme, scale);
    for (const QString& line : extra)
        ini += line + QLatin1Char('\n');
    return ini.toUtf8();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("CPU share of each face against an empty window of the same size"));
    parser.addHelpOption();
    const QCommandLineOption seconds_option(QStringLiteral("seconds"),
                                            QStringLiteral("Seconds measured per run."),
                                            QStringLiteral("S"), QStringLiteral("20"));
    const QCommandLineOption settle_option(QStringLiteral("settle"),
                                           QStringLiteral("Seconds to wait before measuring."),
                                           QStringLiteral("S"), QStringLiteral("2"));
    const QCommandLineOption scale_option(QStringLiteral("scale"),
                                          QStringLiteral("The gadget's scale."),
                                          QStringLiteral("F"), QStringLiteral("1.0"));
    const QCommandLineOption face_option(QStringLiteral("face"),
                                         QStringLiteral("Only this face (repeatable)."),
                                         QStringLiteral("mode:theme"));
    const QCommandLineOption gadget_option(QStringLiteral("gadget"),
                                           QStringLiteral("The gadget binary to measure."),
                                           QStringLiteral("path"), GADGET);
    const QCommandLineOption compare_option(
        QStringLiteral("compare"),
        QStringLiteral("A second gadget binary, measured right after the first on each face."),
        QStringLiteral("path"));
    const QCommandLineOption rounds_option(QStringLiteral("rounds"),
                                           QStringLiteral("Times every face is measured."),
                                           QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption set_option(QStringLiteral("set"),
                                        QStringLiteral("A line for the gadget's preset."),
                                        QStringLiteral("key=value"));
    const QCommandLineOption alert_option(QStringLiteral("alert"),
                                          QStringLiteral("Measure while an alert plays."));
    const QCommandLineOption tray_option(
        QStringLiteral("tray"), QStringLiteral("Run a system tray (trayer), so the gadget shows "
                                               "its tray icon."));
    parser.addOptions({seconds_option, settle_option, scale_option, face_option, gadget_option,
                       compare_option, rounds_option, set_option, alert_option, tray_option});
    parser.process(app);

    const std::chrono::seconds span(parser.value(seconds_option).toInt());
    const std::chrono::seconds settle(parser.value(settle_option).toInt());
    const QString scale = parser.value(scale_option);
    const int rounds = std::max(1, parser.value(rounds_option).toInt());
    const Alert alert = parser.isSet(alert_option) ? Alert::Playing : Alert::None;
    QStringList extra = parser.values(set_option);
    if (alert == Alert::Playing)
        extra.append(QStringLiteral("flash_duration=%1").arg(10 * (span + settle).count()));
    QStringList gadgets = {parser.value(gadget_option)};
    if (parser.isSet(compare_option))
        gadgets.append(parser.value(compare_option));

    QList<Face> faces;
    for (const QString& face_choice : parser.values(face_option)) {
        const QStringList parts = face_choice.split(QLatin1Char(':'));
        if (parts.size() == 2)
            faces.append({parts[0], parts[1]});
    }
    if (faces.isEmpty()) {
        for (const QString& theme : velvix::get_digital_theme_keys())
            faces.append({QStringLiteral("digital"), theme});
        for (const QString& theme : velvix::get_analog_theme_keys())
            faces.append({QStringLiteral("analog"), theme});
    }

    if (const Status tools = require_x11_tools(); !tools) {
        std::fprintf(stderr, "%s\n", qPrintable(tools.error()));
        return 2;
    }
    X11Session session;
    if (const Status started = session.start(); !started) {
        std::fprintf(stderr, "%s\n", qPrintable(started.error()));
        return 2;
    }
    QProcess tray;
    if (parser.isSet(tray_option)) {
        tray.setProcessEnvironment(session.client_environment());
        tray.start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                    QStringLiteral("right"), QStringLiteral("--widthtype"),
                    QStringLiteral("request"), QStringLiteral("--SetDockType"),
                    QStringLiteral("true")});
        if (!tray.waitForStarted()) {
            std::fprintf(stderr, "trayer did not start: sudo apt-get install -y trayer\n");
            return 2;
        }
        // Its panel holds the icons; the gadgets look for the tray once it is up.
        const auto panel = poll_until(
            [&] {
                return session.run_tool(QStringLiteral("xdotool"),
                                        {QStringLiteral("search"), QStringLiteral("--classname"),
                                         QStringLiteral("panel")});
            },
            [](const QByteArray& out) { return !out.trimmed().isEmpty(); });
        if (!panel || panel->trimmed().isEmpty()) {
            std::fprintf(stderr, "no tray panel showed\n");
            return 2;
        }
    }

    // The floor reads the gadget's mode and scale from the same kind of preset, so it takes
    // exactly the gadget's window size.
    QMap<QString, QList<double>> floors;
    QMap<QString, QList<double>> floor_wakeups;
    // The peers: the 1 Hz Qt clock, and xclock where it is installed.
    QMap<QString, QList<double>> peers;
    QMap<QString, QList<double>> peer_wakeups;
    const QString xclock = QStandardPaths::findExecutable(QStringLiteral("xclock"));
    const auto print_sample = [](const char* kind, const QString& name, const Sample& sample) {
        std::printf("%-7s %-22s %7.2f %%  %7.1f wake-ups/s  %6.1f MiB\n", kind, qPrintable(name),
                    sample.cpu_percent, sample.wakeups_per_second, sample.resident_mib);
        std::fflush(stdout);
    };
    const auto measure_peer = [&](const QString& name, const QString& binary,
                                  const QString& window_name, const QStringList& launcher) {
        const Sample peer = measure(session, binary, window_name, {}, settle, span, launcher);
        if (!peer.error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(peer.error));
            return;
        }
        peers[name].append(peer.cpu_percent);
        peer_wakeups[name].append(peer.wakeups_per_second);
        print_sample("peer", name, peer);
    };
    const auto measure_floors = [&] {
        for (const QString& mode : {QStringLiteral("digital"), QStringLiteral("analog")}) {
            const Sample floor = measure(session, FLOOR, QStringLiteral("Velvix Floor"),
                                         preset({mode, QString()}, scale), settle, span);
            if (!floor.error.isEmpty()) {
                std::fprintf(stderr, "floor %s: %s\n", qPrintable(mode), qPrintable(floor.error));
                continue;
            }
            floors[mode].append(floor.cpu_percent);
            floor_wakeups[mode].append(floor.wakeups_per_second);
            print_sample("floor", mode, floor);
        }
        measure_peer(QStringLiteral("1 Hz Qt clock"), ONE_HERTZ,
                     QStringLiteral("Velvix 1 Hz Clock"), {});
        // The shell gives way to xclock itself, so the process measured is xclock.
        if (!xclock.isEmpty())
            measure_peer(QStringLiteral("xclock -update 1"), xclock, QStringLiteral("xclock"),
                         {QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("exec \"$0\" -update 1")});
    };

    std::printf("CPU share of one core, %lld s per run after %lld s settling, scale %s%s\n",
                static_cast<long long>(span.count()), static_cast<long long>(settle.count()),
                qPrintable(scale), alert == Alert::Playing ? ", an alert playing" : "");
    for (const QString& line : parser.values(set_option))
        std::printf("preset: %s\n", qPrintable(line));
    for (int i = 0; i < gadgets.size(); ++i)
        std::printf("gadget %c: %s\n", 'A' + i, qPrintable(gadgets[i]));
    measure_floors();
    // Per face, the shares of each gadget binary, measured back to back so that a passing load
    // on the machine falls on both alike.
    QList<QList<QList<double>>> shares(faces.size(), QList<QList<double>>(gadgets.size()));
    QList<QList<QList<double>>> wakeups(faces.size(), QList<QList<double>>(gadgets.size()));
    QList<QList<QList<double>>> memory(faces.size(), QList<QList<double>>(gadgets.size()));
    for (int round = 0; round < rounds; ++round) {
        for (qsizetype f = 0; f < faces.size(); ++f) {
            const Face& face = faces[f];
            for (qsizetype k = 0; k < gadgets.size(); ++k) {
                const qsizetype i = round % 2 == 0 ? k : gadgets.size() - 1 - k;
                const Sample sample = measure(session, gadgets[i], QStringLiteral("Velvix"),
                                              preset(face, scale, extra), settle, span, {}, alert);
                if (!sample.error.isEmpty()) {
                    std::fprintf(stderr, "%s %s: %s\n", qPrintable(face.mode),
                                 qPrintable(face.theme), qPrintable(sample.error));
                    continue;
                }
                shares[f][i].append(sample.cpu_percent);
                wakeups[f][i].append(sample.wakeups_per_second);
                memory[f][i].append(sample.resident_mib);
                std::printf("face %c  %-22s %7.2f %%  %7.1f wake-ups/s  %6.1f MiB\n",
                            static_cast<char>('A' + i), qPrintable(face.theme), sample.cpu_percent,
                            sample.wakeups_per_second, sample.resident_mib);
                std::fflush(stdout);
            }
        }
        measure_floors();
    }

    const auto median = [](QList<double> values) {
        if (values.isEmpty())
            return 0.0;
        std::sort(values.begin(), values.end());
        const qsizetype middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    };
    std::printf("\n%-8s %-22s %8s", "mode", "theme", "floor %");
    for (int i = 0; i < gadgets.size(); ++i)
        std::printf("   face %c %%  ratio %c  wake/s %c  MiB %c", 'A' + i, 'A' + i, 'A' + i,
                    'A' + i);
    if (rounds > 1)
        std::printf("   (medians of %d rounds; then each ratio's range)", rounds);
    std::printf("\n");
    QList<int> over(gadgets.size(), 0);
    qsizetype compared = 0;
    for (qsizetype f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        const double floor = median(floors.value(face.mode));
        bool measured = floor > 0;
        for (const QList<double>& runs : shares[f])
            measured = measured && !runs.isEmpty();
        if (!measured)
            continue;
        ++compared;
        std::printf("%-8s %-22s %8.2f", qPrintable(face.mode), qPrintable(face.theme), floor);
        QString ranges;
        for (qsizetype i = 0; i < gadgets.size(); ++i) {
            const QList<double>& runs = shares[f][i];
            const double share = median(runs);
            const double ratio = share / floor;
            if (ratio > 1.5)
                ++over[i];
            std::printf("   %8.2f  %7.2f  %8.1f  %5.1f", share, ratio, median(wakeups[f][i]),
                        median(memory[f][i]));
            if (rounds > 1) {
                const auto [low, high] = std::minmax_element(runs.begin(), runs.end());
                ranges += QStringLiteral("   %1-%2")
                              .arg(*low / floor, 0, 'f', 2)
                              .arg(*high / floor, 0, 'f', 2);
            }
        }
        std::printf("%s", qPrintable(ranges));
        std::printf("\n");
    }
    for (int i = 0; i < gadgets.size(); ++i)
        std::printf("\ngadget %c: faces above 1.5 x floor: %d of %lld", 'A' + i, over[i],
                    static_cast<long long>(compared));
    std::printf("\n\n");
    for (auto it = floors.cbegin(); it != floors.cend(); ++it)
        std::printf("floor %-24s %7.2f %%  %7.1f wake-ups/s\n", qPrintable(it.key()),
                    median(it.value()), median(floor_wakeups.value(it.key())));
    for (auto it = peers.cbegin(); it != peers.cend(); ++it)
        std::printf("peer  %-24s %7.2f %%  %7.1f wake-ups/s\n", qPrintable(it.key()),
                    median(it.value()), median(peer_wakeups.value(it.key())));
    if (xclock.isEmpty())
        std::printf("xclock is not installed (Debian: x11-apps); measured without it\n");
    return 0;
}
