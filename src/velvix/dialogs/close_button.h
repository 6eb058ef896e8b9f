#pragma once

class QDialog;
class QPushButton;

namespace velvix {

// The "Close" button both dialogs end with: it accepts the dialog, and tests find it as
// "btn_close".
QPushButton* make_close_button(QDialog& dialog);

} // namespace velvix
