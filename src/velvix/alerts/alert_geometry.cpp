#include "velvix/alerts/alert_geometry.h"

#include "velvix/core/face_kind.h"
#include "velvix/core/settings_schema.h"
#include "velvix/core/time_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velvix {

namespace {

constexpr double kPi = std::numbers::pi;

constexpr double radians(double degrees) {
    return degrees * kPi / 180.0;
}

double larger_side(const QRectF& rect) {
    return std::max(rect.width(), rect.height());
}

} // namespace

OutlineShape alert_outline_shape(FaceKind face) {
    return face == FaceKind::Digital ? OutlineShape::RoundedCard : OutlineShape::Circle;
}

QRectF alert_card(const QRectF& rect) {
    return face_card(rect);
}

double alert_bezel_radius(const QRectF& rect) {
    return face_bezel_radius(rect);
}

double alert_progress(double elapsed, double duration) {
    const double length =
        std::isnan(duration) ? MIN_ALERT_DURATION : std::max(MIN_ALERT_DURATION, duration);
    return elapsed / length;
}

bool alert_progress_draws(double progress) {
    return progress >= 0.0 && progress <= 1.0;
}

double sane_intensity(double stored) {
    if (std::isnan(stored))
        return 1.0;
    return std::clamp(stored, 0.0, 1.0);
}

double alert_envelope(double progress, double intensity) {
    return (1.0 - progress) * std::sin(progress * kPi) * intensity;
}

bool overlay_skipped(double envelope, double progress) {
    return envelope <= 0.002 && progress > 0.96;
}

int alert_alpha(double value) {
    if (!(value > 0.0))
        return 0;
    return static_cast<int>(std::min(value, 255.0));
}

BadgeLook badge_look(double envelope) {
    BadgeLook look;
    look.fade = std::min(1.0, 1.8 * envelope);
    look.visible = alert_alpha(240.0 * look.fade) > 5;
    look.pill_alpha = alert_alpha(235.0 * look.fade);
    look.border_alpha = alert_alpha(230.0 * look.fade);
    look.text_alpha = alert_alpha(255.0 * look.fade);
    return look;
}

namespace {
// Each end of the pill is a half circle of the corner radius; the text keeps clear of both.
constexpr double BADGE_TEXT_PADDING = BADGE_CORNER_RADIUS;
constexpr double BADGE_WINDOW_MARGIN = 8.0;
} // namespace

QRectF badge_box(const QRectF& rect, FaceKind face, double text_advance) {
    const double least = std::min(0.78 * rect.width(), 190.0);
    const double most = std::max(least, rect.width() - 2.0 * BADGE_WINDOW_MARGIN);
    const double width = std::clamp(text_advance + 2.0 * BADGE_TEXT_PADDING, least, most);
    const double top = rect.top() + (face == FaceKind::Digital ? 6.0 : 14.0);
    return {rect.center().x() - width / 2.0, top, width, BADGE_HEIGHT};
}

double badge_text_room(const QRectF& box) {
    return std::max(0.0, box.width() - 2.0 * BADGE_TEXT_PADDING);
}

QString badge_text(const TimeSnapshot& snapshot, bool use_24h, const QString& reason) {
    const QString time = TimeEngine::get_digital_strings(snapshot, use_24h, false).time;
    const QString shown = reason.isEmpty() ? QStringLiteral("Interval Alert") : reason;
    return QStringLiteral("🔔 ") + time + QStringLiteral(" · ") + shown;
}

QPointF aurora_head(const QRectF& rect, double progress, FaceKind face) {
    if (face == FaceKind::Analog) {
        const double alpha = std::fmod(progress * 360.0, 360.0);
        const double angle = radians(alpha - 90.0);
        const double r = alert_bezel_radius(rect);
        return rect.center() + QPointF(r * std::cos(angle), r * std::sin(angle));
    }
    const QRectF card = alert_card(rect);
    const double wc = card.width();
    const double hc = card.height();
    const double perimeter = 2.0 * (wc + hc);
    const double d = std::fmod(progress * perimeter, perimeter);
    if (d < wc)
        return {card.left() + d, card.top()};
    if (d < wc + hc)
        return {card.right(), card.top() + (d - wc)};
    if (d < 2.0 * wc + hc)
        return {card.right() - (d - wc - hc), card.bottom()};
    return {card.left(), card.bottom() - (d - 2.0 * wc - hc)};
}

