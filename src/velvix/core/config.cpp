/*
 * Works out where the program keeps its per-user files and where its images are, and holds the
 * build-time identity strings and the option tables. The folder functions read the environment on
 * each call, so settle_user_folders has to run before their results are used. Image lookup goes
 * from the running executable to a set of roots, from the roots to an ordered list of candidate
 * paths, and from there to the first that is a regular file. The four fixed image paths go through
 * that lookup once and are then shared from a cache.
 */
#include "velvix/core/config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace velvix {

// These objects are built during static initialization, so an initializer of a global in another
// source file can't count on them being filled yet.
const QString APP_VERSION = QStringLiteral(VELVIX_APP_VERSION);
const QString COMPANY_URL = QStringLiteral(VELVIX_COMPANY_URL);
const QString COPYRIGHT_TEXT = QString::fromUtf8(VELVIX_COPYRIGHT_TEXT);

QString company_domain() {
    // QUrl finds a host only when the text has a scheme; a bare domain parses as a path and leaves
    // this empty.
    QString host = QUrl(COMPANY_URL).host();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    // With no host, the whole configured text is shown rather than nothing.
    return host.isEmpty() ? COMPANY_URL : host;
}

namespace {

// The home of the running user as the password database has it, for a session without HOME.
QString password_database_home() {
    // sysconf gives -1 when the system states no limit, and the buffer then gets 16384 bytes. A
    // record too large for the buffer makes the lookup below fail, which ends in an empty result.
    const long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r returns 0 even when the user has no entry and reports that only through a null
    // result, so both are tested. A home that is not an absolute path is refused as well.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    // pw_dir points into the local buffer, so it has to be turned into a QString before the
    // function returns.
    return QDir::cleanPath(QFile::decodeName(found->pw_dir));
}

} // namespace

QString USER_HOME() {
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return QDir::homePath();
    const QString home = password_database_home();
    // When the password database has no usable home either, Qt's own answer stands, which is the
    // root folder.
    return home.isEmpty() ? QDir::homePath() : home;
}

// This changes the environment of the whole process, so it belongs before other threads start that
// may read it. Once HOME is filled in here, USER_HOME takes its first branch and agrees with Qt.
void settle_user_folders() {
    // Qt takes the root folder for a missing HOME and keeps a relative XDG_CONFIG_HOME as it is,
    // which puts the store below whatever folder the program was started from; the XDG rules
    // say such a value is to be ignored.
    if (qEnvironmentVariableIsEmpty("HOME")) {
        const QString home = password_database_home();
        if (!home.isEmpty())
            qputenv("HOME", QFile::encodeName(home));
    }
    const QString config_home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config_home.isEmpty() && !QDir::isAbsolutePath(config_home))
        qunsetenv("XDG_CONFIG_HOME");
}

// The folder sits directly in the home folder, so XDG_CONFIG_HOME has no influence on it.
QString APP_DATA_DIR() {
    return QDir(USER_HOME()).filePath(QStringLiteral(".velvix"));
}

QString SETTINGS_FILE() {
    return QDir(APP_DATA_DIR()).filePath(QStringLiteral("settings.json"));
}

// The reason pointer may be null, and the text behind it is written only on failure. A folder that
// already exists counts as success without a test that it can be written to.
bool ensure_app_data_dir(QString* reason) {
    const QString dir = APP_DATA_DIR();
    const QFileInfo info(dir);
    // isDir follows symbolic links, so a link to a folder elsewhere is accepted.
    if (info.isDir())
        return true;
    // exists() is false for a link whose target is gone, so the link itself is tested too;
    // otherwise a dangling link would pass as a free name.
    if (info.exists() || info.isSymLink()) {
        if (reason)
            *reason = QStringLiteral("a file of that name is in the way");
        return false;
    }
    if (QDir().mkpath(dir))
        return true;
    if (reason) {
        // Name the nearest existing ancestor, which is the folder that refused the write.
        QFileInfo parent(QFileInfo(dir).absolutePath());
        // With /home missing, the search for /home/u/.velvix starts at /home/u, goes on to /home
        // and stops at /. The test against the root keeps the loop finite.
        while (!parent.exists() && parent.absoluteFilePath() != QDir::rootPath())
            parent = QFileInfo(parent.absolutePath());
        // The type is tested before the permission, so a plain file in the path is reported as
        // such even when it is also read-only. The last case covers other failures, such as a full
        // disk.
        if (!parent.isDir())
            *reason = QStringLiteral("%1 is not a folder").arg(parent.absoluteFilePath());
        else if (!parent.isWritable())
            *reason = QStringLiteral("%1 is not writable").arg(parent.absoluteFilePath());
        else
            *reason = QStringLiteral("the folder could not be created");
    }
    return false;
}

