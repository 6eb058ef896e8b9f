/*
 * Tests the core lookups: which path an asset name resolves to, where the user's data folder lies,
 * and what the constant tables hold. The asset tests build a throwaway folder tree, pass its roots
 * to the lookup functions and compare the paths that come back. The folder tests change HOME and
 * XDG_CONFIG_HOME, which belong to the whole process, so they save the old values first and put
 * them back at the end. Qt Test runs a slot ending in _data first, then its namesake once per row.
 */
#include "support/test_home.h"

#include "velvix/core/asset_paths.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/identity.h"
#include "velvix/core/release_history.h"
#include "velvix/core/settings_schema.h"
#include "velvix/core/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>
#include <pwd.h>
#include <unistd.h>

using namespace velvix;

namespace {

// A packaged install and a source tree side by side in one temporary folder.
struct AssetTree {
    // The folder on disk is deleted with this object, so paths handed out by the tree are good
    // only while it lives.
    QTemporaryDir root;
    AssetRoots roots;

    // Both layouts are created whichever mode is asked for, so a source run has real packaged
    // folders beside it to ignore. The tree starts with folders alone; a test adds the files it
    // wants found with put().
    explicit AssetTree(bool packaged) {
        roots.packaged = packaged;
        roots.resource_dir = dir("pkg/share/velvix");
        roots.executable_dir = dir("pkg/bin");
        roots.project_root = dir("src-tree");
        roots.package_dir = dir("src-tree/src/velvix");
    }

    // Creates the folder with its parents. Some tests pass the icon's own name, to plant a folder
    // where the lookup hopes for a file.
    QString dir(const QString& relative) const {
        const QString path = QDir(root.path()).filePath(relative);
        QDir().mkpath(path);
        return path;
    }

    // Parents are made first because opening a file for writing does not create folders. A failed
    // open ends the run through qFatal, since a missing file would otherwise look like a wrong
    // lookup result.
    QString put(const QString& relative) const {
        const QString path = QDir(root.path()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write("x");
        return path;
    }

    // Strips the random temporary folder, so a result can be compared with fixed text such as
    // "pkg/bin/velvix-icon.jpg".
    QString relative(const QString& path) const { return QDir(root.path()).relativeFilePath(path); }
};

const QString kIcon = QStringLiteral("velvix-icon.jpg");

} // namespace

class TestConfig : public QObject {
    Q_OBJECT

private slots:
    void asset_lookup_prefers_earlier_candidates_data();
    void asset_lookup_prefers_earlier_candidates();
    void asset_lookup_skips_folders_of_that_name();
    void asset_lookup_falls_back_to_package_dir();
    void asset_candidates_in_order();
    void asset_lookup_without_resource_folder();
    void build_tree_run_finds_the_source_tree();
    void packaged_run_knows_no_source_tree();

    void data_dir_is_created_with_parents();
    void data_dir_blocked_by_a_file();
    void home_without_home_variable_data();
    void home_without_home_variable();

