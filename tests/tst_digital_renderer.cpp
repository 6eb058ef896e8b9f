/*
 * Checks the digital face in two ways: by comparing the numbers its layout functions return, and
 * by painting it into a transparent image and reading pixels back. The pixel tests pass a theme, a
 * size and options to render_face, then compare pixels with colours worked out here from the
 * theme's gradient, border, ring and glass band. Text is looked for by colour inside a box, since
 * glyph shapes depend on the installed fonts. Font substitutes are registered before the first
 * test, so that measured and drawn widths agree.
 */
#include "support/test_home.h"

#include "velvix/core/time_engine.h"
#include "velvix/faces/digital_renderer.h"
#include "velvix/faces/font_substitutes.h"
#include "velvix/themes/digital_themes.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

using namespace velvix;
using namespace Qt::StringLiterals;

using OptionalRect = std::optional<QRectF>;
// Test data columns store their values by meta-type, so the types passed to addColumn and QFETCH
// are declared before use. The macro has to stand at global scope.
Q_DECLARE_METATYPE(OptionalRect)
Q_DECLARE_METATYPE(velvix::DigitalTheme)

namespace {

// Sunday 30 August 2026, 18:30:05: "6:30:05", "PM", "AUG 30, 2026", "SUNDAY".
TimeSnapshot fixed_snapshot() {
    // Rendering the same instant in each test means that two images differ through their theme,
    // size or options alone, which glass_band and glow_pass rely on. An evening hour makes 12-hour
    // and 24-hour text differ: 6 PM against 18.
    return TimeEngine::snapshot_at(2026, 8, 30, 18, 30, 5);
}

// The defaults give the full face in 12-hour mode. Tests name just the members they change, and
// such designated initialisers must follow the order of declaration here, so moving a member
// breaks them.
struct FaceOptions {
    bool use_24h = false;
    bool show_seconds = true;
    bool show_date = true;
    bool show_day = true;
};

} // namespace

// The unnamed namespace is closed and reopened around this line because the macro specialises a Qt
// template and cannot be used inside it.
Q_DECLARE_METATYPE(FaceOptions)

namespace {

// Paints the face over the whole image and returns it. The painter is ended first, so none is
// still active on the pixels that the caller gets.
QImage render_face(const DigitalTheme& theme, QSize size, FaceOptions options = {}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. This fill is what lets shadow_ring read alpha 0 as
    // a pixel that nothing was painted on.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DigitalRenderer::render(painter, QRectF(image.rect()), fixed_snapshot(), theme, options.use_24h,
                            options.show_seconds, options.show_date, options.show_day);
    painter.end();
    return image;
}

// Reads the stored 32-bit word without a bounds check, so x and y must lie inside the image. The
// colour channels are scaled by alpha: unless the pixel is opaque, it needs qUnpremultiply before
// it can be compared with a theme colour.
QRgb premultiplied_at(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// The largest difference in a single channel, with alpha ignored: (200, 100, 50) against (190,
// 104, 50) gives 10.
int rgb_distance(QRgb pixel, const QColor& colour) {
    return std::max({std::abs(qRed(pixel) - colour.red()), std::abs(qGreen(pixel) - colour.green()),
                     std::abs(qBlue(pixel) - colour.blue())});
}

// Like rgb_distance but with alpha counted too. Both pixels must be in the same form, here
// premultiplied, or equal colours would seem to differ.
int argb_distance(QRgb a, QRgb b) {
    return std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                     std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The smallest colour distance between `colour` and any pixel of `box` that is at least
// `min_alpha` opaque, compared unpremultiplied; INT_MAX when no pixel qualifies. Glyph shapes
// differ from font to font, so text checks ask only whether some pixel of a box matches.
int closest_in(const QImage& image, const QRectF& box, const QColor& colour, int min_alpha = 200) {
    // toAlignedRect rounds outwards, so a box from y 24.64 to 78.4 covers rows 24 to 78. The
    // intersection keeps reads inside the image; if nothing is left, the loops do not run and
    // INT_MAX comes back.
    const QRect pixels = box.toAlignedRect() & image.rect();
    int best = INT_MAX;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QRgb pixel = premultiplied_at(image, x, y);
            // Faint pixels are skipped because unpremultiplying a low alpha magnifies rounding and
            // gives unreliable colours. The default of 200 still lets through the glass card,
            // whose fill has alpha 209.
            if (qAlpha(pixel) >= min_alpha)
                best = std::min(best, rgb_distance(qUnpremultiply(pixel), colour));
        }
    }
    return best;
}

// Close enough for a glyph's core drawn with antialiasing; far from every other colour that
// shares a box with it on the built-in themes.
constexpr int TEXT_TOLERANCE = 40;

// A box with no sufficiently opaque pixel yields INT_MAX from closest_in and so counts as not
// showing the colour.
bool box_shows(const QImage& image, const QRectF& box, const QColor& colour) {
    return closest_in(image, box, colour) <= TEXT_TOLERANCE;
}

// The card's diagonal gradient at the centre of pixel (x, y), opaque or with `alpha`,
// premultiplied as the image stores it.
QRgb card_fill_at(const QRectF& card, const DigitalTheme& theme, int x, int y, int alpha) {
    // Projects the pixel's centre onto the card's diagonal d: t = p·d / |d|². For the 332 x 132
    // card at (4, 4), pixel (10, 100) gives p = (6.5, 96.5), so t = 14896 / 127648, about 0.117,
    // close to the start colour.
    const QPointF d = card.bottomRight() - card.topLeft();
    const QPointF p = QPointF(x + 0.5, y + 0.5) - card.topLeft();
    const qreal t =
        std::clamp((p.x() * d.x() + p.y() * d.y()) / (d.x() * d.x() + d.y() * d.y()), 0.0, 1.0);
    const QColor start(theme.bg_gradient_start);
    const QColor end(theme.bg_gradient_end);
    // Channels are mixed unpremultiplied and rounded, and alpha is applied last, so a translucent
    // card keeps the same hue steps as an opaque one.
    const auto mix = [t](int a, int b) {
        return qRound(a + t * (b - a));
    };
    return qPremultiply(qRgba(mix(start.red(), end.red()), mix(start.green(), end.green()),
                              mix(start.blue(), end.blue()), alpha));
}

