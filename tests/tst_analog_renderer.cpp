#include "support/analog_dial.h"
#include "support/test_home.h"

#include "velvix/core/face_kind.h"
#include "velvix/core/identity.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_geometry.h"
#include "velvix/faces/analog_renderer.h"
#include "velvix/faces/font_substitutes.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/base_theme.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTransform>

#include <cmath>
#include <functional>
#include <numbers>

using namespace velvix;
using namespace velvix::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(velvix::AnalogTheme)
Q_DECLARE_METATYPE(velvix::Gear)
Q_DECLARE_METATYPE(velvix::TimeSnapshot)

namespace {

// The bezel radius R of the default window.
constexpr qreal kR = 122;

// Works on a copy so that the colours and flags of the named theme stay while the dial style alone
// changes. Tests use it to tell what follows the style from what follows the theme.
AnalogTheme with_style(const char* key, const char* dial_style) {
    AnalogTheme copy = theme(key);
    copy.dial_style = QString::fromLatin1(dial_style);
    return copy;
}

// The default size is the one kCenter, kR and kr are computed for; a test that changes it can't
// use those constants or along_hand. Many tests switch the second hand or the date off so that
// neither covers a probed pixel.
struct FaceOptions {
    QSize size{260, 260};
    bool show_seconds = true;
    bool smooth_seconds = true;
    bool show_date = true;
};

// Probed as unpremultiplied ARGB, so a half-covered pixel over a transparent corner still
// reads as the colour that was drawn there.
QImage render_face(const AnalogTheme& face_theme, const TimeSnapshot& snapshot,
                   const FaceOptions& options = {}) {
    // Painted premultiplied, a format QPainter handles natively, and converted once at the end for
    // probing.
    QImage image(options.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without this fill the corners outside the bezel
    // would not read as transparent.
    image.fill(Qt::transparent);
    {
        // The inner scope destroys the painter, and so finishes the painting, before the image is
        // converted.
        QPainter painter(&image);
        AnalogRenderer::render(painter, QRectF(QPointF(0, 0), QSizeF(options.size)), snapshot,
                               face_theme, options.show_seconds, options.smooth_seconds,
                               options.show_date);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Maps a point to the pixel that contains it: x = 8.5 lies in column 8, and so does x = 8.0. The
// point must lie inside the image.
QRgb pixel(const QImage& image, const QPointF& point) {
    return image.pixel(static_cast<int>(std::floor(point.x())),
                       static_cast<int>(std::floor(point.y())));
}

// The tolerance applies to each channel on its own. A pixel must also be practically opaque, so a
// transparent or half-covered one does not count even if its colour matches.
bool carries(QRgb observed, const QColor& expected, int tolerance = 3) {
    return qAlpha(observed) >= 252 && std::abs(qRed(observed) - expected.red()) <= tolerance &&
           std::abs(qGreen(observed) - expected.green()) <= tolerance &&
           std::abs(qBlue(observed) - expected.blue()) <= tolerance;
}

// Returns a QByteArray because QVERIFY2 wants a const char*, to which it converts; the temporary
// lives until the end of the checking expression.
QByteArray describe(QRgb value) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(qRed(value))
        .arg(qGreen(value))
        .arg(qBlue(value))
        .arg(qAlpha(value))
        .toLatin1();
}

// How far a pixel went from what lay under it toward a drawn colour: 0 untouched, 1 fully
// covered. Antialiased thin lines land in between.
qreal coverage(QRgb observed, QRgb under, const QColor& drawn) {
    // The change from under to observed is projected onto the line from under to drawn. With black
    // below and (200, 0, 0) drawn, an observed (100, 0, 0) gives 100 * 200 / 40000 = 0.5. Alpha
    // plays no part.
    const qreal dr = drawn.red() - qRed(under);
    const qreal dg = drawn.green() - qGreen(under);
    const qreal db = drawn.blue() - qBlue(under);
    const qreal along = (qRed(observed) - qRed(under)) * dr +
                        (qGreen(observed) - qGreen(under)) * dg +
                        (qBlue(observed) - qBlue(under)) * db;
    // The divisor is the squared distance between the two colours, so the drawn colour must differ
    // from the one below it. The result is not clamped: a colour beyond the drawn one gives more
    // than 1, a change the other way less than 0.
    return along / (dr * dr + dg * dg + db * db);
}

// The point at distance rho along a hand's angle, 0 at 12 o'clock, clockwise.
QPointF along_hand(qreal rho, qreal clock_degrees) {
    // Image y grows downward, hence the minus before the cosine: 0 degrees gives (0, -rho),
    // straight up, and 90 degrees gives (rho, 0), to the right.
    const qreal a = clock_degrees * std::numbers::pi / 180.0;
    return kCenter + QPointF(rho * std::sin(a), -rho * std::cos(a));
}

// Counts rather than stops at the first hit, so callers can ask for none at all or for a minimum
// that a few chance pixels would not reach.
int count_carrying(const QImage& image, const QRect& region, const QColor& color,
                   int tolerance = 3) {
    int count = 0;
    // QRect::bottom() and right() name the last row and column inside the rectangle, so both loops
    // include them.
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x)
            count += carries(image.pixel(x, y), color, tolerance) ? 1 : 0;
    }
    return count;
}

// Checks a boxed text against the same text drawn alone with the given font: every pixel
// the glyphs cover fully must carry the text colour in the face, and inside `region` no
// pixel outside the glyphs may carry it, except where `drawn_elsewhere` says another figure
// in that colour lies. A wrong string, font, size or box fails both ways.
void verify_text(const QImage& face, const QRectF& box, const QFont& font, const QColor& color,
                 const QString& text, const QRect& region,
                 const std::function<bool(int, int)>& drawn_elsewhere = {}) {
    // The reference has the face's full size, so the same box and the same (x, y) mean the same
    // place in both images, including the fractional part of the box that shifts the antialiasing.
    QImage reference(face.size(), QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::transparent);
    {
        QPainter painter(&reference);
        // Glyph edges depend on these hints, so the reference sets them itself instead of relying
        // on the painter's defaults.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(box, Qt::AlignCenter, text);
    }
    int solid = 0;
    int matched = 0;
    int stray = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const int alpha = qAlpha(reference.pixel(x, y));
            // The tolerance is 6 here, wider than the default 3, and applies both to the glyph
            // pixels and to the search for strays.
            const bool face_has_color = carries(face.pixel(x, y), color, 6);
            // Pixels with an alpha from 1 to 249 are glyph edges. Their colour in the face is a
            // blend with the dial, so they count neither as a match nor as a stray.
            if (alpha >= 250) {
                ++solid;
                matched += face_has_color ? 1 : 0;
            } else if (alpha == 0 && face_has_color &&
                       !(drawn_elsewhere && drawn_elsewhere(x, y))) {
                ++stray;
            }
        }
    }
    // Guards against an empty check: with no solid pixel at all, 0 >= 0 would let the next test
    // pass for any face.
    QVERIFY2(solid >= 8, qPrintable(QStringLiteral("reference of \"%1\" too thin").arg(text)));
    // Integer arithmetic rounds the demand down: of 50 solid pixels, 50 * 97 / 100 = 48 must
    // match.
    QVERIFY2(
        matched >= solid * 97 / 100,
        qPrintable(
            QStringLiteral("\"%1\": %2 of %3 glyph pixels").arg(text).arg(matched).arg(solid)));
    // One stray pixel is tolerated. A failing check here returns from this helper and not from the
    // test that called it, so a caller's loop goes on to its next text.
    QVERIFY2(
        stray <= 1,
        qPrintable(QStringLiteral("\"%1\": %2 pixels outside the glyphs").arg(text).arg(stray)));
}

