#include "support/test_home.h"

#include "velvix/alerts/alert_geometry.h"
#include "velvix/alerts/alert_styles.h"
#include "velvix/alerts/badge_font.h"
#include "velvix/core/date_names.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_geometry.h"
#include "velvix/faces/digital_renderer.h"
#include "velvix/faces/font_substitutes.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/base_theme.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/window/watch_window.h"

#include <QDate>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLineF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTest>

#include <cmath>

using namespace velvix;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(velvix::TimeSnapshot)
Q_DECLARE_METATYPE(velvix::FaceKind)

namespace {

// Every size of the menu's size presets.
constexpr double kPresets[] = {0.8, 1.0, 1.25, 1.5, 2.0};

// Below this a pixel is antialiasing fringe: the glyph itself does not reach it.
constexpr int kInkAlpha = 40;

struct Ink {
    QString what;
    QRect rect; // the glyphs' pixels, drawn without clipping
    QRectF box; // the box the face draws the text into
};

QRect ink_rect(const QImage& image) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > kInkAlpha)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// Draws one text as the face does, but without clipping it, so the test sees where its glyphs
// really reach.
Ink ink_of(const QString& what, const QString& text, const QFont& font, const QRectF& box,
           int flags, QSize canvas) {
    // A margin around the canvas, so glyphs that leave the window still count.
    constexpr int margin = 64;
    QImage image(canvas + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.translate(margin, margin);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(box, flags | Qt::TextDontClip, text);
    }
    QRect ink = ink_rect(image);
    ink.translate(-margin, -margin);
    return {what, ink, box};
}