// Alpha of the glass band's white at the centre of row y: stops 60, 10 and 0 at 0, 0.4 and 1
// of the whole card height.
qreal band_white_alpha(const QRectF& card, int y) {
    // Both branches give 10 at t = 0.4, so the curve has no jump. For the card from y 4 to 136,
    // row 20 gives t = 16.5 / 132 = 0.125 and alpha 60 - 50 * 0.125 / 0.4 = 44.4.
    const qreal t = (y + 0.5 - card.top()) / card.height();
    if (t <= 0.4)
        return 60.0 + (10.0 - 60.0) * t / 0.4;
    return 10.0 * (1.0 - (t - 0.4) / 0.6);
}

// Both arguments must be premultiplied, which is why the top colour is added unscaled. White at
// alpha 44 over a card at 209 gives alpha 44 + 209 * (1 - 44 / 255), rounded to 217.
QRgb source_over(QRgb top, QRgb bottom) {
    const qreal keep = 1.0 - qAlpha(top) / 255.0;
    return qRgba(
        qRound(qRed(top) + qRed(bottom) * keep), qRound(qGreen(top) + qGreen(bottom) * keep),
        qRound(qBlue(top) + qBlue(bottom) * keep), qRound(qAlpha(top) + qAlpha(bottom) * keep));
}

// The time font as the face draws and measures it.
int time_advance_at(const DigitalTheme& theme, int point_size, const QString& text) {
    // ampm_marker predicts the marker's place from this width, so weight and letter spacing must
    // match what the face uses. The spacing is in pixels and does not shrink with the point size.
    QFont font(theme.font_family, point_size, QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return QFontMetrics(font).horizontalAdvance(text);
}

// The advance at the size that follows from the height alone, before the time gives way to the
// marker. The cast drops the fraction: height 140 gives 53.2 and so 53 points.
int time_advance(const DigitalTheme& theme, int window_height, const QString& text) {
    return time_advance_at(theme, static_cast<int>(window_height * 0.38), text);
}

QString rect_text(const QRectF& r) {
    return u"(%1, %2, %3, %4)"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// An absolute tolerance is used because products such as 0.22 * 112 need not equal the written
// 24.64 to the last bit. 1e-9 is far below anything visible.
bool same_rect(const QRectF& a, const QRectF& b) {
    const auto near = [](qreal u, qreal v) {
        return std::abs(u - v) < 1e-9;
    };
    return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) &&
           near(a.height(), b.height());
}

// A macro rather than a function, so that a failing QVERIFY2 returns from the test itself and
// reports the line of the check. Both arguments appear twice in the expansion, so pass expressions
// without side effects.
#define VERIFY_RECT(actual, expected)                                                              \
    QVERIFY2(same_rect(actual, expected),                                                          \
             qPrintable(rect_text(actual) + u" != "_s + rect_text(expected)))

// Used by card_fill, border_line and shadow_ring. A new theme has to be added by hand to be
// covered there, whereas every_header_tag_reads asks get_digital_theme_keys for its list.
const QStringList kThemeKeys = {u"quorvane_corporate"_s, u"neon_cyber"_s,   u"minimalist_led"_s,
                                u"classic_segment"_s,    u"retro_arcade"_s, u"glassmorphism"_s,
                                u"dark_oled"_s};

} // namespace

// Qt Test runs the private slots in order of declaration, initTestCase first. A slot with a
// partner named with the suffix _data is run once for each row the partner adds, so the two names
// must stay in step.
class TestDigitalRenderer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // These check returned numbers and text and paint nothing.
    void layout_data();
    void layout();
    void time_point_size_data();
    void time_point_size();
    void small_text_sizes_data();
    void small_text_sizes();
    void ampm_box_data();
    void ampm_box();
    void header_text_data();
    void header_text();

    // These render the face and judge it by its pixels, or at the end by the state of the painter.
    void card_fill_data();
    void card_fill();
    void border_line_data();
    void border_line();
    void border_alpha_data();
    void border_alpha();
    void shadow_ring_data();
    void shadow_ring();
    void glass_band_data();
    void glass_band();
    void time_text_data();
    void time_text();
    void glow_pass_data();
    void glow_pass();
    void ampm_marker_data();
    void ampm_marker();
    void footer_parts_data();
    void footer_parts();
    void header_tag_data();
    void header_tag();
    void every_header_tag_reads_data();
    void every_header_tag_reads();
    void painter_left_as_last_step_set_it_data();
    void painter_left_as_last_step_set_it();
};

// Runs before the other slots: a substitution made after some text was measured could give the
// same family a different width later.
void TestDigitalRenderer::initTestCase() {
    register_font_substitutes();
}