// The size is in points, not pixels, in line with the sizes dial_font_sizes is tested for.
QFont bold(const char* family, int point_size) {
    return QFont(QString::fromLatin1(family), point_size, QFont::Bold);
}

// QFETCH without a local variable, for columns read once.
template <typename T> T column(const char* name) {
    // qData gives an untyped pointer into the current row, so T must be exactly the type the
    // column was added with: a column of qreal can't be read as int.
    return *static_cast<T*>(QTest::qData(name, qMetaTypeId<T>()));
}

} // namespace

class TestAnalogRenderer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // From here on the slots paint into images and judge pixels, so their expectations allow for
    // antialiasing.
    void small_faces_draw_nothing_data();
    void small_faces_draw_nothing();
    void bezel_data();
    void bezel();
    void hands_data();
    void hands();
    void second_hand_modes_data();
    void second_hand_modes();
    void second_hand_ends_on_whole_pixels();
    void date_window_data();
    void date_window();
    void date_digits_data();
    void date_digits();
    void numerals_data();
    void numerals();
    void date_window_takes_the_three_data();
    void date_window_takes_the_three();
    void numerals_absent_data();
    void numerals_absent();
    void numerals_grow_with_the_dial();
    void brand_text_data();
    void brand_text();
    void complication_pixels_data();
    void complication_pixels();
    void vector_hud();
    void blueprint_grid();
    void single_gear_rotation_data();
    void single_gear_rotation();
    void gears_turn_in_the_face();
    void mini_display_data();
    void mini_display();
};

void TestAnalogRenderer::initTestCase() {
    // Qt Test runs this slot before the others, so the face and the reference glyphs in
    // verify_text are both drawn with the substitutes in place.
    register_font_substitutes();
}

// The limit lies just above R = 10, with R taken from the shorter side: 36 gives 18 - 8 = 10 and
// draws nothing, 37 gives 10.5 and draws. The long side of a 300 x 30 window does not help.
void TestAnalogRenderer::small_faces_draw_nothing_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("draws");

    QTest::newRow("36 x 36 (R = 10)") << QSize(36, 36) << false;
    QTest::newRow("36 x 200, shorter side 36") << QSize(36, 200) << false;
    QTest::newRow("300 x 30") << QSize(300, 30) << false;
    QTest::newRow("37 x 37 (R = 10.5) draws") << QSize(37, 37) << true;
}

void TestAnalogRenderer::small_faces_draw_nothing() {
    QFETCH(QSize, size);
    FaceOptions options;
    options.size = size;
    const QImage face = render_face(theme("classic_swiss"), at(10, 9, 30, 250), options);
    // A single pixel with any alpha counts as painted, so a stray dot on a face that should be
    // empty fails the row.
    int painted = 0;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x)
            painted += qAlpha(face.pixel(x, y)) != 0 ? 1 : 0;
    }
    QCOMPARE(painted > 0, column<bool>("draws"));
}

// Rows come from the theme list itself, so a newly added built-in theme is checked without a
// change here.
void TestAnalogRenderer::bezel_data() {
    QTest::addColumn<QString>("key");
    for (const QString& key : get_analog_theme_keys())
        QTest::newRow(qPrintable(key)) << key;
}

void TestAnalogRenderer::bezel() {
    QFETCH(QString, key);
    const AnalogTheme& face_theme = get_analog_theme(key);
    const QImage face = render_face(face_theme, at(10, 9, 30, 250));

    // On the anti-diagonal the bezel gradient stands at its middle stop, the plain colour;
    // midway between the dial's edge and the inside of the bezel's outline.
    const qreal rho = (kr + 0.5 + kR - face_theme.dial_border_width / 2.0) / 2;
    const QPointF ring = kCenter + QPointF(-rho, rho) / std::numbers::sqrt2;
    QVERIFY2(carries(pixel(face, ring), QColor::fromString(face_theme.bezel_color)),
             describe(pixel(face, ring)));

    // The outline straddles R; the pixel just inside R at 9 o'clock lies under the pen.
    const QPointF outline(kC - kR + 0.5, kC);
    QVERIFY2(carries(pixel(face, outline), QColor::fromString(face_theme.dial_border_color)),
             describe(pixel(face, outline)));

    // The dial's gradient reaches its end colour at 0.85 r. At 117 degrees (between two
    // ticks) no hand, numeral or complication covers that point on any built-in face.
    const QPointF dial = along_hand(0.85 * kr, 117);
    QVERIFY2(carries(pixel(face, dial), QColor::fromString(face_theme.dial_bg_end)),
             describe(pixel(face, dial)));

    // Outside the bezel the window stays transparent.
    QCOMPARE(qAlpha(face.pixel(2, 130)), 0);
    QCOMPARE(qAlpha(face.pixel(257, 130)), 0);
}

void TestAnalogRenderer::hands_data() {
    QTest::addColumn<QString>("key");
    // At 10:09:30.250 the hands stand at 304.75, 57 and 181.5 degrees, well apart.
    QTest::newRow("classic_swiss") << u"classic_swiss"_s;
    QTest::newRow("modern_minimal") << u"modern_minimal"_s;
    QTest::newRow("dark_vector") << u"dark_vector"_s;
    QTest::newRow("luxury_chronograph") << u"luxury_chronograph"_s;
}

// Probes each hand at half its length, where the hour and minute hands still have their full
// width, and does the same on the opposite side of C.
void TestAnalogRenderer::hands() {
    QFETCH(QString, key);
    const AnalogTheme& face_theme = get_analog_theme(key);
    const QImage face = render_face(face_theme, at(10, 9, 30, 250));

    const struct {
        const char* name;
        qreal length;
        qreal angle;
        QString color;
    } hands[] = {
        {"hour", 0.55 * kR, 304.75, face_theme.hour_hand_color},
        {"minute", 0.78 * kR, 57.0, face_theme.minute_hand_color},
        {"second", 0.84 * kR, 181.5, face_theme.second_hand_color},
    };
    for (const auto& hand : hands) {
        const QPointF inside = along_hand(0.5 * hand.length, hand.angle);
        QVERIFY2(carries(pixel(face, inside), QColor::fromString(hand.color)),
                 qPrintable(QString::fromLatin1(hand.name) + u' ' +
                            QString::fromLatin1(describe(pixel(face, inside)))));
        // The hands point one way only: the opposite point is free of their colour.
        const QPointF opposite = along_hand(0.5 * hand.length, hand.angle + 180);
        QVERIFY2(!carries(pixel(face, opposite), QColor::fromString(hand.color), 10), hand.name);
    }

    // The cap is drawn over all three, with its own gradient at its 0.7 stop.
    const QPointF cap = kCenter + QPointF(0.7 * 0.08 * kR / std::numbers::sqrt2,
                                          0.7 * 0.08 * kR / std::numbers::sqrt2);
    QVERIFY2(carries(pixel(face, cap), QColor::fromString(face_theme.center_cap_color), 12),
             describe(pixel(face, cap)));
}

