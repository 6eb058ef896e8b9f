#pragma once

#include "velvix/core/catalogue.h"

#include <QString>
#include <QStringList>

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

// Display modes
inline const QString MODE_DIGITAL = QStringLiteral("digital");
inline const QString MODE_ANALOG = QStringLiteral("analog");
inline const QStringList ALL_MODES = {MODE_DIGITAL, MODE_ANALOG};

// Window sizes at scale 1.0
// The window's timer: every tick takes a snapshot and decides what to repaint.
inline constexpr int TICK_INTERVAL_MS = 16;
inline constexpr int DIGITAL_BASE_WIDTH = 340;
inline constexpr int DIGITAL_BASE_HEIGHT = 140;
inline constexpr int ANALOG_BASE_WIDTH = 260;
inline constexpr int ANALOG_BASE_HEIGHT = 260;

// Per-user folders. They follow HOME at the moment of the call; without HOME, the password
// database's home of the user.
QString USER_HOME();
QString APP_DATA_DIR();
QString SETTINGS_FILE();

// Before anything reads a folder: HOME from the password database when it is unset or empty,
// and a relative XDG_CONFIG_HOME removed, so Qt and the program agree on both.
void settle_user_folders();

// Creates APP_DATA_DIR with any missing parents. On failure returns false and puts the
// reason into *reason.
bool ensure_app_data_dir(QString* reason);

// Where image files are looked for. A packaged run (the executable lives outside the build
// tree) first tries its resource folder, then the executable's own folder; every run then
// tries the source tree fixed at build time.
struct AssetRoots {
    bool packaged = false;
    QString resource_dir;   // packaged only; empty when the package has none
    QString executable_dir; // packaged only
    QString package_dir;
    QString project_root;
};

QString PACKAGE_DIR();
QString PROJECT_ROOT();
AssetRoots current_asset_roots();
QStringList asset_candidates(const QString& filename, const AssetRoots& roots);
QString get_asset_path(const QString& filename, const AssetRoots& roots);
QString get_asset_path(const QString& filename);

// Resolved once, on first use; start-up touches them before the application object exists.
const QString& ICON_PATH();
const QString& ICON_ICO_PATH();
const QString& LOGO_PATH();
const QString& QUORVANE_LOGO_PATH();
void resolve_asset_paths();

// Option catalogues
struct FlashPalette {
    QString name;
    QString primary;
    QString secondary;
    QString glow;
};

struct NamedOption {
    QString name;
    QString description;
};

extern const Catalogue<FlashPalette> FLASH_COLOR_PALETTES;
extern const Catalogue<NamedOption> AUTO_SWITCH_OPTIONS;

// Release history, newest first
struct ReleaseRecord {
    QString version;
    QString date;
    QString title;
    QStringList highlights;
};

extern const QList<ReleaseRecord> APP_VERSION_HISTORY;

} // namespace velvix