void TestDigitalRenderer::layout_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRectF>("card");
    QTest::addColumn<QRectF>("band");
    QTest::addColumn<QRectF>("header");
    QTest::addColumn<QRectF>("time");
    QTest::addColumn<QRectF>("date");
    QTest::addColumn<QRectF>("day");

    // At 340 x 140 the header is 0.5 W wide, the date 0.55 W and the weekday 0.38 W, ending at
    // 0.96 W = 326.4. The time box starts at 0.22 H = 30.8 and is 0.48 H = 67.2 high. The band
    // lies 2 pixels inside the card and takes 0.45 of its height: 0.45 * 132 = 59.4.
    QTest::newRow("base 340x140") << QRectF(0, 0, 340, 140) << QRectF(4, 4, 332, 132)
                                  << QRectF(6, 6, 328, 59.4) << QRectF(18, 12, 170, 16)
                                  << QRectF(16, 30.8, 308, 67.2) << QRectF(18, 112, 187, 18)
                                  << QRectF(197.2, 112, 129.2, 18);
    // The header tag and the footer keep their place on the card: their offsets and heights
    // follow the scale H / 140 (0.8 and 2.0 here), their widths W as before.
    QTest::newRow("scale 0.8, 272x112")
        << QRectF(0, 0, 272, 112) << QRectF(4, 4, 264, 104) << QRectF(6, 6, 260, 46.8)
        << QRectF(14.4, 9.6, 136, 12.8) << QRectF(16, 24.64, 240, 53.76)
        << QRectF(14.4, 89.6, 149.6, 14.4) << QRectF(157.76, 89.6, 103.36, 14.4);
    // The card's margin of 4 and the time box's inset of 16 are the same as at the base size; they
    // do not follow the scale, unlike the header's offset, which goes from 18 to 36.
    QTest::newRow("scale 2.0, 680x280")
        << QRectF(0, 0, 680, 280) << QRectF(4, 4, 672, 272) << QRectF(6, 6, 668, 122.4)
        << QRectF(36, 24, 340, 32) << QRectF(16, 61.6, 648, 134.4) << QRectF(36, 224, 374, 36)
        << QRectF(394.4, 224, 258.4, 36);
    // The base row moved by (10, 20) with sizes unchanged, which catches a position reckoned from
    // zero instead of from the rectangle's corner.
    QTest::newRow("origin away from zero")
        << QRectF(10, 20, 340, 140) << QRectF(14, 24, 332, 132) << QRectF(16, 26, 328, 59.4)
        << QRectF(28, 32, 170, 16) << QRectF(26, 50.8, 308, 67.2) << QRectF(28, 132, 187, 18)
        << QRectF(207.2, 132, 129.2, 18);
}

void TestDigitalRenderer::layout() {
    QFETCH(QRectF, rect);
    const DigitalLayout l = digital_layout(rect);
    QFETCH(QRectF, card);
    QFETCH(QRectF, band);
    QFETCH(QRectF, header);
    QFETCH(QRectF, time);
    QFETCH(QRectF, date);
    QFETCH(QRectF, day);
    VERIFY_RECT(l.card, card);
    VERIFY_RECT(l.specular_band, band);
    VERIFY_RECT(l.header, header);
    VERIFY_RECT(l.time, time);
    VERIFY_RECT(l.date, date);
    VERIFY_RECT(l.day, day);
}

void TestDigitalRenderer::time_point_size_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("points");

    // The size is 0.38 of the height with the fraction dropped, not rounded: 112 gives 42.56 and
    // so 42, 210 gives 79.8 and so 79.
    QTest::newRow("scale 0.8") << QSize(272, 112) << 42;
    QTest::newRow("scale 1.0") << QSize(340, 140) << 53;
    QTest::newRow("scale 1.25, 66.5 cut to 66") << QSize(425, 175) << 66;
    QTest::newRow("scale 1.5") << QSize(510, 210) << 79;
    QTest::newRow("scale 2.0") << QSize(680, 280) << 106;
}

void TestDigitalRenderer::time_point_size() {
    QFETCH(QSize, window);
    QFETCH(int, points);
    // The layout and the stand-alone function must agree, because ampm_marker takes the latter as
    // the full size when it decides whether the time was shrunk.
    QCOMPARE(digital_layout(QRectF(QPointF(0, 0), QSizeF(window))).time_point_size, points);
    QCOMPARE(digital_time_point_size(window.height()), points);
}

void TestDigitalRenderer::small_text_sizes_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<qreal>("header");
    QTest::addColumn<qreal>("ampm");
    QTest::addColumn<qreal>("footer");

    // The base sizes 8, 10 and 9 times H / 140. Unlike the time's size they keep their fractions:
    // at height 175 the footer is 9 * 1.25 = 11.25.
    QTest::newRow("scale 0.8") << QSize(272, 112) << 6.4 << 8.0 << 7.2;
    QTest::newRow("scale 1.0, the base sizes") << QSize(340, 140) << 8.0 << 10.0 << 9.0;
    QTest::newRow("scale 1.25") << QSize(425, 175) << 10.0 << 12.5 << 11.25;
    QTest::newRow("scale 1.5") << QSize(510, 210) << 12.0 << 15.0 << 13.5;
    QTest::newRow("scale 2.0") << QSize(680, 280) << 16.0 << 20.0 << 18.0;
}

void TestDigitalRenderer::small_text_sizes() {
    QFETCH(QSize, window);
    QFETCH(qreal, header);
    QFETCH(qreal, ampm);
    QFETCH(qreal, footer);
    const DigitalLayout l = digital_layout(QRectF(QPointF(0, 0), QSizeF(window)));
    QVERIFY(std::abs(l.header_point_size - header) < 1e-9);
    QVERIFY(std::abs(l.ampm_point_size - ampm) < 1e-9);
    QVERIFY(std::abs(l.footer_point_size - footer) < 1e-9);
}

