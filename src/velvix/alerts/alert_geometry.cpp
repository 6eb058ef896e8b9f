/*
 * Turns an alert's progress and intensity into plain numbers, namely positions, radii, line widths
 * and 0..255 alphas, without touching a painter. The caller gets progress from alert_progress and
 * holds the intensity with sane_intensity; the frame functions then scale their base alphas by
 * both and pass them through alert_alpha. The badge is worked out in two halves: badge_look gives
 * its strength from the envelope, and badge_layout gives its place, text size and line breaks,
 * measuring text only through the callbacks it is handed. Nothing is kept between calls, so a
 * frame depends on its arguments alone.
 */
#include "velvix/alerts/alert_geometry.h"

#include "velvix/core/face_kind.h"
#include "velvix/core/settings_schema.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_geometry.h"
#include "velvix/faces/digital_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace velvix {

namespace {

constexpr double kPi = std::numbers::pi;

constexpr double radians(double degrees) {
    return degrees * kPi / 180.0;
}

// Glow radii are taken from the longer side, so that on a wide card the glow still reaches toward
// the far ends.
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

// Both ends count as drawing. A NaN progress fails both comparisons and so ends the alert.
bool alert_progress_draws(double progress) {
    return progress >= 0.0 && progress <= 1.0;
}

// NaN needs its own test because std::clamp hands it back unchanged, and every alpha computed from
// it would then be 0. It counts as full intensity instead.
double sane_intensity(double stored) {
    if (std::isnan(stored))
        return 1.0;
    return std::clamp(stored, 0.0, 1.0);
}

// The sine alone would be symmetric; the falling factor moves the peak forward and lengthens the
// fade. At full intensity the peak is about 0.58, and at progress 0.5 the value is 0.5.
double alert_envelope(double progress, double intensity) {
    return (1.0 - progress) * std::sin(progress * kPi) * intensity;
}

// The envelope is also near 0 when an alert begins, so the progress test is what keeps the opening
// frames from being skipped. At full intensity progress 0.97 gives about 0.0028 and still draws,
// while 0.98 gives about 0.0013 and does not.
bool overlay_skipped(double envelope, double progress) {
    return envelope <= 0.002 && progress > 0.96;
}

int alert_alpha(double value) {
    // Written as a negated comparison so that NaN, for which every comparison is false, also lands
    // here.
    if (!(value > 0.0))
        return 0;
    // The cap comes before the cast, since converting a double too large for an int is undefined.
    // 254.9 becomes 254 and 300 becomes 255.
    return static_cast<int>(std::min(value, 255.0));
}

namespace {
constexpr double BADGE_PILL_LEAD = 4.0;
} // namespace

// The factor 1.8 lifts the envelope's low peak to full strength: at intensity 1 the fade reaches 1
// once the envelope passes about 0.56. At intensity 0.5 the envelope peaks near 0.29, so the fade
// stops near 0.52 and the text stays half transparent.
BadgeLook badge_look(double envelope) {
    BadgeLook look;
    look.fade = std::min(1.0, 1.8 * envelope);
    // The border's and text's strengths follow the same fade, so below about 0.025, where this
    // alpha is 5 or less, the whole badge is left out.
    look.visible = alert_alpha(240.0 * look.fade) > 5;
    // The pill comes to full strength well before its text, and is then opaque: what it lies
    // over, the card's header tag or the dial's brand, fades out under it and never shows
    // through the text.
    look.pill_alpha = alert_alpha(255.0 * std::min(1.0, BADGE_PILL_LEAD * look.fade));
    // At fade 0.25 the pill is already at 255 while the border is at 57 and the text at 63.
    look.border_alpha = alert_alpha(230.0 * look.fade);
    look.text_alpha = alert_alpha(255.0 * look.fade);
    return look;
}

namespace {

// The text keeps this far from each end of the pill, and a second line this far from the
// pill's top and bottom, on the base face.
constexpr double BADGE_TEXT_PADDING = 10.0;
constexpr double BADGE_LINE_PADDING = 4.0;
// The card's pill stops this far short of each side of the window.
constexpr double BADGE_CARD_MARGIN = 10.0;
// On the dial: the gap kept from the numerals' boxes, and from the dial's edge.
constexpr double BADGE_NUMERAL_GAP = 3.0;
constexpr double BADGE_DIAL_EDGE_GAP = 2.0;
// A break at a space inside a part of the text reads worse than one at a separator.
constexpr double WORD_BREAK_COST = 1.1;
// Steps by which a text is set smaller until it fits.
constexpr double SHRINK_STEP = 0.98;

// badge_text and alarm_badge_text join their parts with this same space, middle dot and space. If
// they used another separator, no split would be found here and a break at a plain space would be
// taken instead.
const QString kSeparator = QStringLiteral(" \u00B7 ");

// One candidate break: the two lines, and whether the break replaced a separator, which makes it
// cheaper in badge_layout.
struct Split {
    QStringList lines;
    bool at_separator = true;
};

// Every way of setting the text on two lines: at each separator, which the break replaces,
// and at each other space.
QList<Split> two_line_splits(const QString& text) {
    QList<Split> splits;
    // A result of -1 ends the search, and so does a separator at the very start, which would leave
    // the first line empty.
    for (qsizetype at = text.indexOf(kSeparator); at > 0; at = text.indexOf(kSeparator, at + 1))
        splits.append({{text.left(at), text.mid(at + kSeparator.size())}, true});
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] != QLatin1Char(' '))
            continue;
        // The spaces belonging to a separator are passed over; breaking there would leave the dot
        // stranded at the end or start of a line. Leading and trailing spaces are dropped below
        // because one line would be empty.
        const bool beside_separator = (at + 1 < text.size() && text[at + 1] == u'\u00B7') ||
                                      (at > 0 && text[at - 1] == u'\u00B7');
        if (!beside_separator && at > 0 && at + 1 < text.size())
            splits.append({{text.left(at), text.mid(at + 1)}, false});
    }
    return splits;
}