void TestAnalogRenderer::second_hand_modes_data() {
    QTest::addColumn<bool>("show_seconds");
    QTest::addColumn<bool>("smooth_seconds");
    QTest::addColumn<qreal>("sweep");
    QTest::addColumn<qreal>("step");

    // 51 px below C the sweeping hand (181.5 degrees) lies on column 128 and the stepping
    // hand (180 degrees) on columns 129 and 130.
    QTest::newRow("sweeping") << true << true << 1.0 << 0.0;
    QTest::newRow("stepping") << true << false << 0.0 << 0.9;
    QTest::newRow("hidden") << false << true << 0.0 << 0.0;
}

void TestAnalogRenderer::second_hand_modes() {
    QFETCH(bool, show_seconds);
    QFETCH(bool, smooth_seconds);
    QFETCH(qreal, sweep);
    QFETCH(qreal, step);

    const AnalogTheme& face_theme = theme("classic_swiss");
    const QColor red = QColor::fromString(face_theme.second_hand_color);
    // The same face without its second hand serves as the background, so the measured coverage
    // stems from that hand alone, not from the dial or the other hands.
    FaceOptions bare;
    bare.show_seconds = false;
    const QImage under = render_face(face_theme, at(10, 9, 30, 250), bare);
    FaceOptions options;
    options.show_seconds = show_seconds;
    options.smooth_seconds = smooth_seconds;
    const QImage face = render_face(face_theme, at(10, 9, 30, 250), options);

    // Row 181 is below the cap, which ends 9.76 pixels from C, and within the hand's length. The
    // sample time puts the hour and minute hands in the upper half, away from this row.
    const int row = static_cast<int>(kC) + 51;
    QVERIFY(std::abs(coverage(face.pixel(128, row), under.pixel(128, row), red) - sweep) < 0.1);
    QVERIFY(std::abs(coverage(face.pixel(130, row), under.pixel(130, row), red) - step) < 0.1);

    // The cap is drawn in the hidden mode as well, and in the other two it covers the second hand.
    const QPointF cap = kCenter + QPointF(0, 0.7 * 0.08 * kR);
    QVERIFY(carries(pixel(face, cap), QColor::fromString(face_theme.center_cap_color), 12));
}

void TestAnalogRenderer::second_hand_ends_on_whole_pixels() {
    // At 12:00:00 the hand is upright on column 130. Its ends, 0.22 L = 22.55 below C and
    // L = 102.48 above, are cut to 22 and 102 before drawing; the square caps add 0.9 px.
    const AnalogTheme& face_theme = theme("classic_swiss");
    const QColor red = QColor::fromString(face_theme.second_hand_color);
    FaceOptions bare;
    bare.show_seconds = false;
    const QImage under = render_face(face_theme, at(12, 0), bare);
    const QImage face = render_face(face_theme, at(12, 0));
    // An upright line at x = 130 falls on the border between columns 129 and 130 and covers 0.9 of
    // each, so either column could be measured.
    const auto cover = [&](int y) {
        return coverage(face.pixel(129, y), under.pixel(129, y), red);
    };

    // The upper end lies at 130 - 102 - 0.9 = 27.1, which fills most of row 27 and leaves row 26
    // free. Without the cut to whole pixels it would lie at 26.62 and tint row 26.
    QVERIFY(cover(27) > 0.6);
    QVERIFY(cover(26) < 0.1);
    // Likewise at the tail: 130 + 22 + 0.9 = 152.9 ends within row 152, while an uncut 22.55 would
    // reach 153.45.
    QVERIFY(cover(152) > 0.6);
    QVERIFY(cover(153) < 0.1);
}

// The window needs both the setting and a dial style other than the maker's. The copy without the
// bars flag shows that the style alone suppresses it.
void TestAnalogRenderer::date_window_data() {
    QTest::addColumn<AnalogTheme>("face");
    QTest::addColumn<bool>("show_date");
    QTest::addColumn<bool>("present");

    QTest::newRow("classic with date") << theme("classic_swiss") << true << true;
    QTest::newRow("classic without date") << theme("classic_swiss") << false << false;
    QTest::newRow("quorvane never") << theme("quorvane_chronometer") << true << false;
    AnalogTheme quorvane_style = theme("quorvane_chronometer");
    quorvane_style.has_quorvane_bars = false;
    QTest::newRow("quorvane style without bars flag") << quorvane_style << true << false;
    QTest::newRow("over the 3 o'clock sub-dial") << theme("luxury_chronograph") << true << true;
    QTest::newRow("blueprint with date") << theme("blueprint") << true << true;
    QTest::newRow("blueprint without date") << theme("blueprint") << false << false;
}

void TestAnalogRenderer::date_window() {
    QFETCH(AnalogTheme, face);
    QFETCH(bool, show_date);
    QFETCH(bool, present);
    FaceOptions options;
    options.show_seconds = false;
    options.show_date = show_date;
    const QImage image = render_face(face, at(10, 9), options);

    // Written out from the fractions instead of calling date_window_rect, so an error in that
    // function would show here too. The box starts at (177.1, 121.0) and measures 24.7 x 18.0.
    const QRectF box(kC + 0.42 * kr, kC - 0.08 * kr, 0.22 * kr, 0.16 * kr);
    const QColor fill = QColor::fromString(u"#0B0F19"_s);
    // 2.5 pixels in from the corner is past the frame's pen and still beside the digits, so the
    // plain fill should show.
    const QPointF inner_corner = box.topLeft() + QPointF(2.5, 2.5);
    QCOMPARE(carries(pixel(image, inner_corner), fill), present);
    QCOMPARE(carries(pixel(image, box.bottomLeft() + QPointF(2.5, -2.5)), fill), present);
    if (!present)
        return;

    // The frame's pen straddles the left edge; the pixel inside it is mostly frame.
    const QPointF frame(box.left() + 0.5, kC);
    const qreal toward_accent =
        coverage(pixel(image, frame), fill.rgba(), QColor::fromString(face.accent_color));
    // The upper bound matters as well: a frame in a colour stronger than the accent would project
    // to more than 1.
    QVERIFY2(toward_accent > 0.5 && toward_accent < 1.05, describe(pixel(image, frame)));
}

void TestAnalogRenderer::date_digits_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");

    // Themes without numerals: the III of the Roman dials overlaps the window's right end.
    QTest::newRow("single digit gets a leading zero") << u"modern_minimal"_s << 7 << u"07"_s;
    QTest::newRow("31") << u"blueprint"_s << 31 << u"31"_s;
    QTest::newRow("10 over a sub-dial") << u"luxury_chronograph"_s << 10 << u"10"_s;
}

