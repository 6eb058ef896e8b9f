#pragma once

#include "velvix/core/alarm_list.h"
#include "velvix/core/time_engine.h"

#include <QList>

#include <optional>
#include <vector>

namespace velvix {

struct AlarmRing {
    Alarm alarm;
    bool snoozed = false;
    bool operator==(const AlarmRing&) const = default;
};

// Which alarms ring on a tick of the window, judged on the local wall clock's own scale
// (TimeEngine::local_milliseconds):
// - Only enabled alarms ring, and one with days only on those ISO weekdays of its minute's date.
// - An alarm rings on the first tick whose reading lies in its minute while the reading before
//   lay before that minute: a tick late by a stall of up to a minute still rings it, a later
//   one does not. A first tick (no reading before) rings only in the minute's first second.
// - Each occurrence (the date with the alarm's time, days and label) rings once: a
//   clock set back over the minute, or the repeated hour of an autumn night, does not ring it
//   again. Alarms alike in all of these are one alarm and ring once.
// - A forward jump of the wall clock (its advance beyond the real time elapsed) of more than a
//   minute and at most three hours, such as a spring night's lost hour, rings once at the first
//   reading after it every alarm whose minute it skipped. A larger jump rings none of those.
// - A snooze rings the alarm again, marked snoozed, when the clock reaches five minutes after
//   the snooze by the same rules, whatever the alarm's days or the list then say; once, and
//   a snooze the clock passed without ringing it is dropped.
// - The alarms of one tick come in list order, the snoozed ones after them in the order due.
// Most ticks fall in the minute of the one before; without a pending snooze those compare a
// few fields and allocate nothing.
class AlarmEngine {
public:
    // The alarms that ring between two readings of the local wall clock. `previous` is the
    // tick before (nothing on the first tick), `real_elapsed_ms` the monotonic time between the
    // two readings.
    [[nodiscard]] QList<AlarmRing> due(const QList<Alarm>& alarms, const TimeSnapshot& now,
                                       const std::optional<TimeSnapshot>& previous,
                                       qint64 real_elapsed_ms);
    // The alarm rings again five minutes after `now`; snoozing it again replaces that.
    void snooze(const Alarm& alarm, const TimeSnapshot& now);
    // Forgets pending snoozes (e.g. when the alarm list is edited and the alarm is gone, or
    // dismissed for good).
    void cancel_snoozes();
    [[nodiscard]] bool has_snoozes() const;

private:
    struct PendingSnooze {
        Alarm alarm;
        qint64 due_at = 0; // on the wall clock's scale
    };

    // year, month, day, hour, minute, days as bits, label hash of the occurrences rung; two
    // days of the largest alarm list a file holds
    MarkLatch<7, 2 * MAX_ALARMS> m_rung;
    // soonest first
    std::vector<PendingSnooze> m_snoozes;
};

} // namespace velvix