double widest(const BadgeMeasure& measure, double point_size, const QStringList& lines) {
    double most = 0.0;
    for (const QString& line : lines)
        most = std::max(most, measure.advance(point_size, line));
    return most;
}

// Where the pill may lie for a number of lines at a point size.
struct BadgeFrame {
    QRectF most;         // the widest pill
    double radius = 0.0; // its corner radius
    double room = 0.0;   // room for a line inside it
};

// Answers where the pill may lie and whether text fits it, for one rectangle, face and measure. It
// keeps a reference to the measure, so it must not outlive the caller's object.
class BadgePlace {
public:
    BadgePlace(const QRectF& rect, FaceKind face, const BadgeMeasure& measure)
        : _rect(rect)
        , _face(face)
        , _measure(measure)
        , _s(badge_scale(rect, face)) {}

    [[nodiscard]] double scale() const { return _s; }

    // Line count and point size are both needed because they set the height, and on the dial the
    // height decides how far up the pill reaches and so how wide it may be. At scale 1 with a line
    // height of 12, one line needs 20 and gets the minimum of 23, while two lines give 32.
    [[nodiscard]] BadgeFrame frame(int lines, double point_size) const {
        const double height = std::max(BADGE_HEIGHT * _s, lines * _measure.line_height(point_size) +
                                                              2.0 * BADGE_LINE_PADDING * _s);
        // Half the height is the largest radius that still gives round ends.
        const double radius = std::min(BADGE_CORNER_RADIUS * _s, height / 2.0);
        const double padding = BADGE_TEXT_PADDING * _s;
        if (_face == FaceKind::Digital) {
            // Centred on the header row's middle, growing downward with a second line.
            const double top = digital_layout(_rect).header.center().y() - BADGE_HEIGHT * _s / 2.0;
            const double margin = BADGE_CARD_MARGIN * _s;
            const QRectF most(_rect.left() + margin, top, _rect.width() - 2.0 * margin, height);
            // A pill narrower than its padding has room 0 rather than a negative width.
            return {most, radius, std::max(0.0, most.width() - 2.0 * padding)};
        }
        const double r = analog_geometry(_rect).dial_radius;
        const double cy = _rect.center().y();
        // The free band runs from below the numeral box at the top of the dial to above the boxes
        // level with its centre. Each limit is half a box plus the gap away from the numerals'
        // middle line.
        const double band_top =
            cy - NUMERAL_SHARE * r + (NUMERAL_BOX.height() / 2 + BADGE_NUMERAL_GAP) * _s;
        const double band_bottom = cy - (NUMERAL_BOX.height() / 2 + BADGE_NUMERAL_GAP) * _s;
        // The badge covers the brand, centred on its box.
        const double brand = cy - BRAND_TOP_SHARE * r + BRAND_BOX.height() / 2 * _s;
        // The pill starts centred on the brand, is lifted clear of the lower limit, and is then
        // pushed below the upper one. The upper limit comes last, so it wins when the pill is
        // taller than the band.
        double top = brand - height / 2.0;
        top = std::min(top, band_bottom - height);
        top = std::max(top, band_top);
        // The corners farthest from the centre stay inside the dial, off the bezel.
        const double far = cy - top - radius;
        const double reach = r - BADGE_DIAL_EDGE_GAP * _s - radius;
        // The centre of each upper corner's arc must lie within `reach` of the dial's centre,
        // which gives the half width by Pythagoras. With reach 80, far 48 and radius 10 the root
        // is 64 and the half width 74. A corner centre beyond reach leaves 0 under the root, so
        // the pill is only its two round ends wide.
        const double half = radius + std::sqrt(std::max(0.0, reach * reach - far * far));
        const QRectF most(_rect.center().x() - half, top, 2.0 * half, height);
        return {most, radius, std::max(0.0, most.width() - 2.0 * padding)};
    }

