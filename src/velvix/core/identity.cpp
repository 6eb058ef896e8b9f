/*
 * Turns the build's macros into string constants and derives a bare host name from the URL.
 */
#include "velvix/core/identity.h"

#include <QUrl>

namespace velvix {

const QString APP_VERSION = QStringLiteral(VELVIX_APP_VERSION);
const QString COMPANY_URL = QStringLiteral(VELVIX_COMPANY_URL);
const QString COPYRIGHT_TEXT = QString::fromUtf8(VELVIX_COPYRIGHT_TEXT);

QString company_domain() {
    QString host = QUrl(COMPANY_URL).host();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    // Text that yields no host is returned whole.
    return host.isEmpty() ? COMPANY_URL : host;
}

} // namespace velvix
