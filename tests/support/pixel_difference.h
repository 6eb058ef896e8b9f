#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstdlib>

namespace velvix::test {

// How far two pictures of the same size are apart, pixel by pixel.
struct PixelDifference {
    // Pixels further apart than the tolerance in any channel; -1 when the sizes differ.
    int pixels = 0;
    // The largest difference in any channel of any pixel looked at.
    int most = 0;
    QPoint first;
    QRect box;
};

// Compares every pixel, or with `covered` only those where it is not fully transparent.
inline PixelDifference pixel_difference(const QImage& got, const QImage& want, int tolerance,
                                        const QImage& covered = {}) {
    PixelDifference d;
    if (got.size() != want.size() || (!covered.isNull() && covered.size() != want.size())) {
        d.pixels = -1;
        return d;
    }
    const QImage g = got.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage w = want.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage c =
        covered.isNull() ? QImage() : covered.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < w.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(g.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(w.constScanLine(y));
        const auto* mask = c.isNull() ? nullptr : reinterpret_cast<const QRgb*>(c.constScanLine(y));
        for (int x = 0; x < w.width(); ++x) {
            if ((mask != nullptr && qAlpha(mask[x]) == 0) || a[x] == b[x])
                continue;
            const int delta = std::max(
                {std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                 std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            d.most = std::max(d.most, delta);
            if (delta > tolerance) {
                if (d.pixels++ == 0)
                    d.first = QPoint(x, y);
                d.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return d;
}

} // namespace velvix::test
