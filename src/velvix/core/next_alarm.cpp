/*
 * Finds the enabled alarm that rings soonest after a clock reading and words it for display. For
 * each alarm the search walks forward to its first ringing day and turns that into minutes from
 * now, and the smallest wins. The text counts its days from the reading it is given, so it needs
 * one of the same date as the search.
 */
#include "velvix/core/next_alarm.h"

#include "velvix/core/time_engine.h"

#include <QDate>

#include <array>

namespace velvix {

namespace {

const std::array<const char*, 7> kShortDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// No days at all means every day; otherwise they are numbered from 1 for Monday to 7 for Sunday.
bool rings_on(const Alarm& alarm, int iso_day) {
    return alarm.days.isEmpty() || alarm.days.contains(iso_day);
}

} // namespace

std::optional<UpcomingAlarm> next_alarm(const QList<Alarm>& alarms, const TimeSnapshot& now) {
    const QDate today(now.year, now.month, now.day);
    if (!today.isValid())
        return std::nullopt;
    const int now_minutes = now.hour_24 * 60 + now.minute;
    std::optional<UpcomingAlarm> soonest;
    int soonest_in = 0;
    for (const Alarm& alarm : alarms) {
        if (!alarm.enabled)
            continue;
        const int at = alarm.hour * 60 + alarm.minute;
        // Today only while its minute is still ahead; the same time a week on always counts.
        for (int ahead = at > now_minutes ? 0 : 1; ahead <= 7; ++ahead) {
            if (!rings_on(alarm, today.addDays(ahead).dayOfWeek()))
                continue;
            // At 23:00 (1380), an alarm for 06:30 (390) tomorrow gives 1440 + 390 - 1380 = 450
            // minutes.
            const int in = ahead * 24 * 60 + at - now_minutes;
            // Of two alarms due at the same minute, the earlier in the list stays.
            if (!soonest || in < soonest_in) {
                soonest = UpcomingAlarm{alarm, ahead};
                soonest_in = in;
            }
            break;
        }
    }
    return soonest;
}

QString upcoming_alarm_text(const UpcomingAlarm& upcoming, const TimeSnapshot& now, bool use_24h) {
    QString when;
    if (upcoming.days_ahead == 0) {
        when = QStringLiteral("today");
    } else if (upcoming.days_ahead == 1) {
        when = QStringLiteral("tomorrow");
    } else {
        const QDate day = QDate(now.year, now.month, now.day).addDays(upcoming.days_ahead);
        when = QLatin1String(kShortDays[static_cast<std::size_t>(day.dayOfWeek() - 1)]);
    }
    // Away from the face, a 12-hour time needs its half of the day.
    QString text = when + QLatin1Char(' ') + alarm_time_text(upcoming.alarm, use_24h);
    if (!use_24h)
        text += upcoming.alarm.hour < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM");
    if (!upcoming.alarm.label.isEmpty())
        text += QStringLiteral(" · ") + upcoming.alarm.label;
    return text;
}

} // namespace velvix
