#include "velvix/faces/digital_renderer.h"

#include "velvix/core/face_kind.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/colour_alpha.h"
#include "velvix/faces/face_outline.h"
#include "velvix/faces/text_outline.h"
#include "velvix/themes/base_theme.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <tuple>
#include <utility>

namespace velvix {

namespace {

constexpr int SHADOW_ALPHA = 35;
constexpr qreal SHADOW_PEN_WIDTH = 6.0;
constexpr int GLASS_BORDER_ALPHA = 180;
constexpr int GLOW_ALPHA = 45;
constexpr qreal GLOW_PEN_WIDTH = 5.0;

// Sizes and offsets of the base card; the scale multiplies them.
constexpr qreal HEADER_POINT_SIZE = 8;
constexpr qreal HEADER_THICKENING_PX = 0.9;
constexpr qreal AMPM_POINT_SIZE = 10;
constexpr qreal FOOTER_POINT_SIZE = 9;
// The smallest share of its size a long footer text is drawn at, and the room kept between
// the date and the weekday where their boxes overlap.
constexpr qreal FOOTER_FLOOR_SHARE = 0.75;
constexpr qreal FOOTER_POINT_STEP = 0.25;
constexpr qreal FOOTER_GAP = 6.0;

constexpr qreal AMPM_WIDTH = 45.0;
constexpr qreal AMPM_HEIGHT = 20.0;
constexpr qreal AMPM_GAP = 8.0;
// The marker starts this far right of the time box's left edge, plus the advance and the gap.
constexpr qreal AMPM_LEAD = 20.0;
// The marker needs this much of its box inside the window.
constexpr qreal AMPM_MIN_ROOM = 35.0;
constexpr qreal TIME_INSET = 16.0;

constexpr int LEFT_VCENTER = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int RIGHT_VCENTER = Qt::AlignRight | Qt::AlignVCenter;

// Each step computes only the boxes it draws into; digital_layout composes the same helpers
// so the tested geometry and the painted geometry cannot drift apart.
QRectF specular_band_rect(const QRectF& card) {
    return {card.left() + 2, card.top() + 2, card.width() - 4, card.height() * 0.45};
}

QRectF header_rect(const QRectF& r) {
    const qreal s = digital_scale(r);
    return {r.left() + 18 * s, r.top() + 12 * s, r.width() * 0.5, 16 * s};
}

QRectF time_rect(const QRectF& r) {
    return {r.left() + TIME_INSET, r.top() + r.height() * 0.22, r.width() - 2 * TIME_INSET,
            r.height() * 0.48};
}

qreal footer_top(const QRectF& r) {
    return r.bottom() - 28 * digital_scale(r);
}

QRectF date_rect(const QRectF& r) {
    const qreal s = digital_scale(r);
    return {r.left() + 18 * s, footer_top(r), r.width() * 0.55, 18 * s};
}

QRectF day_rect(const QRectF& r) {
    return {r.right() - r.width() * 0.42, footer_top(r), r.width() * 0.38, 18 * digital_scale(r)};
}

QFont scaled_font(const QString& family, qreal base_points, const QRectF& r, QFont::Weight weight) {
    QFont font(family);
    font.setPointSizeF(base_points * digital_scale(r));
    font.setWeight(weight);
    return font;
}

// How far a text reaches right of where it starts, its ink included.
qreal text_reach(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right());
}

// The footer font at its size, or as much smaller as `text` needs to be no wider than `width`;
// at the floor the text is cut with an ellipsis instead.
std::pair<QFont, QString> fitted_footer_text(const QString& family, const QRectF& r,
                                             const QString& text, qreal width) {
    QFont font = scaled_font(family, FOOTER_POINT_SIZE, r, QFont::DemiBold);
    const qreal reach = text_reach(font, text);
    if (reach <= width)
        return {font, text};
    const qreal full = font.pointSizeF();
    const qreal floor = full * FOOTER_FLOOR_SHARE;
    // The reach grows almost in proportion to the size: one estimate, then steps down.
    qreal size = std::max(floor, full * width / reach);
    font.setPointSizeF(size);
    while (size > floor && text_reach(font, text) > width) {
        size = std::max(floor, size - FOOTER_POINT_STEP * digital_scale(r));
        font.setPointSizeF(size);
    }
    if (text_reach(font, text) <= width)
        return {font, text};
    const QString cut = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    return {font, cut};
}

QFont time_font_at(const QString& family, int point_size) {
    QFont font(family, point_size, QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, TIME_LETTER_SPACING);
    return font;
}

} // namespace