void TestDigitalRenderer::ampm_box_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<qreal>("advance");
    QTest::addColumn<OptionalRect>("box");

    const QRectF base(0, 0, 340, 140);
    // At the base size x is 20 + advance + 8, here 228, and y is 0.28 * 140 = 39.2. The box counts
    // as fitting while x + 35 < 340, although it is 45 wide, so it may reach up to 10 pixels past
    // the right edge.
    QTest::newRow("short time") << base << 200.0 << OptionalRect(QRectF(228, 39.2, 45, 20));
    QTest::newRow("one pixel to spare") << base << 276.0 << OptionalRect(QRectF(304, 39.2, 45, 20));
    QTest::newRow("half a pixel to spare")
        << base << 276.5 << OptionalRect(QRectF(304.5, 39.2, 45, 20));
    // An advance of 277 puts x at 305 with the gap of 8, and 305 + 35 reaches 340 exactly. The
    // comparison is strict, so this is already too wide.
    QTest::newRow("advance W - 63 leaves it out") << base << 277.0 << OptionalRect();
    QTest::newRow("far too wide") << base << 400.0 << OptionalRect();
    // The limit moves with the origin: x = 10 + 28 + 276 = 314, and 314 + 35 = 349 is still below
    // the right edge at 350.
    QTest::newRow("origin away from zero")
        << QRectF(10, 20, 340, 140) << 276.0 << OptionalRect(QRectF(314, 59.2, 45, 20));
    // At twice the size the gap, the room and the box double: x = 20 + advance + 16 needs
    // x + 70 < 680.
    QTest::newRow("scale 2.0 fits")
        << QRectF(0, 0, 680, 280) << 573.0 << OptionalRect(QRectF(609, 78.4, 90, 40));
    // One pixel more than the row above: x = 610, and 610 + 70 is no longer below 680.
    QTest::newRow("scale 2.0 at the limit") << QRectF(0, 0, 680, 280) << 574.0 << OptionalRect();
}

void TestDigitalRenderer::ampm_box() {
    QFETCH(QRectF, rect);
    QFETCH(qreal, advance);
    QFETCH(OptionalRect, box);
    const OptionalRect actual = digital_ampm_box(rect, advance);
    QCOMPARE(actual.has_value(), box.has_value());
    // The comparison above ends the test on a mismatch, so actual holds a box here whenever the
    // expected one does, and dereferencing it is defined.
    if (box)
        VERIFY_RECT(*actual, *box);
}

void TestDigitalRenderer::header_text_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("neon") << u"Neon Cyber"_s << u"VELVIX · NEON CYBER"_s;
    QTest::newRow("maker") << u"Quorvane Corporate Edition"_s
                           << u"VELVIX · QUORVANE CORPORATE EDITION"_s;
}

void TestDigitalRenderer::header_text() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(digital_header_text(name), text);
    // Index 7 comes after the six letters and the space of the prefix. Comparing the code point
    // pins the middle dot itself, however the literals in this file are decoded.
    QCOMPARE(digital_header_text(name).at(7), QChar(0x00B7));
}

void TestDigitalRenderer::card_fill_data() {
    QTest::addColumn<QString>("key");
    for (const QString& key : kThemeKeys)
        QTest::newRow(qPrintable(key)) << key;
}

void TestDigitalRenderer::card_fill() {
    QFETCH(QString, key);
    const DigitalTheme& theme = get_digital_theme(key);
    const QImage image = render_face(theme, QSize(340, 140));
    // The card of the base row in layout_data; card_fill_at needs the exact rectangle, as the
    // gradient runs from corner to corner.
    const QRectF card(4, 4, 332, 132);
    const int alpha = theme.is_glassmorphism ? 209 : 255;

    // Near the start and the end corner, clear of the rounded corners, the texts and the glass
    // band.
    for (const QPoint p : {QPoint(10, 100), QPoint(8, 80), QPoint(330, 100), QPoint(300, 105)}) {
        const QRgb actual = premultiplied_at(image, p.x(), p.y());
        const QRgb expected = card_fill_at(card, theme, p.x(), p.y(), alpha);
        // Three levels per channel leave room for rounding in the painter's gradient and in
        // premultiplying. On failure both pixels are printed in hexadecimal, alpha first.
        QVERIFY2(argb_distance(actual, expected) <= 3,
                 qPrintable(u"at (%1, %2): %3 != %4"_s.arg(p.x())
                                .arg(p.y())
                                .arg(actual, 8, 16)
                                .arg(expected, 8, 16)));
    }
}

void TestDigitalRenderer::border_line_data() {
    QTest::addColumn<QString>("key");
    for (const QString& key : kThemeKeys)
        QTest::newRow(qPrintable(key)) << key;
}

void TestDigitalRenderer::border_line() {
    QFETCH(QString, key);
    const DigitalTheme& theme = get_digital_theme(key);
    const QImage image = render_face(theme, QSize(340, 140));

    // Across the middle of the top and the left edge; the ring alone (alpha 35) cannot pass
    // the alpha threshold, so a match is the border pen itself.
    const QColor border(theme.border_color);
    // The strip covers rows 2 to 6 across the card edge at 4, so it meets thin and thick lines
    // alike. The alpha threshold is 100 instead of 200 so that a translucent glass border or a
    // partly covered line still qualifies.
    QVERIFY(closest_in(image, QRectF(170, 2, 1, 5), border, 100) <= 16);
    QVERIFY(closest_in(image, QRectF(2, 70, 5, 1), border, 100) <= 16);
}

