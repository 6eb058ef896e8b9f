#pragma once

class QLabel;
class QTextBrowser;
class QUrl;
class QWidget;

namespace velvix {

// Opens a web address with the desktop's handler. Where there is none (no xdg-open, say), a short
// message next to `parent` shows the address so the user can copy it; the message does not block.
// Returns whether the desktop took the address.
bool open_link(const QUrl& url, QWidget* parent);

// The links of a rich-text label or browser go through open_link instead of the toolkit's own
// opening, which fails without a word.
void route_links(QLabel& label);
void route_links(QTextBrowser& browser);

} // namespace velvix