    void identity_constants();
    void default_settings_table();
};

void TestConfig::asset_lookup_prefers_earlier_candidates_data() {
    QTest::addColumn<bool>("packaged");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");

    // Ten places in packaged order: three under the resource folder, three under the executable
    // folder, one in the package folder, three under the project root. asset_candidates_in_order
    // repeats the list, so a change of order has to be made in both.
    const QStringList everywhere = {
        "pkg/share/velvix/velvix-icon.jpg",        "pkg/share/velvix/assets/velvix-icon.jpg",
        "pkg/share/velvix/velvix/velvix-icon.jpg", "pkg/bin/velvix-icon.jpg",
        "pkg/bin/assets/velvix-icon.jpg",          "pkg/bin/velvix/velvix-icon.jpg",
        "src-tree/src/velvix/velvix-icon.jpg",     "src-tree/velvix-icon.jpg",
        "src-tree/velvix/velvix-icon.jpg",         "src-tree/assets/velvix-icon.jpg",
    };
    // Removing the winner each time walks the whole order of a packaged run.
    for (int first = 0; first < everywhere.size(); ++first) {
        // Row 3 creates the last seven files and expects pkg/bin/velvix-icon.jpg, the first one
        // left. Row 9 creates just src-tree/assets/velvix-icon.jpg.
        QTest::addRow("packaged, from candidate %d", first)
            << true << everywhere.mid(first) << everywhere.at(first);
    }
    // From here on, where a row lists several files the expected one is created last, so creation
    // order cannot explain the result.
    QTest::newRow("resource folder beats executable folder")
        << true << QStringList{"pkg/bin/velvix-icon.jpg", "pkg/share/velvix/velvix-icon.jpg"}
        << "pkg/share/velvix/velvix-icon.jpg";
    QTest::newRow("packaged groups try assets before velvix")
        << true << QStringList{"pkg/bin/velvix/velvix-icon.jpg", "pkg/bin/assets/velvix-icon.jpg"}
        << "pkg/bin/assets/velvix-icon.jpg";
    QTest::newRow("source tree tries velvix before assets")
        << false
        << QStringList{"src-tree/assets/velvix-icon.jpg", "src-tree/velvix/velvix-icon.jpg"}
        << "src-tree/velvix/velvix-icon.jpg";
    QTest::newRow("source run ignores the packaged groups")
        << false
        << QStringList{"pkg/share/velvix/velvix-icon.jpg", "pkg/bin/velvix-icon.jpg",
                       "src-tree/assets/velvix-icon.jpg"}
        << "src-tree/assets/velvix-icon.jpg";
    QTest::newRow("project root assets last")
        << false << QStringList{"src-tree/assets/velvix-icon.jpg"}
        << "src-tree/assets/velvix-icon.jpg";
}

void TestConfig::asset_lookup_prefers_earlier_candidates() {
    QFETCH(bool, packaged);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);

    AssetTree tree(packaged);
    for (const QString& file : files)
        tree.put(file);
    QCOMPARE(tree.relative(get_asset_path(kIcon, tree.roots)), expected);
}

// Folders with the icon's name stand at the first and fourth candidates. A lookup that merely
// asked whether a path exists would stop at the first; the regular file at the fifth has to win.
void TestConfig::asset_lookup_skips_folders_of_that_name() {
    AssetTree tree(true);
    tree.dir("pkg/share/velvix/velvix-icon.jpg");
    tree.dir("pkg/bin/velvix-icon.jpg");
    const QString file = tree.put("pkg/bin/assets/velvix-icon.jpg");
    QCOMPARE(get_asset_path(kIcon, tree.roots), file);
}

// With no regular file at any candidate the lookup still returns a path, the one under
// package_dir. A non-empty result is therefore no proof that the file exists, which the last check
// makes plain.
void TestConfig::asset_lookup_falls_back_to_package_dir() {
    AssetTree tree(true);
    tree.dir("src-tree/src/velvix/velvix-icon.jpg");
    const QString result = get_asset_path(kIcon, tree.roots);
    QCOMPARE(tree.relative(result), QStringLiteral("src-tree/src/velvix/velvix-icon.jpg"));
    QVERIFY(!QFileInfo(result).isFile());
}

// No file is created here, so the candidate list has to come out complete without regard to what
// is on disk.
void TestConfig::asset_candidates_in_order() {
    AssetTree tree(true);
    QStringList relative;
    for (const QString& candidate : asset_candidates(kIcon, tree.roots))
        relative << tree.relative(candidate);
    const QStringList expected = {
        "pkg/share/velvix/velvix-icon.jpg",        "pkg/share/velvix/assets/velvix-icon.jpg",
        "pkg/share/velvix/velvix/velvix-icon.jpg", "pkg/bin/velvix-icon.jpg",
        "pkg/bin/assets/velvix-icon.jpg",          "pkg/bin/velvix/velvix-icon.jpg",
        "src-tree/src/velvix/velvix-icon.jpg",     "src-tree/velvix-icon.jpg",
        "src-tree/velvix/velvix-icon.jpg",         "src-tree/assets/velvix-icon.jpg",
    };
    QCOMPARE(relative, expected);
}

