#pragma once

#include "velvix/core/date_names.h"
#include "velvix/core/face_kind.h"

#include <QRegion>
#include <QSize>
#include <QString>

#include <optional>

class QRectF;

namespace velvix {

struct TimeSnapshot;

// The settings that shape the face, read together so that one tick or one paint sees one
// consistent set.
struct FaceSettings {
    FaceKind mode = FaceKind::Digital;
    QString theme;
    bool use_24h = false;
    bool show_seconds = true;
    bool show_date = true;
    bool show_day = true;
    bool smooth_seconds = true;
    // The language of the digital footer's date and weekday.
    DateNames date_names;

    bool operator==(const FaceSettings&) const = default;
};

enum class AlertState { Idle, Running };

// What a frame shows, reduced to the values that decide its pixels: two frames with equal keys
// look the same.
struct FrameKey {
    FaceSettings settings;
    QSize size;
    qreal device_pixel_ratio = 1.0;
    AlertState alert = AlertState::Idle;

    // Digital card.
    QString time_text;
    QString ampm_text;
    QString date_text;
    QString day_text;

    // Analog face: the hands as drawn, the time the gears are drawn at and the maker's mini
    // display.
    qreal hour_angle = 0.0;
    qreal minute_angle = 0.0;
    qreal second_angle = 0.0;
    qreal gear_seconds = 0.0;
    QString mini_display;
    int day = 0;
};

FrameKey frame_key(const TimeSnapshot& snapshot, const FaceSettings& settings, const QSize& size,
                   qreal device_pixel_ratio, AlertState alert);

enum class Repaint { Nothing, Region, Whole };

struct FrameDecision {
    Repaint repaint = Repaint::Nothing;
    // In the window's logical pixels; empty unless `repaint` is Region.
    QRegion region;
};

// What must be repainted to turn the frame painted last into the frame `next` describes.
// Without a painted frame, or after anything but the time changed, the whole window.
FrameDecision decide_frame(const std::optional<FrameKey>& painted, const FrameKey& next);

// The band of the digital card where the time text and its AM/PM marker are drawn, from the
// first character that differs between the two texts to the window's right edge.
QRect digital_time_damage(const QRectF& rect, const FrameKey& painted, const FrameKey& next);

// The area a hand covers at either of two angles, as a chain of boxes along it. `tail` and
// `tip` are its distances behind and ahead of the centre, `half_width` how far its ink reaches
// either side of its axis.
QRegion swept_hand_region(const QPointF& center, qreal tail, qreal tip, qreal half_width,
                          qreal from_degrees, qreal to_degrees);

} // namespace velvix
