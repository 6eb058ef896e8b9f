#pragma once

#include "velvix/core/face_kind.h"
#include "velvix/core/settings_schema.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace velvix {

// The size and opacity of a first start, also taken where a stored value is no number.
inline constexpr double DEFAULT_WINDOW_SCALE = 1.0;
inline constexpr double DEFAULT_WINDOW_OPACITY = 1.0;

// The stored scale as the window uses it: within the writers' range, 1.0 for a value that is
// not a number.
double usable_scale(double stored);
// The stored opacity as the window uses it: within the writers' range, 1.0 for a value that is
// not a number.
double usable_opacity(double stored);

// The window's size for a face at a scale: the base size times the usable scale, truncated
// toward zero.
QSize window_size_for(FaceKind face, double scale);

// How far the left (or top) edge moves when a side of `from` pixels becomes `to` pixels about
// the same centre. Half the difference, with a half pixel dropped toward zero, so that going
// back moves by exactly the opposite amount: a round trip between two sizes ends where it began.
int centring_offset(int from, int to);
// The top-left corner that keeps the centre of `current` for a window of `size`.
QPoint centred_top_left(const QRect& current, const QSize& size);

// A stored coordinate as a window position: truncated toward zero and kept far enough inside
// the int range that the window's right and bottom edges still fit.
int window_coordinate(double value);

// Where `window` must go so that the user sees all of it, given the available areas of the
// screens: nothing when it is already fully inside them (it may span several) or there is no
// screen. Otherwise the top-left corner that puts it wholly on the nearest screen's area (the one
// it overlaps most, or the closest one when it overlaps none), moved as little as possible; a
// window larger than that area keeps its top-left corner on it.
std::optional<QPoint> position_on_screens(const QRect& window, const QList<QRect>& areas);

// How near an edge of the screen's available area a dragged window comes before it snaps to it.
inline constexpr int DRAG_SNAP_REACH_PX = 12;
// Where a window dragged to `window` is shown: each of its edges that is within `reach` pixels
// of the same edge of the area it overlaps most (inside or outside it) lies on that edge, the
// left or top one first. A window on no area is left where it is.
QPoint snapped_to_edges(const QRect& window, const QList<QRect>& areas, int reach);

// Where a window of `size` goes back to when the user asks for its default place: where a first
// start puts it (the stored position's defaults), moved as little as possible onto
// `primary_area`, the primary screen's available area, where it is not wholly on it. An empty
// area, no screen, leaves it at the first-start place.
QPoint default_place(QSize size, const QRect& primary_area);

} // namespace velvix