QString describe(const QRect& r) {
    return u"(%1, %2, %3 x %4)"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString describe(const QRectF& r) {
    return u"(%1, %2, %3 x %4)"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Each text's glyphs inside its box, and no two texts touching: at least a pixel between.
void verify_apart_and_inside(const QList<Ink>& inks) {
    for (const Ink& ink : inks) {
        QVERIFY2(!ink.rect.isEmpty(), qPrintable(ink.what + u" draws nothing"_s));
        // The face clips to the box's pixels, so a glyph is cut once it reaches past them.
        const QRect allowed = ink.box.toAlignedRect();
        QVERIFY2(allowed.contains(ink.rect),
                 qPrintable(ink.what + u": glyphs "_s + describe(ink.rect) + u" leave the box "_s +
                            describe(ink.box)));
    }
    for (qsizetype i = 0; i < inks.size(); ++i) {
        for (qsizetype j = i + 1; j < inks.size(); ++j) {
            const QRect a = inks[i].rect.adjusted(-1, -1, 1, 1);
            QVERIFY2(!a.intersects(inks[j].rect),
                     qPrintable(inks[i].what + u" "_s + describe(inks[i].rect) + u" touches "_s +
                                inks[j].what + u" "_s + describe(inks[j].rect)));
        }
    }
}

QFont time_font(const QString& family, int point_size) {
    QFont font(family, point_size, QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return font;
}

QFont sized(const QString& family, qreal points, QFont::Weight weight) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// The header tag may outgrow its half-width box (it is drawn unclipped), but not the card, and
// it stays clear of the rest; nor does any other text reach the card's edge.
void verify_on_the_card(const QList<Ink>& inks, const DigitalTheme& theme,
                        const DigitalLayout& layout, QSize size) {
    const Ink header = ink_of(u"header"_s, digital_header_text(theme.name),
                              sized(theme.font_family, layout.header_point_size, QFont::Bold),
                              layout.header, Qt::AlignLeft | Qt::AlignVCenter, size);
    const QRect inner = layout.card
                            .adjusted(theme.border_width + 2, theme.border_width + 2,
                                      -theme.border_width - 2, -theme.border_width - 2)
                            .toAlignedRect();
    for (const Ink& ink : inks + QList<Ink>{header}) {
        QVERIFY2(inner.contains(ink.rect), qPrintable(ink.what + u" reaches the card's edge"_s));
        if (ink.what != header.what)
            QVERIFY2(!ink.rect.adjusted(-1, -1, 1, 1).intersects(header.rect),
                     qPrintable(ink.what + u" touches the header"_s));
    }
}

// The footer's two texts as the layout draws them.
QList<Ink> footer_inks(const DigitalFooterLayout& footer, QSize size) {
    return {
        ink_of(u"date \""_s + footer.date_text + u'"', footer.date_text, footer.date_font,
               footer.date_box, Qt::AlignLeft | Qt::AlignVCenter, size),
        ink_of(u"weekday \""_s + footer.day_text + u'"', footer.day_text, footer.day_font,
               footer.day_box, Qt::AlignRight | Qt::AlignVCenter, size),
    };
}

// The languages whose longest names the footer must show whole at every size, each with what
// it needs to be drawn.
struct Language {
    const char* locale;
    // A font family that has the script, from a Debian package.
    QFontDatabase::WritingSystem script;
    const char* font_package;
};

constexpr Language kLanguages[] = {
    {"de_DE", QFontDatabase::Latin, "fonts-noto-core"},
    {"fi_FI", QFontDatabase::Latin, "fonts-noto-core"},
    {"ru_RU", QFontDatabase::Cyrillic, "fonts-noto-core"},
    {"el_GR", QFontDatabase::Greek, "fonts-noto-core"},
    {"ja_JP", QFontDatabase::Japanese, "fonts-vlgothic"},
};

// Every day of a year, for the widest and the longest of a language's names.
QList<TimeSnapshot> days_of_2026() {
    QList<TimeSnapshot> days;
    for (QDate d(2026, 1, 1); d.year() == 2026; d = d.addDays(1))
        days.append(TimeEngine::snapshot_at(d.year(), d.month(), d.day(), 10, 58, 8));
    return days;
}

enum class Longest { ByAdvance, ByCharacters };

// The day whose text `text_of` makes longest: widest in `font`, or of the most characters
// (the wider of those).
template <typename TextOf>
TimeSnapshot longest_day(const QList<TimeSnapshot>& days, const QFont& font, Longest by,
                         TextOf text_of) {
    const QFontMetricsF metrics(font);
    const auto longer = [&](const QString& a, const QString& b) {
        if (by == Longest::ByCharacters && a.size() != b.size())
            return a.size() > b.size();
        return metrics.horizontalAdvance(a) > metrics.horizontalAdvance(b);
    };
    TimeSnapshot found = days.first();
    for (const TimeSnapshot& day : days) {
        if (longer(text_of(day), text_of(found)))
            found = day;
    }
    return found;
}

QImage render(const DigitalTheme& theme, const QRectF& rect, const TimeSnapshot& snapshot) {
    QImage face(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    DigitalRenderer::render(painter, rect, snapshot, theme, false, true, true, true);
    painter.end();
    return face;
}

// Every text a badge can show, at the widest time: the interval marks, a preview, every
// style's name, and every hourly switch from every theme.
QStringList every_badge_text() {
    const TimeSnapshot noon = TimeEngine::snapshot_at(2026, 9, 30, 12, 0, 0);
    QStringList reasons = {u"Top of the Hour"_s, u"Half-Hour Mark (:30)"_s, u"Live Preview"_s,
                           QString()};
    for (const auto& [key, style] : ALERT_STYLES)
        reasons.append(style.name);
    const QStringList digital_keys = DIGITAL_THEMES.keys();
    const QStringList analog_keys = ANALOG_THEMES.keys();
    for (const QString& rule :
         {u"toggle_mode"_s, u"rotate_digital"_s, u"rotate_analog"_s, u"rotate_all"_s}) {
        for (const QString& mode : {u"digital"_s, u"analog"_s}) {
            for (qsizetype i = 0; i < digital_keys.size(); ++i) {
                const NextState next = HourlyAutoSwitchEngine::compute_next_state(
                    mode, digital_keys[i], analog_keys[i % analog_keys.size()], rule, std::nullopt,
                    std::nullopt);
                reasons.append(u"Hourly Switch · "_s + next.description);
            }
        }
    }
    reasons.removeDuplicates();
    QStringList texts;
    for (const QString& reason : reasons) {
        texts.append(badge_text(noon, false, reason));
        texts.append(badge_text(noon, true, reason));
    }
    texts.removeDuplicates();
    return texts;
}

QString without_breaks(QString text) {
    return text.remove(u' ').remove(u'\u00B7').remove(u'\n');
}

} // namespace

class TestFaceTextFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fitted_time_size_data();
    void fitted_time_size();
    void digital_texts_data();
    void digital_texts();
    void localized_digital_texts_data();
    void localized_digital_texts();
    void footer_fitting_data();
    void footer_fitting();
    void analog_texts_data();
    void analog_texts();
    void badge_texts_data();
    void badge_texts();
};

void TestFaceTextFit::initTestCase() {
    register_font_substitutes();
}

void TestFaceTextFit::fitted_time_size_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<qreal>("per_point"); // advance of the text per point of size
    QTest::addColumn<int>("points");

    const QRectF base(0, 0, 340, 140);
    // At 53 pt an advance of 4 a point is 212: the marker has room, nothing shrinks.
    QTest::newRow("fits at the height's size") << base << true << 4.0 << 53;
    // The marker needs 20 + advance + 8 + 35 < 340, so an advance below 277: 5.5 a point
    // reaches that at 50 pt (275), not at 51 (280.5).
    QTest::newRow("shrinks for the marker") << base << true << 5.5 << 50;
    // Without a marker the same text only has to stay in the 308-wide time box.
    QTest::newRow("no marker, fits the box") << base << false << 5.5 << 53;
    QTest::newRow("no marker, wider than the box") << base << false << 6.0 << 51;
    // At twice the size the marker's gap and room double too: advance below 680 - 20 - 86.
    QTest::newRow("scale 2.0, marker") << QRectF(0, 0, 680, 280) << true << 5.5 << 104;
    // 272 - 20 - 43 * 0.8 = 217.6: 39 pt (214.5) fits, 40 pt (220) does not.
    QTest::newRow("scale 0.8, marker") << QRectF(0, 0, 272, 112) << true << 5.5 << 39;
}

void TestFaceTextFit::fitted_time_size() {
    QFETCH(QRectF, rect);
    QFETCH(bool, marker);
    QFETCH(qreal, per_point);
    QFETCH(int, points);
    const int size =
        digital_fitted_time_point_size(rect, marker ? AmPmMarker::Shown : AmPmMarker::Absent,
                                       [per_point](int p) { return per_point * p; });
    QCOMPARE(size, points);
}

void TestFaceTextFit::digital_texts_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("scale");
    QTest::addColumn<TimeSnapshot>("snapshot");

    // The widest 12-hour times: two-digit hours with wide digits.
    const TimeSnapshot widest[] = {TimeEngine::snapshot_at(2026, 9, 30, 10, 58, 8),
                                   TimeEngine::snapshot_at(2026, 9, 30, 12, 0, 0)};
    for (const auto& [key, theme] : DIGITAL_THEMES) {
        for (const double scale : kPresets) {
            for (const TimeSnapshot& snapshot : widest) {
                QTest::addRow("%s, %d%%, %02d:%02d:%02d", qPrintable(key), int(scale * 100 + 0.5),
                              snapshot.hour_12, snapshot.minute, snapshot.second)
                    << key << scale << snapshot;
            }
        }
    }
}