qreal digital_scale(const QRectF& rect) {
    return rect.height() / DIGITAL_BASE_HEIGHT;
}

int digital_time_point_size(qreal height) {
    return static_cast<int>(height * 0.38);
}

int digital_fitted_time_point_size(const QRectF& rect, AmPmMarker marker,
                                   const std::function<qreal(int)>& advance_at) {
    const qreal box_width = time_rect(rect).width();
    const auto fits = [&](qreal advance) {
        return advance <= box_width &&
               (marker == AmPmMarker::Absent || digital_ampm_box(rect, advance).has_value());
    };
    const int largest = digital_time_point_size(rect.height());
    const qreal advance = advance_at(largest);
    if (largest <= 1 || fits(advance))
        return largest;
    // The advance grows almost in proportion to the size, so one estimate lands within a
    // point or two of the answer and the steps below only settle the rounding.
    const qreal budget = std::min(box_width, rect.width() - AMPM_LEAD -
                                                 (AMPM_GAP + AMPM_MIN_ROOM) * digital_scale(rect));
    int size = std::clamp(static_cast<int>(largest * budget / std::max<qreal>(advance, 1)), 1,
                          largest - 1);
    while (size < largest - 1 && fits(advance_at(size + 1)))
        ++size;
    while (size > 1 && !fits(advance_at(size)))
        --size;
    return size;
}

DigitalLayout digital_layout(const QRectF& rect) {
    const QRectF card = face_card(rect);
    return {
        .card = card,
        .specular_band = specular_band_rect(card),
        .header = header_rect(rect),
        .time = time_rect(rect),
        .date = date_rect(rect),
        .day = day_rect(rect),
        .time_point_size = digital_time_point_size(rect.height()),
        .header_point_size = HEADER_POINT_SIZE * digital_scale(rect),
        .ampm_point_size = AMPM_POINT_SIZE * digital_scale(rect),
        .footer_point_size = FOOTER_POINT_SIZE * digital_scale(rect),
    };
}

std::optional<QRectF> digital_ampm_box(const QRectF& rect, qreal time_advance) {
    const qreal s = digital_scale(rect);
    const qreal x = rect.left() + AMPM_LEAD + time_advance + AMPM_GAP * s;
    if (!(x + AMPM_MIN_ROOM * s < rect.right()))
        return std::nullopt;
    return QRectF(x, rect.top() + rect.height() * 0.28, AMPM_WIDTH * s, AMPM_HEIGHT * s);
}

DigitalTimeLayout digital_time_layout(const QRectF& rect, const QString& font_family,
                                      const QString& time_text, const QString& ampm_text) {
    const auto advance_at = [&](int point_size) {
        return static_cast<qreal>(
            QFontMetrics(time_font_at(font_family, point_size)).horizontalAdvance(time_text));
    };
    const AmPmMarker marker = ampm_text.isEmpty() ? AmPmMarker::Absent : AmPmMarker::Shown;
    DigitalTimeLayout layout;
    layout.font =
        time_font_at(font_family, digital_fitted_time_point_size(rect, marker, advance_at));
    layout.box = time_rect(rect);
    layout.advance = QFontMetrics(layout.font).horizontalAdvance(time_text);
    if (marker == AmPmMarker::Shown)
        layout.ampm = digital_ampm_box(rect, layout.advance);
    return layout;
}