void TestAnalogRenderer::date_digits() {
    QFETCH(QString, key);
    QFETCH(int, day);
    QFETCH(QString, text);
    const AnalogTheme& face_theme = get_analog_theme(key);
    FaceOptions options;
    options.show_seconds = false;
    const QImage face = render_face(face_theme, at(10, 9, 0, 0, day), options);

    // The box stays fractional, because AlignCenter places the glyphs from its exact centre;
    // rounding it could shift the reference by part of a pixel.
    const QRectF box(kC + 0.42 * kr, kC - 0.08 * kr, 0.22 * kr, 0.16 * kr);
    // The size follows the box height: 0.65 * 0.16 * 112.24 = 11.67, cut to 11 points. The region
    // is pulled in by 2 pixels to leave the frame out of the search for strays.
    verify_text(face, box, bold("Consolas", static_cast<int>(0.65 * 0.16 * kr)),
                QColor::fromString(face_theme.hour_marker_color), text,
                box.toAlignedRect().adjusted(2, 2, -2, -2));
}

void TestAnalogRenderer::numerals_data() {
    QTest::addColumn<AnalogTheme>("face");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<qreal>("distance");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("point_size");
    QTest::addColumn<QString>("color");

    // Clockwise from 12, the same order as the offsets in numerals(); the two lists are matched by
    // index.
    const QStringList roman = {u"XII"_s, u"III"_s, u"VI"_s, u"IX"_s};
    QTest::newRow("classic") << theme("classic_swiss") << roman << 0.68 << u"Times New Roman"_s
                             << 15 << theme("classic_swiss").hour_marker_color;
    QTest::newRow("steampunk") << theme("steampunk_gear") << roman << 0.68 << u"Georgia"_s << 15
                               << theme("steampunk_gear").hour_marker_color;
    // Separates the two sources: the font family follows the dial style, while the colour remains
    // that of the theme.
    QTest::newRow("steampunk style on classic colours")
        << with_style("classic_swiss", "steampunk") << roman << 0.68 << u"Georgia"_s << 15
        << theme("classic_swiss").hour_marker_color;
    QTest::newRow("quorvane") << theme("quorvane_chronometer")
                              << QStringList{u"12"_s, u"3"_s, u"6"_s, u"9"_s} << 0.72
                              << u"Segoe UI"_s << 14 << u"#FFFFFF"_s;
}

void TestAnalogRenderer::numerals() {
    QFETCH(AnalogTheme, face);
    QFETCH(QStringList, texts);
    QFETCH(qreal, distance);
    QFETCH(QString, family);
    QFETCH(int, point_size);
    QFETCH(QString, color);
    FaceOptions options;
    options.show_seconds = false;
    // The date digits share the numerals' colour and sit inside the III box.
    options.show_date = false;
    const QImage image = render_face(face, at(10, 9), options);
    const QFont font(family, point_size, QFont::Bold);

    // Points at 12, 3, 6 and 9 o'clock, each in a fixed 40 x 30 box.
    const QPointF offsets[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int i = 0; i < 4; ++i) {
        const QPointF point = kCenter + offsets[i] * distance * kr;
        const QRectF box(point - QPointF(20, 15), QSizeF(40, 30));
        // Stay clear of the hour tick, which has the numerals' colour on most dials, and on
        // the maker's dial of the brand text under "12" and the footer under "6".
        QRect region = box.toAlignedRect();
        // The hour tick begins at 0.82 * 112.24 = 92.04 from C. Stopping 3 pixels short, at 89,
        // keeps its antialiased end out of the region.
        const int tick_start = static_cast<int>(0.82 * kr) - 3;
        switch (i) {
        case 0:
            // Only the region shrinks; the box handed to verify_text keeps its full size, since it
            // decides where the text is centred. Here the region starts at row 130 - 89 = 41.
            region.setTop(static_cast<int>(kC) - tick_start);
            if (face.dial_style == u"quorvane"_s)
                region.setBottom(static_cast<int>(kC - 0.74 * kr) + 4);
            break;
        case 1:
            region.setRight(static_cast<int>(kC) + tick_start);
            break;
        case 2:
            region.setBottom(static_cast<int>(kC) + tick_start);
            // Replaces the limit set just above with a tighter one: row 212 instead of 219.
            if (face.dial_style == u"quorvane"_s)
                region.setBottom(static_cast<int>(kC + 0.74 * kr) - 1);
            break;
        default:
            region.setLeft(static_cast<int>(kC) - tick_start);
            break;
        }
        verify_text(image, box, font, QColor::fromString(color), texts[i], region);
    }
}

void TestAnalogRenderer::date_window_takes_the_three_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("show_date");
    QTest::addColumn<QStringList>("texts");

    // Both lists run clockwise, and the comparison below is by order as well as content: hiding
    // the III must not disturb the other three.
    const QStringList roman = {u"XII"_s, u"III"_s, u"VI"_s, u"IX"_s};
    const QStringList roman_without_iii = {u"XII"_s, u"VI"_s, u"IX"_s};
    QTest::newRow("classic with the date") << u"classic_swiss"_s << true << roman_without_iii;
    QTest::newRow("classic without the date") << u"classic_swiss"_s << false << roman;
    QTest::newRow("steampunk with the date") << u"steampunk_gear"_s << true << roman_without_iii;
    // The maker's dial never shows the date window, so its 3 stays.
    QTest::newRow("maker's dial keeps its 3")
        << u"quorvane_chronometer"_s << true << QStringList{u"12"_s, u"3"_s, u"6"_s, u"9"_s};
}

void TestAnalogRenderer::date_window_takes_the_three() {
    QFETCH(QString, key);
    QFETCH(bool, show_date);
    QFETCH(QStringList, texts);
    const AnalogTheme& face_theme = get_analog_theme(key);
    // dial_numerals takes the final decision, not the setting: on the maker's dial the setting may
    // be on while the window is still Hidden.
    const DateWindow window =
        shows_date_window(face_theme, show_date) ? DateWindow::Shown : DateWindow::Hidden;
    QStringList shown;
    for (const DialText& numeral : dial_numerals(kCenter, kr, face_theme, window))
        shown.append(numeral.text);
    QCOMPARE(shown, texts);

    // On the face, the numeral's colour shows right of the date window only with the III.
    FaceOptions options;
    options.show_seconds = false;
    options.show_date = show_date;
    const QImage face = render_face(face_theme, at(9, 15), options);
    // A strip between the window's right edge at 0.64 r and about 0.78 r, where the end of a
    // centred III would stick out. The minute hand at 9:15 crosses it, so its colour must stay
    // apart from the marker colour by more than the tolerance.
    const QRect beyond_window(static_cast<int>(kC + 0.64 * kr) + 2, static_cast<int>(kC) - 6,
                              static_cast<int>(0.14 * kr) - 4, 12);
    const QColor marker = QColor::fromString(face_theme.hour_marker_color);
    const bool has_three = texts.contains(u"III"_s);
    // Skipped for the maker's dial, which carries a "3" and no III, so has_three says nothing
    // about it.
    if (face_theme.dial_style != u"quorvane"_s)
        QCOMPARE(count_carrying(face, beyond_window, marker, 12) > 0, has_three);
}

void TestAnalogRenderer::numerals_absent_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("modern_minimal") << u"modern_minimal"_s;
    QTest::newRow("luxury_chronograph") << u"luxury_chronograph"_s;
    QTest::newRow("dark_vector") << u"dark_vector"_s;
    QTest::newRow("blueprint") << u"blueprint"_s;
}

