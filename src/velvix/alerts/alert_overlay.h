#pragma once

#include "velvix/alerts/alert_geometry.h"

#include <QColor>
#include <QString>

class QPainter;
class QRectF;

namespace velvix {

class HeldAlert;

// Everything an alert frame depends on besides the face it is drawn over and the badge text.
struct AlertLook {
    // A key of ALERT_STYLES; any other draws the aurora sweep.
    QString style;
    QColor primary;
    QColor secondary;
    QColor glow;
    // Already held to 0..1.
    double intensity = 1.0;
    double progress = 0.0;
    // The window's own frames lay the glow, the outlines and the badge from the images this
    // holds; without it every part is drawn afresh.
    HeldAlert* held = nullptr;
    // The badge at full strength whatever the progress, as a ringing alarm shows it.
    bool hold_badge = false;
};

// The look of `style` in the palette named `palette_key` ("quorvane_glow" for an unknown
// key), with a stored intensity made sane.
AlertLook alert_look(const QString& style, const QString& palette_key, double stored_intensity,
                     double progress, HeldAlert* held = nullptr);

// The style of `look`, then the badge with `badge_text`; nothing in the faded-out end.
void paint_alert_overlay(QPainter& painter, const QRectF& rect, const AlertLook& look,
                         FaceKind face, const QString& badge_text);

// The styles' painters, each listed with its key in ALERT_STYLES.
void paint_aurora_sweep(QPainter& painter, const QRectF& rect, const AlertLook& look,
                        FaceKind face);
void paint_particle_sparkles(QPainter& painter, const QRectF& rect, const AlertLook& look,
                             FaceKind face);
// Always drawn afresh: the halo's radius changes every frame.
void paint_breathing_halo(QPainter& painter, const QRectF& rect, const AlertLook& look,
                          FaceKind face);
void paint_holographic_scan(QPainter& painter, const QRectF& rect, const AlertLook& look,
                            FaceKind face);
void paint_alert_badge(QPainter& painter, const QRectF& rect, const AlertLook& look, FaceKind face,
                       const QString& text);

} // namespace velvix
