/*
 * Doubles every ampersand, so "R&B" becomes "R&&B" and shows as typed.
 */
#include "velvix/dialogs/mnemonic_text.h"

namespace velvix {

QString shown_literally(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace velvix
