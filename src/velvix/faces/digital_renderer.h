#pragma once

#include "velvix/core/date_names.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace velvix {

// The time text's letter spacing; the repaint region of a changed digit is measured with it.
inline constexpr qreal TIME_LETTER_SPACING = 1.5;

struct DigitalTheme;
struct TimeSnapshot;

// Where the card's parts go for a window rectangle; pure, so tests can check it by table.
struct DigitalLayout {
    QRectF card;
    QRectF specular_band;
    QRectF header;
    QRectF time;
    QRectF date;
    QRectF day;
    int time_point_size = 0;
    qreal header_point_size = 0;
    qreal ampm_point_size = 0;
    qreal footer_point_size = 0;
};

DigitalLayout digital_layout(const QRectF& rect);

// How much larger than the base card this one is; the small texts, their offsets and the
// marker follow it, so every size preset shows the same face.
qreal digital_scale(const QRectF& rect);

// The time font follows the window height, cut toward zero to whole points.
int digital_time_point_size(qreal height);

// The AM/PM box for a time text of the given horizontal advance, or nothing when the marker
// has no room beside it at that advance.
std::optional<QRectF> digital_ampm_box(const QRectF& rect, qreal time_advance);

// Whether the marker is drawn beside the time text.
enum class AmPmMarker { Absent, Shown };

// The largest whole point size, at most the height's own, at which the time text (whose
// advance at a point size `advance_at` gives) stays inside its box and, with a marker, leaves
// the marker its room. A 12-hour time never loses its marker: the digits give way instead.
int digital_fitted_time_point_size(const QRectF& rect, AmPmMarker marker,
                                   const std::function<qreal(int)>& advance_at);

// How the time text and its AM/PM marker are laid out on a card: the one place the renderer,
// the held layers and the repaint regions take them from.
struct DigitalTimeLayout {
    // The time font, shrunk where a 12-hour time needs room for its marker.
    QFont font;
    QRectF box;
    // The text's horizontal advance in `font`.
    qreal advance = 0.0;
    // The marker's box, when there is a marker and room for it.
    std::optional<QRectF> ampm;
};

DigitalTimeLayout digital_time_layout(const QRectF& rect, const QString& font_family,
                                      const QString& time_text, const QString& ampm_text);

// The footer's date and weekday as they are drawn. Each keeps the footer's size where it fits;
// a longer one, as some languages' names are, is drawn smaller, down to three quarters of the
// size, and cut with an ellipsis only below that. The weekday is fitted first, and the date
// keeps clear of it where the two boxes overlap.
struct DigitalFooterLayout {
    QFont date_font;
    QRectF date_box;
    // With the calendar emoji in front.
    QString date_text;
    QFont day_font;
    QRectF day_box;
    QString day_text;
};

DigitalFooterLayout digital_footer_layout(const QRectF& rect, const QString& font_family,
                                          const QString& date_text, const QString& day_text);

// "VELVIX · " and the theme name in upper case.
QString digital_header_text(const QString& theme_name);

// Paints the digital card. Stateless: fonts, gradients and metrics are built on every call,
// and the painter is left as the last step set it.
class DigitalRenderer {
public:
    static void render(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                       const DigitalTheme& theme, bool use_24h = false, bool show_seconds = true,
                       bool show_date = true, bool show_day = true,
                       const DateNames& names = DateNames());

    // The same card in three parts, in render's order, for a caller that holds what stays
    // still: the card and header under the time text, the time text, the footer over it.
    static void render_under_time(QPainter& painter, const QRectF& rect, const DigitalTheme& theme);
    static void render_time(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                            const DigitalTheme& theme, bool use_24h, bool show_seconds);
    static void render_over_time(QPainter& painter, const QRectF& rect,
                                 const TimeSnapshot& snapshot, const DigitalTheme& theme,
                                 bool show_date, bool show_day,
                                 const DateNames& names = DateNames());

    static void _render_background(QPainter& painter, const QRectF& rect,
                                   const DigitalTheme& theme);
    static void _render_header_tag(QPainter& painter, const QRectF& rect,
                                   const DigitalTheme& theme);
    static void _render_time_text(QPainter& painter, const QRectF& rect, const QString& time_str,
                                  const QString& ampm_str, const DigitalTheme& theme);
    static void _render_footer_info(QPainter& painter, const QRectF& rect, const QString& date_str,
                                    const QString& day_str, const DigitalTheme& theme,
                                    bool show_date, bool show_day);
};

} // namespace velvix
