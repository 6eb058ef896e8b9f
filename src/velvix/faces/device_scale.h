#pragma once

#include <QPainter>
#include <QTransform>

#include <cmath>

namespace velvix {

// How many device pixels one unit of the painter's coordinates spans, pixel ratio included.
inline qreal device_scale(const QPainter& painter) {
    return std::sqrt(std::abs(painter.deviceTransform().determinant()));
}

} // namespace velvix
