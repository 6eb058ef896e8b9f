/*
 * Paints the digital clock card: a rounded gradient panel, a small header tag, the large time with
 * its am/pm marker, and a footer with date and day. Small helpers derive the boxes from the
 * window's rectangle, partly as shares of its size and partly as fixed offsets. `render` paints it
 * in one go; the three partial calls, made in the order under, time, over, paint the same steps in
 * pieces that a caller can hold as images. Nothing is kept between calls, and the painter's font,
 * pen and brush stay as the last step left them.
 */
#include "velvix/ui/digital_renderer.h"

#include "velvix/core/time_engine.h"
#include "velvix/themes/base_theme.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

namespace velvix {

namespace {

// The inset makes room for the shadow ring, whose 6-wide pen reaches 3 beyond the card's edge,
// within the 4 left free.
constexpr qreal CARD_INSET = 4.0;
constexpr qreal CARD_RADIUS = 16.0;
constexpr int SHADOW_ALPHA = 35;
constexpr qreal SHADOW_PEN_WIDTH = 6.0;
constexpr int GLASS_BORDER_ALPHA = 180;
constexpr int GLOW_ALPHA = 45;
constexpr qreal GLOW_PEN_WIDTH = 5.0;
constexpr qreal TIME_LETTER_SPACING = 1.5;

constexpr int HEADER_POINT_SIZE = 8;
constexpr int AMPM_POINT_SIZE = 10;
constexpr int FOOTER_POINT_SIZE = 9;

constexpr qreal AMPM_WIDTH = 45.0;
constexpr qreal AMPM_HEIGHT = 20.0;
// The marker must leave this much of its box inside the window, or it is left out.
constexpr qreal AMPM_MIN_ROOM = 35.0;

constexpr int LEFT_VCENTER = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int RIGHT_VCENTER = Qt::AlignRight | Qt::AlignVCenter;

// Each step computes only the boxes it draws into; digital_layout composes the same helpers
// so the tested geometry and the painted geometry cannot drift apart.
QRectF card_rect(const QRectF& r) {
    return r.adjusted(CARD_INSET, CARD_INSET, -CARD_INSET, -CARD_INSET);
}

QRectF specular_band_rect(const QRectF& card) {
    return {card.left() + 2, card.top() + 2, card.width() - 4, card.height() * 0.45};
}

QRectF header_rect(const QRectF& r) {
    return {r.left() + 18, r.top() + 12, r.width() * 0.5, 16};
}

// Scales with the height while the footer keeps a fixed 28 from the bottom. At 160 high this box
// runs from 35.2 to 112 and the footer starts at 132; a much lower card brings the two together.
QRectF time_rect(const QRectF& r) {
    return {r.left() + 16, r.top() + r.height() * 0.22, r.width() - 32, r.height() * 0.48};
}

qreal footer_top(const QRectF& r) {
    return r.bottom() - 28;
}

QRectF date_rect(const QRectF& r) {
    return {r.left() + 18, footer_top(r), r.width() * 0.55, 18};
}

// Stops 4% of the width short of the right edge: at 300 wide it runs from 174 to 288.
QRectF day_rect(const QRectF& r) {
    return {r.right() - r.width() * 0.42, footer_top(r), r.width() * 0.38, 18};
}

QColor with_alpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

} // namespace

// The fraction is dropped, not rounded: a height of 160 gives 60.8 and so 60 points.
int digital_time_point_size(qreal height) {
    return static_cast<int>(height * 0.38);
}

DigitalLayout digital_layout(const QRectF& rect) {
    const QRectF card = card_rect(rect);
    return {
        .card = card,
        .specular_band = specular_band_rect(card),
        .header = header_rect(rect),
        .time = time_rect(rect),
        .date = date_rect(rect),
        .day = day_rect(rect),
        .time_point_size = digital_time_point_size(rect.height()),
    };
}

// Places the marker just after the measured time text, 12 beyond its end, since the text starts 16
// from the left. In a window 320 wide an advance of 250 puts it at 278, and 278 + 35 is below 320,
// so it is drawn; an advance of 257 puts it at 285, which reaches 320 exactly, and it is left out.
std::optional<QRectF> digital_ampm_box(const QRectF& rect, qreal time_advance) {
    const qreal x = rect.left() + 20 + time_advance + 8;
    if (!(x + AMPM_MIN_ROOM < rect.right()))
        return std::nullopt;
    return QRectF(x, rect.top() + rect.height() * 0.28, AMPM_WIDTH, AMPM_HEIGHT);
}

QString digital_header_text(const QString& theme_name) {
    return QStringLiteral("VELVIX \u00B7 ") + theme_name.toUpper();
}

void DigitalRenderer::render(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                             const DigitalTheme& theme, bool use_24h, bool show_seconds,
                             bool show_date, bool show_day) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    _render_background(painter, rect, theme);

