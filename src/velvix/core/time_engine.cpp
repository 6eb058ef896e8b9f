/*
 * Turns moments into plain records of local date and clock fields, and derives from them the
 * digital text, the hand angles, the interval alerts and the hourly change of face. One helper
 * fills the records, so the 12-hour and name rules live in one place. The alert and switch engines
 * each compare a tick with the one before it, which lets them catch a mark whose first second was
 * skipped, and remember a key for each mark acted on so that it does not fire again. Choosing the
 * next face is a separate step that depends only on its arguments and the built-in theme lists.
 */
#include "velvix/core/time_engine.h"

#include "velvix/core/date_names.h"
#include "velvix/core/face_kind.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace velvix {

namespace {

// 64 bits wide because local_milliseconds() multiplies it by a Julian day number of over two
// million, far beyond an int.
constexpr qint64 kMillisecondsPerDay = qint64{24} * 60 * 60 * 1000;

// Fixed tables rather than QLocale: the snapshot's names are English whatever the desktop's
// language (a face in the locale's takes its own from DateNames), and copying a
// QStringLiteral-backed string only shares its static data.
const std::array<QString, 12>& month_names() {
    // Built at the first call rather than at program start, so it does not depend on the order in
    // which files initialise their statics.
    static const std::array<QString, 12> names = {
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December"),
    };
    return names;
}

const std::array<QString, 12>& month_shorts() {
    static const std::array<QString, 12> names = {
        QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
        QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
        QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC"),
    };
    return names;
}

// Indexed by QDate::dayOfWeek() - 1, which starts the week on Monday.
const std::array<QString, 7>& day_names() {
    static const std::array<QString, 7> names = {
        QStringLiteral("Monday"),   QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
        QStringLiteral("Thursday"), QStringLiteral("Friday"),  QStringLiteral("Saturday"),
        QStringLiteral("Sunday"),
    };
    return names;
}

// Keeps the order of day_names(), since one index serves both tables.
const std::array<QString, 7>& day_shorts() {
    static const std::array<QString, 7> names = {
        QStringLiteral("MON"), QStringLiteral("TUE"), QStringLiteral("WED"), QStringLiteral("THU"),
        QStringLiteral("FRI"), QStringLiteral("SAT"), QStringLiteral("SUN"),
    };
    return names;
}

// Stores the numbers as given, without range checks. A weekday outside 1 to 7, such as the 0 that
// QDate gives for an invalid date, leaves the four names at their defaults and keeps a bad month
// from indexing the tables.
TimeSnapshot make_snapshot(int year, int month, int day, int weekday, int hour, int minute,
                           int second, int millisecond) {
    TimeSnapshot snapshot;
    snapshot.hour_24 = hour;
    // Hours 0 and 12 both read 12, and 13 reads 1.
    snapshot.hour_12 = hour % 12 == 0 ? 12 : hour % 12;
    snapshot.minute = minute;
    snapshot.second = second;
    snapshot.millisecond = millisecond;
    // Noon is PM and midnight AM.
    snapshot.is_pm = hour >= 12;
    snapshot.year = year;
    snapshot.month = month;
    snapshot.day = day;
    // Only a real date has a weekday, and then its month is in range too.
    if (weekday >= 1 && weekday <= 7) {
        snapshot.month_name = month_names()[month - 1];
        snapshot.month_short = month_shorts()[month - 1];
        snapshot.day_name = day_names()[weekday - 1];
        snapshot.day_short = day_shorts()[weekday - 1];
    }
    return snapshot;
}

// Expects a date-time already in local time, so that date() and time() are the wall clock.
TimeSnapshot from_local(const QDateTime& local) {
    const QDate date = local.date();
    const QTime time = local.time();
    return make_snapshot(date.year(), date.month(), date.day(), date.dayOfWeek(), time.hour(),
                         time.minute(), time.second(), time.msec());
}

// 7 becomes "07" and 59 stays "59"; a negative value gets no padding.
void append_two_digits(QString& out, int value) {
    if (value >= 0 && value < 10)
        out += u'0';
    out += QString::number(value);
}

// The registries' order is the rotation's order; the engine takes it from them.
const QStringList& builtin_digital_keys() {
    // Fetched once and kept, so later calls, and keys_or(), can hand out a reference instead of a
    // copy.
    static const QStringList keys = get_digital_theme_keys();
    return keys;
}

const QStringList& builtin_analog_keys() {
    static const QStringList keys = get_analog_theme_keys();
    return keys;
}

// An empty list has no next key to offer, so it counts as not given.
const QStringList& keys_or(const std::optional<QStringList>& given, const QStringList& builtin) {
    // The result refers into `given` or the built-in list, so it must not outlive either.
    return given && !given->isEmpty() ? *given : builtin;
}

// A null key must not match an empty entry, which QString equality would allow.
QString advance(const QString& current, const QStringList& keys) {
    // A key that is not in the list restarts at the first one, and the last wraps round: with
    // three keys, index 2 leads to (2 + 1) % 3 = 0. `keys` must not be empty; keys_or() ensures
    // that for a caller's list, while the built-in lists are taken to have entries.
    const qsizetype at = current.isNull() ? -1 : keys.indexOf(current);
    if (at < 0)
        return keys.first();
    return keys.at((at + 1) % keys.size());
}

} // namespace