void TestDigitalRenderer::border_alpha_data() {
    QTest::addColumn<DigitalTheme>("theme");
    QTest::addColumn<int>("alpha");

    // A 6-pixel border covers rows 1 to 7 of the top edge whole, so row 2 holds the border pen
    // over the ring alone, with no partial coverage and no card fill.
    DigitalTheme glass = get_digital_theme(u"glassmorphism");
    // The theme was copied by value, so widening its border here leaves the built-in theme as it
    // is for the other tests.
    glass.border_width = 6;
    QTest::newRow("glass border at alpha 180") << glass << 180;
    DigitalTheme solid = get_digital_theme(u"neon_cyber");
    solid.border_width = 6;
    QTest::newRow("solid border opaque") << solid << 255;
}

void TestDigitalRenderer::border_alpha() {
    QFETCH(DigitalTheme, theme);
    QFETCH(int, alpha);
    const QImage image = render_face(theme, QSize(340, 140));

    const QColor border(theme.border_color);
    // The optional is dereferenced directly, so a theme added to the rows must have a glow colour;
    // it is also the colour the ring takes.
    const QColor ring(*theme.glow_color);
    // The border is painted over the ring, and the order matters. At alpha 180 the ring still
    // shows through: 180 + 35 * 75 / 255 gives 190. At 255 it vanishes.
    const QRgb expected =
        source_over(qPremultiply(qRgba(border.red(), border.green(), border.blue(), alpha)),
                    qPremultiply(qRgba(ring.red(), ring.green(), ring.blue(), 35)));
    for (const QPoint p : {QPoint(170, 2), QPoint(2, 70)}) {
        const QRgb actual = premultiplied_at(image, p.x(), p.y());
        QVERIFY2(argb_distance(actual, expected) <= 2,
                 qPrintable(u"at (%1, %2): %3 != %4"_s.arg(p.x())
                                .arg(p.y())
                                .arg(actual, 8, 16)
                                .arg(expected, 8, 16)));
    }
}

void TestDigitalRenderer::shadow_ring_data() {
    QTest::addColumn<DigitalTheme>("theme");
    QTest::addColumn<QString>("ring");
    QTest::addColumn<int>("alpha");

    for (const QString& key : kThemeKeys) {
        const DigitalTheme& theme = get_digital_theme(key);
        const QString ring = theme.glow_color.value_or(theme.border_color);
        // Expecting alpha 0 for a theme without a card shadow turns the same pixel check into
        // proof that no ring is drawn.
        QTest::newRow(qPrintable(key)) << theme << ring << (theme.card_shadow ? 35 : 0);
    }

    // Without a glow colour the ring falls back to the border colour of the theme.
    DigitalTheme no_glow = get_digital_theme(u"neon_cyber");
    no_glow.glow_color.reset();
    QTest::newRow("shadow without glow colour") << no_glow << u"#C084FC"_s << 35;

    DigitalTheme empty_glow = get_digital_theme(u"neon_cyber");
    empty_glow.glow_color = QString();
    QTest::newRow("empty glow colour counts as none") << empty_glow << u"#C084FC"_s << 35;

    // Radius 0 switches off the glow under the time text, as glow_pass shows, but not the ring,
    // which still takes the glow colour.
    DigitalTheme flat_glow = get_digital_theme(u"neon_cyber");
    flat_glow.glow_radius = 0;
    QTest::newRow("glow colour with radius 0") << flat_glow << u"#00F0FF"_s << 35;
}

void TestDigitalRenderer::shadow_ring() {
    QFETCH(DigitalTheme, theme);
    QFETCH(QString, ring);
    QFETCH(int, alpha);
    const QImage image = render_face(theme, QSize(340, 140));

    // The ring's pen spans 1..7 around the card edge at 4; rows and columns 1 and 2 lie
    // outside the card and outside the border pen.
    const QColor colour(ring);
    const QRgb expected = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
    // The far edges mirror the near ones: the card ends at x 336 and y 136, so the ring reaches
    // 339 and 139, and column 338 and row 137 show it alone.
    for (const QPoint p : {QPoint(170, 1), QPoint(170, 2), QPoint(1, 70), QPoint(2, 70),
                           QPoint(170, 137), QPoint(338, 70)}) {
        const QRgb actual = premultiplied_at(image, p.x(), p.y());
        QVERIFY2(argb_distance(actual, expected) <= 2,
                 qPrintable(u"at (%1, %2): %3 != %4"_s.arg(p.x())
                                .arg(p.y())
                                .arg(actual, 8, 16)
                                .arg(expected, 8, 16)));
    }
    // The outermost pixels lie beyond the ring's pen, so they are compared with 0 exactly, without
    // a tolerance.
    for (const QPoint p : {QPoint(170, 0), QPoint(0, 70), QPoint(339, 70), QPoint(170, 139)})
        QCOMPARE(qAlpha(premultiplied_at(image, p.x(), p.y())), 0);
}

void TestDigitalRenderer::glass_band_data() {
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("in_band");

    QTest::newRow("just under the card top") << 8 << true;
    QTest::newRow("upper part of the band") << 20 << true;
    QTest::newRow("a third of the card down") << 50 << true;
    // The band runs from y 6 to 65.4. Row 63 is inside and 75 clearly below, which avoids row 65
    // with its partial coverage.
    QTest::newRow("near the band's lower edge") << 63 << true;
    QTest::newRow("below the band") << 75 << false;
    QTest::newRow("lower card") << 100 << false;
}