void TestConfig::asset_lookup_without_resource_folder() {
    AssetTree tree(true);
    // An empty resource folder drops its three candidates from the ten, which leaves seven and
    // puts the executable folder first.
    tree.roots.resource_dir.clear();
    const QStringList candidates = asset_candidates(kIcon, tree.roots);
    QCOMPARE(candidates.size(), 7);
    QCOMPARE(tree.relative(candidates.first()), QStringLiteral("pkg/bin/velvix-icon.jpg"));
}

void TestConfig::data_dir_is_created_with_parents() {
    const QByteArray saved = qgetenv("HOME");
    QTemporaryDir scratch;
    // None of a, b and home exists yet, so making .velvix means making three parent folders as
    // well.
    const QString home = scratch.filePath("a/b/home");
    qputenv("HOME", home.toLocal8Bit());

    QString reason;
    QVERIFY(ensure_app_data_dir(&reason));
    QVERIFY(QFileInfo(home + "/.velvix").isDir());
    QCOMPARE(APP_DATA_DIR(), home + "/.velvix");
    QCOMPARE(SETTINGS_FILE(), home + "/.velvix/settings.json");
    QVERIFY2(ensure_app_data_dir(&reason), "an existing folder is fine");
    qputenv("HOME", saved);
}

// A regular file already holds the name .velvix, so the folder cannot be made. The call has to
// return false and leave a text in reason.
void TestConfig::data_dir_blocked_by_a_file() {
    const QByteArray saved = qgetenv("HOME");
    QTemporaryDir scratch;
    qputenv("HOME", scratch.path().toLocal8Bit());
    QFile blocker(scratch.filePath(".velvix"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QString reason;
    QVERIFY(!ensure_app_data_dir(&reason));
    QVERIFY(!reason.isEmpty());
    qputenv("HOME", saved);
}

// A release has to change the version, the history and these counts together: the first record
// must carry APP_VERSION, and each record's number of highlights is pinned in list order.
void TestConfig::identity_constants() {
    QCOMPARE(APP_NAME, QStringLiteral("Velvix"));
    QCOMPARE(APP_VERSION, QStringLiteral("1.2.0"));
    QCOMPARE(COMPANY_NAME, QStringLiteral("Quorvane"));
    QCOMPARE(ALL_MODES, (QStringList{"digital", "analog"}));
    QVERIFY(!company_domain().isEmpty());
    QVERIFY(!company_domain().startsWith("www."));
    QVERIFY(COMPANY_URL.contains(company_domain()));
    QCOMPARE(APP_VERSION_HISTORY.size(), 3);
    QCOMPARE(APP_VERSION_HISTORY.first().version, APP_VERSION);
    QList<qsizetype> bullets;
    for (const ReleaseRecord& record : APP_VERSION_HISTORY)
        bullets << record.highlights.size();
    QCOMPARE(bullets, (QList<qsizetype>{6, 4, 6}));
}

void TestConfig::default_settings_table() {
    const std::vector<std::string> expected_order = {"mode",
                                                     "digital_theme",
                                                     "analog_theme",
                                                     "show_seconds",
                                                     "use_24h_format",
                                                     "show_date",
                                                     "show_day_of_week",
                                                     "always_on_top",
                                                     "smooth_second_hand",
                                                     "opacity",
                                                     "scale",
                                                     "locked_position",
                                                     "window_x",
                                                     "window_y",
                                                     "sound_hourly_chime",
                                                     "auto_switch_hourly",
                                                     "auto_switch_mode",
                                                     "interval_flash_enabled",
                                                     "interval_flash_mode",
                                                     "flash_style",
                                                     "flash_duration",
                                                     "flash_color",
                                                     "flash_intensity"};
    // The first release's keys keep their names and order; later rows only follow them.
    std::vector<std::string> keys;
    // The expected order is not alphabetical, so a table that sorts its keys, as plain
    // nlohmann::json does, fails here.
    for (auto it = DEFAULT_SETTINGS.begin(); it != DEFAULT_SETTINGS.end(); ++it)
        keys.push_back(it.key());
    // Checked before the resize, which would pad a short list with empty strings.
    QVERIFY(keys.size() >= expected_order.size());
    keys.resize(expected_order.size());
    QVERIFY(keys == expected_order);
    // The kind of each default matters as well as its value: a scale written as 1 instead of 1.0
    // would be an integer and fail the float check.
    QVERIFY(DEFAULT_SETTINGS["window_x"].is_number_integer());
    QVERIFY(DEFAULT_SETTINGS["scale"].is_number_float());
    QVERIFY(DEFAULT_SETTINGS["show_seconds"].is_boolean());
    QVERIFY(DEFAULT_SETTINGS["mode"].is_string());
}

void TestConfig::build_tree_run_finds_the_source_tree() {
    // This test runs from the build folder, which names its source tree in a file of its own.
    const AssetRoots roots = current_asset_roots();
    QVERIFY(!roots.packaged);
    QVERIFY2(
        QFileInfo(QDir(roots.project_root).filePath(QStringLiteral("CMakeLists.txt"))).isFile(),
        qPrintable(roots.project_root));
    QCOMPARE(roots.package_dir, QDir(roots.project_root).filePath(QStringLiteral("src/velvix")));
    // The free functions have to give the same folders as the roots structure, so the two ways of
    // asking cannot drift apart.
    QCOMPARE(PROJECT_ROOT(), roots.project_root);
    QCOMPARE(PACKAGE_DIR(), roots.package_dir);
}

// With both source roots empty their four candidates go, ten less four leaving six. An empty root
// must not turn into a path relative to the current folder, which the "pkg/" check would catch.
void TestConfig::packaged_run_knows_no_source_tree() {
    AssetTree tree(true);
    tree.roots.project_root.clear();
    tree.roots.package_dir.clear();
    const QStringList candidates = asset_candidates(kIcon, tree.roots);
    QCOMPARE(candidates.size(), 6);
    for (const QString& candidate : candidates)
        QVERIFY2(tree.relative(candidate).startsWith(QStringLiteral("pkg/")),
                 qPrintable(candidate));
    // Found nowhere: the resource folder's own path, which does not exist.
    QCOMPARE(tree.relative(get_asset_path(kIcon, tree.roots)),
             QStringLiteral("pkg/share/velvix/velvix-icon.jpg"));
}

void TestConfig::home_without_home_variable_data() {
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("config_home");
    QTest::addColumn<bool>("config_kept");
    QTest::newRow("unset, relative config home")
        << false << QStringLiteral("relative/config") << false;
    QTest::newRow("empty, absolute config home")
        << true << QStringLiteral("/somewhere/config") << true;
    QTest::newRow("unset, dot config home") << false << QStringLiteral("./config") << false;
}

// Qt would take "/" for the home and keep a relative XDG_CONFIG_HOME, relative to whatever
// folder the gadget was started from.
void TestConfig::home_without_home_variable() {
    QFETCH(bool, empty);
    QFETCH(QString, config_home);
    QFETCH(bool, config_kept);

    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const struct passwd* entry = ::getpwuid(::getuid());
    QVERIFY(entry && entry->pw_dir);
    // getpwuid returns static storage that another lookup may overwrite, so the folder is copied
    // into a string before the functions under test run.
    const QString expected = QDir::cleanPath(QFile::decodeName(entry->pw_dir));

    // getenv gives null for an unset variable and "" for an empty one; both have to lead to the
    // password entry's folder.
    if (empty)
        qputenv("HOME", "");
    else
        qunsetenv("HOME");
    qputenv("XDG_CONFIG_HOME", config_home.toLocal8Bit());
    // Asked before settle_user_folders(), so these two must find the home folder by themselves and
    // not rely on a repaired HOME.
    const QString seen = velvix::USER_HOME();
    const QString data_dir = velvix::APP_DATA_DIR();
    // Expected to write the found home into HOME and to unset a relative XDG_CONFIG_HOME, while an
    // absolute one stays set.
    velvix::settle_user_folders();
    const QString settled_home = qEnvironmentVariable("HOME");
    const bool kept = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    // Restored before the first comparison, because a failing QCOMPARE returns from the function
    // at once.
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);

    QCOMPARE(seen, expected);
    QCOMPARE(data_dir, expected + QStringLiteral("/.velvix"));
    QCOMPARE(settled_home, expected);
    QCOMPARE(kept, config_kept);
}

VELVIX_TEST_MAIN(TestConfig, QCoreApplication)
#include "tst_config.moc"
