#pragma once

#include "velvix/core/face_kind.h"
#include "velvix/faces/face_outline.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

namespace velvix {

struct TimeSnapshot;

enum class OutlineShape { RoundedCard, Circle };
OutlineShape alert_outline_shape(FaceKind face);

inline constexpr int SPARKLE_COUNT = 24;

// The digital card and the analog bezel radius, as the faces draw them.
QRectF alert_card(const QRectF& rect);
double alert_bezel_radius(const QRectF& rect);

// elapsed / duration, with durations below 0.1 s (and a NaN one) counting as 0.1 s.
double alert_progress(double elapsed, double duration);
// An alert draws while its progress lies in 0..1 and ends at the first paint outside it.
bool alert_progress_draws(double progress);
// A stored intensity held to 0..1, so that every alpha below stays within 0..255.
double sane_intensity(double stored);
// Rises from 0, peaks near progress 0.354 and falls back to 0 at 1.
double alert_envelope(double progress, double intensity);
// The last few percent of an alert whose envelope has faded out draw nothing at all.
bool overlay_skipped(double envelope, double progress);
// A real alpha truncated toward zero, held to 0..255 (NaN gives 0).
int alert_alpha(double value);

struct BadgeLook {
    double fade = 0.0;
    bool visible = false;
    int pill_alpha = 0;
    int border_alpha = 0;
    int text_alpha = 0;
};
BadgeLook badge_look(double envelope);
// Sizes of the badge on the base face; each grows with the gadget, as the face's own texts do.
inline constexpr double BADGE_HEIGHT = 23.0;
inline constexpr double BADGE_CORNER_RADIUS = 11.5;
inline constexpr double BADGE_BORDER_WIDTH = 1.5;
inline constexpr double BADGE_POINT_SIZE = 8.0;
// A text that does not fit is set smaller, down to this share of its size, on one line and
// then on two, before it is elided.
inline constexpr double BADGE_LEAST_TEXT_SHARE = 0.8;

// How large the badge is against the base face: the card's scale, or the dial texts' scale.
double badge_scale(const QRectF& rect, FaceKind face);

// How the badge's font sets a text, at a point size.
struct BadgeMeasure {
    std::function<double(double point_size, const QString& text)> advance;
    std::function<double(double point_size)> line_height;
    std::function<QString(double point_size, const QString& text, double room)> elided;
};

struct BadgeLayout {
    QRectF box;
    double corner_radius = 0.0;
    double border_width = 0.0;
    double point_size = 0.0;
    // One line, or two where one does not fit; each as it is drawn.
    QStringList lines;
    bool elided = false;
    // Room for each line inside the pill.
    double text_room = 0.0;

    QString text() const { return lines.join(QLatin1Char('\n')); }
    bool operator==(const BadgeLayout&) const = default;
};

// Where the badge goes and how its text is set. On the card the pill lies over the whole
// header row, so the tag never shows round it. On the dial it sits above the centre, inside
// the hour ticks and clear of the numerals; a text too wide for it is set smaller, then on
// two lines, and elided only where neither fits.
BadgeLayout badge_layout(const QRectF& rect, FaceKind face, const QString& text,
                         const BadgeMeasure& measure);

// "🔔 3:00 · Top of the Hour": the time without seconds or AM/PM, then the reason, or
// "Interval Alert" when there is none.
QString badge_text(const TimeSnapshot& snapshot, bool use_24h, const QString& reason);
// "⏰ 7:30 · Stand-up": the alarm's time as the face shows it, then its label, or "Alarm".
QString alarm_badge_text(const QString& time, const QString& label);

// A radial glow filling the face outline from its centre.
struct AmbientGlow {
    bool drawn = false;
    int alpha = 0;
    double radius = 0.0;
};

struct AuroraFrame {
    AmbientGlow ambient;
    // Below the strength test the sweep stops after its ambient glow.
    bool strong = false;
    int border_alpha = 0;
    QPointF head;
    int head_secondary_alpha = 0;
    int head_primary_alpha = 0;
    int spark_alpha = 0;
};
inline constexpr double AURORA_BORDER_WIDTH = 2.5;
inline constexpr double AURORA_HEAD_RADIUS = 24.0;
inline constexpr double AURORA_HEAD_PRIMARY_STOP = 0.4;
inline constexpr double AURORA_SPARK_RADIUS = 3.5;
// One clockwise lap over the alert: round the bezel from 12 o'clock in analog mode, along the
// card's square corners from its top-left corner in every other mode.
QPointF aurora_head(const QRectF& rect, double progress, FaceKind face);
AuroraFrame aurora_frame(const QRectF& rect, double progress, double intensity, FaceKind face);

struct SparkleParticle {
    double angle_degrees = 0.0;
    double speed = 0.0;
    double distance = 0.0;
    double drift = 0.0;
    QPointF position;
    int alpha = 0;
    bool drawn = false;
    double size = 0.0;
    // Even particles take the palette's secondary colour, odd ones its primary.
    bool secondary_colour = false;
    bool cross = false;
    int cross_alpha = 0;
};
AmbientGlow sparkle_ambient(const QRectF& rect, double progress, double intensity);
// Particle `index` (0 to 23): its path is fixed by the index, no randomness.
SparkleParticle sparkle_particle(const QRectF& rect, double progress, double intensity, int index);

struct HaloFrame {
    double breath = 0.0;
    bool drawn = false;
    double radius = 0.0;
    int glow_alpha = 0;
    int primary_alpha = 0;
    int border_alpha = 0;
    double border_width = 0.0;
};
inline constexpr double HALO_PRIMARY_STOP = 0.6;
HaloFrame halo_frame(const QRectF& rect, double progress, double intensity);

struct ScanFrame {
    double y = 0.0;
    // The band just above the line, brightening toward it.
    QRectF curtain;
    int curtain_alpha = 0;
    int core_alpha = 0;   // the secondary colour at 0.2 and 0.8 of the width
    int centre_alpha = 0; // white at the middle
    int border_alpha = 0;
};
inline constexpr double SCAN_CURTAIN_HEIGHT = 24.0;
inline constexpr double SCAN_LINE_WIDTH = 3.0;
inline constexpr double SCAN_BORDER_WIDTH = 2.5;
ScanFrame scan_frame(const QRectF& rect, double progress, double intensity);

} // namespace velvix