void TestDigitalRenderer::glass_band() {
    QFETCH(int, y);
    QFETCH(bool, in_band);
    const DigitalTheme& glass = get_digital_theme(u"glassmorphism");
    // Clearing one flag on a copy keeps the gradient equal, so a difference between the two images
    // at this column comes from the glass treatment.
    DigitalTheme solid = glass;
    solid.is_glassmorphism = false;

    // 24-hour time without seconds keeps the time text and the marker away from x 300.
    const FaceOptions options{.use_24h = true, .show_seconds = false};
    const QImage glass_image = render_face(glass, QSize(340, 140), options);
    const QImage solid_image = render_face(solid, QSize(340, 140), options);
    const QRectF card(4, 4, 332, 132);
    const int x = 300;

    const QRgb card_colour = card_fill_at(card, glass, x, y, 209);
    const int white = in_band ? qRound(band_white_alpha(card, y)) : 0;
    // Premultiplied white has channels equal to its alpha, hence the same value four times. Below
    // the band it is 0, and source_over returns the card colour unchanged.
    const QRgb expected = source_over(qRgba(white, white, white, white), card_colour);
    const QRgb actual = premultiplied_at(glass_image, x, y);
    QVERIFY2(argb_distance(actual, expected) <= 3,
             qPrintable(u"%1 != %2"_s.arg(actual, 8, 16).arg(expected, 8, 16)));

    // The same card drawn solid has no band: the glass one is brighter only inside the band.
    const QRgb glass_colour = qUnpremultiply(actual);
    const QRgb solid_colour = premultiplied_at(solid_image, x, y);
    // The solid pixel is compared below without unpremultiplying, which is correct just when it is
    // opaque.
    QCOMPARE(qAlpha(solid_colour), 255);
    if (in_band)
        QVERIFY(qGray(glass_colour) > qGray(solid_colour) + 2);
    else
        QVERIFY(rgb_distance(glass_colour, QColor(solid_colour)) <= 4);
}

void TestDigitalRenderer::time_text_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QSize>("window");

    QTest::newRow("neon, base size") << u"neon_cyber"_s << QSize(340, 140);
    QTest::newRow("maker, scale 2.0") << u"quorvane_corporate"_s << QSize(680, 280);
    QTest::newRow("arcade, scale 0.8") << u"retro_arcade"_s << QSize(272, 112);
    QTest::newRow("dark OLED, no glow") << u"dark_oled"_s << QSize(340, 140);
}

void TestDigitalRenderer::time_text() {
    QFETCH(QString, key);
    QFETCH(QSize, window);
    const DigitalTheme& theme = get_digital_theme(key);
    // Date and weekday are off, so footer text cannot supply a match for the time colour in the
    // rows below the time box.
    const QImage image = render_face(theme, window, {.show_date = false, .show_day = false});

    // Left-aligned from x 16 within the time box's rows, in the time colour.
    const qreal h = window.height();
    const QColor colour(theme.text_time_color);
    // The first 14 pixels are enough to meet the first digit, and text that was centred or
    // right-aligned would miss them. The second check covers y 0.70 H + 2 to H - 8, at height 140
    // rows 100 to 131, clear of the time box and the border.
    QVERIFY(box_shows(image, QRectF(16, h * 0.22, 14, h * 0.48), colour));
    QVERIFY(
        !box_shows(image, QRectF(16, h * 0.70 + 2, window.width() - 32, h * 0.30 - 10), colour));
}

void TestDigitalRenderer::glow_pass_data() {
    QTest::addColumn<int>("glow_radius");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("radius 12") << 12 << true;
    QTest::newRow("radius 1") << 1 << true;
    QTest::newRow("radius 0") << 0 << false;
}

void TestDigitalRenderer::glow_pass() {
    QFETCH(int, glow_radius);
    QFETCH(bool, drawn);

    // The glow lies under the opaque main pass and shows only in the glyphs' soft edges, so
    // the time box is compared between two glow colours: it changes only when the pass runs.
    DigitalTheme cyan = get_digital_theme(u"neon_cyber");
    cyan.glow_radius = glow_radius;
    DigitalTheme red = cyan;
    red.glow_color = u"#FF0000"_s;

    // The ring is drawn in the glow colour as well, so whole images would differ even with the
    // glow off. Cutting out the time box leaves the ring out of the comparison.
    const QRect time_box = QRectF(16, 30.8, 308, 67.2).toAlignedRect();
    const QImage a = render_face(cyan, QSize(340, 140)).copy(time_box);
    const QImage b = render_face(red, QSize(340, 140)).copy(time_box);
    // One differing pixel makes the images unequal, so the test needs no assumption about how
    // strong the glow is.
    QCOMPARE(a != b, drawn);
}

void TestDigitalRenderer::ampm_marker_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("use_24h");
    QTest::addColumn<bool>("show_seconds");
    QTest::addColumn<int>("room");
    QTest::addColumn<bool>("shrunk");

    // The window is made exactly wide enough around the advance at the height's own size:
    // the marker's room is x + 35 < R, where x = 28 + advance. Where that room is missing the
    // time gives way by whole points; the marker is never left out.
    QTest::newRow("one pixel to spare") << u"neon_cyber"_s << false << true << 36 << false;
    // The condition is strict: with 35 pixels x + 35 equals the width, so the time must shrink,
    // while 36 in the row above leaves it at full size.
    QTest::newRow("exactly at the limit") << u"neon_cyber"_s << false << true << 35 << true;
    QTest::newRow("well short of the limit") << u"neon_cyber"_s << false << true << 20 << true;
    QTest::newRow("without seconds, one pixel to spare")
        << u"quorvane_corporate"_s << false << false << 36 << false;
    QTest::newRow("without seconds, at the limit")
        << u"quorvane_corporate"_s << false << false << 35 << true;
    QTest::newRow("24-hour, ample room") << u"neon_cyber"_s << true << true << 120 << false;
}

