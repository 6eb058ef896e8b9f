#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class QDateTime;

namespace velvix {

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

    static DigitalStrings get_digital_strings(const TimeSnapshot& snapshot, bool use_24h = false,
                                              bool show_seconds = true);
    static HandAngles get_analog_angles(const TimeSnapshot& snapshot, bool smooth_seconds = true);
};

class IntervalAlertEngine {
public:
    // "hourly", "half_hourly", or an empty optional when the snapshot lies on no mark. Only
    // the schedule "hourly_and_half" reports half hours.
    static std::optional<QString>
    check_interval(const TimeSnapshot& snapshot,
                   const QString& mode = QStringLiteral("hourly_and_half"));
    // As check_interval, but each mark only once.
    static std::optional<QString>
    should_trigger(const TimeSnapshot& snapshot,
                   const QString& mode = QStringLiteral("hourly_and_half"));
    static void reset();

private:
    // year, month, day, hour, minute of the last mark reported
    static std::optional<std::array<int, 5>> _last_triggered_key;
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
    // As check_hourly, but true only once per hour.
    static bool should_switch(const TimeSnapshot& snapshot);
    // An absent or empty key list means the built-in registry order. A theme that does not
    // advance is returned exactly as passed in.
    static NextState compute_next_state(const QString& current_mode,
                                        const QString& current_dig_theme,
                                        const QString& current_ana_theme,
                                        const QString& switch_mode = QStringLiteral("toggle_mode"),
                                        const std::optional<QStringList>& dig_theme_keys = {},
                                        const std::optional<QStringList>& ana_theme_keys = {});
    static void reset();

private:
    // year, month, day, hour of the last hour reported
    static std::optional<std::array<int, 4>> _last_switched_key;
};

} // namespace velvix
