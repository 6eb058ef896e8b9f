#pragma once

#include <QColor>

namespace velvix {

// `colour` with its alpha replaced; gradients and pens of one hue at many strengths.
inline QColor with_alpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

} // namespace velvix
