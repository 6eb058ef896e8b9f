#pragma once

#include "velvix/alerts/alert_geometry.h"

#include <QFont>

namespace velvix {

// The badge's bold face at a point size.
QFont badge_font(double point_size);

// The badge's font as the layout measures it.
BadgeMeasure badge_font_measure();

// Where the badge goes and how its text is set, in the badge's own font.
BadgeLayout fitted_badge_layout(const QRectF& rect, FaceKind face, const QString& text);

} // namespace velvix
