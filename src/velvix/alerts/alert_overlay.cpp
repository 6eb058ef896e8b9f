/*
 * Paints an alert over a face: first the effect of the chosen style, then the badge on top.
 * alert_look resolves the palette and intensity into an AlertLook, paint_alert_overlay passes it
 * to the style's paint function, and the numbers for each frame come from the alert geometry
 * functions. Where the look carries a HeldAlert, the outlines, ambient glows and badge go through
 * it, with colour and strength handed over separately; without one they are drawn directly. The
 * two routes have to show the same picture, so a change to one usually needs its match in the
 * other.
 */
#include "velvix/alerts/alert_overlay.h"

#include "velvix/alerts/alert_styles.h"
#include "velvix/alerts/badge_font.h"
#include "velvix/alerts/held_alert.h"
#include "velvix/core/option_catalogues.h"
#include "velvix/faces/colour_alpha.h"
#include "velvix/faces/painter_state_guard.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QRectF>

namespace velvix {

namespace {

// End stop of the glows, so that they fade out at their rim instead of stopping at a visible edge.
const QColor kClear(0, 0, 0, 0);

// Draws the face outline with whatever pen and brush are set.
void draw_outline(QPainter& painter, const QRectF& rect, FaceKind face) {
    // The shape must match outline_path, which serves the clip and the held route; otherwise fills
    // and borders would part from each other.
    if (alert_outline_shape(face) == OutlineShape::RoundedCard) {
        painter.drawRoundedRect(alert_card(rect), CARD_CORNER_RADIUS, CARD_CORNER_RADIUS);
        return;
    }
    const double radius = alert_bezel_radius(rect);
    painter.drawEllipse(rect.center(), radius, radius);
}

QPainterPath outline_path(const QRectF& rect, FaceKind face) {
    QPainterPath path;
    if (alert_outline_shape(face) == OutlineShape::RoundedCard) {
        path.addRoundedRect(alert_card(rect), CARD_CORNER_RADIUS, CARD_CORNER_RADIUS);
    } else {
        const double radius = alert_bezel_radius(rect);
        path.addEllipse(rect.center(), radius, radius);
    }
    return path;
}

void stroke_outline(QPainter& painter, const QRectF& rect, FaceKind face, const QColor& colour,
                    double width, HeldAlert* held) {
    if (held != nullptr) {
        // The held route gets the opaque colour and the strength as two values. A colour with
        // alpha 50 is passed on as the same colour at 255, plus 50.
        QColor full = colour;
        full.setAlpha(255);
        held->stroke(painter, HeldAlert::Shape::FaceOutline, outline_path(rect, face), full, width,
                     colour.alpha());
        return;
    }
    painter.setPen(QPen(colour, width));
    // Without this the outline would also be filled with whatever brush an earlier step left
    // behind.
    painter.setBrush(Qt::NoBrush);
    draw_outline(painter, rect, face);
}

void fill_ambient(QPainter& painter, const QRectF& rect, FaceKind face, const AmbientGlow& ambient,
                  const QColor& glow, HeldAlert* held) {
    if (!ambient.drawn)
        return;
    if (held != nullptr) {
        held->fill_glow(painter, outline_path(rect, face), rect.center(), ambient.radius, glow,
                        ambient.alpha);
        return;
    }
    // The gradient's radius is independent of the outline: the outline cuts the glow off where the
    // radius reaches past it, and the glow fades out inside where it does not.
    QRadialGradient gradient(rect.center(), ambient.radius);
    gradient.setColorAt(0.0, with_alpha(glow, ambient.alpha));
    gradient.setColorAt(1.0, kClear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    draw_outline(painter, rect, face);
}

} // namespace

// The intensity is made sane here, once, and the painting functions below rely on it being within
// 0..1. Progress is passed on unchecked.
AlertLook alert_look(const QString& style, const QString& palette_key, double stored_intensity,
                     double progress, HeldAlert* held) {
    const FlashPalette* palette = FLASH_COLOR_PALETTES.find(palette_key);
    if (palette == nullptr)
        palette = FLASH_COLOR_PALETTES.find(u"quorvane_glow");
    return {style,
            QColor::fromString(palette->primary),
            QColor::fromString(palette->secondary),
            QColor::fromString(palette->glow),
            sane_intensity(stored_intensity),
            progress,
            held};
}

void paint_alert_overlay(QPainter& painter, const QRectF& rect, const AlertLook& look,
                         FaceKind face, const QString& badge_text) {
    // A held badge is drawn at full strength however far the envelope has faded, so the shortcut
    // for the alert's tail must not apply to it.
    if (!look.hold_badge &&
        overlay_skipped(alert_envelope(look.progress, look.intensity), look.progress))
        return;

    const PainterStateGuard guard(painter);
    // The style goes first so that its glow and particles lie under the badge and never across its
    // text.
    alert_style_or_default(look.style).paint(painter, rect, look, face);
    paint_alert_badge(painter, rect, look, face, badge_text);
}

void paint_alert_badge(QPainter& painter, const QRectF& rect, const AlertLook& look, FaceKind face,
                       const QString& text) {
    // Holding the badge stands in for an envelope of 1, which gives the pill and text alpha 255
    // and the border 230, whatever the intensity.
    const BadgeLook badge =
        badge_look(look.hold_badge ? 1.0 : alert_envelope(look.progress, look.intensity));
    if (!badge.visible)
        return;
    const QColor pill(0x07, 0x0B, 0x14);
    if (look.held != nullptr) {
        // The layout is asked of the held alert here, while the direct route below works it out on
        // every call.
        const BadgeLayout& layout = look.held->badge_layout(rect, face, text);
        const QFont font = badge_font(layout.point_size);
        // Filled, then outlined over the fill, as drawing it with pen and brush does.
        QPainterPath shape;
        shape.addRoundedRect(layout.box, layout.corner_radius, layout.corner_radius);
        look.held->fill(painter, HeldAlert::Shape::Pill, shape, pill, badge.pill_alpha);
        look.held->stroke(painter, HeldAlert::Shape::PillBorder, shape, look.secondary,
                          layout.border_width, badge.border_alpha);
        look.held->draw(painter, layout.box, font, look.secondary, badge.text_alpha, layout.text());
        return;
    }
    const BadgeLayout layout = fitted_badge_layout(rect, face, text);
    // Font, pen, brush and clip all change below, and this function can be called on its own,
    // outside the guard in paint_alert_overlay.
    const PainterStateGuard guard(painter);
    painter.setPen(QPen(with_alpha(look.secondary, badge.border_alpha), layout.border_width));
    painter.setBrush(with_alpha(pill, badge.pill_alpha));
    painter.drawRoundedRect(layout.box, layout.corner_radius, layout.corner_radius);

    painter.setFont(badge_font(layout.point_size));
    painter.setPen(with_alpha(look.secondary, badge.text_alpha));
    // Keeps glyphs from spilling past the pill. Intersecting leaves any clip the caller has set in
    // force.
    painter.setClipRect(layout.box, Qt::IntersectClip);
    // A two-line layout arrives joined by a newline, at which drawText breaks, centring each line.
    painter.drawText(layout.box, Qt::AlignCenter, layout.text());
}

// The layers build up from the back: ambient glow, outline, the soft head, then the white spark at
// its middle. The head is centred on the outline and is not clipped to it, so part of it shines
// outside the face.
void paint_aurora_sweep(QPainter& painter, const QRectF& rect, const AlertLook& look,
                        FaceKind face) {
    const AuroraFrame frame = aurora_frame(rect, look.progress, look.intensity, face);
    fill_ambient(painter, rect, face, frame.ambient, look.glow, look.held);
    if (!frame.strong)
        return;

    stroke_outline(painter, rect, face, with_alpha(look.glow, frame.border_alpha),
                   AURORA_BORDER_WIDTH, look.held);

    // The gradient is centred on the moving head and so is rebuilt for each frame. The secondary
    // colour at the middle turns into the primary at 0.4 of the radius, 9.6 out of 24, and then
    // fades away.
    QRadialGradient head(frame.head, AURORA_HEAD_RADIUS);
    head.setColorAt(0.0, with_alpha(look.secondary, frame.head_secondary_alpha));
    head.setColorAt(AURORA_HEAD_PRIMARY_STOP, with_alpha(look.primary, frame.head_primary_alpha));
    head.setColorAt(1.0, kClear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(head);
    painter.drawEllipse(frame.head, AURORA_HEAD_RADIUS, AURORA_HEAD_RADIUS);

    // The pen is still off from the head above, so the spark has no rim.
    painter.setBrush(QColor(255, 255, 255, frame.spark_alpha));
    painter.drawEllipse(frame.head, AURORA_SPARK_RADIUS, AURORA_SPARK_RADIUS);
}

// The ambient glow fills the outline, but the particles are drawn without a clip and may fly past
// the face's edge.
void paint_particle_sparkles(QPainter& painter, const QRectF& rect, const AlertLook& look,
                             FaceKind face) {
    fill_ambient(painter, rect, face, sparkle_ambient(rect, look.progress, look.intensity),
                 look.glow, look.held);
    for (int index = 0; index < SPARKLE_COUNT; ++index) {
        const SparkleParticle particle =
            sparkle_particle(rect, look.progress, look.intensity, index);
        if (!particle.drawn)
            continue;
        const QColor& colour = particle.secondary_colour ? look.secondary : look.primary;
        // Set again for each particle, because a cross drawn in an earlier round leaves its white
        // pen behind.
        painter.setPen(Qt::NoPen);
        painter.setBrush(with_alpha(colour, particle.alpha));
        painter.drawEllipse(particle.position, particle.size, particle.size);
        if (!particle.cross)
            continue;
        const double arm = 2.0 * particle.size;
        const QPointF at = particle.position;
        painter.setPen(QPen(QColor(255, 255, 255, particle.cross_alpha), 1.0));
        painter.drawLine(QLineF(at.x() - arm, at.y(), at.x() + arm, at.y()));
        painter.drawLine(QLineF(at.x(), at.y() - arm, at.x(), at.y() + arm));
    }
}

void paint_breathing_halo(QPainter& painter, const QRectF& rect, const AlertLook& look,
                          FaceKind face) {
    const HaloFrame frame = halo_frame(rect, look.progress, look.intensity);
    // The breath also falls to almost 0 between two swells, so this skips frames in mid-alert as
    // well as at its ends.
    if (!frame.drawn)
        return;

    // Radius and both colour stops change with the breath, so the aura is painted directly even
    // when the look has a held alert.
    QRadialGradient aura(rect.center(), frame.radius);
    aura.setColorAt(0.0, with_alpha(look.glow, frame.glow_alpha));
    aura.setColorAt(HALO_PRIMARY_STOP, with_alpha(look.primary, frame.primary_alpha));
    aura.setColorAt(1.0, kClear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(aura);
    draw_outline(painter, rect, face);

    // The null keeps this outline off the held route too. Its width moves between 3 and 7 with the
    // breath, where the other styles stroke with a fixed width.
    stroke_outline(painter, rect, face, with_alpha(look.primary, frame.border_alpha),
                   frame.border_width, nullptr);
}

void paint_holographic_scan(QPainter& painter, const QRectF& rect, const AlertLook& look,
                            FaceKind face) {
    // The curtain and the line cross the full width of the rectangle and are cut to the face by
    // the clip; the border is stroked after the clip's block.
    const ScanFrame frame = scan_frame(rect, look.progress, look.intensity);
    {
        const PainterStateGuard clip_guard(painter);
        // Within a window paint no clip is set here, so this is the face outline alone; a
        // caller that clips (a gallery tile, say) keeps its own bounds.
        painter.setClipPath(outline_path(rect, face), Qt::IntersectClip);

        // The gradient runs from the curtain's top to the line itself, so the band is brightest
        // where it meets the line.
        QLinearGradient curtain(0.0, frame.curtain.top(), 0.0, frame.y);
        curtain.setColorAt(0.0, kClear);
        curtain.setColorAt(1.0, with_alpha(look.glow, frame.curtain_alpha));
        painter.setPen(Qt::NoPen);
        painter.setBrush(curtain);
        painter.drawRect(frame.curtain);

        // Runs across the whole rectangle, with the ends at alpha 0 so that the line has no hard
        // tips. Over a width of 300 the secondary colour peaks at 60 and 240 and white at 150.
        QLinearGradient laser(rect.left(), 0.0, rect.right(), 0.0);
        laser.setColorAt(0.0, with_alpha(look.primary, 0));
        laser.setColorAt(0.2, with_alpha(look.secondary, frame.core_alpha));
        laser.setColorAt(0.5, QColor(255, 255, 255, frame.centre_alpha));
        laser.setColorAt(0.8, with_alpha(look.secondary, frame.core_alpha));
        laser.setColorAt(1.0, with_alpha(look.primary, 0));
        // A pen made from a brush lets the gradient colour the line along its length.
        painter.setPen(QPen(QBrush(laser), SCAN_LINE_WIDTH));
        painter.drawLine(QPointF(rect.left(), frame.y), QPointF(rect.right(), frame.y));
    }
    // Outside the block on purpose: the stroke is centred on the outline, and the clip would cut
    // away its outer half, 1.25 of the 2.5.
    stroke_outline(painter, rect, face, with_alpha(look.primary, frame.border_alpha),
                   SCAN_BORDER_WIDTH, look.held);
}

} // namespace velvix
