#pragma once

#include "velvix/faces/frame_decision.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
class QRectF;
class QTransform;

namespace velvix {

struct AnalogTheme;
struct TimeSnapshot;

// Everything that shapes one held layer: two layers with equal keys hold the same pixels.
struct LayerKey {
    FaceSettings settings;
    QSize size;
    qreal device_pixel_ratio = 1.0;
    int logical_dpi = 0;
    // What of the date or the time the layer shows: the footer's date and day, the date
    // window's day, the mini display; empty for a layer that no time changes.
    QString dated;
    // The hour and minute hands, for the layer that carries them.
    qreal hour_angle = 0.0;
    qreal minute_angle = 0.0;

    bool operator==(const LayerKey&) const = default;
};

// A gear's outline and its pen's stroke around the gear's own centre, unturned: the same for
// every rotation, so they are built once per size instead of on every paint.
struct GearShape {
    qreal radius = 0.0;
    int teeth = 0;
    QPainterPath body;
    QPainterPath rim;
};

// The gears drawn at every step of one pitch, each in a box of whole device pixels at the
// place the gear takes on the window, so that laying a frame over the dial gives the pixels
// that drawing the gear there gives. Frames are drawn when first needed.
struct GearFrames {
    QSize size;
    qreal device_pixel_ratio = 0.0;
    int steps = 0;
    QRect boxes[2];
    // By gear, then step.
    std::vector<QImage> frames;
    qsizetype bytes() const;
};

// How a held image goes onto the window: over what is there, or copied onto pixels the
// window has just cleared.
enum class Laying { Blend, CopyOntoCleared };

// The window's face, painted from held images of what stays still with the moving parts drawn
// fresh on top, in the renderers' order. The images are rebuilt when their key changes.
class FaceLayers {
public:
    // Paints onto a surface that is clear where it paints, as a translucent window's backing
    // store is for the region it repaints.
    void paint(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
               const FaceSettings& settings);
    // Bytes of pixels held now.
    qsizetype held_bytes() const;
    void release();

private:
    struct Held {
        std::optional<LayerKey> key;
        QImage image;
        // The boxes of its pixels that hold anything.
        QList<QRect> pieces;
    };

    void _paint_digital(QPainter& painter, const TimeSnapshot& snapshot, const LayerKey& base);
    void _paint_analog(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                       const LayerKey& base);
    void _paint_gears(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot);
    void _draw_gear(QPainter& painter, int index, const QPointF& center, qreal radius, int teeth,
                    qreal rotation, const QString& colour);
    const GearShape& _gear_shape(int index, qreal radius, int teeth);
    GearFrames* _gear_frames(const QRectF& rect, const QTransform& device);
    void _paint_fast_hands(QPainter& painter, const QRectF& rect, const TimeSnapshot& snapshot,
                           const AnalogTheme& theme, const LayerKey& base);

    // What lies under the moving parts; what lies over a moving complication or the time text;
    // and a copy of one of them with what changes once a second drawn in (the time text, or
    // the hour and minute hands).
    Held _under;
    Held _over;
    Held _hands;
    // The analog centre cap, in its box of device pixels.
    struct HeldPart {
        std::optional<LayerKey> key;
        QRect box;
        QImage image;
    };
    HeldPart _cap;
    GearShape _gears[2];
    GearFrames _gear_steps;
};

} // namespace velvix
