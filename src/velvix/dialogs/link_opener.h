#pragma once

class QLabel;
class QTextBrowser;
class QUrl;
class QWidget;

namespace velvix {

// Opens a web address with the desktop's opener, xdg-open, which it starts and watches. Where it
// cannot (no xdg-open and no other handler, a failed start, a non-zero exit such as xdg-open's
// "no method available" without a browser), a short message beside `parent` shows the address
// so the user can copy it; the message does not block. Returns false when it is known at once
// that the address went nowhere; a failure of the started opener shows the message later.
bool open_link(const QUrl& url, QWidget* parent);

// The links of a rich-text label or browser go through open_link instead of the toolkit's own
// opening, which fails without a word.
void route_links(QLabel& label);
void route_links(QTextBrowser& browser);

} // namespace velvix
