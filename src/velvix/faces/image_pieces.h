#pragma once

#include <QList>
#include <QRect>

class QImage;
class QPainter;
class QPoint;
class QPointF;

namespace velvix {

// The parts of a held image that hold anything, as boxes of its pixels: bands of rows, each cut
// where a wide run of columns is clear. A thin ring or a footer of two texts is laid in a
// fraction of the pixels of its whole box, for the same result.
QList<QRect> image_pieces(const QImage& image);

// Lays `pieces` of `image`, whose top-left pixel belongs at `device_origin` on the painter's
// device, at the painter's opacity and composition mode. At a ratio that is not whole, a box
// could fall between device pixels, so the whole image is laid there instead.
// Each box goes on in bands of a few rows: Qt 6.4's raster engine hands every blend of 96 spans
// or more (about a span a row for each box of the clip) to the global thread pool and waits,
// which wakes two threads for each part; a band is blended on the painting thread alone, to
// the same pixels.
void lay_pieces(QPainter& painter, const QImage& image, const QList<QRect>& pieces,
                const QPoint& device_origin);
// Lays the `source` pixels of `image` with their top-left corner at `at`, in logical
// coordinates, in the same bands. At a ratio that is not whole, in one piece.
void lay_in_bands(QPainter& painter, const QPointF& at, const QImage& image, const QRect& source);

} // namespace velvix