void TestDigitalRenderer::ampm_marker() {
    QFETCH(QString, key);
    QFETCH(bool, use_24h);
    QFETCH(bool, show_seconds);
    QFETCH(int, room);
    QFETCH(bool, shrunk);
    const DigitalTheme& theme = get_digital_theme(key);

    const int height = 140;
    // Taken from the same instant and options as the rendering, so the string measured here is the
    // one on the face.
    const QString time =
        TimeEngine::get_digital_strings(fixed_snapshot(), use_24h, show_seconds).time;
    // With an advance of 250 and room 35 the window is 313 wide and the marker would start at 278;
    // 278 + 35 = 313 is not below 313. Working from the measured advance keeps the rows at the
    // limit whatever font is installed.
    const QSize window(28 + time_advance(theme, height, time) + room, height);
    const QImage image = render_face(
        theme, window,
        {.use_24h = use_24h, .show_seconds = show_seconds, .show_date = false, .show_day = false});

    const QColor ampm(theme.text_ampm_color);
    if (use_24h) {
        // No marker at all: nothing of its colour anywhere on the face.
        QVERIFY(closest_in(image, image.rect(), ampm, 128) > TEXT_TOLERANCE);
        // The checks below size and locate a marker, which 24-hour time does not have.
        return;
    }
    const QRectF rect(QPointF(0, 0), QSizeF(window));
    // The fitting function asks the callback for the width at a given point size. Passing
    // time_advance_at lets the test find the size with its own measurement.
    const int points = digital_fitted_time_point_size(
        rect, AmPmMarker::Shown, [&](int p) { return qreal(time_advance_at(theme, p, time)); });
    QCOMPARE(points < digital_time_point_size(height), shrunk);
    // The marker follows the time at its fitted width, not its full one, so a shrunk time pulls
    // the box to the left.
    const QRectF box(28 + time_advance_at(theme, points, time), height * 0.28, 45, 20);
    // The same condition as x + 35 < W, written for a box 45 wide. The part past the edge is
    // clipped by closest_in.
    QVERIFY(box.right() - 10 < window.width());
    QVERIFY(box_shows(image, box, ampm));
}

void TestDigitalRenderer::footer_parts_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("show_date");
    QTest::addColumn<bool>("show_day");

    for (const QSize window : {QSize(340, 140), QSize(680, 280)}) {
        const QByteArray size =
            QByteArray::number(window.width()) + "x" + QByteArray::number(window.height()) + ", ";
        QTest::newRow(size + "date and day") << window << true << true;
        QTest::newRow(size + "date only") << window << true << false;
        QTest::newRow(size + "day only") << window << false << true;
        QTest::newRow(size + "neither") << window << false << false;
    }
}

void TestDigitalRenderer::footer_parts() {
    QFETCH(QSize, window);
    QFETCH(bool, show_date);
    QFETCH(bool, show_day);
    // The colour checks need this theme's date and weekday colours to lie further apart than
    // TEXT_TOLERANCE, or the letters of one would count as the other.
    const DigitalTheme& theme = get_digital_theme(u"quorvane_corporate");
    const QImage image = render_face(theme, window, {.show_date = show_date, .show_day = show_day});

    // The footer's offsets and height follow the scale H / 140.
    const qreal s = window.height() / 140.0;
    const qreal w = window.width();
    // Gives y 112 at height 140 and 224 at 280, the footer rows expected in layout_data.
    const qreal row = window.height() - 28 * s;
    const qreal h = 18 * s;
    const QColor date_colour(theme.text_date_color);
    const QColor day_colour(theme.text_day_color);
    // The date is left-aligned: its text starts right after the calendar emoji, clear of the
    // emoji's own white. The weekday is right-aligned: it ends at R - 0.04 W.
    QCOMPARE(box_shows(image, QRectF(40 * s, row, 30 * s, h), date_colour), show_date);
    // A strip 12 units wide ending at 0.96 W holds the end of the last letter. Left-aligned or
    // centred text would leave it empty.
    QCOMPARE(box_shows(image, QRectF(w * 0.96 - 12 * s, row, 12 * s, h), day_colour), show_day);
    // Nothing of a part left out anywhere in the row, and the weekday never in its left half.
    const QRectF whole_row(18 * s, row, w - 40 * s, h);
    // Checked just when the part is off; when it is on, the checks above have already found its
    // colour.
    if (!show_date)
        QVERIFY(!box_shows(image, whole_row, date_colour));
    if (!show_day)
        QVERIFY(!box_shows(image, whole_row, day_colour));
    QVERIFY(!box_shows(image, QRectF(40 * s, row, w * 0.5 - 40 * s, h), day_colour));
}

void TestDigitalRenderer::header_tag_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QSize>("window");

    QTest::newRow("maker, base size, whole text") << u"quorvane_corporate"_s << QSize(340, 140);
    QTest::newRow("maker, scale 0.8, whole text") << u"quorvane_corporate"_s << QSize(272, 112);
    QTest::newRow("neon, scale 2.0, whole text") << u"neon_cyber"_s << QSize(680, 280);
    QTest::newRow("glass, whole text") << u"glassmorphism"_s << QSize(340, 140);
}

