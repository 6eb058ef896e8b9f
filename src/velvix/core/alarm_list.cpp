/*
 * Turns the stored JSON text into alarms and alarms back into text. parse_alarms bounds the text
 * by size, then by nesting through a probe, and only then builds the document, from which
 * read_entry takes one alarm per entry or the reason to skip it. A fault of the whole text leaves
 * the list without alarms, while a fault in one entry costs that entry alone. alarms_text writes
 * times in the 24-hour form that read_time accepts, which is what lets its output be read back.
 */
#include "velvix/core/alarm_list.h"

#include "velvix/core/json_shape.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace velvix {

namespace {

using Json = nlohmann::json;

// A value quoted in a problem line: enough to find it in the file, never the whole of a long one.
constexpr qsizetype kQuotedChars = 40;

// The dump escapes control characters inside strings, so a quoted value cannot break a problem
// line in two. Invalid UTF-8 is replaced instead of throwing. A dump of 41 UTF-16 units becomes
// its first 40 and an ellipsis.
QString quoted(const Json& value) {
    QString text =
        QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    if (text.size() > kQuotedChars) {
        text.truncate(kQuotedChars);
        text += u'\u2026';
    }
    return text;
}

// A plain range check, so neither the locale nor a negative char from a UTF-8 byte plays a part.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "H:MM" or "HH:MM" on the 24-hour clock; ASCII digits only, nothing around them.
bool read_time(const std::string& text, int& hour, int& minute) {
    if (text.size() != 4 && text.size() != 5)
        return false;
    // The colon is third from the end in both forms: index 1 in "7:30", index 2 in "07:30".
    const std::size_t colon = text.size() - 3;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == colon ? text[i] != ':' : !is_digit(text[i]))
            return false;
    }
    // The loop has proved these characters to be digits, so "07:30" gives 0 * 10 + 7 = 7 and 3 *
    // 10 + 0 = 30.
    const int h = colon == 2 ? (text[0] - '0') * 10 + (text[1] - '0') : text[0] - '0';
    const int m = (text[colon + 1] - '0') * 10 + (text[colon + 2] - '0');
    if (h > 23 || m > 59)
        return false;
    // Written only once the whole text has passed, so a refused time leaves the caller's values as
    // they were.
    hour = h;
    minute = m;
    return true;
}

// The parser stores whole numbers without a sign as unsigned, so -1, 1.0 and "1" all fail the type
// test. The range is checked in 64 bits, before any narrowing: 4294967297 would otherwise pass as
// 1.
bool is_weekday(const Json& value) {
    if (!value.is_number_unsigned())
        return false;
    const auto day = value.get<std::uint64_t>();
    return day >= 1 && day <= 7;
}

// The alarm of one entry, or the reason it is skipped.
struct Entry {
    // Meaningful only while problem is empty; after a fault it may be partly filled.
    Alarm alarm;
    QString problem;
};

// Begins with a default Alarm, so a member left out keeps its default. The first fault ends the
// reading, which gives an entry at most one problem; members with other names are ignored.
Entry read_entry(const Json& entry) {
    Entry read;
    if (!entry.is_object()) {
        read.problem = quoted(entry) + QStringLiteral(" is not an object");
        return read;
    }
    Alarm& alarm = read.alarm;

    const auto time = entry.find("time");
    if (time == entry.end()) {
        read.problem = QStringLiteral("no time");
        return read;
    }
    // The type test must come first, because get_ref throws when the value is not a string.
    if (!time->is_string() ||
        !read_time(time->get_ref<const std::string&>(), alarm.hour, alarm.minute)) {
        read.problem =
            QStringLiteral("time ") + quoted(*time) + QStringLiteral(" is not a time of day");
        return read;
    }

    if (const auto days = entry.find("days"); days != entry.end()) {
        if (!days->is_array()) {
            read.problem = QStringLiteral("days ") + quoted(*days) +
                           QStringLiteral(" is not a list of weekdays");
            return read;
        }
        for (const Json& day : *days) {
            if (!is_weekday(day)) {
                read.problem = QStringLiteral("day ") + quoted(day) +
                               QStringLiteral(" is not a weekday from 1 (Monday) to 7 (Sunday)");
                return read;
            }
            const int weekday = static_cast<int>(day.get<std::uint64_t>());
            // Dropping repeats here and sorting below gives equal sets of days one form: [5, 1, 5]
            // becomes [1, 5]. An empty list stays empty and means every day, as if "days" were
            // left out.
            if (!alarm.days.contains(weekday))
                alarm.days.append(weekday);
        }
        std::sort(alarm.days.begin(), alarm.days.end());
    }

    if (const auto label = entry.find("label"); label != entry.end()) {
        if (!label->is_string()) {
            read.problem =
                QStringLiteral("label ") + quoted(*label) + QStringLiteral(" is not text");
            return read;
        }
        alarm.label = QString::fromStdString(label->get_ref<const std::string&>());
    }

    if (const auto enabled = entry.find("enabled"); enabled != entry.end()) {
        if (!enabled->is_boolean()) {
            read.problem = QStringLiteral("enabled ") + quoted(*enabled) +
                           QStringLiteral(" is not true or false");
            return read;
        }
        alarm.enabled = enabled->get<bool>();
    }
    return read;
}