TimeSnapshot TimeEngine::capture_now() {
    return from_local(QDateTime::currentDateTime());
}

TimeSnapshot TimeEngine::snapshot_of(const QDateTime& when) {
    if (!when.isValid())
        return {};
    return from_local(when.toLocalTime());
}

TimeSnapshot TimeEngine::snapshot_at(int year, int month, int day, int hour, int minute, int second,
                                     int millisecond) {
    // An impossible date such as 30 February gives weekday 0, so the record keeps its numbers but
    // gets no names.
    const int weekday = QDate(year, month, day).dayOfWeek();
    return make_snapshot(year, month, day, weekday, hour, minute, second, millisecond);
}

// Counts wall-clock time, not elapsed time, so the value can step back when the clock is set back
// or summer time ends. It serves to order snapshots.
qint64 TimeEngine::local_milliseconds(const TimeSnapshot& snapshot) {
    // A record made from no real date counts as the first day.
    const QDate date(snapshot.year, snapshot.month, snapshot.day);
    const qint64 day = date.isValid() ? date.toJulianDay() : 0;
    // 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004. The 60LL makes the whole
    // sum 64 bits wide.
    const qint64 of_day =
        ((snapshot.hour_24 * 60LL + snapshot.minute) * 60 + snapshot.second) * 1000 +
        snapshot.millisecond;
    return day * kMillisecondsPerDay + of_day;
}

DigitalStrings TimeEngine::get_digital_strings(const TimeSnapshot& snapshot, bool use_24h,
                                               bool show_seconds) {
    return get_digital_strings(snapshot, DateNames(), use_24h, show_seconds);
}

DigitalStrings TimeEngine::get_digital_strings(const TimeSnapshot& snapshot, const DateNames& names,
                                               bool use_24h, bool show_seconds) {
    DigitalStrings strings;

    // Room for "HH:MM:SS", the longest usual result.
    strings.time.reserve(8);
    // Only the 24-hour form pads the hour: five past nine in the morning is "09:05" there and
    // "9:05" in the 12-hour form.
    if (use_24h)
        append_two_digits(strings.time, snapshot.hour_24);
    else
        strings.time += QString::number(snapshot.hour_12);
    strings.time += u':';
    append_two_digits(strings.time, snapshot.minute);
    if (show_seconds) {
        strings.time += u':';
        append_two_digits(strings.time, snapshot.second);
    }

    // In the 24-hour form `ampm` is left at its default.
    if (!use_24h)
        strings.ampm = snapshot.is_pm ? QStringLiteral("PM") : QStringLiteral("AM");

    strings.date = names.date_text(snapshot);
    strings.day = names.weekday_text(snapshot);
    return strings;
}

// Angles are in degrees from the twelve o'clock position. At 15:30:00 the minutes are 30 and the
// hours 3.5, so the hands stand at 105, 180 and 0.
HandAngles TimeEngine::get_analog_angles(const TimeSnapshot& snapshot, bool smooth_seconds) {
    // Stays below 60 even when smooth, so the angle peaks just under 360 and drops to 0 as the
    // minute turns.
    const double s = smooth_seconds ? snapshot.second + snapshot.millisecond / 1000.0
                                    : static_cast<double>(snapshot.second);
    // Whole seconds only, so the minute hand ticks in tenths of a degree even when the
    // second hand sweeps.
    const double m = snapshot.minute + snapshot.second / 60.0;
    // Uses the fractional minutes, so the hour hand creeps half a degree a minute instead of
    // jumping on the hour.
    const double h = snapshot.hour_24 % 12 + m / 60.0;
    return {30.0 * h, 6.0 * m, 6.0 * s};
}

namespace {

// Whether `snapshot`, which lies in a mark's minute, is the tick that reaches the mark.
bool reaches_mark(const TimeSnapshot& snapshot, const std::optional<TimeSnapshot>& previous) {
    // With no earlier tick to compare, only the mark's first second counts: a first tick at
    // 10:00:20 does not fire for 10:00.
    if (!previous)
        return snapshot.second == 0;
    // The mark is the start of this minute. A tick at 10:00:03 after one at 09:59:58 reaches
    // 10:00:00 although second 0 was skipped; after one at 10:00:00.500 it does not. When the
    // clock is set back, the earlier tick lies after the mark and nothing fires.
    TimeSnapshot mark = snapshot;
    mark.second = 0;
    mark.millisecond = 0;
    return TimeEngine::local_milliseconds(*previous) < TimeEngine::local_milliseconds(mark);
}

} // namespace