void TestFaceTextFit::digital_texts() {
    QFETCH(QString, key);
    QFETCH(double, scale);
    QFETCH(TimeSnapshot, snapshot);
    const DigitalTheme& theme = get_digital_theme(key);
    const QSize size = window_size_for(FaceKind::Digital, scale);
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    const DigitalLayout layout = digital_layout(rect);
    const DigitalStrings strings = TimeEngine::get_digital_strings(snapshot, false, true);

    const int points = digital_fitted_time_point_size(rect, AmPmMarker::Shown, [&](int p) {
        return qreal(QFontMetrics(time_font(theme.font_family, p)).horizontalAdvance(strings.time));
    });
    QVERIFY(points <= layout.time_point_size);
    const QFont time = time_font(theme.font_family, points);
    const int advance = QFontMetrics(time).horizontalAdvance(strings.time);
    const std::optional<QRectF> ampm_box = digital_ampm_box(rect, advance);
    QVERIFY2(ampm_box.has_value(), "the marker has no room");

    // The marker shows in its box on the painted face: a marker of another colour changes
    // that box. Thin monospace glyphs at 80 % have no fully covered pixel to compare with.
    DigitalTheme recoloured = theme;
    recoloured.text_ampm_color = u"#00FF00"_s;
    const QRect marker_pixels = ampm_box->toAlignedRect() & QRect(QPoint(0, 0), size);
    QVERIFY2(render(theme, rect, snapshot).copy(marker_pixels) !=
                 render(recoloured, rect, snapshot).copy(marker_pixels),
             "no marker drawn");

    constexpr int left = Qt::AlignLeft | Qt::AlignVCenter;
    const QList<Ink> inks = {
        ink_of(u"time"_s, strings.time, time, layout.time, left, size),
        ink_of(u"AM/PM"_s, strings.ampm,
               sized(theme.font_family, layout.ampm_point_size, QFont::Black), *ampm_box, left,
               size),
        ink_of(u"date"_s, u"📅 "_s + strings.date,
               sized(theme.font_family, layout.footer_point_size, QFont::DemiBold), layout.date,
               left, size),
        ink_of(u"weekday"_s, strings.day,
               sized(theme.font_family, layout.footer_point_size, QFont::DemiBold), layout.day,
               Qt::AlignRight | Qt::AlignVCenter, size),
    };
    verify_apart_and_inside(inks);
    verify_on_the_card(inks, theme, layout, size);

    // English is drawn as it always was: whole, at the footer's own size, in its own boxes.
    const DigitalFooterLayout footer =
        digital_footer_layout(rect, theme.font_family, strings.date, strings.day);
    QCOMPARE(footer.date_text, u"📅 "_s + strings.date);
    QCOMPARE(footer.day_text, strings.day);
    QCOMPARE(footer.date_font.pointSizeF(), layout.footer_point_size);
    QCOMPARE(footer.day_font.pointSizeF(), layout.footer_point_size);
    QCOMPARE(footer.date_box, layout.date);
    QCOMPARE(footer.day_box, layout.day);
}