void TestDigitalRenderer::header_tag() {
    QFETCH(QString, key);
    QFETCH(QSize, window);
    const DigitalTheme& theme = get_digital_theme(key);
    const QImage image = render_face(theme, window);

    // The tag's size and offsets follow the scale H / 140.
    const qreal s = window.height() / 140.0;
    // Has to match the tag's font, or the computed end of the text is wrong. The size is set as a
    // real number because scale 0.8 needs 6.4 points, which setPointSize cannot hold.
    QFont font(theme.font_family);
    font.setPointSizeF(8 * s);
    font.setWeight(QFont::Bold);
    const int width = QFontMetrics(font).horizontalAdvance(digital_header_text(theme.name));
    // The whole tag shows, even where it is wider than its box, and is never shortened.
    QVERIFY2(key != u"quorvane_corporate"_s || width > window.width() * 0.5,
             "the maker's tag is expected to outgrow its box");
    const qreal left = 18 * s;
    const qreal top = 12 * s;
    const qreal h = 16 * s;
    const qreal visible_end = left + width;
    const QColor colour(theme.text_day_color);
    QVERIFY(box_shows(image, QRectF(left, top, 20 * s, h), colour));
    // Finding the colour in the last 12 units before the measured end shows that the final letters
    // were drawn, not cut or replaced by an ellipsis.
    QVERIFY(box_shows(image, QRectF(visible_end - 12 * s, top, 12 * s, h), colour));
    // Nothing past that end up to the card's border, which may share the colour.
    const qreal clear_end = std::min<qreal>(visible_end + 44, window.width() - 8);
    // Starts 2 pixels past the measured end, so that the soft edge of the last letter and the
    // outward rounding of the box do not count as stray text.
    QVERIFY(
        !box_shows(image, QRectF(visible_end + 2, top, clear_end - visible_end - 2, h), colour));
    // Nor above its row, clear of the border.
    QVERIFY(!box_shows(image, QRectF(left + 12, 6, visible_end - left - 12, top - 8), colour));
}

void TestDigitalRenderer::every_header_tag_reads_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("scale");
    for (const QString& key : get_digital_theme_keys()) {
        for (const double scale : {0.8, 1.0, 2.0})
            QTest::addRow("%s, %.1f", qPrintable(key), scale) << key << scale;
    }
}

// The tag's strokes are thick enough to read, whatever the theme's face: counted are the pixels
// in its row that show more of the tag's colour than of the card behind it, per letter and per
// square of the scale.
void TestDigitalRenderer::every_header_tag_reads() {
    QFETCH(QString, key);
    QFETCH(double, scale);
    const DigitalTheme& theme = get_digital_theme(key);
    const QImage image = render_face(theme, QSize(int(340 * scale), int(140 * scale)));
    const QColor ink(theme.text_day_color);
    const QColor card(theme.bg_gradient_start);
    int inked = 0;
    // Scans the header box cut to whole pixels: at scale 0.8 rows 9 to 21 and columns 14 to 149.
    // Letters past the box are not counted, though they still divide the total below, so a long
    // tag has to meet a stricter limit.
    for (int y = int(12 * scale); y < int(28 * scale); ++y) {
        for (int x = int(18 * scale); x < int((18 + 170) * scale); ++x) {
            const QRgb pixel = premultiplied_at(image, x, y);
            // The comparison adds 1 or 0. A pixel equally far from both colours counts as card.
            inked += rgb_distance(pixel, ink) < rgb_distance(pixel, card);
        }
    }
    // The bold faces give 14 to 26 a letter at scale 1.0; a thin face drawn once gave 7.
    const double per_letter =
        double(inked) / double(digital_header_text(theme.name).size()) / (scale * scale);
    // Stroke area grows with the square of the scale. A text of 19 characters, such as "VELVIX ·
    // NEON CYBER" with its spaces, needs 190 inked pixels at scale 1.0 and 760 at 2.0.
    QVERIFY2(per_letter >= 10.0, qPrintable(QString::number(per_letter)));
}

void TestDigitalRenderer::painter_left_as_last_step_set_it_data() {
    QTest::addColumn<FaceOptions>("options");
    QTest::addColumn<int>("point_size");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("pen");

    const DigitalTheme& theme = get_digital_theme(u"neon_cyber");
    // The footer ends with the weekday when it is shown, so its font and pen are what remains;
    // without it the date's remain.
    QTest::newRow("weekday last") << FaceOptions{} << 9 << int(QFont::DemiBold)
                                  << theme.text_day_color;
    QTest::newRow("date last") << FaceOptions{.show_day = false} << 9 << int(QFont::DemiBold)
                               << theme.text_date_color;
    // 24-hour time is needed here as well as an empty footer, because the AM/PM marker would
    // otherwise follow the time. The 53 points are 0.38 * 140, cut.
    QTest::newRow("no footer, 24-hour: time text last")
        << FaceOptions{.use_24h = true, .show_date = false, .show_day = false} << 53
        << int(QFont::ExtraBold) << theme.text_time_color;
}

void TestDigitalRenderer::painter_left_as_last_step_set_it() {
    QFETCH(FaceOptions, options);
    QFETCH(int, point_size);
    QFETCH(int, weight);
    QFETCH(QString, pen);

    // Paints with its own painter, since render_face ends its painter before returning and the
    // state would be gone. At 340 x 140 the scale is 1, which gives the point sizes in the rows.
    QImage image(340, 140, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Both hints are switched off first, so finding them on afterwards shows that render set them
    // and did not restore the caller's state.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing, false);
    DigitalRenderer::render(painter, QRectF(image.rect()), fixed_snapshot(),
                            get_digital_theme(u"neon_cyber"), options.use_24h, options.show_seconds,
                            options.show_date, options.show_day);
    QVERIFY(painter.testRenderHint(QPainter::Antialiasing));
    QVERIFY(painter.testRenderHint(QPainter::TextAntialiasing));
    QCOMPARE(painter.font().pointSize(), point_size);
    QCOMPARE(int(painter.font().weight()), weight);
    QCOMPARE(painter.pen().color(), QColor(pen));
    // Font, pen and hints must be read before this, as they belong to an active painter.
    painter.end();
}

// Fonts and text painting need a QGuiApplication, and no widget is created here. The include below
// it brings in the meta-object code for a Q_OBJECT class defined in a .cpp file and must come
// after the class.
VELVIX_TEST_MAIN(TestDigitalRenderer, QGuiApplication)
#include "tst_digital_renderer.moc"