    [[nodiscard]] bool fits(int lines, double point_size, const QStringList& text) const {
        return widest(_measure, point_size, text) <= frame(lines, point_size).room;
    }

    // The largest size from `largest` down to `least` at which the lines fit, if any.
    [[nodiscard]] std::optional<double> fitted_size(const QStringList& text, double largest,
                                                    double least) const {
        const int lines = static_cast<int>(text.size());
        if (fits(lines, largest, text))
            return largest;
        // Each step takes 2 percent off the last size. From 8 down to a least of 6.4 that makes
        // eleven steps, ending near 6.41.
        for (double size = largest * SHRINK_STEP; size >= least; size *= SHRINK_STEP)
            if (fits(lines, size, text))
                return size;
        // The steps seldom land on `least` itself, so it is tried separately before giving up.
        if (fits(lines, least, text))
            return least;
        return std::nullopt;
    }

    // Builds the result for a size already settled; it does not test the fit. text_room stays the
    // room of the widest pill, even where the dial's box is drawn narrower around its text.
    [[nodiscard]] BadgeLayout laid(const QStringList& text, double point_size, bool elided) const {
        const int lines = static_cast<int>(text.size());
        const BadgeFrame at = frame(lines, point_size);
        QRectF box = at.most;
        if (_face != FaceKind::Digital) {
            // The dial's pill holds its text and no more.
            const double width = std::min(at.most.width(), widest(_measure, point_size, text) +
                                                               2.0 * BADGE_TEXT_PADDING * _s);
            box = QRectF(_rect.center().x() - width / 2.0, at.most.top(), width, at.most.height());
        }
        return {box, at.radius, BADGE_BORDER_WIDTH * _s, point_size, text, elided, at.room};
    }

private:
    QRectF _rect;
    FaceKind _face;
    const BadgeMeasure& _measure;
    double _s;
};

} // namespace