void TestAnalogRenderer::numerals_absent() {
    QFETCH(QString, key);
    const AnalogTheme& face_theme = get_analog_theme(key);
    FaceOptions options;
    options.show_seconds = false;
    const QImage face = render_face(face_theme, at(10, 9), options);
    const QColor marker = QColor::fromString(face_theme.hour_marker_color);
    // The box covers rows 41 to 64 around the point 0.68 r above C. The 12 o'clock tick ends at
    // row 38 and the brand text starts near row 83, so neither can be taken for a numeral.
    const QRect xii(static_cast<int>(kC) - 18, static_cast<int>(kC - 0.68 * kr) - 12, 36, 24);
    const QRect ix(static_cast<int>(kC - 0.68 * kr) - 12, static_cast<int>(kC) - 12, 24, 24);
    QCOMPARE(count_carrying(face, xii, marker, 12), 0);
    QCOMPARE(count_carrying(face, ix, marker, 12), 0);

    // The same colours with the classic style do show numerals there.
    const QImage classic = render_face(with_style(qPrintable(key), "classic"), at(10, 9), options);
    // This is the counter-check for the zeros above: it shows that the region and colour would
    // catch a numeral if one were drawn.
    QVERIFY(count_carrying(classic, xii, marker, 12) > 10);
}

void TestAnalogRenderer::numerals_grow_with_the_dial() {
    // At scale 2.0 the 32-pt Roman numerals are wider and taller than the base 40 x 30 boxes;
    // the boxes grow with the dial (r / 112.24), so the numerals show whole and nothing
    // lands outside the grown box.
    FaceOptions options;
    options.size = QSize(520, 520);
    options.show_seconds = false;
    const qreal r = 231.84;
    // The growth factor is 231.84 / 112.24 = 2.07, so the box becomes about 83 x 62 pixels.
    const qreal k = r / kr;
    const AnalogTheme classic = theme("classic_swiss");
    const QImage face = render_face(classic, at(10, 9), options);
    // The same theme in the "minimal" style serves as the face without numerals. Around the XII,
    // pixels that differ between the two images then belong to the numeral.
    const QImage bare = render_face(with_style("classic_swiss", "minimal"), at(10, 9), options);

    const QPointF xii(260, 260 - 0.68 * r);
    const QRect box = QRectF(xii - QPointF(20, 15) * k, QSizeF(40, 30) * k).toAlignedRect();
    const QRect base_box = QRectF(xii - QPointF(20, 15), QSizeF(40, 30)).toAlignedRect();
    int inside = 0;
    int outside = 0;
    int beyond_base_box = 0;
    // The scan goes 10 rows and 15 columns beyond the grown box, so ink that spills over its edge
    // is seen.
    for (int y = box.top() - 10; y <= box.bottom() + 10; ++y) {
        for (int x = box.left() - 15; x <= box.right() + 15; ++x) {
            const bool differs = face.pixel(x, y) != bare.pixel(x, y);
            // One pixel of slack keeps antialiased edges from counting as outside.
            if (box.adjusted(-1, -1, 1, 1).contains(x, y))
                inside += differs ? 1 : 0;
            else
                outside += differs ? 1 : 0;
            // Counted independently of the other two: a pixel inside the grown box but beyond the
            // base box adds to both. A numeral clipped to 40 x 30 would leave this count near
            // zero.
            if (!base_box.adjusted(-1, -1, 1, 1).contains(x, y))
                beyond_base_box += differs ? 1 : 0;
        }
    }
    QVERIFY(inside > 100);
    QCOMPARE(outside, 0);
    QVERIFY(beyond_base_box > 100);
}

// brand_top is the upper edge of a box 20 pixels high, so the maker's brand, given by its centre,
// subtracts 10.
void TestAnalogRenderer::brand_text_data() {
    QTest::addColumn<AnalogTheme>("face");
    QTest::addColumn<qreal>("brand_top");
    QTest::addColumn<int>("brand_width");
    QTest::addColumn<bool>("footer");

    QTest::newRow("classic") << theme("classic_swiss") << kC - 0.42 * kr << 120 << false;
    QTest::newRow("blueprint") << theme("blueprint") << kC - 0.42 * kr << 120 << false;
    // The maker's brand sits between its "12" and the mini display, centred 0.58 r above C.
    QTest::newRow("quorvane") << theme("quorvane_chronometer") << kC - 0.58 * kr - 10 << 150
                              << true;
}

void TestAnalogRenderer::brand_text() {
    QFETCH(AnalogTheme, face);
    QFETCH(qreal, brand_top);
    QFETCH(int, brand_width);
    QFETCH(bool, footer);
    FaceOptions options;
    options.show_seconds = false;
    // At 9:15 both hands lie across the dial, clear of the brand text and the footer.
    const QImage image = render_face(face, at(9, 15), options);

    QFont brand_font = bold("Segoe UI", 8);
    // Letter spacing shifts each glyph after the first, so the reference has to use the same 1.2
    // pixels or the shapes would not line up.
    brand_font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    const QRectF brand_box(kC - brand_width / 2.0, brand_top, brand_width, 20);
    // Narrower than the text box and one pixel in from its top and bottom, so strays are looked
    // for close to the word and not across the whole dial.
    const QRect brand_region(static_cast<int>(kC) - 40, static_cast<int>(brand_top) + 1, 80, 18);
    verify_text(image, brand_box, brand_font, QColor::fromString(face.accent_color), u"VELVIX"_s,
                brand_region);

    const QColor footer_color = QColor::fromString(u"#93C5FD"_s);
    // Right under the mini display, clear of the "6" and its tick.
    const QRectF footer_box(kC - 90, kC - 0.235 * kr - 9, 180, 18);
    const QRect footer_region = footer_box.toAlignedRect();
    // The footer box reaches into the ring of minute ticks, which have the footer's colour.
    const auto on_tick_ring = [](int x, int y) {
        return QLineF(kCenter, QPointF(x + 0.5, y + 0.5)).length() > 0.89 * kr - 2;
    };
    if (footer) {
        verify_text(image, footer_box, bold("Segoe UI", 7), footer_color,
                    u"QUORVANE · "_s + company_domain().toUpper(), footer_region, on_tick_ring);
    } else {
        // The footer belongs to the maker's dial; on the others its colour must not appear in that
        // place.
        QCOMPARE(count_carrying(image, footer_region, footer_color, 12), 0);
    }
}

