#pragma once

#include <QString>

class QAction;
class QIcon;

namespace velvix {

// A menu label split at its leading emoji: "ℹ️ About Velvix..." into "ℹ️" and
// "About Velvix...". A label without one keeps its whole text in `rest`.
struct LeadingEmoji {
    QString emoji;
    QString rest;
};

LeadingEmoji split_leading_emoji(const QString& label);

// How a checked entry is marked: a tick for a toggle, a dot for one choice of several.
enum class EntryMark { Check, Radio };

// The emoji drawn from the colour emoji font, for a menu entry's icon column: there it shows
// in colour even where the menu's text font has a plain glyph of the same character (the
// toolkit ignores the emoji variation selector), and every entry's text starts at the same
// place. The column shows the icon in place of a check mark, so a checked entry's icon carries
// the mark itself: a green badge with a white tick or dot over the emoji's corner.
QIcon emoji_icon(const QString& emoji, EntryMark mark = EntryMark::Check);

// The entry's whole label as the user reads it, its emoji included, with no mnemonic marks.
QString menu_entry_label(const QAction& action);
// Remembers the whole label on an entry whose emoji moved to its icon.
void keep_menu_entry_label(QAction& action, const QString& label);

} // namespace velvix
