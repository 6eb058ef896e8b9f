#pragma once

#include <QString>

namespace velvix {

// Menus, tab bars and buttons read a single "&" as a keyboard mnemonic and hide it; several
// labels, and names from the catalogues, carry one to be shown as it is.
QString shown_literally(QString text);

} // namespace velvix
