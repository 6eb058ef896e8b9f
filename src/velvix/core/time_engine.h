#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class QDateTime;

namespace velvix {

// One reading of the local wall clock. Names are English whatever the locale.
struct TimeSnapshot {
    int hour_24 = 0;
    int hour_12 = 12;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool is_pm = false;
    int year = 1970;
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
    static TimeSnapshot capture_now();
    // The snapshot of a given instant, read in that date-time's own time spec (local time
    // for a QDateTime made with Qt::LocalTime).
    static TimeSnapshot snapshot_of(const QDateTime& when);
    // The snapshot of a wall-clock reading given field by field; the weekday is derived.
    static TimeSnapshot snapshot_at(int year, int month, int day, int hour, int minute,
                                    int second = 0, int millisecond = 0);

    static DigitalStrings get_digital_strings(const TimeSnapshot& snapshot, bool use_24h = false,
                                              bool show_seconds = true);
    static HandAngles get_analog_angles(const TimeSnapshot& snapshot, bool smooth_seconds = true);
};

class IntervalAlertEngine {
public:
    // "hourly", "half_hourly", or an empty optional when the snapshot lies on no mark.
    static std::optional<QString> check_interval(const TimeSnapshot& snapshot,
                                                 const QString& mode = QStringLiteral(
                                                     "hourly_and_half"));
    static std::optional<QString> should_trigger(const TimeSnapshot& snapshot,
                                                 const QString& mode = QStringLiteral(
                                                     "hourly_and_half"));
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
    static bool should_switch(const TimeSnapshot& snapshot);
    // An empty optional key list means the built-in registry order.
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