void TestFaceTextFit::localized_digital_texts_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<TimeSnapshot>("date_at");
    QTest::addColumn<TimeSnapshot>("day_at");

    const QList<TimeSnapshot> days = days_of_2026();
    for (const Language& language : kLanguages) {
        const DateNames names{QLocale(QString::fromLatin1(language.locale))};
        const auto date_of = [&](const TimeSnapshot& s) {
            return names.date_text(s);
        };
        const auto day_of = [&](const TimeSnapshot& s) {
            return names.weekday_text(s);
        };
        for (const auto& [key, theme] : DIGITAL_THEMES) {
            for (const double scale : kPresets) {
                const QSize size = window_size_for(FaceKind::Digital, scale);
                const DigitalLayout layout = digital_layout(QRectF(QPointF(0, 0), QSizeF(size)));
                const QFont font =
                    sized(theme.font_family, layout.footer_point_size, QFont::DemiBold);
                for (const Longest by : {Longest::ByAdvance, Longest::ByCharacters}) {
                    QTest::addRow("%s, %d%%, %s, %s", qPrintable(key), int(scale * 100 + 0.5),
                                  language.locale, by == Longest::ByAdvance ? "widest" : "longest")
                        << key << scale << QString::fromLatin1(language.locale)
                        << longest_day(days, font, by, date_of)
                        << longest_day(days, font, by, day_of);
                }
            }
        }
    }
}