DigitalFooterLayout digital_footer_layout(const QRectF& rect, const QString& font_family,
                                          const QString& date_text, const QString& day_text) {
    DigitalFooterLayout layout;
    layout.day_box = day_rect(rect);
    std::tie(layout.day_font, layout.day_text) =
        fitted_footer_text(font_family, rect, day_text, layout.day_box.width());
    layout.date_box = date_rect(rect);
    const qreal day_start = layout.day_box.right() - text_reach(layout.day_font, layout.day_text);
    const qreal date_room =
        std::min(layout.date_box.width(),
                 day_start - FOOTER_GAP * digital_scale(rect) - layout.date_box.left());
    std::tie(layout.date_font, layout.date_text) = fitted_footer_text(
        font_family, rect, QStringLiteral("📅 ") + date_text, std::max<qreal>(date_room, 0));
    return layout;
}

QString digital_header_text(const QString& theme_name) {
    return QStringLiteral("VELVIX \u00B7 ") + theme_name.toUpper();
}

void DigitalRenderer::render(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                             const DigitalTheme& theme, bool use_24h, bool show_seconds,
                             bool show_date, bool show_day, const DateNames& names) {
    // The same steps, in the same order, as the window's held layers paint them one by one.
    render_under_time(painter, rect, theme);
    render_time(painter, rect, snapshot, theme, use_24h, show_seconds);
    render_over_time(painter, rect, snapshot, theme, show_date, show_day, names);
}

namespace {

void switch_on_hints(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

} // namespace

void DigitalRenderer::render_under_time(QPainter& painter, const QRectF& rect,
                                        const DigitalTheme& theme) {
    switch_on_hints(painter);
    _render_background(painter, rect, theme);
    _render_header_tag(painter, rect, theme);
}

void DigitalRenderer::render_time(QPainter& painter, const QRectF& rect,
                                  const TimeSnapshot& snapshot, const DigitalTheme& theme,
                                  bool use_24h, bool show_seconds) {
    switch_on_hints(painter);
    const DigitalStrings strings = TimeEngine::get_digital_strings(snapshot, use_24h, show_seconds);
    _render_time_text(painter, rect, strings.time, strings.ampm, theme);
}

void DigitalRenderer::render_over_time(QPainter& painter, const QRectF& rect,
                                       const TimeSnapshot& snapshot, const DigitalTheme& theme,
                                       bool show_date, bool show_day, const DateNames& names) {
    switch_on_hints(painter);
    if (!(show_date || show_day))
        return;
    // The footer's texts do not depend on the hour form or the seconds.
    const DigitalStrings strings = TimeEngine::get_digital_strings(snapshot, names);
    _render_footer_info(painter, rect, strings.date, strings.day, theme, show_date, show_day);
}

void DigitalRenderer::_render_background(QPainter& painter, const QRectF& rect,
                                         const DigitalTheme& theme) {
    const QRectF card = face_card(rect);

    QColor start(theme.bg_gradient_start);
    QColor end(theme.bg_gradient_end);
    if (theme.is_glassmorphism) {
        start.setAlphaF(static_cast<float>(theme.acrylic_opacity));
        end.setAlphaF(static_cast<float>(theme.acrylic_opacity));
    }
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0.0, start);
    fill.setColorAt(1.0, end);