void TestAnalogRenderer::complication_pixels_data() {
    QTest::addColumn<AnalogTheme>("face");
    QTest::addColumn<QPointF>("probe"); // offset from C in units of r
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("tolerance");

    const QPointF nine_subdial(-0.44, 0);
    const QPointF six_subdial(0, 0.44);
    const QPointF large_gear(-0.28, -0.22);
    // 0.6 of the gear's radius lies outside the hub and inside the tooth roots at 0.8, so the body
    // colour shows there at any rotation.
    const QPointF large_gear_body = large_gear + QPointF(-0.6 * 0.35, 0);
    const QPointF small_gear(0.32, 0.25);
    const QPointF small_gear_body = small_gear + QPointF(0.6 * 0.26, 0);
    // Inside the large gear's body and inside the 9 o'clock sub-dial alike.
    const QPointF shared(-40 / kr, -8 / kr);
    const QColor hub = QColor::fromString(u"#1F150C"_s);
    // darker(110) divides the brightness by 1.1; the gear's body is expected in this shade and not
    // in the plain gear colour.
    const QColor large_body = QColor::fromString(u"#B45309"_s).darker(110);
    const QColor small_body = QColor::fromString(u"#78350F"_s).darker(110);
    const QColor bar_orange = QColor::fromString(u"#F97316"_s);
    // The same bars as in quorvane_bars, here in units of r, as the probes are. Writing the top as
    // 0.68 minus the height keeps the common base line visible.
    const QRectF bars[4] = {
        {-0.08, 0.68 - 0.16, 0.11, 0.16},
        {0.05, 0.68 - 0.28, 0.11, 0.28},
        {0.18, 0.68 - 0.42, 0.11, 0.42},
        {0.31, 0.68 - 0.58, 0.11, 0.58},
    };

    const AnalogTheme& luxury = theme("luxury_chronograph");
    QTest::newRow("sub-dial fill at 9")
        << luxury << nine_subdial << QColor(0x1E, 0x1E, 0x28) << true << 4;
    QTest::newRow("sub-dial fill at 6")
        << luxury << six_subdial << QColor(0x1E, 0x1E, 0x28) << true << 4;
    // This theme has no sub-dials of its own, so switching the flag on exercises the default fill.
    // An empty colour string, in the next case, must lead to the same default.
    AnalogTheme plain_subdials = theme("modern_minimal");
    plain_subdials.has_subdials = true;
    QTest::newRow("sub-dial fill without a colour")
        << plain_subdials << nine_subdial << QColor(0x1A, 0x1A, 0x24) << true << 4;
    AnalogTheme empty_subdial_color = luxury;
    empty_subdial_color.subdial_color = QString();
    QTest::newRow("an empty sub-dial colour counts as none")
        << empty_subdial_color << nine_subdial << QColor(0x1A, 0x1A, 0x24) << true << 4;
    QTest::newRow("no sub-dials on classic")
        << theme("classic_swiss") << nine_subdial << QColor(0x1A, 0x1A, 0x24) << false << 4;

    const AnalogTheme& steampunk = theme("steampunk_gear");
    QTest::newRow("large gear hub") << steampunk << large_gear << hub << true << 4;
    QTest::newRow("large gear body") << steampunk << large_gear_body << large_body << true << 4;
    QTest::newRow("small gear hub") << steampunk << small_gear << hub << true << 4;
    QTest::newRow("small gear body") << steampunk << small_gear_body << small_body << true << 4;
    QTest::newRow("large gear where a sub-dial would be")
        << steampunk << shared << large_body << true << 4;

    // The pixel counterpart of "sub-dials beat gears": the sub-dial must be there, and so must the
    // absence of each gear part, since painting both would satisfy the first check alone.
    AnalogTheme both = luxury;
    both.has_gears = true;
    QTest::newRow("sub-dials and gears: sub-dial fill")
        << both << nine_subdial << QColor(0x1E, 0x1E, 0x28) << true << 4;
    QTest::newRow("sub-dials and gears: sub-dial where the gear would be")
        << both << shared << QColor(0x1E, 0x1E, 0x28) << true << 4;
    QTest::newRow("sub-dials and gears: no gear body there")
        << both << shared << large_body << false << 4;
    QTest::newRow("sub-dials and gears: no large hub") << both << large_gear << hub << false << 4;
    QTest::newRow("sub-dials and gears: no small gear body")
        << both << small_gear_body << small_body << false << 4;
    QTest::newRow("sub-dials and gears: no large gear body")
        << both << large_gear_body << large_body << false << 4;

    const AnalogTheme& quorvane = theme("quorvane_chronometer");
    for (int i = 0; i < 4; ++i) {
        QTest::addRow("bar %d middle", i)
            << quorvane << bars[i].center() << bar_orange << true << 4;
    }
    // The pixel holding the sun's centre lies a little out along its gradient.
    QTest::newRow("sun disc centre")
        << quorvane << QPointF(0.365, 0.68 - 0.67) << QColor(0xFD, 0xE0, 0x47) << true << 16;
    // Halfway along the wing's gradient, at its middle stop.
    QTest::newRow("copper wing") << quorvane << QPointF(0.5, 0) << QColor(0xB4, 0x53, 0x09) << true
                                 << 4;
    // The mirror image of the probe above must not have the wing's colour, so a wing drawn
    // symmetrically about C would fail.
    QTest::newRow("wing bulges less to the left")
        << quorvane << QPointF(-0.5, 0) << QColor(0xB4, 0x53, 0x09) << false << 4;
    AnalogTheme quorvane_style = quorvane;
    quorvane_style.has_quorvane_bars = false;
    QTest::newRow("quorvane style without the flag still has bars")
        << quorvane_style << bars[3].center() << bar_orange << true << 4;
    // The flag must win over the gears in the painted face too, with a bar present and the gear's
    // hub gone.
    AnalogTheme bars_on_gears = steampunk;
    bars_on_gears.has_quorvane_bars = true;
    QTest::newRow("bars flag beats gears: bar")
        << bars_on_gears << bars[1].center() << bar_orange << true << 4;
    QTest::newRow("bars flag beats gears: no hub")
        << bars_on_gears << large_gear << hub << false << 4;
    QTest::newRow("no bars on classic")
        << theme("classic_swiss") << bars[3].center() << bar_orange << false << 4;
}

void TestAnalogRenderer::complication_pixels() {
    QFETCH(AnalogTheme, face);
    QFETCH(QPointF, probe);
    QFETCH(QColor, color);
    QFETCH(bool, present);
    QFETCH(int, tolerance);
    FaceOptions options;
    options.show_seconds = false;
    options.show_date = false;
    // 7:05 keeps the hands away from every probe.
    const QImage image = render_face(face, at(7, 5), options);
    const QPointF point = kCenter + probe * kr;
    // Comparing with present lets one line serve both kinds of row: the colour has to be there, or
    // has to be missing.
    QVERIFY2(carries(pixel(image, point), color, tolerance) == present,
             describe(pixel(image, point)));
}