    const DigitalStrings strings = TimeEngine::get_digital_strings(snapshot, use_24h, show_seconds);

    _render_header_tag(painter, rect, theme);
    _render_time_text(painter, rect, strings.time, strings.ampm, theme);
    if (show_date || show_day)
        _render_footer_info(painter, rect, strings.date, strings.day, theme, show_date, show_day);
}

namespace {

void switch_on_hints(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

} // namespace

// Takes no snapshot, because neither the card nor the tag depends on the time, so the result can
// be held until the theme or the size changes.
void DigitalRenderer::render_under_time(QPainter& painter, const QRectF& rect,
                                        const DigitalTheme& theme) {
    switch_on_hints(painter);
    _render_background(painter, rect, theme);
    _render_header_tag(painter, rect, theme);
}

// Sets the hints itself, as the other two parts do, since each may be given a fresh painter on its
// own image.
void DigitalRenderer::render_time(QPainter& painter, const QRectF& rect,
                                  const TimeSnapshot& snapshot, const DigitalTheme& theme,
                                  bool use_24h, bool show_seconds) {
    switch_on_hints(painter);
    const DigitalStrings strings = TimeEngine::get_digital_strings(snapshot, use_24h, show_seconds);
    _render_time_text(painter, rect, strings.time, strings.ampm, theme);
}

void DigitalRenderer::render_over_time(QPainter& painter, const QRectF& rect,
                                       const TimeSnapshot& snapshot, const DigitalTheme& theme,
                                       bool show_date, bool show_day) {
    switch_on_hints(painter);
    // With neither text wanted nothing is drawn, and a blank layer stays transparent.
    if (!(show_date || show_day))
        return;
    // The footer's texts do not depend on the hour form or the seconds.
    const DigitalStrings strings = TimeEngine::get_digital_strings(snapshot);
    _render_footer_info(painter, rect, strings.date, strings.day, theme, show_date, show_day);
}

void DigitalRenderer::_render_background(QPainter& painter, const QRectF& rect,
                                         const DigitalTheme& theme) {
    const QRectF card = card_rect(rect);

    QColor start(theme.bg_gradient_start);
    QColor end(theme.bg_gradient_end);
    // Makes only the fill translucent: an opacity of 0.82 is an alpha of about 209 out of 255, so
    // what lies behind shows through.
    if (theme.is_glassmorphism) {
        start.setAlphaF(static_cast<float>(theme.acrylic_opacity));
        end.setAlphaF(static_cast<float>(theme.acrylic_opacity));
    }
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0.0, start);
    fill.setColorAt(1.0, end);

