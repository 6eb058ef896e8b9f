#pragma once

#include <QLocale>
#include <QString>

#include <array>
#include <memory>

namespace velvix {

struct TimeSnapshot;

// The digital face's date and weekday in the face's language, in capitals as the face writes
// them. By default English, from the snapshot's fixed tables: "SEP 30, 2026" and "WEDNESDAY".
// For a locale, its own names in the order of its long date, with the weekday left out and
// the month abbreviated: "30. SEPT. 2026" and "MITTWOCH" in German, "2026年9月30日" and
// "水曜日" in Japanese. The C locale, which says nothing of the user, writes English.
// What a locale needs is prepared once and shared by every copy, so the face's settings carry
// it at the cost of a pointer.
class DateNames {
public:
    DateNames() = default;
    explicit DateNames(const QLocale& locale);

    [[nodiscard]] bool is_english() const { return _prepared == nullptr; }
    // Empty for a date that does not exist.
    [[nodiscard]] QString date_text(const TimeSnapshot& snapshot) const;
    [[nodiscard]] QString weekday_text(const TimeSnapshot& snapshot) const;

    // The format the face writes a locale's date in: its long date without the weekday and
    // the words and separators that go with it, the month's name abbreviated.
    [[nodiscard]] static QString date_format_of(const QLocale& locale);

    friend bool operator==(const DateNames& a, const DateNames& b);

private:
    struct Prepared {
        QLocale locale;
        QString date_format;
        // Indexed by QDate::dayOfWeek() - 1.
        std::array<QString, 7> weekdays;
    };
    std::shared_ptr<const Prepared> _prepared;
};

} // namespace velvix
