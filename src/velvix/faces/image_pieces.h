#pragma once

#include <QList>
#include <QRect>

class QImage;
class QPainter;
class QPoint;

namespace velvix {

// The parts of a held image that hold anything, as boxes of its pixels: bands of rows, each cut
// where a wide run of columns is clear. A thin ring or a footer of two texts is laid in a
// fraction of the pixels of its whole box, for the same result.
QList<QRect> image_pieces(const QImage& image);

// Lays `pieces` of `image`, whose top-left pixel belongs at `device_origin` on the painter's
// device, at the painter's opacity and composition mode. At a ratio that is not whole, a box
// could fall between device pixels, so the whole image is laid there instead.
void lay_pieces(QPainter& painter, const QImage& image, const QList<QRect>& pieces,
                const QPoint& device_origin);

} // namespace velvix
