#pragma once

#include <QString>

namespace velvix {

// Identity
inline const QString APP_NAME = QStringLiteral("Velvix");
extern const QString APP_VERSION;
inline const QString APP_DESCRIPTION =
    QStringLiteral("A frameless desktop clock gadget with digital and analog faces");
inline const QString COMPANY_NAME = QStringLiteral("Quorvane");
inline const QString ORGANIZATION_NAME = QStringLiteral("Quorvane");
extern const QString COMPANY_URL;
extern const QString COPYRIGHT_TEXT;
// The host part of COMPANY_URL without a leading "www.", as drawn on the maker's dial.
QString company_domain();

} // namespace velvix