    if (theme.card_shadow) {
        const QString& ring = theme.has_glow_color() ? *theme.glow_color : theme.border_color;
        painter.setPen(QPen(with_alpha(QColor(ring), SHADOW_ALPHA), SHADOW_PEN_WIDTH));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card, CARD_CORNER_RADIUS, CARD_CORNER_RADIUS);
    }

    QColor border(theme.border_color);
    if (theme.is_glassmorphism)
        border.setAlpha(GLASS_BORDER_ALPHA);
    painter.setPen(QPen(border, theme.border_width));
    painter.setBrush(fill);
    painter.drawRoundedRect(card, CARD_CORNER_RADIUS, CARD_CORNER_RADIUS);

    if (theme.is_glassmorphism) {
        // The gradient spans the whole card so the band's white has nearly faded by its edge.
        QLinearGradient shine(card.topLeft(), card.bottomLeft());
        shine.setColorAt(0.0, QColor(255, 255, 255, 60));
        shine.setColorAt(0.4, QColor(255, 255, 255, 10));
        shine.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shine);
        painter.drawRoundedRect(specular_band_rect(card), CARD_CORNER_RADIUS, CARD_CORNER_RADIUS);
    }
}

void DigitalRenderer::_render_header_tag(QPainter& painter, const QRectF& rect,
                                         const DigitalTheme& theme) {
    const QFont font = scaled_font(theme.font_family, HEADER_POINT_SIZE, rect, QFont::Bold);
    painter.setFont(font);
    painter.setPen(QColor(theme.text_day_color));
    // The maker's long name is wider than the tag's half-width box; cutting it mid-word
    // would show a broken label, and the card has room for the whole tag at every size.
    const QString tag = digital_header_text(theme.name);
    painter.drawText(header_rect(rect), LEFT_VCENTER | Qt::TextDontClip, tag);
    // A face of one thin weight (the retro theme's terminal face) is never drawn bold by the
    // toolkit; at this size its tag only reads when thickened, by a second pass a little to
    // the right. The step stays the same at every size: a larger one parts the two passes.
    const QFontInfo used(font);
    if (QFontDatabase::weight(used.family(), used.styleName()) < QFont::DemiBold)
        painter.drawText(header_rect(rect).translated(HEADER_THICKENING_PX, 0),
                         LEFT_VCENTER | Qt::TextDontClip, tag);
}

void DigitalRenderer::_render_time_text(QPainter& painter, const QRectF& rect,
                                        const QString& time_str, const QString& ampm_str,
                                        const DigitalTheme& theme) {
    const DigitalTimeLayout layout =
        digital_time_layout(rect, theme.font_family, time_str, ampm_str);
    painter.setFont(layout.font);
    // Both passes fill the same outline, in the pen's colour as drawText would, so the glow and
    // the digits come out the same on every paint.
    const QPainterPath digits = text_outline(layout.font, layout.box, time_str);
    if (theme.has_glow_color() && theme.glow_radius > 0) {
        painter.setPen(QPen(with_alpha(QColor(*theme.glow_color), GLOW_ALPHA), GLOW_PEN_WIDTH));
        painter.fillPath(digits, painter.pen().color());
    }
    painter.setPen(QColor(theme.text_time_color));
    painter.fillPath(digits, painter.pen().color());

    if (!layout.ampm)
        return;
    painter.setFont(scaled_font(theme.font_family, AMPM_POINT_SIZE, rect, QFont::Black));
    painter.setPen(QColor(theme.text_ampm_color));
    painter.drawText(*layout.ampm, LEFT_VCENTER, ampm_str);
}

void DigitalRenderer::_render_footer_info(QPainter& painter, const QRectF& rect,
                                          const QString& date_str, const QString& day_str,
                                          const DigitalTheme& theme, bool show_date,
                                          bool show_day) {
    // A hidden weekday leaves the date its whole box.
    const DigitalFooterLayout layout =
        digital_footer_layout(rect, theme.font_family, date_str, show_day ? day_str : QString());
    if (show_date) {
        painter.setFont(layout.date_font);
        painter.setPen(QColor(theme.text_date_color));
        painter.drawText(layout.date_box, LEFT_VCENTER, layout.date_text);
    }
    if (show_day) {
        painter.setFont(layout.day_font);
        painter.setPen(QColor(theme.text_day_color));
        painter.drawText(layout.day_box, RIGHT_VCENTER, layout.day_text);
    }
}

} // namespace velvix