void TestAnalogRenderer::vector_hud() {
    // 261 x 261 puts C at (130.5, 130.5): whole-pixel lines truncate it to 130, so each
    // crosshair line straddles the pixel rows (or columns) 129 and 130 half and half.
    FaceOptions options;
    options.size = QSize(261, 261);
    options.show_seconds = false;
    options.show_date = false;
    // The shared constants fit the 260 window only, so centre and dial radius are worked out anew:
    // 0.92 * (130.5 - 8) = 112.7.
    const qreal c = 130.5;
    const qreal r = 0.92 * (261 / 2.0 - 8);
    const AnalogTheme& hud = theme("dark_vector");
    // Two faces that differ in the crosshair flag alone: what coverage measures between them is
    // the HUD and nothing else of the dial.
    AnalogTheme without = hud;
    without.has_crosshair = false;
    const QColor accent = QColor::fromString(hud.accent_color);
    // At 12:00 both hands point up, clear of the probes below and to the sides.
    const QImage face = render_face(hud, at(12, 0), options);
    const QImage under = render_face(without, at(12, 0), options);
    const auto cover = [&](int x, int y) {
        return coverage(face.pixel(x, y), under.pixel(x, y), accent);
    };

    // 0.6 r lies between the rings at 0.35 r and 0.65 r, so these columns meet the crosshair
    // without a ring. The neighbouring rows 128 and 131 show that the line is one pixel wide.
    for (const int x : {static_cast<int>(c - 0.6 * r), static_cast<int>(c + 0.6 * r)}) {
        QVERIFY(std::abs(cover(x, 129) - 0.5) < 0.15);
        QVERIFY(std::abs(cover(x, 130) - 0.5) < 0.15);
        QVERIFY(std::abs(cover(x, 128)) < 0.05);
        QVERIFY(std::abs(cover(x, 131)) < 0.05);
    }
    const int below = static_cast<int>(c + 0.6 * r);
    QVERIFY(std::abs(cover(129, below) - 0.5) < 0.15);
    QVERIFY(std::abs(cover(130, below) - 0.5) < 0.15);
    QVERIFY(std::abs(cover(131, below)) < 0.05);

    // Both rings are dashed: around each, some samples are inked and some fall in gaps.
    for (const qreal factor : {0.35, 0.65}) {
        int inked = 0;
        int gaps = 0;
        // With y pointing down, 100 to 169 degrees is the lower left quarter, away from the hands
        // and, by 10 degrees, from the crosshair lines.
        for (int degree = 100; degree < 170; ++degree) {
            const qreal a = degree * std::numbers::pi / 180.0;
            qreal best = 0;
            // The pixel nearest the ring, and its radial neighbour, share the stroke.
            for (const qreal d : {-0.5, 0.0, 0.5}) {
                const QPointF p(c + (factor * r + d) * std::cos(a),
                                c + (factor * r + d) * std::sin(a));
                const int x = static_cast<int>(std::floor(p.x()));
                const int y = static_cast<int>(std::floor(p.y()));
                best = std::max(best, cover(x, y));
            }
            // Samples between 0.05 and 0.4 are the soft ends of dashes and count on neither side,
            // so a solid ring fails for want of gaps and a missing one for want of ink.
            inked += best > 0.4 ? 1 : 0;
            gaps += best < 0.05 ? 1 : 0;
        }
        QVERIFY2(inked > 15,
                 qPrintable(QStringLiteral("ring %1: %2 inked").arg(factor).arg(inked)));
        QVERIFY2(gaps > 5, qPrintable(QStringLiteral("ring %1: %2 gaps").arg(factor).arg(gaps)));
    }
    // Between the rings, nothing.
    QVERIFY(std::abs(cover(static_cast<int>(c - 0.5 * r * 0.7071),
                           static_cast<int>(c + 0.5 * r * 0.7071))) < 0.05);
}

void TestAnalogRenderer::blueprint_grid() {
    FaceOptions options;
    options.show_seconds = false;
    options.show_date = false;
    const AnalogTheme& grid = theme("blueprint");
    AnalogTheme without = grid;
    without.has_blueprint_grid = false;
    const QColor line = QColor::fromString(u"#1E4976"_s);
    const QImage face = render_face(grid, at(12, 0), options);
    const QImage under = render_face(without, at(12, 0), options);
    const auto cover = [&](int x, int y) {
        return coverage(face.pixel(x, y), under.pixel(x, y), line);
    };

    // Lines sit at C + (-0.85 + 0.22 k) r truncated to whole pixels, so each straddles the
    // pixel before its position and the one at it. Row 170 and column 170 lie between lines.
    for (int k = 0; k < 8; ++k) {
        const int at_line = static_cast<int>(kC + (-0.85 + 0.22 * k) * kr);
        // Half a spacing, 0.11 r or 12.3 pixels, further on, as far as possible from both
        // neighbouring lines.
        const int between = static_cast<int>(kC + (-0.85 + 0.22 * k + 0.11) * kr);
        const QByteArray where = QByteArray::number(k);
        // Vertical lines are probed along row 170 and horizontal ones down column 170 with the
        // same numbers, because the window is square and C has equal coordinates.
        QVERIFY2(std::abs(cover(at_line - 1, 170) - 0.5) < 0.15, where);
        QVERIFY2(std::abs(cover(at_line, 170) - 0.5) < 0.15, where);
        QVERIFY2(std::abs(cover(between, 170)) < 0.05, where);
        QVERIFY2(std::abs(cover(170, at_line - 1) - 0.5) < 0.15, where);
        QVERIFY2(std::abs(cover(170, at_line) - 0.5) < 0.15, where);
        QVERIFY2(std::abs(cover(170, between)) < 0.05, where);
    }
    // No ninth line at +0.91 r.
    const int ninth = static_cast<int>(kC + 0.91 * kr);
    QVERIFY(std::abs(cover(ninth - 1, 170)) < 0.05);
    QVERIFY(std::abs(cover(ninth, 170)) < 0.05);

    // The grid is not clipped to the dial: over the transparent corner, the first line shows
    // in its own colour at half coverage, and the window between lines stays clear.
    const QRgb corner = face.pixel(34, 40);
    QVERIFY2(std::abs(qAlpha(corner) - 128) <= 8, describe(corner));
    QVERIFY2(std::abs(qRed(corner) - line.red()) <= 3 &&
                 std::abs(qGreen(corner) - line.green()) <= 3 &&
                 std::abs(qBlue(corner) - line.blue()) <= 3,
             describe(corner));
    // Also outside the bezel, but between the first and second lines; the pixel after it lies left
    // of the first line, before the grid begins.
    QCOMPARE(qAlpha(face.pixel(42, 38)), 0);
    QCOMPARE(qAlpha(face.pixel(31, 40)), 0);
}

void TestAnalogRenderer::single_gear_rotation_data() {
    QTest::addColumn<Gear>("gear");
    QTest::addColumn<int>("teeth");
    QTest::addColumn<QString>("color");
    QTest::newRow("large") << Gear::Large << 14 << u"#B45309"_s;
    QTest::newRow("small") << Gear::Small << 10 << u"#78350F"_s;
}

