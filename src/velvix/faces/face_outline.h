#pragma once

#include <QRectF>

#include <algorithm>

namespace velvix {

// The outlines both faces draw and every alert follows: the digital card, inset in its window
// with round corners, and the analog bezel, a circle inside the window's shorter side.
inline constexpr double CARD_INSET = 4.0;
inline constexpr double CARD_CORNER_RADIUS = 16.0;
inline constexpr double BEZEL_MARGIN = 8.0;

inline QRectF face_card(const QRectF& rect) {
    return rect.adjusted(CARD_INSET, CARD_INSET, -CARD_INSET, -CARD_INSET);
}

inline double face_bezel_radius(const QRectF& rect) {
    return std::min(rect.width(), rect.height()) / 2.0 - BEZEL_MARGIN;
}

} // namespace velvix