namespace {

// A build writes this file at the top of its folder, naming the source tree it was made from;
// an installed or packaged copy has none, so it knows no path of the machine that built it.
const QString kSourceTreeMarker = QStringLiteral("velvix-source-tree");
// The build puts its programs one or two folders below its top (src/, tools/, tests/fuzz/).
constexpr int kMarkerSearchDepth = 3;

QString executable_dir() {
    // The application object does not exist yet when the assets are resolved.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // The link has to be followed: the plain absolute path would be /proc/self. A program started
    // through a symbolic link therefore also gets the folder of the real binary.
    return QFileInfo(exe.canonicalFilePath()).absolutePath();
}

bool is_regular_file(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// The source tree of the build that `exe_dir` belongs to, or nothing outside a build.
QString source_tree_of(const QString& exe_dir) {
    QDir dir(exe_dir);
    // Three levels mean the executable's own folder and two parents. From tests/fuzz the loop
    // looks in tests/fuzz, then tests, then the top of the build.
    for (int level = 0; level < kMarkerSearchDepth; ++level) {
        QFile marker(dir.filePath(kSourceTreeMarker));
        if (is_regular_file(marker.fileName()) && marker.open(QIODevice::ReadOnly)) {
            // Only the first line counts, read up to 4096 bytes; trimming takes off its newline.
            const QString root = QString::fromUtf8(marker.readLine(4096)).trimmed();
            // A marker with an empty or relative path is passed over and the search goes on in the
            // parent folder.
            if (QDir::isAbsolutePath(root))
                return QDir::cleanPath(root);
        }
        if (!dir.cdUp())
            break;
    }
    return {};
}

} // namespace

// A run fills one of two sets: project_root and package_dir inside a build, or executable_dir and
// perhaps resource_dir outside it. asset_candidates skips empty roots, so a packaged run never
// looks in a source tree.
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
    // For a program in /usr/bin and a data folder share/velvix, cleaning turns
    // /usr/bin/../share/velvix into /usr/share/velvix. Without such a folder resource_dir stays
    // empty.
    if (QFileInfo(data_dir).isDir())
        roots.resource_dir = QDir::cleanPath(data_dir);
    return roots;
}

// Empty outside a build. The roots are worked out anew on each call, which reads the disk.
QString PACKAGE_DIR() {
    return current_asset_roots().package_dir;
}

QString PROJECT_ROOT() {
    return current_asset_roots().project_root;
}

// The order is the priority, since get_asset_path takes the first hit; nothing here checks that a
// file exists. With a source tree at /p, a.png gives /p/src/velvix/a.png, /p/a.png,
// /p/velvix/a.png and /p/assets/a.png.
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

// A path comes back even when no candidate is a file, so a result is no proof that the image
// exists.
QString get_asset_path(const QString& filename, const AssetRoots& roots) {
    for (const QString& candidate : asset_candidates(filename, roots)) {
        if (is_regular_file(candidate))
            return candidate;
    }
    // Outside a build the last resort is the package's own folder, where nothing was found.
    QString last_resort = roots.package_dir;
    // A packaged run has no package_dir and falls back to its resource folder, or to the
    // executable's folder when there is none.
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
};