void TestAnalogRenderer::single_gear_rotation() {
    QFETCH(Gear, gear);
    QFETCH(int, teeth);
    QFETCH(QString, color);
    // Draws one gear on an empty canvas, so a change between two images comes from the rotation
    // and not from a dial or hands.
    const auto draw = [&](qreal seconds) {
        QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        AnalogRenderer::_draw_single_gear(painter, QPointF(80, 80), 60, teeth,
                                          gear_rotation(gear, seconds), color);
        // The painter must be finished before the image it paints on is converted and returned.
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    // A turned outline is rasterised a little differently even when it covers the same
    // shape, so only differences beyond antialiasing noise count.
    const auto differing = [](const QImage& a, const QImage& b) {
        int count = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                count += std::abs(qAlpha(p) - qAlpha(q)) > 48 || std::abs(qRed(p) - qRed(q)) > 48
                             ? 1
                             : 0;
            }
        }
        return count;
    };
    const QImage start = draw(0);
    const QImage half = draw(30.5);
    const QImage minute = draw(60);
    QVERIFY(differing(start, half) > 200);
    // After 60 s the gear has passed 28 whole pitches, so no pixel may differ beyond the noise
    // limit of 48.
    QCOMPARE(differing(start, minute), 0);

    // The painter comes back unturned: a later figure at the origin is not moved.
    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // 33 degrees is no whole number of pitches for either gear, so a rotation left behind on the
    // painter would be noticeable in its transform.
    AnalogRenderer::_draw_single_gear(painter, QPointF(80, 80), 60, teeth, 33, color);
    QCOMPARE(painter.transform(), QTransform());
    painter.end();

    // The hub stays at the centre whatever the rotation.
    const QColor hub = QColor::fromString(u"#1F150C"_s);
    // The probes end 19 pixels from the centre: column 98 reaches to 99, row 61 starts at 61.
    // Together with the centre they show a round hub, unaffected by the angle.
    for (const QImage* turned : {&start, &half}) {
        QVERIFY(carries(turned->pixel(80, 80), hub));
        QVERIFY(carries(turned->pixel(80 + 18, 80), hub));
        QVERIFY(carries(turned->pixel(80, 80 - 19), hub));
    }
}

void TestAnalogRenderer::gears_turn_in_the_face() {
    FaceOptions options;
    options.show_seconds = false;
    options.show_date = false;
    const AnalogTheme& steampunk = theme("steampunk_gear");
    // Compare only the tooth rings, which nothing but the gears changes between these times.
    const auto ring_difference = [&](const TimeSnapshot& a, const TimeSnapshot& b) {
        const QImage first = render_face(steampunk, a, options);
        const QImage second = render_face(steampunk, b, options);
        int differing = 0;
        for (const Gear gear : {Gear::Large, Gear::Small}) {
            // Only the centre and radius are used, so the time passed here is immaterial.
            const GearPlacement placement = gear_placement(gear, kCenter, kr, 0);
            for (int y = 0; y < 260; ++y) {
                for (int x = 0; x < 260; ++x) {
                    const qreal d = QLineF(placement.center, QPointF(x + 0.5, y + 0.5)).length();
                    // Tooth corners lie between 0.8 and 1.0 of the radius; the 2 pixels on either
                    // side take in the antialiased edges. Skipping the rest leaves the gear bodies
                    // and hubs, which look alike at any angle, out of the count.
                    if (d < 0.8 * placement.radius - 2 || d > placement.radius + 2)
                        continue;
                    const QRgb p = first.pixel(x, y);
                    const QRgb q = second.pixel(x, y);
                    differing += std::abs(qRed(p) - qRed(q)) > 12 ? 1 : 0;
                }
            }
        }
        return differing;
    };
    QVERIFY(ring_difference(at(7, 5, 0, 0), at(7, 5, 30, 500)) > 200);
    // The stepping second hand does not stop the gears: milliseconds count.
    options.smooth_seconds = false;
    // In half a second the large gear turns 6 degrees, about a quarter of its pitch, which changes
    // fewer pixels than the case above; hence the lower demand.
    QVERIFY(ring_difference(at(7, 5, 30, 0), at(7, 5, 30, 500)) > 100);
    // No jump at the minute boundary: the step to 0:00 changes the rings no more than the
    // step from one pitch to the next within the minute (2.142 s to 2.143 s here), where half
    // a pitch changes four times as many pixels.
    const int across_minute = ring_difference(at(7, 5, 59, 999), at(7, 6, 0, 0));
    // With 45 steps to a pitch of 2.1429 s, 2.142 s is still in the last step of the first pitch
    // and 2.143 s in the first step of the second.
    const int across_pitch = ring_difference(at(7, 5, 2, 142), at(7, 5, 2, 143));
    // Without this, two images that do not change at all would give the comparison below nothing
    // to measure against.
    QVERIFY(across_pitch > 0);
    // A step draws the gears as the same step of any other pitch does (the hands differ).
    const auto gears_at = [](const TimeSnapshot& when) {
        QImage image(260, 260, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        AnalogRenderer::render_complication(painter, QRectF(0, 0, 260, 260), when,
                                            theme("steampunk_gear"));
        painter.end();
        return image;
    };
    // Both moments fall in the last step of a pitch, one in the 28th and one in the first. Exact
    // equality holds only if whole pitches are removed before drawing, since a gear turned by them
    // is rasterised slightly differently.
    QCOMPARE(gears_at(at(7, 5, 59, 999)), gears_at(at(7, 5, 2, 142)));
    QVERIFY(gears_at(at(7, 5, 59, 999)) != gears_at(at(7, 6, 0, 0)));
    // The 20 pixels of slack leave room for the hour and minute hands, which move on between the
    // two times.
    QVERIFY2(across_minute <= across_pitch + 20,
             qPrintable(u"%1 pixels changed at the minute, %2 at a pitch"_s.arg(across_minute)
                            .arg(across_pitch)));
}

void TestAnalogRenderer::mini_display_data() {
    QTest::addColumn<TimeSnapshot>("snapshot");
    QTest::addColumn<QString>("text");
    // Times whose hands leave the display free; midnight and noon put both hands over it.
    QTest::newRow("15:07") << at(15, 7) << u"03:07"_s;
    QTest::newRow("1:50") << at(1, 50) << u"01:50"_s;
    QTest::newRow("19:45") << at(19, 45) << u"07:45"_s;
}

void TestAnalogRenderer::mini_display() {
    QFETCH(TimeSnapshot, snapshot);
    QFETCH(QString, text);
    FaceOptions options;
    options.show_seconds = false;
    const QImage face = render_face(theme("quorvane_chronometer"), snapshot, options);

    // Computed from the fractions and not from mini_display_rect: the box spans 49.4 x 20.2 pixels
    // with its top at 76.1.
    const QRectF box(kC - 0.22 * kr, kC - 0.48 * kr, 0.44 * kr, 0.18 * kr);
    QVERIFY(carries(pixel(face, box.topLeft() + QPointF(3, 3)), QColor(0x08, 0x12, 0x26)));
    // The top edge passes through this pixel, so it is measured as a mix of fill and frame colour
    // and must be mostly frame.
    QVERIFY(coverage(pixel(face, QPointF(box.center().x(), box.top() + 0.5)),
                     QColor(0x08, 0x12, 0x26).rgba(), QColor(0x38, 0xBD, 0xF8)) > 0.6);
    QRect region = box.toAlignedRect().adjusted(3, 3, -3, -3);
    // 0.55 * 0.18 * 112.24 = 11.1 gives 11 points. The region is drawn in by 3 pixels to keep
    // clear of the frame.
    verify_text(face, box, bold("Consolas", static_cast<int>(0.55 * 0.18 * kr)),
                QColor(0xF9, 0x73, 0x16), text, region);
}

// QGuiApplication is needed because the tests use fonts, which Qt can't supply without a GUI
// application object; no widgets are involved.
VELVIX_TEST_MAIN(TestAnalogRenderer, QGuiApplication)

#include "tst_analog_renderer.moc"