// The card scales by height alone, so widening it gives the badge more room without larger text.
double badge_scale(const QRectF& rect, FaceKind face) {
    if (face == FaceKind::Digital)
        return rect.height() / DIGITAL_BASE_HEIGHT;
    return dial_text_scale(analog_geometry(rect).dial_radius);
}

// Tries one line, then the best two-line split, each from full size down to the least, and elides
// only when both fail. A long text is therefore set smaller on one line before it is broken.
BadgeLayout badge_layout(const QRectF& rect, FaceKind face, const QString& text,
                         const BadgeMeasure& measure) {
    const BadgePlace place(rect, face, measure);
    const double largest = BADGE_POINT_SIZE * place.scale();
    const double least = BADGE_LEAST_TEXT_SHARE * largest;
    if (const auto size = place.fitted_size({text}, largest, least))
        return place.laid({text}, *size, false);

    const QList<Split> splits = two_line_splits(text);
    // Points into `splits`, which must stay alive and unchanged until the lines have been used.
    const Split* best = nullptr;
    double best_cost = 0.0;
    for (const Split& split : splits) {
        // The cost is the wider line at full size, so the most even break wins. A separator break
        // 100 wide beats a space break 95 wide, which costs 104.5, but loses to one 90 wide, which
        // costs 99.
        const double cost =
            widest(measure, largest, split.lines) * (split.at_separator ? 1.0 : WORD_BREAK_COST);
        // On equal cost the earlier candidate stays, and separator breaks are listed first.
        if (best == nullptr || cost < best_cost) {
            best = &split;
            best_cost = cost;
        }
    }
    if (best != nullptr) {
        if (const auto size = place.fitted_size(best->lines, largest, least))
            return place.laid(best->lines, *size, false);
    }

    QStringList lines = best != nullptr ? best->lines : QStringList{text};
    // The room is read for the final number of lines, since a taller pill on the dial has a
    // different width.
    const double room = place.frame(static_cast<int>(lines.size()), least).room;
    for (QString& line : lines)
        line = measure.elided(least, line, room);
    return place.laid(lines, least, true);
}

QString badge_text(const TimeSnapshot& snapshot, bool use_24h, const QString& reason) {
    const QString time = TimeEngine::get_digital_strings(snapshot, use_24h, false).time;
    const QString shown = reason.isEmpty() ? QStringLiteral("Interval Alert") : reason;
    return QStringLiteral("🔔 ") + time + QStringLiteral(" · ") + shown;
}

QString alarm_badge_text(const QString& time, const QString& label) {
    const QString shown = label.isEmpty() ? QStringLiteral("Alarm") : label;
    return QStringLiteral("⏰ ") + time + QStringLiteral(" · ") + shown;
}

// Screen y grows downward, so a growing angle runs clockwise, and the 90 degrees taken off move
// the start from 3 o'clock to 12. At progress 1 the remainder is 0 and the head is back at its
// start.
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
    // The distance travelled is used up edge by edge: top, right, bottom, left. On a 300 by 100
    // card progress 0.25 gives 200, on the top edge, and 0.625 gives 500, which is 100 in from the
    // right along the bottom.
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
    // Even at progress 1 the factor is still 0.3, so it is a very low intensity that fails this
    // test, not the alert's age.
    frame.strong = alert_alpha(245.0 * (1.0 - 0.7 * progress) * intensity) > 0;
    frame.border_alpha = alert_alpha(100.0 * (1.0 - progress) * intensity);
    frame.head = aurora_head(rect, progress, face);
    // The head keeps 40 percent of its strength at the end, while the border and ambient glow fade
    // to nothing. Halfway at full intensity the border is at 50 and the spark at 178.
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

