/*
 * Finds the boxes of an image that hold non-transparent pixels, and draws such boxes through a
 * painter. Scanning works in bands of rows and joins boxes that continue downwards, so a box can
 * be taller than a band; drawing therefore cuts it into bands again. Boxes stay in image pixels
 * until they are drawn, when division by the image's device pixel ratio gives logical coordinates.
 */
#include "velvix/faces/image_pieces.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRectF>

#include <cmath>
#include <vector>

namespace velvix {

namespace {

constexpr int BAND_ROWS = 16;
// A clear run narrower than this is laid with its neighbours: one more box costs more than
// blending these pixels.
constexpr int MIN_GAP_COLUMNS = 32;

} // namespace

QList<QRect> image_pieces(const QImage& image) {
    QList<QRect> pieces;
    // A box of this band goes on with the box above it when both span the same columns.
    QList<qsizetype> above;
    QList<qsizetype> here;
    // Holds indices, not references, because appending to the list may move its elements. Only
    // boxes ending in the previous band are candidates, so a joined box never spans a clear band.
    const auto add = [&](const QRect& box) {
        for (const qsizetype i : above) {
            QRect& piece = pieces[i];
            if (piece.left() == box.left() && piece.right() == box.right()) {
                piece.setBottom(box.bottom());
                here.append(i);
                return;
            }
        }
        here.append(pieces.size());
        pieces.append(box);
    };
    std::vector<unsigned char> used(static_cast<std::size_t>(image.width()));
    for (int top = 0; top < image.height(); top += BAND_ROWS) {
        here.clear();
        const int bottom = std::min(image.height(), top + BAND_ROWS) - 1;
        std::fill(used.begin(), used.end(), 0);
        for (int y = top; y <= bottom; ++y) {
            // Reading pixels as QRgb needs a 32-bit format with alpha in the top byte.
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (std::size_t x = 0; x < used.size(); ++x)
                used[x] |= static_cast<unsigned char>(qAlpha(line[x]) != 0);
        }
        int start = -1;
        int end = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (used[static_cast<std::size_t>(x)] == 0)
                continue;
            // With the last used column at 10, a next one at 43 leaves 32 clear columns and cuts;
            // at 42 it leaves 31 and the box goes on.
            if (start >= 0 && x - end - 1 >= MIN_GAP_COLUMNS) {
                add(QRect(QPoint(start, top), QPoint(end, bottom)));
                start = -1;
            }
            if (start < 0)
                start = x;
            end = x;
        }
        if (start >= 0)
            add(QRect(QPoint(start, top), QPoint(end, bottom)));
        // A wholly clear band leaves this empty, which ends every box above it.
        above = here;
    }
    return pieces;
}

void lay_pieces(QPainter& painter, const QImage& image, const QList<QRect>& pieces,
                const QPoint& device_origin) {
    const qreal dpr = image.devicePixelRatio();
    if (dpr != std::floor(dpr)) {
        painter.drawImage(QPointF(device_origin) / dpr, image);
        return;
    }
    for (const QRect& piece : pieces)
        lay_in_bands(painter, QPointF(piece.topLeft() + device_origin) / dpr, image, piece);
}

void lay_in_bands(QPainter& painter, const QPointF& at, const QImage& image, const QRect& source) {
    const qreal dpr = image.devicePixelRatio();
    if (dpr != std::floor(dpr)) {
        painter.drawImage(QRectF(at, QSizeF(source.size()) / dpr), image, QRectF(source));
        return;
    }
    // A source 40 rows high goes on as 16, 16 and 8 rows; at ratio 2 the second starts 8 logical
    // units down.
    for (int top = source.top(); top <= source.bottom(); top += BAND_ROWS) {
        const QRect band(QPoint(source.left(), top),
                         QPoint(source.right(), std::min(source.bottom(), top + BAND_ROWS - 1)));
        const QRectF target(at + QPointF(0, (top - source.top()) / dpr), QSizeF(band.size()) / dpr);
        painter.drawImage(target, image, QRectF(band));
    }
}

} // namespace velvix
