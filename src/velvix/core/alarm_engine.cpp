#include "velvix/core/alarm_engine.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <array>

namespace velvix {

namespace {

constexpr qint64 kMinuteMs = qint64{60} * 1000;
constexpr qint64 kDayMs = kMinuteMs * 60 * 24;
constexpr qint64 kSnoozeMs = 5 * kMinuteMs;
constexpr qint64 kFirstTickMs = 1000;
constexpr qint64 kLongestJumpMs = kMinuteMs * 60 * 3;

bool has_time_of_day(const Alarm& alarm) {
    return alarm.hour >= 0 && alarm.hour <= 23 && alarm.minute >= 0 && alarm.minute <= 59;
}

// What tells two alarms apart; whether one is enabled does not make it another alarm.
bool same_alarm(const Alarm& a, const Alarm& b) {
    return a.hour == b.hour && a.minute == b.minute && a.days == b.days && a.label == b.label;
}

// A day outside 1..7 never matches a date, so it must not read as "every day" either.
int day_bits(const QList<int>& days) {
    int bits = 0;
    for (const int day : days)
        bits |= day >= 1 && day <= 7 ? 1 << day : 1 << 8;
    return bits;
}

int label_hash(const QString& label) {
    const std::size_t hash = qHash(label, 0);
    return static_cast<int>(hash ^ (hash >> 32));
}

// What the latch remembers of an alarm's ring on `date`.
std::array<int, 7> occurrence_key(const QDate& date, const Alarm& alarm) {
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    return {
        year, month, day, alarm.hour, alarm.minute, day_bits(alarm.days), label_hash(alarm.label)};
}

bool in_one_minute(const TimeSnapshot& a, const TimeSnapshot& b) {
    return a.minute == b.minute && a.hour_24 == b.hour_24 && a.day == b.day && a.month == b.month &&
           a.year == b.year;
}

// Marks after this reading and up to now ring on this tick. With a reading before, that is
// the later of the reading before and a minute ago, so a stall of up to a minute still reaches
// a mark; a forward jump widens the minute by the jump, so the marks it skipped ring too.
qint64 window_start(qint64 now_ms, const std::optional<qint64>& previous_ms,
                    qint64 real_elapsed_ms) {
    if (!previous_ms)
        return now_ms - kFirstTickMs;
    const qint64 jump = now_ms - *previous_ms - std::max<qint64>(real_elapsed_ms, 0);
    const qint64 reach = jump > kMinuteMs && jump <= kLongestJumpMs ? jump + kMinuteMs : kMinuteMs;
    return std::max(*previous_ms, now_ms - reach);
}

} // namespace

QList<AlarmRing> AlarmEngine::due(const QList<Alarm>& alarms, const TimeSnapshot& now,
                                  const std::optional<TimeSnapshot>& previous,
                                  qint64 real_elapsed_ms) {
    // Nearly every tick: both readings in one minute, which holds no alarm's start after the
    // first of them, and no snooze to look at.
    if (previous && m_snoozes.empty() && in_one_minute(*previous, now))
        return {};
    const qint64 now_ms = TimeEngine::local_milliseconds(now);
    std::optional<qint64> previous_ms;
    if (previous)
        previous_ms = TimeEngine::local_milliseconds(*previous);
    const qint64 start = window_start(now_ms, previous_ms, real_elapsed_ms);
    // Alarms lie on minute starts: when the latest one is not after the window's start, no
    // alarm is due.
    const qint64 minute_start = now_ms - now_ms % kMinuteMs;
    const bool snooze_reached = !m_snoozes.empty() && m_snoozes.front().due_at <= now_ms;
    if (minute_start <= start && !snooze_reached)
        return {};

    QList<AlarmRing> rings;
    if (minute_start > start) {
        for (const Alarm& alarm : alarms) {
            if (!alarm.enabled || !has_time_of_day(alarm))
                continue;
            // The window is shorter than a day: the alarm's latest minute is the only one in it.
            qint64 day = now_ms / kDayMs;
            qint64 at = day * kDayMs + (alarm.hour * 60 + alarm.minute) * kMinuteMs;
            if (at > now_ms) {
                at -= kDayMs;
                --day;
            }
            if (at <= start)
                continue;
            const QDate date = QDate::fromJulianDay(day);
            if (!alarm.days.isEmpty() && !alarm.days.contains(date.dayOfWeek()))
                continue;
            const std::array<int, 7> key = occurrence_key(date, alarm);
            if (m_rung.contains(key))
                continue;
            m_rung.remember(key);
            rings.append({alarm, false});
        }
    }

    if (snooze_reached) {
        auto reached = m_snoozes.begin();
        for (; reached != m_snoozes.end() && reached->due_at <= now_ms; ++reached) {
            if (reached->due_at > start)
                rings.append({reached->alarm, true});
        }
        m_snoozes.erase(m_snoozes.begin(), reached);
    }
    return rings;
}

void AlarmEngine::snooze(const Alarm& alarm, const TimeSnapshot& now) {
    std::erase_if(m_snoozes, [&alarm](const PendingSnooze& pending) {
        return same_alarm(pending.alarm, alarm);
    });
    const qint64 due_at = TimeEngine::local_milliseconds(now) + kSnoozeMs;
    const auto later = std::upper_bound(
        m_snoozes.begin(), m_snoozes.end(), due_at,
        [](qint64 at, const PendingSnooze& pending) { return at < pending.due_at; });
    m_snoozes.insert(later, PendingSnooze{alarm, due_at});
}

void AlarmEngine::cancel_snoozes() {
    m_snoozes.clear();
}

bool AlarmEngine::has_snoozes() const {
    return !m_snoozes.empty();
}

} // namespace velvix
