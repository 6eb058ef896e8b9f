#include "velvix/window/window_placement.h"

#include "velvix/core/face_kind.h"

#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velvix {

namespace {

// The gap between two rectangles along one axis, zero where they overlap on it.
double axis_gap(int first_begin, int first_end, int second_begin, int second_end) {
    if (first_end < second_begin)
        return double(second_begin) - double(first_end);
    if (second_end < first_begin)
        return double(first_begin) - double(second_end);
    return 0.0;
}

double distance_between(const QRect& a, const QRect& b) {
    const double dx = axis_gap(a.left(), a.right(), b.left(), b.right());
    const double dy = axis_gap(a.top(), a.bottom(), b.top(), b.bottom());
    return std::hypot(dx, dy);
}

double overlap_area(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0.0 : double(common.width()) * double(common.height());
}

// The edge that keeps a side of `length` inside [begin, begin + span), moved as little as
// possible; a side longer than the span starts at its beginning.
int fit_axis(int edge, int length, int begin, int span) {
    if (length >= span)
        return begin;
    const long long last = static_cast<long long>(begin) + span - length;
    return static_cast<int>(std::clamp<long long>(edge, begin, last));
}

} // namespace

double usable_scale(double stored) {
    if (std::isnan(stored))
        return DEFAULT_WINDOW_SCALE;
    return std::clamp(stored, MIN_WINDOW_SCALE, MAX_WINDOW_SCALE);
}

double usable_opacity(double stored) {
    if (std::isnan(stored))
        return DEFAULT_WINDOW_OPACITY;
    return std::clamp(stored, MIN_WINDOW_OPACITY, MAX_WINDOW_OPACITY);
}

QSize window_size_for(FaceKind face, double scale) {
    const double s = usable_scale(scale);
    const bool digital = face == FaceKind::Digital;
    const double base_w = digital ? DIGITAL_BASE_WIDTH : ANALOG_BASE_WIDTH;
    const double base_h = digital ? DIGITAL_BASE_HEIGHT : ANALOG_BASE_HEIGHT;
    return {static_cast<int>(base_w * s), static_cast<int>(base_h * s)};
}

int centring_offset(int from, int to) {
    // Integer division truncates toward zero, whichever way the size changes.
    return (from - to) / 2;
}

QPoint centred_top_left(const QRect& current, const QSize& size) {
    const double x = double(current.x()) + centring_offset(current.width(), size.width());
    const double y = double(current.y()) + centring_offset(current.height(), size.height());
    return {window_coordinate(x), window_coordinate(y)};
}

int window_coordinate(double value) {
    if (std::isnan(value))
        return 0;
    const double limit = WINDOW_COORDINATE_LIMIT;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

namespace {

// The area the window overlaps most, or the closest one when it overlaps none.
const QRect* nearest_area(const QRect& window, const QList<QRect>& areas) {
    const QRect* nearest = nullptr;
    double best_overlap = 0.0;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const QRect& area : areas) {
        if (area.isEmpty())
            continue;
        const double overlap = overlap_area(window, area);
        const double distance = distance_between(window, area);
        if (overlap > best_overlap ||
            (best_overlap == 0.0 && overlap == 0.0 && distance < best_distance)) {
            nearest = &area;
            best_overlap = overlap;
            best_distance = distance;
        }
    }
    return nearest;
}

} // namespace

std::optional<QPoint> position_on_screens(const QRect& window, const QList<QRect>& areas) {
    QRegion shown;
    for (const QRect& area : areas)
        shown += area;
    if (shown.isEmpty() || QRegion(window).subtracted(shown).isEmpty())
        return std::nullopt;
    const QRect* nearest = nearest_area(window, areas);
    if (nearest == nullptr)
        return std::nullopt;
    return QPoint(fit_axis(window.x(), window.width(), nearest->x(), nearest->width()),
                  fit_axis(window.y(), window.height(), nearest->y(), nearest->height()));
}

namespace {

// One axis of a snap: the window's near edge onto the area's near edge, else its far edge onto
// the far edge, when within reach; the near edge wins when both are.
int snap_axis(int start, int length, int area_start, int area_length, int reach) {
    if (std::abs(start - area_start) <= reach)
        return area_start;
    const int far_gap = (area_start + area_length) - (start + length);
    if (std::abs(far_gap) <= reach)
        return start + far_gap;
    return start;
}

} // namespace

QPoint snapped_to_edges(const QRect& window, const QList<QRect>& areas, int reach) {
    const QRect* area = nearest_area(window, areas);
    if (area == nullptr || overlap_area(window, *area) == 0.0)
        return window.topLeft();
    return {snap_axis(window.x(), window.width(), area->x(), area->width(), reach),
            snap_axis(window.y(), window.height(), area->y(), area->height(), reach)};
}

QPoint default_place(QSize size, const QRect& primary_area) {
    const QRect first_start(QPoint(default_of(settings::window_x), default_of(settings::window_y)),
                            size);
    if (primary_area.isEmpty())
        return first_start.topLeft();
    return position_on_screens(first_start, {primary_area}).value_or(first_start.topLeft());
}

} // namespace velvix