const AssetPaths& asset_paths() {
    // A function-local static is initialized once, even with several threads calling, and one set
    // of roots serves all four lookups. Images added or moved later are not noticed while the
    // process runs.
    static const AssetPaths paths = [] {
        const AssetRoots roots = current_asset_roots();
        return AssetPaths{
            get_asset_path(QStringLiteral("velvix-icon.jpg"), roots),
            get_asset_path(QStringLiteral("velvix-icon.ico"), roots),
            get_asset_path(QStringLiteral("Velvix-logo.jpg"), roots),
            get_asset_path(QStringLiteral("QuorvaneLogo.png"), roots),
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
// The result is dropped on purpose: the call fills the cache, so the four getters need no disk
// access afterwards.
void resolve_asset_paths() {
    asset_paths();
}

// Each entry is a key followed by name, primary, secondary and glow, matched by position. All four
// are strings, so swapped colours would still compile.
const Catalogue<FlashPalette> FLASH_COLOR_PALETTES = {
    {QStringLiteral("quorvane_glow"),
     {QString::fromUtf8("🏢 Quorvane Signature Glow (Cyan & Orange)"), QStringLiteral("#38BDF8"),
      QStringLiteral("#F97316"), QStringLiteral("#0284C7")}},
    {QStringLiteral("golden_amber"),
     {QString::fromUtf8("✨ Golden Amber (Luxury)"), QStringLiteral("#F59E0B"),
      QStringLiteral("#FDE68A"), QStringLiteral("#D97706")}},
    {QStringLiteral("radiant_cyan"),
     {QString::fromUtf8("💎 Radiant Cyan (Cyber)"), QStringLiteral("#06B6D4"),
      QStringLiteral("#67E8F9"), QStringLiteral("#0891B2")}},
    {QStringLiteral("emerald_glow"),
     {QString::fromUtf8("🌿 Emerald Green (Vibrant)"), QStringLiteral("#10B981"),
      QStringLiteral("#6EE7B7"), QStringLiteral("#059669")}},
    {QStringLiteral("pure_white"),
     {QString::fromUtf8("⚡ Pure White Pulse"), QStringLiteral("#FFFFFF"), QStringLiteral("#E0E7FF"),
      QStringLiteral("#93C5FD")}},
};

const Catalogue<NamedOption> AUTO_SWITCH_OPTIONS = {
    {QStringLiteral("toggle_mode"),
     {QString::fromUtf8("🔄 Alternate Digital & Analog Modes"),
      QStringLiteral("Switch between the digital card and the analog dial every hour")}},
    {QStringLiteral("rotate_all"),
     {QString::fromUtf8("🎨 Cycle All Digital & Analog Themes"),
      QStringLiteral("Alternate the modes and step to the next theme of the mode shown")}},
    {QStringLiteral("rotate_digital"),
     {QString::fromUtf8("🔢 Cycle Digital Themes Hourly"),
      QStringLiteral("Stay digital and step to the next digital theme every hour")}},
    {QStringLiteral("rotate_analog"),
     {QString::fromUtf8("⏱️ Cycle Analog Themes Hourly"),
      QStringLiteral("Stay analog and step to the next analog theme every hour")}},
};

// Neighbouring string literals join into one highlight, so a comma missing between two entries
// would merge them silently. A new release goes at the front to keep the order.
const QList<ReleaseRecord> APP_VERSION_HISTORY = {
    {QStringLiteral("1.2.0"),
     QStringLiteral("2026-08-31"),
     QStringLiteral("Luxury Interval Visual Alerts & Animation Studio (:00 & :30)"),
     {
         QStringLiteral("Added 4 luxury visual alert animation styles: Aurora Perimeter Sweep, "
                        "Particle Sparkle Fountain, Breathing Halo, and Holographic Laser Scan."),
         QStringLiteral("Visual alerts triggered at exact top of the hour (:00) and half-hour "
                        "(:30) interval marks."),
         QStringLiteral("5 customizable glow color palettes (Quorvane Glow, Golden Amber, Radiant "
                        "Cyan, Emerald Glow, Pure White)."),
         QStringLiteral("Configurable duration (0.8s to 3.0s), glow intensity sliders, and "
                        "floating time badge."),
         QStringLiteral("Battery-efficient, zero-allocation interval detection engine."),
         QStringLiteral("Quick style switcher in right-click context menu and live 'Test Visual "
                        "Alert' preview in Settings."),
     }},
    {QStringLiteral("1.1.0"),
     QStringLiteral("2026-08-30"),
     QStringLiteral("Official Quorvane Edition & Asset Integration"),
     {
         QStringLiteral("Added Quorvane Corporate Edition (Digital) & Quorvane Signature "
                        "Chronometer (Analog with 3D growth bars complication)."),
         QStringLiteral("Embedded custom multi-resolution Velvix application icon (.ico and "
                        ".jpg)."),
         QStringLiteral("Embedded official 3D Velvix skeleton logo and Quorvane Corporate logo "
                        "in About & Settings dialogs."),
         QStringLiteral("Added in-app Version History and Release Notes tracker."),
     }},
    {QStringLiteral("1.0.0"),
     QStringLiteral("2026-08-30"),
     QStringLiteral("Initial Desktop Gadget Release"),
     {
         QStringLiteral("Dual display modes: Digital typography & Analog watch faces with "
                        "instant double-click toggle."),
         QStringLiteral("12 built-in visual themes (6 digital + 6 analog)."),
         QStringLiteral("Frameless, transparent window physics with draggable positioning and "
                        "position lock."),
         QStringLiteral("Smooth 60 FPS sweep second hand with sub-millisecond precision."),
         QStringLiteral("Always-on-top, scaling (80%-200%), opacity (50%-100%), and right-click "
                        "context menu."),
         QStringLiteral("QSettings persistent storage and standalone Windows executable build."),
     }},
};

} // namespace velvix
