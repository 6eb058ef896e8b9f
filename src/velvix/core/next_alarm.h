#pragma once

#include "velvix/core/alarm_list.h"

#include <QList>
#include <QString>

#include <optional>

namespace velvix {

struct TimeSnapshot;

// The enabled alarm that rings next after the reading `now`, and how many days ahead: 0 for
// later today, up to 7 for the same time next week.
struct UpcomingAlarm {
    Alarm alarm;
    int days_ahead = 0;
};

[[nodiscard]] std::optional<UpcomingAlarm> next_alarm(const QList<Alarm>& alarms,
                                                      const TimeSnapshot& now);

// "Mon 7:30 AM · Stand-up", "today 19:30", "tomorrow 7:30 PM": the next alarm, as the menu
// tells it.
[[nodiscard]] QString upcoming_alarm_text(const UpcomingAlarm& upcoming, const TimeSnapshot& now,
                                          bool use_24h);

} // namespace velvix
