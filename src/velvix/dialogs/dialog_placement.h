#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace velvix {

// The space a dialog leaves between itself and the gadget it belongs to.
inline constexpr int DIALOG_GAP = 12;

// A dialog's size on a screen: as designed where it fits, else cut to the screen's available
// area less the window frame, so its buttons stay reachable (its pages scroll instead).
QSize dialog_size_on_screen(const QSize& designed, const QRect& available, const QMargins& frame);

// Where a dialog of `outer` size (frame included) goes for a gadget at `gadget`: beside it, on
// the side with room, wholly on the `available` area of the gadget's screen. Right or left
// first, whichever has more room, then below or above; where no side has room, the side with
// the most, moved onto the screen.
QPoint dialog_top_left(const QRect& gadget, const QSize& outer, const QRect& available);

// Sizes a not yet shown dialog for the gadget's screen and puts it beside the gadget.
void fit_beside(QWidget& dialog, const QWidget& gadget);

} // namespace velvix