// The longest date and weekday of each language, whole, inside their boxes, apart from each
// other, the time and the header, as the face paints them.
void TestFaceTextFit::localized_digital_texts() {
    QFETCH(QString, key);
    QFETCH(double, scale);
    QFETCH(QString, locale);
    QFETCH(TimeSnapshot, date_at);
    QFETCH(TimeSnapshot, day_at);
    for (const Language& language : kLanguages) {
        if (locale == QLatin1String(language.locale) &&
            QFontDatabase::families(language.script).isEmpty())
            QFAIL(qPrintable(u"no font for "_s + locale + u" is installed: the Debian package "_s +
                             QLatin1String(language.font_package) + u" has one"_s));
    }
    const DigitalTheme& theme = get_digital_theme(key);
    const QSize size = window_size_for(FaceKind::Digital, scale);
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    const DigitalLayout layout = digital_layout(rect);
    const DateNames names{QLocale(locale)};
    const QString date = names.date_text(date_at);
    const QString day = names.weekday_text(day_at);
    QVERIFY(!date.isEmpty() && !day.isEmpty());

    const DigitalFooterLayout footer = digital_footer_layout(rect, theme.font_family, date, day);
    QCOMPARE(footer.date_text, u"📅 "_s + date);
    QCOMPARE(footer.day_text, day);

    const DigitalStrings strings = TimeEngine::get_digital_strings(date_at, names, false, true);
    const DigitalTimeLayout time =
        digital_time_layout(rect, theme.font_family, strings.time, strings.ampm);
    QVERIFY2(time.ampm.has_value(), "the marker has no room");
    constexpr int left = Qt::AlignLeft | Qt::AlignVCenter;
    const QList<Ink> inks =
        QList<Ink>{
            ink_of(u"time"_s, strings.time, time.font, time.box, left, size),
            ink_of(u"AM/PM"_s, strings.ampm,
                   sized(theme.font_family, layout.ampm_point_size, QFont::Black), *time.ampm, left,
                   size),
        } +
        footer_inks(footer, size);
    verify_apart_and_inside(inks);
    verify_on_the_card(inks, theme, layout, size);

    // The face paints the footer as its layout says, in the language's names.
    const auto footer_of = [&](const DateNames& language) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        DigitalRenderer::render_over_time(painter, rect, date_at, theme, true, true, language);
        return image;
    };
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        const DigitalFooterLayout drawn =
            digital_footer_layout(rect, theme.font_family, strings.date, strings.day);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(drawn.date_font);
        painter.setPen(QColor(theme.text_date_color));
        painter.drawText(drawn.date_box, left, drawn.date_text);
        painter.setFont(drawn.day_font);
        painter.setPen(QColor(theme.text_day_color));
        painter.drawText(drawn.day_box, Qt::AlignRight | Qt::AlignVCenter, drawn.day_text);
    }
    QVERIFY2(footer_of(names) == expected, "the footer is not drawn as its layout says");
    QVERIFY2(footer_of(DateNames()) != expected, "the footer is drawn in English");
}

void TestFaceTextFit::footer_fitting_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("date_smaller");
    QTest::addColumn<bool>("day_smaller");
    QTest::addColumn<bool>("day_cut");

    // Names from the toolkit's locale data that the footer's boxes cannot hold at its size, on
    // the widest of the face's fonts. The longest of a month and a weekday of 2026, in capitals:
    // Lakota's "WÍPAZUKȞA-WAŠTÉ WÍ 10, 2026" a little wider than the date's box; Ngiemboon's
    // date and weekday both, the date also in the weekday's way; Makonde's weekday "LIDUVA
    // LYANNYANO NA MAVILI" too wide even at the smallest size.
    const struct {
        const char* locale;
        bool date_smaller;
        bool day_smaller;
        bool day_cut;
    } cases[] = {
        {"en_US", false, false, false},
        {"lkt_US", true, false, false},
        {"nnh_CM", true, true, false},
        {"kde_TZ", false, true, true},
    };
    for (const auto& c : cases) {
        for (const double scale : kPresets)
            QTest::addRow("%s, %d%%", c.locale, int(scale * 100 + 0.5))
                << scale << QString::fromLatin1(c.locale) << c.date_smaller << c.day_smaller
                << c.day_cut;
    }
}

// A name wider than its box is drawn smaller, down to the floor, then cut; each stays inside its
// box and clear of the other.
void TestFaceTextFit::footer_fitting() {
    QFETCH(double, scale);
    QFETCH(QString, locale);
    QFETCH(bool, date_smaller);
    QFETCH(bool, day_smaller);
    QFETCH(bool, day_cut);
    const DigitalTheme& theme = get_digital_theme(u"quorvane_corporate"_s);
    const QSize size = window_size_for(FaceKind::Digital, scale);
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    const DigitalLayout layout = digital_layout(rect);
    const QFont font = sized(theme.font_family, layout.footer_point_size, QFont::DemiBold);
    const DateNames names{QLocale(locale)};
    const QList<TimeSnapshot> days = days_of_2026();
    const QString date = names.date_text(
        longest_day(days, font, Longest::ByAdvance, [&](auto& s) { return names.date_text(s); }));
    const QString day = names.weekday_text(longest_day(
        days, font, Longest::ByAdvance, [&](auto& s) { return names.weekday_text(s); }));

    const DigitalFooterLayout footer = digital_footer_layout(rect, theme.font_family, date, day);
    const qreal full = layout.footer_point_size;
    QCOMPARE(footer.date_font.pointSizeF() < full, date_smaller);
    QCOMPARE(footer.day_font.pointSizeF() < full, day_smaller);
    QVERIFY(footer.date_font.pointSizeF() >= 0.75 * full - 1e-9);
    QVERIFY(footer.day_font.pointSizeF() >= 0.75 * full - 1e-9);
    QCOMPARE(footer.date_text, u"📅 "_s + date);
    QCOMPARE(footer.day_text != day, day_cut);
    if (day_cut) {
        QVERIFY2(footer.day_text.endsWith(u'…'), qPrintable(footer.day_text));
        QCOMPARE(footer.day_font.pointSizeF(), 0.75 * full);
    }
    verify_apart_and_inside(footer_inks(footer, size));
}

