/*
 * Installs the built program into a temporary prefix and checks what a Linux desktop would find
 * there: the files, the desktop entry and the AppStream metainfo. initTestCase runs the install
 * once; the tests after it only read that shared prefix, and Qt Test runs none of them if it
 * fails. The standard validators judge the form of the two description files. Small readers in
 * this file then pull out single values, which are compared with the program's own constants, its
 * release history and the source tree.
 */
#include "support/install_layout.h"
#include "support/test_home.h"

#include "velvix/core/identity.h"
#include "velvix/core/release_history.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

using namespace velvix::test;

namespace {

const QString kSourceDir = QStringLiteral(VELVIX_SOURCE_DIR);
const QString kBuildDir = QStringLiteral(VELVIX_BUILD_DIR);
// Has no slash at its end: a screenshot's address is this base, a slash, and the picture's path in
// the source tree.
const QString kScreenshotBaseUrl = QStringLiteral(VELVIX_SCREENSHOT_BASE_URL);

QString desktop_entry_path(const QString& prefix) {
    return QDir(prefix).filePath(QStringLiteral("share/applications/%1.desktop").arg(APP_ID));
}

QString metainfo_path(const QString& prefix) {
    return QDir(prefix).filePath(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(APP_ID));
}

// The keys of the [Desktop Entry] group; the validator has already judged the syntax.
QMap<QString, QString> read_desktop_entry(const QString& path) {
    QMap<QString, QString> keys;
    QFile file(path);
    // A file that cannot be opened gives an empty map, which the caller notices as a wrong Name.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool in_entry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each group header switches reading on or off. Other groups, such as desktop actions, may
        // have a Name and Exec of their own, and insert() would let them replace the main ones.
        if (line.startsWith(QLatin1Char('['))) {
            in_entry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        // Splits at the first equals sign, so later ones stay in the value: "Exec=app --size=2"
        // gives the key Exec and the value "app --size=2". Lines with no sign, or nothing before
        // it, are skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (in_entry && equals > 0)
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

// One release in plain strings, filled from the metainfo or from the program's history so that the
// two can be compared field by field.
struct Release {
    QString version;
    QString date;
    QString title;
    QStringList highlights;
};

// The values the tests need from the metainfo. An element missing from the file leaves its field
// empty, which the comparisons then show.
struct Metainfo {
    QString id;
    QString name;
    QString homepage;
    QString launchable;
    QStringList screenshots;
    QList<Release> releases;
};

// Reads the file in one pass, with the names of the elements it is currently inside kept in
// `open`. If the file cannot be opened or is not well-formed it returns nothing and writes the
// reason to *error, so error must point to a string.
std::optional<Metainfo> read_metainfo(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    Metainfo info;
    QXmlStreamReader xml(&file);
    QStringList open;
    // Reads an element's text and consumes its end tag as well. Inline markup is read as part of
    // the text instead of raising an error, and simplified() turns line breaks and indentation
    // into single spaces, so wrapped text can equal a one-line string.
    const auto text = [&xml] {
        return xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    };
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // An end tag seen here belongs to an element that was pushed, because text() has
            // already consumed those of the elements it read. A new branch must therefore either
            // call text() or push the element, never both or neither, or the stack falls out of
            // step.
            open.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString element = xml.name().toString();
        const QString parent = open.isEmpty() ? QString() : open.last();
        const QXmlStreamAttributes attributes = xml.attributes();
        // The parent is checked because id and name may also occur deeper down, for instance a
        // name inside the developer element, and would replace the program's.
        if (parent == QStringLiteral("component") && element == QStringLiteral("id")) {
            info.id = text();
        } else if (parent == QStringLiteral("component") && element == QStringLiteral("name")) {
            info.name = text();
        } else if (element == QStringLiteral("url") &&
                   attributes.value(QStringLiteral("type")) == QStringLiteral("homepage")) {
            info.homepage = text();
        } else if (element == QStringLiteral("launchable")) {
            info.launchable = text();
        } else if (parent == QStringLiteral("screenshot") && element == QStringLiteral("image")) {
            info.screenshots << text();
        } else if (element == QStringLiteral("release")) {
            // Title and highlights start empty; the p and li elements met inside this release fill
            // them in. The release is pushed so that those can tell they are within one.
            info.releases.append({attributes.value(QStringLiteral("version")).toString(),
                                  attributes.value(QStringLiteral("date")).toString(),
                                  {},
                                  {}});
            open << element;
        } else if (element == QStringLiteral("p") && !info.releases.isEmpty() &&
                   open.contains(QStringLiteral("release"))) {
            // Paragraphs of the program's own description lie outside any release, so they never
            // get here.
            info.releases.last().title = text();
        } else if (element == QStringLiteral("li") && !info.releases.isEmpty() &&
                   open.contains(QStringLiteral("release"))) {
            info.releases.last().highlights << text();
        } else {
            open << element;
        }
    }
    // A syntax error also makes atEnd() true and ends the loop quietly. Without this check,
    // half-read values would pass for the whole file.
    if (xml.hasError()) {
        *error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return std::nullopt;
    }
    return info;
}

// One finding of appstreamcli, e.g. "  I: example.quorvane.Velvix:3: cid-maybe-not-rdns …":
// its severity letter, which decides, and the whole line, which is shown.
struct Finding {
    QChar severity;
    QString line;
};

QList<Finding> appstream_findings(const QString& output) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*([EWIP]): .*$"),
                                            QRegularExpression::MultilineOption);
    QList<Finding> findings;
    auto matches = pattern.globalMatch(output);
    while (matches.hasNext()) {
        const auto match = matches.next();
        findings.append({match.captured(1).at(0), match.captured(0).trimmed()});
    }
    return findings;
}

} // namespace

class TestDesktopFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void install_lays_out_every_file_data();
    void install_lays_out_every_file();
    void desktop_entry_passes_desktop_file_validate();
    void desktop_entry_launches_the_installed_program();
    void metainfo_passes_appstreamcli();
    void metainfo_describes_this_program();
    void metainfo_releases_follow_the_version_history();

private:
    // The install target shared by all the tests. QTemporaryDir deletes it together with the test
    // object.
    QTemporaryDir m_prefix{QDir::tempPath() + QStringLiteral("/velvix-install-XXXXXX")};
};

void TestDesktopFiles::initTestCase() {
    QVERIFY(m_prefix.isValid());
    // `cmake --install` copies what has been built and builds nothing itself, so the build
    // directory must be complete before this test runs.
    const ToolRun install = run_tool(
        QStringLiteral(VELVIX_CMAKE_COMMAND),
        {QStringLiteral("--install"), kBuildDir, QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY2(install.error.isEmpty(), qPrintable(install.error));
    QVERIFY2(install.exit_code == 0, qPrintable(install.output));
}

// Makes one row per expected file, so a missing one fails under its own path and the others are
// still checked.
void TestDesktopFiles::install_lays_out_every_file_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("original");
    const QList<InstalledFile> files = expected_installed_files(kSourceDir, kBuildDir);
    // If the source tree's icon folder were empty or not found, there would simply be fewer rows
    // and nothing would fail; the count turns that into an error.
    const qsizetype icons = std::count_if(files.begin(), files.end(), [](const auto& file) {
        return file.path.startsWith(QStringLiteral("share/icons/hicolor/"));
    });
    QVERIFY2(icons > 0, "no hicolor icons in packaging/icons/hicolor of the source tree");
    for (const InstalledFile& file : files)
        QTest::newRow(qPrintable(file.path)) << file.path << file.original;
}

void TestDesktopFiles::install_lays_out_every_file() {
    QFETCH(QString, path);
    QFETCH(QString, original);
    const auto fault = installed_file_fault(m_prefix.path(), {path, original});
    // A fault holds a value only when something is wrong. value_or supplies a message in the other
    // case, since QVERIFY2 may evaluate its message even when the check passes.
    QVERIFY2(!fault, qPrintable(fault.value_or(QString())));
}

void TestDesktopFiles::desktop_entry_passes_desktop_file_validate() {
    const ToolRun run =
        run_tool(QStringLiteral("desktop-file-validate"), {desktop_entry_path(m_prefix.path())});
    QVERIFY2(run.error.isEmpty(),
             qPrintable(run.error + QStringLiteral(" (Debian package desktop-file-utils)")));
    // Its hints and warnings leave the exit status at 0; a clean entry has none of them.
    QVERIFY2(run.exit_code == 0 && run.output.trimmed().isEmpty(), qPrintable(run.output));
}

void TestDesktopFiles::desktop_entry_launches_the_installed_program() {
    const auto entry = read_desktop_entry(desktop_entry_path(m_prefix.path()));
    QCOMPARE(entry.value(QStringLiteral("Name")), velvix::APP_NAME);

    // The menu runs Exec through PATH, where an install puts bin/.
    const QString program = entry.value(QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0);
    // Only the first word of Exec is examined, with its arguments cut off. It must be a bare name:
    // a path would bypass PATH, and the lookup under bin/ below would not hold for it.
    QVERIFY2(!program.contains(QLatin1Char('/')), qPrintable(program));
    const QFileInfo binary(QDir(m_prefix.path()).filePath(QStringLiteral("bin/") + program));
    QVERIFY2(binary.isFile() && binary.isExecutable(), qPrintable(binary.filePath()));

    // 48×48 is the one size the icon theme rules ask every application to ship.
    const QString icon = entry.value(QStringLiteral("Icon"));
    // The entry names the icon as the theme knows it, with no folder or extension; those are added
    // below to find the file.
    QCOMPARE(icon, APP_ID);
    const QString icon_file =
        QDir(m_prefix.path())
            .filePath(QStringLiteral("share/icons/hicolor/48x48/apps/%1.png").arg(icon));
    QVERIFY2(QFileInfo(icon_file).isFile(), qPrintable(icon_file));

    // Docks match running windows to their entry by the X class, which Qt takes from the
    // application name.
    QCOMPARE(entry.value(QStringLiteral("StartupWMClass")), velvix::APP_NAME);
}

void TestDesktopFiles::metainfo_passes_appstreamcli() {
    // validate-tree validates the metainfo file and also checks that the desktop entry it
    // launches is installed beside it.
    const ToolRun run = run_tool(QStringLiteral("appstreamcli"),
                                 {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                                  QStringLiteral("--pedantic"), m_prefix.path()});
    QVERIFY2(run.error.isEmpty(),
             qPrintable(run.error + QStringLiteral(" (Debian package appstream)")));
    // Objections are collected first and reported together, so one run shows them all.
    QStringList objections;
    for (const Finding& finding : appstream_findings(run.output)) {
        // Pedantic findings are style advice. The validator's list of top-level domains lacks
        // the reserved .example, so it doubts an id under quorvane.example is reverse-DNS.
        const bool accepted = finding.severity == QLatin1Char('P') ||
                              (finding.severity == QLatin1Char('I') &&
                               finding.line.contains(QStringLiteral(": cid-maybe-not-rdns ")));
        if (!accepted)
            objections << finding.line;
    }
    QVERIFY2(objections.isEmpty(), qPrintable(objections.join(QLatin1Char('\n'))));
    // Checked last, so that a failure shows the short list of objections if there is one. It still
    // catches a run that failed without printing a finding.
    QVERIFY2(run.exit_code == 0, qPrintable(run.output));
}

void TestDesktopFiles::metainfo_describes_this_program() {
    QString error;
    const auto info = read_metainfo(metainfo_path(m_prefix.path()), &error);
    QVERIFY2(info, qPrintable(error));
    QCOMPARE(info->id, APP_ID);
    QCOMPARE(info->name, velvix::APP_NAME);
    QCOMPARE(info->homepage, velvix::COMPANY_URL);
    // The launchable is the file name of the desktop entry, the same one desktop_entry_path builds
    // from APP_ID.
    QCOMPARE(info->launchable, APP_ID + QStringLiteral(".desktop"));

    // Every screenshot is a picture of this repository, published under the configured address.
    QVERIFY(!info->screenshots.isEmpty());
    for (const QString& url : info->screenshots) {
        QVERIFY2(url.startsWith(kScreenshotBaseUrl + QLatin1Char('/')), qPrintable(url));
        // Skips the base and the slash after it, which the check above has confirmed: with a base
        // of 20 characters the path starts at index 21, so "<base>/docs/a.png" leaves
        // "docs/a.png".
        const QString picture = QDir(kSourceDir).filePath(url.mid(kScreenshotBaseUrl.size() + 1));
        QVERIFY2(QFileInfo(picture).isFile(), qPrintable(picture + QStringLiteral(" is missing")));
    }
}

void TestDesktopFiles::metainfo_releases_follow_the_version_history() {
    QString error;
    const auto info = read_metainfo(metainfo_path(m_prefix.path()), &error);
    QVERIFY2(info, qPrintable(error));
    // The program's records are copied into the same struct the reader fills, to compare like with
    // like.
    QList<Release> history;
    for (const velvix::ReleaseRecord& record : velvix::APP_VERSION_HISTORY)
        history.append({record.version, record.date, record.title, record.highlights});
    // Must come before the loop, which uses the history's indexes on the metainfo's list and would
    // run past the end of a shorter one.
    QCOMPARE(info->releases.size(), history.size());
    // Entries are compared position by position, so the same releases in another order fail as
    // well.
    for (qsizetype i = 0; i < history.size(); ++i) {
        QCOMPARE(info->releases.at(i).version, history.at(i).version);
        QCOMPARE(info->releases.at(i).date, history.at(i).date);
        QCOMPARE(info->releases.at(i).title, history.at(i).title);
        QCOMPARE(info->releases.at(i).highlights, history.at(i).highlights);
    }
    QVERIFY(!info->releases.isEmpty());
    // The newest release stands first in both lists, so raising APP_VERSION without adding its
    // entry at the top fails here.
    QCOMPARE(info->releases.first().version, velvix::APP_VERSION);
}

VELVIX_TEST_MAIN(TestDesktopFiles, QCoreApplication)
#include "tst_desktop_files.moc"