// Pads with zeros to a width of two: 7 becomes "07".
QString two_digits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

// Blank text is an empty list rather than a fault, so it adds no problem line.
AlarmList parse_alarms(const QString& text) {
    AlarmList list;
    if (text.trimmed().isEmpty())
        return list;
    // A UTF-16 unit is at least one byte of UTF-8: a text this long is too large unconverted.
    const bool too_long = text.size() > MAX_ALARM_TEXT_BYTES;
    const QByteArray bytes = too_long ? QByteArray() : text.toUtf8();
    // The second test catches text that fits in UTF-16 units but not in UTF-8: 30,000 euro signs
    // are 30,000 units but 90,000 bytes, over the limit of 65,536.
    if (too_long || bytes.size() > MAX_ALARM_TEXT_BYTES) {
        list.problems << QStringLiteral("alarm list: larger than %1 KiB; no alarms loaded")
                             .arg(MAX_ALARM_TEXT_BYTES / 1024);
        return list;
    }

    const JsonShape probe = probe_json_shape(bytes, MAX_ALARM_NESTING);
    if (!probe.parses) {
        if (probe.too_deep) {
            list.problems << QStringLiteral(
                                 "alarm list: nested deeper than %1 levels; no alarms loaded")
                                 .arg(MAX_ALARM_NESTING);
        } else if (probe.error_at > static_cast<std::size_t>(bytes.size())) {
            // The parser counts the end of the text as one more byte read.
            list.problems << QStringLiteral("alarm list: not JSON (it ends too soon); no alarms "
                                            "loaded");
        } else {
            list.problems << QStringLiteral("alarm list: not JSON (error at byte %1); no alarms "
                                            "loaded")
                                 .arg(probe.error_at);
        }
        return list;
    }
    // With exceptions off, a failed parse would yield a discarded value, which is no array and so
    // ends in the branch below.
    const Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!parsed.is_array()) {
        list.problems << QStringLiteral("alarm list: ") + quoted(parsed) +
                             QStringLiteral(" is not a list of alarms; no alarms loaded");
        return list;
    }

    const qsizetype count = std::min<qsizetype>(static_cast<qsizetype>(parsed.size()), MAX_ALARMS);
    for (qsizetype i = 0; i < count; ++i) {
        Entry entry = read_entry(parsed[static_cast<std::size_t>(i)]);
        if (entry.problem.isEmpty())
            list.alarms.append(std::move(entry.alarm));
        else
            list.problems << QStringLiteral("alarm %1: ").arg(i + 1) + entry.problem;
    }
    // Skipped entries count towards the limit and are not made up for by later ones: of 120
    // entries, places 1 to 100 are read, even if some of those are bad.
    if (parsed.size() > static_cast<std::size_t>(MAX_ALARMS)) {
        list.problems << QStringLiteral("alarm list: %1 alarms; only the first %2 are read")
                             .arg(parsed.size())
                             .arg(MAX_ALARMS);
    }
    return list;
}

// ordered_json keeps members in the order they are added, where plain json would sort them by
// name.
QString alarms_text(const QList<Alarm>& alarms) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Alarm& alarm : alarms) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["time"] = alarm_time_text(alarm, true).toStdString();
        // Set before the loop so that an alarm without days is written as [] and not as null,
        // which read_entry would refuse.
        entry["days"] = nlohmann::ordered_json::array();
        for (const int day : alarm.days)
            entry["days"].push_back(day);
        entry["label"] = alarm.label.toStdString();
        entry["enabled"] = alarm.enabled;
        list.push_back(std::move(entry));
    }
    // toStdString already replaced any lone surrogate of a label; replacing here too keeps the
    // dump from throwing whatever it is given.
    return QString::fromStdString(
        list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// In the 12-hour form hours 0 and 12 both show as 12, and 13 as 13 % 12 = 1. The minute has two
// digits in both forms.
QString alarm_time_text(const Alarm& alarm, bool use_24h) {
    const int shown = use_24h ? alarm.hour : (alarm.hour % 12 == 0 ? 12 : alarm.hour % 12);
    return (use_24h ? two_digits(shown) : QString::number(shown)) + u':' + two_digits(alarm.minute);
}

} // namespace velvix
