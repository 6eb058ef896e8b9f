#include "velvix/dialogs/dialog_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>

namespace velvix {

namespace {

// Before a window is first mapped the toolkit cannot know its decorations; a title bar and
// thin borders of a common window manager stand in until it does.
constexpr QMargins TYPICAL_FRAME(4, 30, 4, 4);

enum class Side { Right, Left, Below, Above };

struct Candidate {
    Side side;
    int room;
    int needed;
};

// The top-left corner on one side of the gadget, centred on it along that side.
QPoint beside(Side side, const QRect& gadget, const QSize& outer) {
    const QPoint centre = gadget.center();
    switch (side) {
    case Side::Right:
        return {gadget.right() + 1 + DIALOG_GAP, centre.y() - outer.height() / 2};
    case Side::Left:
        return {gadget.left() - DIALOG_GAP - outer.width(), centre.y() - outer.height() / 2};
    case Side::Below:
        return {centre.x() - outer.width() / 2, gadget.bottom() + 1 + DIALOG_GAP};
    case Side::Above:
        break;
    }
    return {centre.x() - outer.width() / 2, gadget.top() - DIALOG_GAP - outer.height()};
}

// Moves a rectangle of `outer` size onto `available`; one larger than the area keeps its
// top-left corner on it, so the title bar stays reachable.
QPoint onto(const QPoint& top_left, const QSize& outer, const QRect& available) {
    const int x =
        std::max(available.left(), std::min(top_left.x(), available.right() + 1 - outer.width()));
    const int y =
        std::max(available.top(), std::min(top_left.y(), available.bottom() + 1 - outer.height()));
    return {x, y};
}

} // namespace

QSize dialog_size_on_screen(const QSize& designed, const QRect& available, const QMargins& frame) {
    const int width = available.width() - frame.left() - frame.right();
    const int height = available.height() - frame.top() - frame.bottom();
    return {std::max(1, std::min(designed.width(), width)),
            std::max(1, std::min(designed.height(), height))};
}

QPoint dialog_top_left(const QRect& gadget, const QSize& outer, const QRect& available) {
    const int right_room = available.right() - gadget.right() - DIALOG_GAP;
    const int left_room = gadget.left() - available.left() - DIALOG_GAP;
    const int below_room = available.bottom() - gadget.bottom() - DIALOG_GAP;
    const int above_room = gadget.top() - available.top() - DIALOG_GAP;

    const auto pair = [](Candidate a, Candidate b) {
        return a.room >= b.room ? std::array<Candidate, 2>{a, b} : std::array<Candidate, 2>{b, a};
    };
    const auto sideways =
        pair({Side::Right, right_room, outer.width()}, {Side::Left, left_room, outer.width()});
    const auto upright =
        pair({Side::Below, below_room, outer.height()}, {Side::Above, above_room, outer.height()});
    const std::array<Candidate, 4> order = {sideways[0], sideways[1], upright[0], upright[1]};
    for (const Candidate& candidate : order) {
        if (candidate.room >= candidate.needed)
            return onto(beside(candidate.side, gadget, outer), outer, available);
    }
    // Nowhere fits whole: take the side that leaves the gadget least covered.
    const Candidate best =
        *std::max_element(order.begin(), order.end(), [](const Candidate& a, const Candidate& b) {
            return a.room - a.needed < b.room - b.needed;
        });
    return onto(beside(best.side, gadget, outer), outer, available);
}

void fit_beside(QWidget& dialog, const QWidget& gadget) {
    const QScreen* screen = gadget.screen() ? gadget.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QWindow* handle = dialog.windowHandle();
    const QMargins known = handle ? handle->frameMargins() : QMargins();
    const QMargins frame = known.isNull() ? TYPICAL_FRAME : known;

    const QSize designed = dialog.size();
    const QSize fitted = dialog_size_on_screen(designed, available, frame);
    if (fitted != designed) {
        dialog.setMinimumSize(0, 0);
        dialog.setFixedSize(fitted);
    }
    const QSize outer = fitted.grownBy(frame);
    // A top-level window's position is that of its frame.
    dialog.move(dialog_top_left(gadget.frameGeometry(), outer, available));
}

} // namespace velvix
