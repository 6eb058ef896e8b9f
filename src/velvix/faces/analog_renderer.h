#pragma once

#include "velvix/faces/analog_geometry.h"

#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace velvix {

struct AnalogTheme;
struct TimeSnapshot;

// Paints the analog watch face. Stateless, like the digital renderer: pens, gradients, fonts
// and shapes are built on every call, and the painter is left as the last step set it.
class AnalogRenderer {
public:
    static void render(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                       const AnalogTheme& theme, bool show_seconds = true,
                       bool smooth_seconds = true, bool show_date = true);

    // The same face in parts, in render's order, for a caller that holds what stays still:
    // bezel and dial; the complication; date window, markers and brand; the hour and minute
    // hands, which step once a second; the second hand and the cap. Only the gears move
    // between the dial and the markers.
    static bool has_moving_complication(const AnalogTheme& theme);
    static void render_under_complication(QPainter& painter, const QRectF& rect,
                                          const AnalogTheme& theme);
    static void render_complication(QPainter& painter, const QRectF& rect,
                                    const TimeSnapshot& snapshot, const AnalogTheme& theme);
    static void render_over_complication(QPainter& painter, const QRectF& rect,
                                         const TimeSnapshot& snapshot, const AnalogTheme& theme,
                                         bool show_date);
    static void render_slow_hands(QPainter& painter, const QRectF& rect,
                                  const TimeSnapshot& snapshot, const AnalogTheme& theme,
                                  bool smooth_seconds);
    static void render_fast_hands(QPainter& painter, const QRectF& rect,
                                  const TimeSnapshot& snapshot, const AnalogTheme& theme,
                                  bool show_seconds, bool smooth_seconds);

    static void _render_bezel(QPainter& painter, const QPointF& c, qreal radius,
                              const AnalogTheme& theme);
    static void _render_dial_face(QPainter& painter, const QPointF& c, qreal r,
                                  const AnalogTheme& theme);
    static void _render_date_window(QPainter& painter, const QPointF& c, qreal r,
                                    const TimeSnapshot& snapshot, const AnalogTheme& theme);
    static void _render_markers(QPainter& painter, const QPointF& c, qreal r,
                                const AnalogTheme& theme, DateWindow date_window);
    static void _render_dial_brand(QPainter& painter, const QPointF& c, qreal r,
                                   const AnalogTheme& theme);
    static void _render_hour_hand(QPainter& painter, const QPointF& c, qreal length, qreal angle,
                                  const AnalogTheme& theme);
    static void _render_minute_hand(QPainter& painter, const QPointF& c, qreal length, qreal angle,
                                    const AnalogTheme& theme);
    static void _render_second_hand(QPainter& painter, const QPointF& c, qreal length, qreal angle,
                                    const AnalogTheme& theme);
    static void _render_center_cap(QPainter& painter, const QPointF& c, qreal radius,
                                   const AnalogTheme& theme);

    static void _render_complication_of(QPainter& painter, const QPointF& c, qreal r,
                                        const TimeSnapshot& snapshot, const AnalogTheme& theme);
    static void _render_quorvane_complications(QPainter& painter, const QPointF& c, qreal r,
                                               const TimeSnapshot& snapshot);
    static void _render_chronograph_subdials(QPainter& painter, const QPointF& c, qreal r,
                                             const AnalogTheme& theme);
    static void _render_steampunk_gears(QPainter& painter, const QPointF& c, qreal r,
                                        const TimeSnapshot& snapshot);
    static void _draw_single_gear(QPainter& painter, const QPointF& center, qreal radius, int teeth,
                                  qreal rotation, const QString& color);
    static void _render_vector_hud(QPainter& painter, const QPointF& c, qreal r,
                                   const AnalogTheme& theme);
    static void _render_blueprint_grid(QPainter& painter, const QPointF& c, qreal r);
};

} // namespace velvix
