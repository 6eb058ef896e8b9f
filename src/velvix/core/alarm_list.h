#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velvix {

struct Alarm {
    int hour = 7;    // 0..23
    int minute = 0;  // 0..59
    QList<int> days; // ISO weekdays, 1 = Monday .. 7 = Sunday; empty = every day
    QString label;
    bool enabled = true;
    bool operator==(const Alarm&) const = default;
};

struct AlarmList {
    QList<Alarm> alarms;
    QStringList problems; // one line per skipped entry or unreadable text, for stderr
};

// The stored text is a JSON list of objects such as
//   {"time": "07:30", "days": [1, 2, 3, 4, 5], "label": "Stand-up", "enabled": true}
// where "time" is "H:MM" or "HH:MM" on the 24-hour clock and the other members may be left out
// (every day, no label, enabled). A bad entry is skipped with a problem line naming its place;
// the others still load. The text is a hand-editable file, so it is bounded: a text over
// MAX_ALARM_TEXT_BYTES or nested deeper than MAX_ALARM_NESTING loads nothing, and only the
// first MAX_ALARMS entries are read. Never throws.
inline constexpr qsizetype MAX_ALARM_TEXT_BYTES = qsizetype{64} * 1024;
inline constexpr int MAX_ALARM_NESTING = 16;
inline constexpr qsizetype MAX_ALARMS = 100;

[[nodiscard]] AlarmList parse_alarms(const QString& text);
// Compact JSON with the members in the order above, every member written. parse_alarms gives
// back the same list for any list of valid alarms (days sorted, no day twice) within the bounds.
[[nodiscard]] QString alarms_text(const QList<Alarm>& alarms);
// "7:30" in the 12-hour form (hour without leading zero, no AM/PM; 0 -> 12, 13 -> 1), "07:30" in
// the 24-hour form
[[nodiscard]] QString alarm_time_text(const Alarm& alarm, bool use_24h);

} // namespace velvix
