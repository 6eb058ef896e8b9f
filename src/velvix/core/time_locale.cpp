#include "velvix/core/time_locale.h"

#include <QProcessEnvironment>
#include <QString>

namespace velvix {

QLocale time_locale(const QProcessEnvironment& environment) {
    QString name;
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        name = environment.value(QLatin1String(variable));
        if (!name.isEmpty())
            break;
    }
    // language[_territory][.codeset][@modifier]
    const qsizetype at = name.indexOf(u'@');
    const QString modifier = at < 0 ? QString() : name.mid(at + 1);
    const QString base = name.left(at < 0 ? name.size() : at).section(u'.', 0, 0);
    if (base.isEmpty() || base == u"C" || base == u"POSIX")
        return QLocale::c();
    const QLocale locale(base);
    // Qt reads no modifier, and Serbian's default script is Cyrillic where sr_RS@latin asks
    // for Latin.
    if (modifier == u"latin")
        return {locale.language(), QLocale::LatinScript, locale.territory()};
    if (modifier == u"cyrillic")
        return {locale.language(), QLocale::CyrillicScript, locale.territory()};
    return locale;
}

std::optional<bool> locale_uses_24_hour_clock(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return std::nullopt;
    // A 12-hour time has an AM/PM field, or an hour field of the 12-hour kind: zh_TW marks
    // the half of the day with a day period Qt does not translate to AM/PM.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'a' || c == u'A' || c == u'h'))
            return false;
    }
    return true;
}

} // namespace velvix
