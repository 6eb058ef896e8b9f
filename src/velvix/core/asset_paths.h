#pragma once

#include <QString>
#include <QStringList>

namespace velvix {

// Where image and sound files are looked for. A packaged run (the executable lives outside the
// build tree) first tries its resource folder, then the executable's own folder; every run then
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
const QString& CHIME_PATH();
void resolve_asset_paths();

} // namespace velvix
