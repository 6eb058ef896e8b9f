// Nanoseconds per AlarmEngine::due() call with a list of 20 alarms, as the window makes one
// every 16 ms tick:
//   - inside a minute, the tick before in the same minute (nearly every tick), without and
//     with a snooze pending;
//   - at a minute's start with no alarm in that minute;
//   - at a minute's start where one of the alarms rings (it allocates the list it returns).
//
//   bench_alarm_engine [samples] [calls per sample]      (defaults: 101, 2000)
//
// Each sample times a batch of calls over readings made beforehand and prints the median of the
// samples divided by the batch, so the clock's own resolution does not show.

#include "velvix/core/alarm_engine.h"
#include "velvix/core/alarm_list.h"
#include "velvix/core/time_engine.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using velvix::Alarm;
using velvix::AlarmEngine;
using velvix::TimeEngine;
using velvix::TimeSnapshot;

constexpr int kAlarms = 20;
constexpr qint64 kTickMs = 16;

struct Reading {
    TimeSnapshot previous;
    TimeSnapshot now;
};

int argument(int argc, char** argv, int index, int fallback) {
    const int value = index < argc ? std::atoi(argv[index]) : 0;
    return value > 0 ? value : fallback;
}

TimeSnapshot snapshot(const QDateTime& wall) {
    const QDate d = wall.date();
    const QTime t = wall.time();
    return TimeEngine::snapshot_at(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                                   t.msec());
}

// Weekday alarms from 06:00 every 3 minutes, with labels, as a full morning schedule.
QList<Alarm> morning_alarms() {
    QList<Alarm> alarms;
    for (int i = 0; i < kAlarms; ++i) {
        Alarm alarm;
        alarm.hour = 6 + i * 3 / 60;
        alarm.minute = i * 3 % 60;
        alarm.days = {1, 2, 3, 4, 5};
        alarm.label = QStringLiteral("Alarm number %1").arg(i + 1);
        alarms << alarm;
    }
    return alarms;
}

// `count` pairs of readings 16 ms apart, the later one `offset_ms` after each of the starts
// `step_ms` apart from `first`.
std::vector<Reading> readings(const QDateTime& first, qint64 step_ms, qint64 offset_ms, int count) {
    std::vector<Reading> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QDateTime now = first.addMSecs(i * step_ms + offset_ms);
        out.push_back({snapshot(now.addMSecs(-kTickMs)), snapshot(now)});
    }
    return out;
}

// The median over `samples` of the time per call of a batch through all of `batch`.
double median_ns(int samples, AlarmEngine& engine, const QList<Alarm>& alarms,
                 const std::vector<Reading>& batch, qint64& rung) {
    std::vector<double> per_call;
    per_call.reserve(static_cast<std::size_t>(samples));
    for (int s = 0; s < samples; ++s) {
        const auto start = std::chrono::steady_clock::now();
        for (const Reading& reading : batch)
            rung += engine.due(alarms, reading.now, reading.previous, kTickMs).size();
        const auto end = std::chrono::steady_clock::now();
        per_call.push_back(std::chrono::duration<double, std::nano>(end - start).count() /
                           static_cast<double>(batch.size()));
    }
    std::sort(per_call.begin(), per_call.end());
    return per_call[per_call.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int samples = argument(argc, argv, 1, 101);
    const int calls = argument(argc, argv, 2, 2000);
    const QList<Alarm> alarms = morning_alarms();
    // Monday 4 May 2026.
    const QDateTime morning(QDate(2026, 5, 4), QTime(6, 0), Qt::UTC);
    qint64 rung = 0;

    // 16 ms ticks through the middle of a minute, never its start.
    AlarmEngine inside;
    const std::vector<Reading> inside_minute =
        readings(morning.addSecs(1), kTickMs, 0, std::min(calls, 3500));
    const double fast = median_ns(samples, inside, alarms, inside_minute, rung);

    // The same ticks with a snooze pending for later.
    AlarmEngine snoozing;
    snoozing.snooze(alarms.first(), snapshot(morning.addSecs(2 * 60)));
    const double fast_snoozed = median_ns(samples, snoozing, alarms, inside_minute, rung);

    // The first tick of each minute from 14:00 to midnight, where no alarm lies.
    AlarmEngine quiet;
    const std::vector<Reading> quiet_starts =
        readings(morning.addSecs(8 * 3600), 60 * 1000, 6, std::min(calls, 600));
    const double boundary = median_ns(samples, quiet, alarms, quiet_starts, rung);

    // The first tick of an alarm's minute. Every sample needs occurrences the latch has not
    // seen, so each runs on days of its own: the engine is fresh for each sample.
    std::vector<double> ringing;
    for (int s = 0; s < samples; ++s) {
        AlarmEngine engine;
        const std::vector<Reading> starts =
            readings(morning.addDays(s * 7), 3 * 60 * 1000, 6, kAlarms);
        ringing.push_back(median_ns(1, engine, alarms, starts, rung));
    }
    std::sort(ringing.begin(), ringing.end());

    std::printf("AlarmEngine::due() with %d alarms, median of %d samples\n", kAlarms, samples);
    std::printf("  inside a minute (%zu calls a sample):        %7.1f ns\n", inside_minute.size(),
                fast);
    std::printf("  inside a minute, a snooze pending:            %7.1f ns\n", fast_snoozed);
    std::printf("  a minute's start, nothing due (%zu calls):   %7.1f ns\n", quiet_starts.size(),
                boundary);
    std::printf("  a minute's start, one alarm rings (%d calls): %7.1f ns\n", kAlarms,
                ringing[ringing.size() / 2]);
    std::printf("  (%lld rings)\n", static_cast<long long>(rung));
    return 0;
}