    // The ring goes down before the fill, which then covers its inner half; drawn later, it would
    // tint the border. A theme without a glow colour lends its border colour, and the test must
    // come first because the glow colour is optional.
    if (theme.card_shadow) {
        const QString& ring = theme.has_glow_color() ? *theme.glow_color : theme.border_color;
        painter.setPen(QPen(with_alpha(QColor(ring), SHADOW_ALPHA), SHADOW_PEN_WIDTH));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card, CARD_RADIUS, CARD_RADIUS);
    }

    QColor border(theme.border_color);
    if (theme.is_glassmorphism)
        border.setAlpha(GLASS_BORDER_ALPHA);
    painter.setPen(QPen(border, theme.border_width));
    painter.setBrush(fill);
    painter.drawRoundedRect(card, CARD_RADIUS, CARD_RADIUS);

    if (theme.is_glassmorphism) {
        // The gradient spans the whole card so the band's white has nearly faded by its edge.
        QLinearGradient shine(card.topLeft(), card.bottomLeft());
        // The white falls from alpha 60 at the top to 10 at 40% of the card's height and is about
        // 9 where the band ends, at 45%.
        shine.setColorAt(0.0, QColor(255, 255, 255, 60));
        shine.setColorAt(0.4, QColor(255, 255, 255, 10));
        shine.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shine);
        painter.drawRoundedRect(specular_band_rect(card), CARD_RADIUS, CARD_RADIUS);
    }
}

void DigitalRenderer::_render_header_tag(QPainter& painter, const QRectF& rect,
                                         const DigitalTheme& theme) {
    painter.setFont(QFont(theme.font_family, HEADER_POINT_SIZE, QFont::Bold));
    painter.setPen(QColor(theme.text_day_color));
    // The maker's long name is wider than the tag's half-width box; cutting it mid-word
    // would show a broken label, and the card has room for the whole tag at every size.
    painter.drawText(header_rect(rect), LEFT_VCENTER | Qt::TextDontClip,
                     digital_header_text(theme.name));
}

// Draws the glow first and the solid digits over it in the same box, so the glow shows around them
// and does not tint them. The marker comes last because its place depends on the width of the time
// text.
void DigitalRenderer::_render_time_text(QPainter& painter, const QRectF& rect,
                                        const QString& time_str, const QString& ampm_str,
                                        const DigitalTheme& theme) {
    // One font object serves both passes and the measurement of the advance.
    QFont time_font(theme.font_family, digital_time_point_size(rect.height()), QFont::ExtraBold);
    time_font.setLetterSpacing(QFont::AbsoluteSpacing, TIME_LETTER_SPACING);
    painter.setFont(time_font);

    const QRectF box = time_rect(rect);
    if (theme.has_glow_color() && theme.glow_radius > 0) {
        painter.setPen(QPen(with_alpha(QColor(*theme.glow_color), GLOW_ALPHA), GLOW_PEN_WIDTH));
        painter.drawText(box, LEFT_VCENTER, time_str);
    }
    painter.setPen(QColor(theme.text_time_color));
    painter.drawText(box, LEFT_VCENTER, time_str);

    // No marker means there is nothing to place, so the measuring is skipped.
    if (ampm_str.isEmpty())
        return;
    // Measured with the font that drew the digits, letter spacing included; another font would put
    // the marker over the text or too far from it.
    const int advance = QFontMetrics(time_font).horizontalAdvance(time_str);
    const std::optional<QRectF> ampm_box = digital_ampm_box(rect, advance);
    if (!ampm_box)
        return;
    painter.setFont(QFont(theme.font_family, AMPM_POINT_SIZE, QFont::Black));
    painter.setPen(QColor(theme.text_ampm_color));
    painter.drawText(*ampm_box, LEFT_VCENTER, ampm_str);
}

// Date and day have boxes of their own, so hiding one does not move the other.
void DigitalRenderer::_render_footer_info(QPainter& painter, const QRectF& rect,
                                          const QString& date_str, const QString& day_str,
                                          const DigitalTheme& theme, bool show_date,
                                          bool show_day) {
    painter.setFont(QFont(theme.font_family, FOOTER_POINT_SIZE, QFont::DemiBold));
    if (show_date) {
        painter.setPen(QColor(theme.text_date_color));
        painter.drawText(date_rect(rect), LEFT_VCENTER, QStringLiteral("📅 ") + date_str);
    }
    if (show_day) {
        painter.setPen(QColor(theme.text_day_color));
        painter.drawText(day_rect(rect), RIGHT_VCENTER, day_str);
    }
}

} // namespace velvix