void TestFaceTextFit::analog_texts_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("show_date");

    for (const auto& [key, theme] : ANALOG_THEMES) {
        for (const double scale : kPresets) {
            for (const bool show_date : {true, false}) {
                QTest::addRow("%s, %d%%, %s", qPrintable(key), int(scale * 100 + 0.5),
                              show_date ? "date" : "no date")
                    << key << scale << show_date;
            }
        }
    }
}

void TestFaceTextFit::analog_texts() {
    QFETCH(QString, key);
    QFETCH(double, scale);
    QFETCH(bool, show_date);
    const AnalogTheme& theme = get_analog_theme(key);
    const QSize size = window_size_for(FaceKind::Analog, scale);
    const AnalogGeometry geometry = analog_geometry(QRectF(QPointF(0, 0), QSizeF(size)));
    const QPointF c = geometry.center;
    const qreal r = geometry.dial_radius;
    // The 30th: both digits wide, and the mini display's 10:58 its widest.
    const TimeSnapshot snapshot = TimeEngine::snapshot_at(2026, 9, 30, 10, 58, 8);

    const QList<DialText> texts = dial_texts(c, r, theme, snapshot, show_date);
    QList<Ink> inks;
    for (const DialText& text : texts)
        inks.append(ink_of(text.text, text.text, text.font, text.box, Qt::AlignCenter, size));
    verify_apart_and_inside(inks);

    // Framed texts fill their frames; every other text stays off them.
    QList<QRectF> frames;
    if (shows_date_window(theme, show_date))
        frames.append(date_window_rect(c, r));
    if (complication_for(theme) == Complication::Quorvane)
        frames.append(mini_display_rect(c, r));
    for (const QRectF& frame : frames) {
        for (const Ink& ink : inks) {
            if (frame.contains(QRectF(ink.rect)))
                continue;
            QVERIFY2(!frame.toAlignedRect().adjusted(-1, -1, 1, 1).intersects(ink.rect),
                     qPrintable(ink.what + u" runs into the frame at "_s + describe(frame)));
        }
    }

    // Nor onto a tick, as the pen strokes it (square caps included).
    for (int i = 0; i < 60; ++i) {
        QPainterPath line;
        const QLineF tick = tick_line(i, c, r);
        line.moveTo(tick.p1());
        line.lineTo(tick.p2());
        QPainterPathStroker stroker;
        stroker.setWidth(i % 5 == 0 ? 2.5 : 1.0);
        stroker.setCapStyle(Qt::SquareCap);
        const QPainterPath stroke = stroker.createStroke(line);
        for (const Ink& ink : inks) {
            QVERIFY2(!stroke.intersects(QRectF(ink.rect.adjusted(-1, -1, 1, 1))),
                     qPrintable(ink.what + u" "_s + describe(ink.rect) + u" reaches tick "_s +
                                QString::number(i)));
        }
    }
}

void TestFaceTextFit::badge_texts_data() {
    QTest::addColumn<FaceKind>("face");
    QTest::addColumn<double>("scale");
    for (const FaceKind face : {FaceKind::Digital, FaceKind::Analog})
        for (const double scale : kPresets)
            QTest::addRow("%s, %d%%", face == FaceKind::Digital ? "card" : "dial",
                          int(scale * 100 + 0.5))
                << face << scale;
}

