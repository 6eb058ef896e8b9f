#include "velvix/core/date_names.h"

#include "velvix/core/time_engine.h"

#include <QChar>
#include <QDate>
#include <QList>

#include <algorithm>

namespace velvix {

namespace {

// A run of one pattern letter, text in quotes (quotes kept), or any other text.
struct FormatPiece {
    enum class Kind { Field, Quoted, Plain };
    Kind kind = Kind::Plain;
    QString text;
};

bool is_pattern_letter(QChar c) {
    return c.unicode() < 128 && c.isLetter();
}

QList<FormatPiece> pieces_of(const QString& format) {
    QList<FormatPiece> pieces;
    qsizetype at = 0;
    while (at < format.size()) {
        const QChar c = format[at];
        qsizetype end = at + 1;
        FormatPiece::Kind kind = FormatPiece::Kind::Plain;
        if (is_pattern_letter(c)) {
            kind = FormatPiece::Kind::Field;
            while (end < format.size() && format[end] == c)
                ++end;
        } else if (c == u'\'') {
            kind = FormatPiece::Kind::Quoted;
            // Through the closing quote; two quotes in a row stand for one.
            while (end < format.size()) {
                if (format[end] != u'\'') {
                    ++end;
                } else if (end + 1 < format.size() && format[end + 1] == u'\'') {
                    end += 2;
                } else {
                    ++end;
                    break;
                }
            }
        } else {
            while (end < format.size() && format[end] != u'\'' && !is_pattern_letter(format[end]))
                ++end;
        }
        pieces.append({kind, format.mid(at, end - at)});
        at = end;
    }
    return pieces;
}

// What stands between the fields without saying anything: spaces and the commas of the
// scripts the locales use.
bool is_separator(QChar c) {
    return c.isSpace() || c == u',' || c == u'\u060C' || c == u'\u3001' || c == u'\uFF0C';
}

bool is_field(const FormatPiece& piece) {
    return piece.kind == FormatPiece::Kind::Field;
}

bool is_weekday(const FormatPiece& piece) {
    return is_field(piece) && piece.text.startsWith(u'd') && piece.text.size() >= 3;
}

// Drops what a weekday at the end left: separators, and quoted words standing apart (Sardinian
// "yyyy, 'de' dddd"). A suffix of the date's own stays (Hungarian "d., dddd", Korean "d일 dddd").
void trim_back(QList<FormatPiece>& pieces) {
    while (!pieces.isEmpty() && !is_field(pieces.last())) {
        FormatPiece& last = pieces.last();
        if (last.kind == FormatPiece::Kind::Plain) {
            qsizetype kept = last.text.size();
            while (kept > 0 && is_separator(last.text[kept - 1]))
                --kept;
            last.text.truncate(kept);
            if (!last.text.isEmpty())
                return;
        } else if (pieces.size() > 1 &&
                   (pieces[pieces.size() - 2].kind != FormatPiece::Kind::Plain ||
                    !is_separator(pieces[pieces.size() - 2].text.back()))) {
            return;
        }
        pieces.removeLast();
    }
}

bool has_fields_for_a_date(const QString& format) {
    bool day = false;
    bool month = false;
    bool year = false;
    for (const FormatPiece& piece : pieces_of(format)) {
        if (!is_field(piece))
            continue;
        day = day || piece.text.front() == u'd';
        month = month || piece.text.front() == u'M';
        year = year || piece.text.front() == u'y';
    }
    return day && month && year;
}

void append_two_digits(QString& out, int value) {
    if (value >= 0 && value < 10)
        out += u'0';
    out += QString::number(value);
}

} // namespace

DateNames::DateNames(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return;
    auto prepared = std::make_shared<Prepared>();
    prepared->locale = locale;
    prepared->date_format = date_format_of(locale);
    // The box shows the weekday on its own: the standalone form, not the one inside a date
    // (Finnish "keskiviikko", not "keskiviikkona").
    for (int day = 1; day <= 7; ++day)
        prepared->weekdays[day - 1] =
            locale.toUpper(locale.standaloneDayName(day, QLocale::LongFormat));
    _prepared = std::move(prepared);
}

QString DateNames::date_format_of(const QLocale& locale) {
    QList<FormatPiece> pieces = pieces_of(locale.dateFormat(QLocale::LongFormat));
    qsizetype weekday = -1;
    for (qsizetype i = 0; i < pieces.size() && weekday < 0; ++i) {
        if (is_weekday(pieces[i]))
            weekday = i;
    }
    if (weekday >= 0) {
        const bool field_before = std::any_of(pieces.cbegin(), pieces.cbegin() + weekday, is_field);
        const bool field_after =
            std::any_of(pieces.cbegin() + weekday + 1, pieces.cend(), is_field);
        if (!field_before) {
            // What stands between it and the date goes with it: separators, and words such as
            // Danish "dddd 'den' d." and Thai "ddddที่ d".
            pieces.erase(pieces.cbegin(),
                         std::find_if(pieces.cbegin() + weekday + 1, pieces.cend(), is_field));
        } else if (!field_after) {
            pieces.remove(weekday, pieces.size() - weekday);
            trim_back(pieces);
        } else {
            // Between two fields: the separators after it go with it.
            pieces.remove(weekday);
            QString& next = pieces[weekday].text;
            while (pieces[weekday].kind == FormatPiece::Kind::Plain && !next.isEmpty() &&
                   is_separator(next.front()))
                next.remove(0, 1);
        }
    }
    QString format;
    for (const FormatPiece& piece : pieces)
        format += piece.kind == FormatPiece::Kind::Field && piece.text == u"MMMM"
                      ? QStringLiteral("MMM")
                      : piece.text;
    // A long date without all three fields would leave the face without part of the date.
    if (!has_fields_for_a_date(format))
        return locale.dateFormat(QLocale::ShortFormat);
    return format;
}

QString DateNames::date_text(const TimeSnapshot& snapshot) const {
    if (!_prepared) {
        QString text;
        text.reserve(12);
        text += snapshot.month_short;
        text += u' ';
        append_two_digits(text, snapshot.day);
        text += QStringLiteral(", ");
        text += QString::number(snapshot.year);
        return text;
    }
    const QDate date(snapshot.year, snapshot.month, snapshot.day);
    if (!date.isValid())
        return {};
    return _prepared->locale.toUpper(_prepared->locale.toString(date, _prepared->date_format));
}

QString DateNames::weekday_text(const TimeSnapshot& snapshot) const {
    if (!_prepared)
        return snapshot.day_name.toUpper();
    const int weekday = QDate(snapshot.year, snapshot.month, snapshot.day).dayOfWeek();
    if (weekday < 1 || weekday > 7)
        return {};
    return _prepared->weekdays[weekday - 1];
}

bool operator==(const DateNames& a, const DateNames& b) {
    if (a._prepared == b._prepared)
        return true;
    return a._prepared && b._prepared && a._prepared->locale == b._prepared->locale;
}

} // namespace velvix