// Progress must not be negative, because the drift raises it to a fractional power, which would
// give NaN.
SparkleParticle sparkle_particle(const QRectF& rect, double progress, double intensity, int index) {
    SparkleParticle particle;
    const double i = index;
    // Neighbouring indices point in well separated directions: 15, 152.5 and 290 degrees for the
    // first three.
    particle.angle_degrees = 137.5 * i + 15.0;
    // The remainders scatter the speeds between 0.5 and 1.48 without a random source: index 1
    // gives 1.24 and index 2 gives 0.98. The drift below is varied in the same way.
    particle.speed = 0.5 + ((37 * index) % 50) / 50.0;
    // The particle starts a little off the centre and slows as it moves out, from 12 to 92 times
    // its speed.
    particle.distance = (12.0 + 80.0 * std::sin(progress * kPi / 2.0)) * particle.speed;
    // Negative is upward on screen. Index 0 has risen 36 by the end.
    particle.drift = -45.0 * std::pow(progress, 0.85) * (0.8 + ((19 * index) % 30) / 30.0);

    const double theta = radians(particle.angle_degrees);
    const QPointF c = rect.center();
    particle.position = {c.x() + particle.distance * std::cos(theta),
                         c.y() + particle.distance * std::sin(theta) + particle.drift};

    // The index shifts the phase so the particles do not flicker together. Twinkle only ever takes
    // away up to half of the alpha.
    const double twinkle = (std::sin(16.0 * progress + 1.7 * i) + 1.0) / 2.0;
    particle.alpha = alert_alpha(245.0 * (1.0 - progress) * std::sin(progress * kPi) *
                                 (0.5 + 0.5 * twinkle) * intensity);
    particle.drawn = particle.alpha > 5;
    particle.size = 2.5 + 1.5 * (index % 3);
    particle.secondary_colour = index % 2 == 0;
    // Sizes also repeat every three indices, so the crosses fall on the smallest particles, of
    // size 2.5.
    particle.cross = index % 3 == 0;
    particle.cross_alpha = alert_alpha(0.8 * particle.alpha);
    return particle;
}

HaloFrame halo_frame(const QRectF& rect, double progress, double intensity) {
    HaloFrame frame;
    // Over the alert this gives one full breath and the start of another: 0 at the beginning, 1 at
    // a third, 0 at two thirds and 1 at the end, where the decay has reached 0 and hides it. The
    // first peak is cut to about 0.73 by the decay.
    const double pulse = (std::sin(3.0 * kPi * progress - kPi / 2.0) + 1.0) / 2.0;
    const double decay = 1.0 - std::pow(progress, 1.2);
    frame.breath = pulse * decay * intensity;
    frame.drawn = frame.breath > 0.01;
    frame.radius = larger_side(rect) * (0.65 + 0.15 * frame.breath);
    frame.glow_alpha = alert_alpha(110.0 * frame.breath);
    frame.primary_alpha = alert_alpha(60.0 * frame.breath);
    frame.border_alpha = alert_alpha(240.0 * frame.breath);
    // Radius, width and alphas all follow the one breath value, so the halo swells and brightens
    // together. At breath 0.5 the border is 5 wide with alpha 120.
    frame.border_width = 3.0 + 4.0 * frame.breath;
    return frame;
}

ScanFrame scan_frame(const QRectF& rect, double progress, double intensity) {
    ScanFrame frame;
    frame.y = rect.top() + rect.height() * progress;
    // At progress 0 the curtain lies wholly above the rectangle; the painter has to clip it.
    frame.curtain = {rect.left(), frame.y - SCAN_CURTAIN_HEIGHT, rect.width(), SCAN_CURTAIN_HEIGHT};
    // The line still has 60 percent of its strength when it reaches the bottom, whereas the border
    // fades out completely.
    const double strength = (1.0 - 0.4 * progress) * intensity;
    frame.curtain_alpha = alert_alpha(70.0 * strength);
    frame.core_alpha = alert_alpha(240.0 * strength);
    frame.centre_alpha = alert_alpha(255.0 * strength);
    frame.border_alpha = alert_alpha(160.0 * (1.0 - progress) * intensity);
    return frame;
}

} // namespace velvix