// Every badge text is whole and inside its pill at every size; on the card the pill hides the
// whole header tag of every theme, and on the dial it stays inside the dial, off the numerals.
void TestFaceTextFit::badge_texts() {
    QFETCH(FaceKind, face);
    QFETCH(double, scale);
    const QSize size = window_size_for(face, scale);
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    const double s = badge_scale(rect, face);

    // What the pill must cover on the card, and must keep off on the dial.
    QList<Ink> covered;
    QList<Ink> kept_off;
    if (face == FaceKind::Digital) {
        const DigitalLayout layout = digital_layout(rect);
        for (const auto& [key, theme] : DIGITAL_THEMES) {
            Ink tag = ink_of(u"the header tag of "_s + key, digital_header_text(theme.name),
                             sized(theme.font_family, layout.header_point_size, QFont::Bold),
                             layout.header, Qt::AlignLeft | Qt::AlignVCenter, size);
            // A thin face's tag takes a second pass a pixel to the right.
            tag.rect.adjust(0, 0, 1, 0);
            covered.append(tag);
        }
    } else {
        const AnalogGeometry geometry = analog_geometry(rect);
        for (const auto& [key, theme] : ANALOG_THEMES) {
            for (const DateWindow date : {DateWindow::Shown, DateWindow::Hidden}) {
                for (const DialText& numeral :
                     dial_numerals(geometry.center, geometry.dial_radius, theme, date))
                    kept_off.append(ink_of(numeral.text + u" of "_s + key, numeral.text,
                                           numeral.font, numeral.box, Qt::AlignCenter, size));
            }
        }
        QVERIFY(!kept_off.isEmpty());
    }

    for (const QString& text : every_badge_text()) {
        const BadgeLayout layout = fitted_badge_layout(rect, face, text);
        const QString what = u"\""_s + text + u"\" in "_s + describe(layout.box);
        QVERIFY2(!layout.elided, qPrintable(what + u" is elided"_s));
        QVERIFY2(layout.lines.size() <= 2, qPrintable(what));
        QCOMPARE(without_breaks(layout.text()), without_breaks(text));
        QVERIFY2(layout.box.height() >= BADGE_HEIGHT * s - 1e-9, qPrintable(what));
        QVERIFY2(std::abs(layout.border_width - BADGE_BORDER_WIDTH * s) < 1e-9, qPrintable(what));

        QPainterPath pill;
        pill.addRoundedRect(layout.box, layout.corner_radius, layout.corner_radius);
        QPainterPath inside;
        const double b = layout.border_width;
        inside.addRoundedRect(layout.box.adjusted(b, b, -b, -b), layout.corner_radius - b,
                              layout.corner_radius - b);
        const Ink ink = ink_of(what, layout.text(), badge_font(layout.point_size), layout.box,
                               Qt::AlignCenter, size);
        QVERIFY2(inside.contains(QRectF(ink.rect)),
                 qPrintable(what + u": glyphs "_s + describe(ink.rect) + u" reach the border"_s));

        if (face == FaceKind::Digital) {
            QPainterPath card;
            card.addRoundedRect(face_card(rect), CARD_CORNER_RADIUS, CARD_CORNER_RADIUS);
            QVERIFY2(card.contains(pill), qPrintable(what + u" leaves the card"_s));
            for (const Ink& tag : covered)
                QVERIFY2(inside.contains(QRectF(tag.rect)),
                         qPrintable(what + u" leaves part of "_s + tag.what + u" "_s +
                                    describe(tag.rect) + u" uncovered"_s));
            continue;
        }
        const AnalogGeometry geometry = analog_geometry(rect);
        const double reach = geometry.dial_radius + 1e-6;
        for (const QPointF& point : pill.toFillPolygon())
            QVERIFY2(QLineF(geometry.center, point).length() <= reach,
                     qPrintable(what + u" reaches over the bezel"_s));
        for (const Ink& numeral : kept_off)
            QVERIFY2(!pill.intersects(QRectF(numeral.rect.adjusted(-1, -1, 1, 1))),
                     qPrintable(what + u" covers "_s + numeral.what));
    }
}

VELVIX_TEST_MAIN(TestFaceTextFit, QGuiApplication)
#include "tst_face_text_fit.moc"