AuroraFrame aurora_frame(const QRectF& rect, double progress, double intensity, FaceKind face) {
    AuroraFrame frame;
    const double ambient = 55.0 * (1.0 - progress) * intensity;
    frame.ambient = {ambient > 0.0, alert_alpha(ambient), larger_side(rect) / 1.5};
    frame.strong = alert_alpha(245.0 * (1.0 - 0.7 * progress) * intensity) > 0;
    frame.border_alpha = alert_alpha(100.0 * (1.0 - progress) * intensity);
    frame.head = aurora_head(rect, progress, face);
    const double head_strength = (1.0 - 0.6 * progress) * intensity;
    frame.head_secondary_alpha = alert_alpha(230.0 * head_strength);
    frame.head_primary_alpha = alert_alpha(120.0 * head_strength);
    frame.spark_alpha = alert_alpha(255.0 * head_strength);
    return frame;
}

AmbientGlow sparkle_ambient(const QRectF& rect, double progress, double intensity) {
    const double ambient = 45.0 * (1.0 - progress) * intensity;
    return {ambient > 0.0, alert_alpha(ambient), larger_side(rect) / 1.6};
}

SparkleParticle sparkle_particle(const QRectF& rect, double progress, double intensity, int index) {
    SparkleParticle particle;
    const double i = index;
    particle.angle_degrees = 137.5 * i + 15.0;
    particle.speed = 0.5 + ((37 * index) % 50) / 50.0;
    particle.distance = (12.0 + 80.0 * std::sin(progress * kPi / 2.0)) * particle.speed;
    particle.drift = -45.0 * std::pow(progress, 0.85) * (0.8 + ((19 * index) % 30) / 30.0);

    const double theta = radians(particle.angle_degrees);
    const QPointF c = rect.center();
    particle.position = {c.x() + particle.distance * std::cos(theta),
                         c.y() + particle.distance * std::sin(theta) + particle.drift};

    const double twinkle = (std::sin(16.0 * progress + 1.7 * i) + 1.0) / 2.0;
    particle.alpha = alert_alpha(245.0 * (1.0 - progress) * std::sin(progress * kPi) *
                                 (0.5 + 0.5 * twinkle) * intensity);
    particle.drawn = particle.alpha > 5;
    particle.size = 2.5 + 1.5 * (index % 3);
    particle.secondary_colour = index % 2 == 0;
    particle.cross = index % 3 == 0;
    particle.cross_alpha = alert_alpha(0.8 * particle.alpha);
    return particle;
}

HaloFrame halo_frame(const QRectF& rect, double progress, double intensity) {
    HaloFrame frame;
    const double pulse = (std::sin(3.0 * kPi * progress - kPi / 2.0) + 1.0) / 2.0;
    const double decay = 1.0 - std::pow(progress, 1.2);
    frame.breath = pulse * decay * intensity;
    frame.drawn = frame.breath > 0.01;
    frame.radius = larger_side(rect) * (0.65 + 0.15 * frame.breath);
    frame.glow_alpha = alert_alpha(110.0 * frame.breath);
    frame.primary_alpha = alert_alpha(60.0 * frame.breath);
    frame.border_alpha = alert_alpha(240.0 * frame.breath);
    frame.border_width = 3.0 + 4.0 * frame.breath;
    return frame;
}

ScanFrame scan_frame(const QRectF& rect, double progress, double intensity) {
    ScanFrame frame;
    frame.y = rect.top() + rect.height() * progress;
    frame.curtain = {rect.left(), frame.y - SCAN_CURTAIN_HEIGHT, rect.width(), SCAN_CURTAIN_HEIGHT};
    const double strength = (1.0 - 0.4 * progress) * intensity;
    frame.curtain_alpha = alert_alpha(70.0 * strength);
    frame.core_alpha = alert_alpha(240.0 * strength);
    frame.centre_alpha = alert_alpha(255.0 * strength);
    frame.border_alpha = alert_alpha(160.0 * (1.0 - progress) * intensity);
    return frame;
}

} // namespace velvix
