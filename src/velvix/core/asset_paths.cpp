#include "velvix/core/asset_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velvix {

namespace {

// A build writes this file at the top of its folder, naming the source tree it was made from;
// an installed or packaged copy has none, so it knows no path of the machine that built it.
const QString kSourceTreeMarker = QStringLiteral("velvix-source-tree");
// The build puts its programs one or two folders below its top (src/, tools/, tests/fuzz/).
constexpr int kMarkerSearchDepth = 3;

QString executable_dir() {
    // The application object does not exist yet when the assets are resolved.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.canonicalFilePath()).absolutePath();
}

bool is_regular_file(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// The source tree of the build that `exe_dir` belongs to, or nothing outside a build.
QString source_tree_of(const QString& exe_dir) {
    QDir dir(exe_dir);
    for (int level = 0; level < kMarkerSearchDepth; ++level) {
        QFile marker(dir.filePath(kSourceTreeMarker));
        if (is_regular_file(marker.fileName()) && marker.open(QIODevice::ReadOnly)) {
            const QString root = QString::fromUtf8(marker.readLine(4096)).trimmed();
            if (QDir::isAbsolutePath(root))
                return QDir::cleanPath(root);
        }
        if (!dir.cdUp())
            break;
    }
    return {};
}

} // namespace

AssetRoots current_asset_roots() {
    AssetRoots roots;
    const QString exe_dir = executable_dir();
    const QString source_tree = exe_dir.isEmpty() ? QString() : source_tree_of(exe_dir);
    if (!source_tree.isEmpty()) {
        roots.project_root = source_tree;
        roots.package_dir = QDir(source_tree).filePath(QStringLiteral("src/velvix"));
        return roots;
    }
    roots.packaged = true;
    roots.executable_dir = exe_dir;
    // An installed tree keeps its data beside bin/: <prefix>/share/velvix.
    const QString data_dir =
        QDir(exe_dir).absoluteFilePath(QStringLiteral("../" VELVIX_DATA_SUBDIR));
    if (QFileInfo(data_dir).isDir())
        roots.resource_dir = QDir::cleanPath(data_dir);
    return roots;
}

QString PACKAGE_DIR() {
    return current_asset_roots().package_dir;
}

QString PROJECT_ROOT() {
    return current_asset_roots().project_root;
}

QStringList asset_candidates(const QString& filename, const AssetRoots& roots) {
    QStringList candidates;
    const auto in = [&filename](const QString& dir, const QString& sub = QString()) {
        QDir base(dir);
        return QDir::cleanPath(sub.isEmpty() ? base.filePath(filename)
                                             : base.filePath(sub + QLatin1Char('/') + filename));
    };
    const QString assets = QStringLiteral("assets");
    const QString velvix = QStringLiteral("velvix");
    if (roots.packaged) {
        for (const QString& dir : {roots.resource_dir, roots.executable_dir}) {
            if (dir.isEmpty())
                continue;
            candidates << in(dir) << in(dir, assets) << in(dir, velvix);
        }
    }
    if (!roots.package_dir.isEmpty())
        candidates << in(roots.package_dir);
    if (!roots.project_root.isEmpty())
        candidates << in(roots.project_root) << in(roots.project_root, velvix)
                   << in(roots.project_root, assets);
    return candidates;
}

QString get_asset_path(const QString& filename, const AssetRoots& roots) {
    for (const QString& candidate : asset_candidates(filename, roots)) {
        if (is_regular_file(candidate))
            return candidate;
    }
    // Outside a build the last resort is the package's own folder, where nothing was found.
    QString last_resort = roots.package_dir;
    if (last_resort.isEmpty())
        last_resort = roots.resource_dir.isEmpty() ? roots.executable_dir : roots.resource_dir;
    return QDir::cleanPath(QDir(last_resort).filePath(filename));
}

QString get_asset_path(const QString& filename) {
    return get_asset_path(filename, current_asset_roots());
}

namespace {

struct AssetPaths {
    QString icon;
    QString icon_ico;
    QString logo;
    QString quorvane_logo;
    QString chime;
};

const AssetPaths& asset_paths() {
    static const AssetPaths paths = [] {
        const AssetRoots roots = current_asset_roots();
        return AssetPaths{
            get_asset_path(QStringLiteral("velvix-icon.jpg"), roots),
            get_asset_path(QStringLiteral("velvix-icon.ico"), roots),
            get_asset_path(QStringLiteral("Velvix-logo.jpg"), roots),
            get_asset_path(QStringLiteral("QuorvaneLogo.png"), roots),
            get_asset_path(QStringLiteral("chime.wav"), roots),
        };
    }();
    return paths;
}

} // namespace

const QString& ICON_PATH() {
    return asset_paths().icon;
}
const QString& ICON_ICO_PATH() {
    return asset_paths().icon_ico;
}
const QString& LOGO_PATH() {
    return asset_paths().logo;
}
const QString& QUORVANE_LOGO_PATH() {
    return asset_paths().quorvane_logo;
}
const QString& CHIME_PATH() {
    return asset_paths().chime;
}
void resolve_asset_paths() {
    asset_paths();
}

} // namespace velvix
