#pragma once

#include "velvix/alerts/alert_geometry.h"
#include "velvix/core/catalogue.h"

#include <QString>
#include <QStringView>

class QPainter;
class QRectF;

namespace velvix {

struct AlertLook;

// Draws one frame of a style over the face in `rect`. Painters keep no state of their own:
// everything a frame depends on arrives in `look`.
using AlertPainter = void (*)(QPainter& painter, const QRectF& rect, const AlertLook& look,
                              FaceKind face);

struct AlertStyle {
    QString name; // as the menu and the settings dialog list it
    QString description;
    AlertPainter paint = nullptr;
};

// The alert styles in the order users see them; a new style is a row here and its painter.
// Filled during the library's static initialisation, so no other file's static initialiser
// may read it or call the lookup below.
extern const Catalogue<AlertStyle> ALERT_STYLES;

// The style the overlay draws for `key`: any key the registry lacks (case-sensitive) gives
// the aurora sweep.
[[nodiscard]] const AlertStyle& alert_style_or_default(QStringView key);

} // namespace velvix
