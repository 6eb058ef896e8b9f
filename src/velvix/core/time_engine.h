#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>

class QDateTime;

namespace velvix {

class DateNames;

// One reading of the local wall clock. The names come from fixed English tables whatever
// the locale, and are shared copies of static strings, so making a snapshot never allocates.
struct TimeSnapshot {
    int hour_24 = 0;
    int hour_12 = 12;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool is_pm = false;
    int year = 1970;
    int month = 1; // 1 to 12; the latch keys need it to tell the same day of two months apart
    QString month_name;
    QString month_short;
    int day = 1;
    QString day_name;
    QString day_short;
};

struct DigitalStrings {
    QString time;
    QString ampm;
    QString date;
    QString day;
};

struct HandAngles {
    double hour = 0.0;
    double minute = 0.0;
    double second = 0.0;
};

class TimeEngine {
public:
    // Reads the clock once, in the local time zone with its daylight-saving rules.
    static TimeSnapshot capture_now();
    // The local wall-clock reading of any instant, whatever zone or offset `when` carries;
    // an invalid date-time gives a default record with empty names.
    static TimeSnapshot snapshot_of(const QDateTime& when);
    // A wall-clock reading given field by field, no time zone involved; the weekday is
    // derived from the date. A date that does not exist leaves the four names empty.
    static TimeSnapshot snapshot_at(int year, int month, int day, int hour, int minute,
                                    int second = 0, int millisecond = 0);

    // The reading as milliseconds on the local wall clock's own scale (days since the Julian
    // epoch and the time of day, no time zone): what the clock shows, in the order it shows it,
    // so a daylight-saving hour that repeats reads as a step back.
    static qint64 local_milliseconds(const TimeSnapshot& snapshot);

    static DigitalStrings get_digital_strings(const TimeSnapshot& snapshot, bool use_24h = false,
                                              bool show_seconds = true);
    // The same with the date and weekday in the language `names` writes them in.
    static DigitalStrings get_digital_strings(const TimeSnapshot& snapshot, const DateNames& names,
                                              bool use_24h = false, bool show_seconds = true);
    static HandAngles get_analog_angles(const TimeSnapshot& snapshot, bool smooth_seconds = true);
};

// The last marks an engine reported, as many as a day holds: a mark is never
// reported twice while it is remembered, however the wall clock steps back.
template <std::size_t Width, std::size_t Depth> class MarkLatch {
public:
    using Key = std::array<int, Width>;

    bool contains(const Key& key) const {
        for (std::size_t i = 0; i < m_size; ++i) {
            if (m_keys[i] == key)
                return true;
        }
        return false;
    }
    void remember(const Key& key) {
        m_keys[m_next] = key;
        m_next = (m_next + 1) % Depth;
        if (m_size < Depth)
            ++m_size;
    }

private:
    std::array<Key, Depth> m_keys{};
    std::size_t m_size = 0;
    std::size_t m_next = 0;
};

// Both engines report a mark on the first tick whose reading lies in the mark's minute while
// the reading before it lay before the mark: a tick that lands late, after a stall or a step
// of the clock of up to a minute, still reports it, and a clock that steps back onto or over
// a mark already passed does not report it again. Without an earlier reading (the first tick)
// only the mark's own first second counts. Each engine remembers only the marks it reported
// itself, so every window keeps its own and a fresh engine has reported nothing.
class IntervalAlertEngine {
public:
    // "hourly", "half_hourly", or an empty optional when the snapshot lies on no mark. Only
    // the schedule "hourly_and_half" reports half hours.
    static std::optional<QString>
    check_interval(const TimeSnapshot& snapshot,
                   const QString& mode = QStringLiteral("hourly_and_half"));
    // The mark the clock passed between `previous` and `snapshot`, each one only once.
    [[nodiscard]] std::optional<QString>
    should_trigger(const TimeSnapshot& snapshot,
                   const QString& mode = QStringLiteral("hourly_and_half"),
                   const std::optional<TimeSnapshot>& previous = std::nullopt);

private:
    // year, month, day, hour, minute of the marks reported, two an hour for a day
    MarkLatch<5, 48> _last_triggered_key;
};

struct NextState {
    QString mode;
    QString digital_theme;
    QString analog_theme;
    QString description;
};

class HourlyAutoSwitchEngine {
public:
    static bool check_hourly(const TimeSnapshot& snapshot);
    // Whether the clock passed the top of an hour between `previous` and `snapshot`, each hour
    // only once.
    [[nodiscard]] bool should_switch(const TimeSnapshot& snapshot,
                                     const std::optional<TimeSnapshot>& previous = std::nullopt);
    // An absent or empty key list means the built-in registry order. A theme that does not
    // advance is returned exactly as passed in.
    static NextState compute_next_state(const QString& current_mode,
                                        const QString& current_dig_theme,
                                        const QString& current_ana_theme,
                                        const QString& switch_mode = QStringLiteral("toggle_mode"),
                                        const std::optional<QStringList>& dig_theme_keys = {},
                                        const std::optional<QStringList>& ana_theme_keys = {});

private:
    // year, month, day, hour of the hours reported, for a day
    MarkLatch<4, 24> _last_switched_key;
};

} // namespace velvix
