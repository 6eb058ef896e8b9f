/*
 * Builds the badge's font and wraps its metrics as callbacks for width, line spacing and elision,
 * which the layout calls with the sizes it tries. Measuring and drawing both go through
 * badge_font, so text is fitted in the face it is drawn in.
 */
#include "velvix/alerts/badge_font.h"

#include <QFontMetricsF>

namespace velvix {

QFont badge_font(double point_size) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSizeF(point_size);
    font.setBold(true);
    return font;
}

BadgeMeasure badge_font_measure() {
    return {
        [](double point_size, const QString& text) {
            return QFontMetricsF(badge_font(point_size)).horizontalAdvance(text);
        },
        [](double point_size) { return QFontMetricsF(badge_font(point_size)).lineSpacing(); },
        [](double point_size, const QString& text, double room) {
            return QFontMetricsF(badge_font(point_size)).elidedText(text, Qt::ElideRight, room);
        },
    };
}

BadgeLayout fitted_badge_layout(const QRectF& rect, FaceKind face, const QString& text) {
    return badge_layout(rect, face, text, badge_font_measure());
}

} // namespace velvix