// Keeps no state, so it answers the same for every tick within the mark's second; should_trigger()
// reduces that to one alert. The full hour counts whatever `mode` says, and only the half hour
// depends on it.
std::optional<QString> IntervalAlertEngine::check_interval(const TimeSnapshot& snapshot,
                                                           const QString& mode) {
    if (snapshot.second != 0)
        return std::nullopt;
    if (snapshot.minute == 0)
        return QStringLiteral("hourly");
    if (snapshot.minute == 30 && mode == u"hourly_and_half")
        return QStringLiteral("half_hourly");
    return std::nullopt;
}

std::optional<QString>
IntervalAlertEngine::should_trigger(const TimeSnapshot& snapshot, const QString& mode,
                                    const std::optional<TimeSnapshot>& previous) {
    // With the second forced to 0, check_interval() judges the minute alone, and reaches_mark()
    // decides whether a late tick still counts.
    TimeSnapshot in_mark_second = snapshot;
    in_mark_second.second = 0;
    std::optional<QString> type = check_interval(in_mark_second, mode);
    if (!type || !reaches_mark(snapshot, previous))
        return std::nullopt;
    // Holds wall-clock fields without a UTC offset, so an hour repeated at the end of summer time
    // gives the same key as its first pass.
    const std::array<int, 5> key = {snapshot.year, snapshot.month, snapshot.day, snapshot.hour_24,
                                    snapshot.minute};
    if (_last_triggered_key.contains(key))
        return std::nullopt;
    // Remembered only once an alert is due, so a tick turned down above does not use up the mark.
    _last_triggered_key.remember(key);
    return type;
}

// True for the whole first second of an hour, however many ticks fall in it; should_switch() adds
// the catching up and the once-only rule.
bool HourlyAutoSwitchEngine::check_hourly(const TimeSnapshot& snapshot) {
    return snapshot.minute == 0 && snapshot.second == 0;
}

bool HourlyAutoSwitchEngine::should_switch(const TimeSnapshot& snapshot,
                                           const std::optional<TimeSnapshot>& previous) {
    // The tick must itself lie in minute 0: after 09:58:00, one at 10:00:40 switches, but one at
    // 10:01:00 does not.
    if (snapshot.minute != 0 || !reaches_mark(snapshot, previous))
        return false;
    // No minute is needed in the key, since only minute 0 gets this far.
    const std::array<int, 4> key = {snapshot.year, snapshot.month, snapshot.day, snapshot.hour_24};
    if (_last_switched_key.contains(key))
        return false;
    _last_switched_key.remember(key);
    return true;
}

NextState HourlyAutoSwitchEngine::compute_next_state(
    const QString& current_mode, const QString& current_dig_theme, const QString& current_ana_theme,
    const QString& switch_mode, const std::optional<QStringList>& dig_theme_keys,
    const std::optional<QStringList>& ana_theme_keys) {
    // Starts from the current state, so whatever a branch leaves alone carries over, such as the
    // other mode's theme.
    NextState next{current_mode, current_dig_theme, current_ana_theme, {}};
    const bool from_digital = current_mode == MODE_DIGITAL;

    if (switch_mode == u"rotate_digital") {
        // The mode is set even when the analog face is showing, and the digital theme still moves
        // on in that same step.
        next.mode = MODE_DIGITAL;
        next.digital_theme =
            advance(current_dig_theme, keys_or(dig_theme_keys, builtin_digital_keys()));
        next.description = QStringLiteral("Digital Theme \u00B7 ") + next.digital_theme;
    } else if (switch_mode == u"rotate_analog") {
        next.mode = MODE_ANALOG;
        next.analog_theme =
            advance(current_ana_theme, keys_or(ana_theme_keys, builtin_analog_keys()));
        next.description = QStringLiteral("Analog Theme \u00B7 ") + next.analog_theme;
    } else if (switch_mode == u"rotate_all") {
        // Only the theme of the mode being switched to moves on.
        if (from_digital) {
            // Modes alternate, so each theme list advances at every second switch: digital A with
            // analog X leads to analog Y, then digital B, then analog Z.
            next.mode = MODE_ANALOG;
            next.analog_theme =
                advance(current_ana_theme, keys_or(ana_theme_keys, builtin_analog_keys()));
            next.description = QStringLiteral("Analog \u00B7 ") + next.analog_theme;
        } else {
            next.mode = MODE_DIGITAL;
            next.digital_theme =
                advance(current_dig_theme, keys_or(dig_theme_keys, builtin_digital_keys()));
            next.description = QStringLiteral("Digital \u00B7 ") + next.digital_theme;
        }
    } else if (from_digital) {
        // Any other `switch_mode`, an unknown one included, ends here or in the branch below: the
        // mode flips and both themes stay. A current mode that is not digital is treated as
        // analog.
        next.mode = MODE_ANALOG;
        next.description = QStringLiteral("Switched to Analog Mode");
    } else {
        next.mode = MODE_DIGITAL;
        next.description = QStringLiteral("Switched to Digital Mode");
    }
    return next;
}

} // namespace velvix
