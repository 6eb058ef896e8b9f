/*
 * Builds the Debian package once from an existing build and checks it from the outside: its file
 * name, control fields, dependencies, contents, and how the packaged program presents itself to
 * X11. initTestCase stages the install, has cpack pack it, unpacks the result and starts an X
 * session, and the other tests rely on the members it fills. Metadata tests ask dpkg-deb about the
 * package file, file tests read the shared unpacked tree, and the last two run the binary from an
 * unpacked tree. The free functions above the class turn tool output into dependencies and images
 * that can be compared.
 */
#include "support/install_layout.h"
#include "support/test_home.h"
#include "support/x11_session.h"

#include "velvix/core/identity.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace velvix::test;

namespace {

// Both folders come in as compile definitions. They serve to work out which files the package must
// hold, and as the very text the packaged binary must not contain.
const QString kSourceDir = QStringLiteral(VELVIX_SOURCE_DIR);
const QString kBuildDir = QStringLiteral(VELVIX_BUILD_DIR);
// Room for the icon at 512 × 512 and then some.
constexpr int kMaxIconBytes = 4 * (2 + 1024 * 1024);

// What the package's control file lists as one dependency: any of the alternatives will do.
struct Alternative {
    QString name;
    QString relation; // "", ">=", "<<", …
    QString version;
};
using Dependency = QList<Alternative>;

// Commas separate dependencies that must all hold, and bars separate alternatives within one.
// "foo:any (>= 1.2) | bar" becomes one dependency of two alternatives, {foo, >=, 1.2} and {bar,
// "", ""}; the architecture suffix after the colon is matched but dropped. Text the pattern does
// not fit is kept whole as a name, so it still turns up in the checks and their messages.
QList<Dependency> parse_depends(const QString& field) {
    static const QRegularExpression pattern(QStringLiteral(
        "^([a-z0-9][a-z0-9+.-]+)(?::[a-z0-9]+)?\\s*(?:\\(\\s*([<>=]+)\\s*([^)\\s]+)\\s*\\))?$"));
    QList<Dependency> dependencies;
    // An empty field yields no clauses and so an empty list, which callers must tell apart from a
    // list whose dependencies are all met.
    for (const QString& clause : field.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        Dependency dependency;
        for (const QString& choice : clause.split(QLatin1Char('|'))) {
            const auto match = pattern.match(choice.trimmed());
            dependency.append(match.hasMatch() ? Alternative{match.captured(1), match.captured(2),
                                                             match.captured(3)}
                                               : Alternative{choice.trimmed(), {}, {}});
        }
        dependencies.append(dependency);
    }
    return dependencies;
}

// Whether this machine has `alternative` installed in a version it accepts.
bool satisfied_here(const Alternative& alternative) {
    // The format prints the three-character status, a bar and the version, as in "ii |1.2-3". "ii
    // " means wanted, installed and without an error flag; a package removed with its
    // configuration left behind has the status "rc " and is refused by the prefix although the
    // query itself succeeds.
    const ToolRun query =
        run_tool(QStringLiteral("dpkg-query"),
                 {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Abbrev}|${Version}"),
                  alternative.name});
    if (!query.error.isEmpty() || query.exit_code != 0 || !query.output.startsWith("ii "))
        return false;
    if (alternative.relation.isEmpty())
        return true;
    // Everything after the first bar: "ii |1.2-3" gives "1.2-3".
    const QString installed = query.output.section(QLatin1Char('|'), 1).trimmed();
    // Translates the relations of a control file into the words used with dpkg --compare-versions.
    // The doubled signs are the strict ones: "<<" means earlier, "<=" earlier or equal.
    static const QMap<QString, QString> operators = {
        {QStringLiteral(">="), QStringLiteral("ge")}, {QStringLiteral("<="), QStringLiteral("le")},
        {QStringLiteral(">>"), QStringLiteral("gt")}, {QStringLiteral("<<"), QStringLiteral("lt")},
        {QStringLiteral("="), QStringLiteral("eq")},
    };
    // The pattern in parse_depends takes any run of <, > and =, so a relation such as "=>" can get
    // this far. It counts as unsatisfied rather than as no condition at all.
    if (!operators.contains(alternative.relation))
        return false;
    const ToolRun compare = run_tool(QStringLiteral("dpkg"),
                                     {QStringLiteral("--compare-versions"), installed,
                                      operators.value(alternative.relation), alternative.version});
    // dpkg answers through its exit code: 0 when the relation holds, non-zero when it does not or
    // when a version cannot be compared.
    return compare.error.isEmpty() && compare.exit_code == 0;
}

// Puts a parsed dependency back into the control file's notation for failure messages, for example
// "foo (>= 1.2) | bar".
QString describe(const Dependency& dependency) {
    QStringList choices;
    for (const Alternative& alternative : dependency) {
        choices << (alternative.relation.isEmpty()
                        ? alternative.name
                        : QStringLiteral("%1 (%2 %3)")
                              .arg(alternative.name, alternative.relation, alternative.version));
    }
    return choices.join(QStringLiteral(" | "));
}

// The first image of a _NET_WM_ICON value as xprop prints it with the format "=$0+":
// width, height, then width × height ARGB pixels, row by row.
Outcome<QImage> decode_net_wm_icon(const QByteArray& xprop_output) {
    // For a window without the property xprop prints a message that has no equals sign, so its
    // absence ends here as a failure that quotes the start of that message.
    const qsizetype equals = xprop_output.indexOf('=');
    if (equals < 0)
        return Outcome<QImage>::fail(QStringLiteral("no _NET_WM_ICON: %1")
                                         .arg(QString::fromLocal8Bit(xprop_output.left(200))));
    const QList<QByteArray> values = xprop_output.mid(equals + 1).split(',');
    // The values must be read as unsigned: an opaque pixel has its top byte at 0xFF, which is
    // beyond a signed 32-bit integer. Text that is no number reads as 0, so a garbled width or
    // height is refused by the size check below.
    const auto value = [&values](qsizetype i) {
        return values.at(i).trimmed().toUInt();
    };
    if (values.size() < 2)
        return Outcome<QImage>::fail(QStringLiteral("_NET_WM_ICON holds no size"));
    const int width = static_cast<int>(value(0));
    const int height = static_cast<int>(value(1));
    // This check comes before the image is allocated and before any pixel is indexed. The product
    // is taken in qsizetype because two large ints could overflow. A 24 × 24 icon needs 2 + 576 =
    // 578 values; more are accepted, since the property may hold further images after the first.
    if (width <= 0 || height <= 0 || values.size() < 2 + qsizetype(width) * height)
        return Outcome<QImage>::fail(QStringLiteral("_NET_WM_ICON of %1 × %2 holds %3 values")
                                         .arg(width)
                                         .arg(height)
                                         .arg(values.size()));
    QImage image(width, height, QImage::Format_ARGB32);
    // Pixel (x, y) is value 2 + y × width + x: in an icon 24 wide, (3, 1) is value 2 + 24 + 3 =
    // 29.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, value(2 + qsizetype(y) * width + x));
    }
    return Outcome<QImage>::ok(image);
}

// JPEG stores no alpha, hence the RGB32 image. Even at quality 100 the format is lossy, so a
// colour read back may be slightly off and has to be compared with a tolerance.
Status write_solid_jpeg(const QString& path, QSize size, const QColor& colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "JPG", 100))
        return Status::fail(QStringLiteral("cannot write the JPEG %1").arg(path));
    return Status::ok();
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, initTestCase first, and runs
// none of the others if that one fails. A slot ending in _data fills the table for the slot of the
// same name just before it runs, so the tables may use members that initTestCase has set.
class TestX11Package : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void package_file_has_the_debian_name();
    void control_fields_data();
    void control_fields();
    void depends_on_the_runtime_packages_data();
    void depends_on_the_runtime_packages();
    void every_dependency_is_satisfied_on_this_system();
    void everything_installs_below_usr();
    void packaged_binary_names_no_folder_of_the_build();
    void unpacked_tree_data();
    void unpacked_tree();
    void unpacked_copy_shows_the_icon_of_its_data_folder_data();
    void unpacked_copy_shows_the_icon_of_its_data_folder();
    void window_class_matches_the_desktop_entry();

private:
    // A fresh copy of the package's files, so that one case's changes never reach another.
    Outcome<QString> unpack(QTemporaryDir& into) const;
    QString control_field(const QString& name) const;

    // Holds the staged install, the cpack configuration and the finished package. The folder is
    // deleted with this object, so m_package is valid only as long as this member lives.
    QTemporaryDir m_work{QDir::tempPath() + QStringLiteral("/velvix-package-XXXXXX")};
    QString m_architecture;
    QString m_package;
    // The copy shared by the tests that leave the package's files as they are. A test that changes
    // files must unpack one of its own, or later tests would see the changes.
    QTemporaryDir m_unpacked{QDir::tempPath() + QStringLiteral("/velvix-unpacked-XXXXXX")};
    QString m_root;
    X11Session m_session;
};

// A macro rather than a function because QVERIFY2 returns from the function it stands in: inside a
// helper it would end only the helper and the test would go on. It therefore fits only functions
// returning void. Binding the result to a reference runs the tool once, however often the result
// is used.
#define VERIFY_RUN(run)                                                                            \
    do {                                                                                           \
        const ToolRun& verify_run_ = (run);                                                        \
        QVERIFY2(verify_run_.error.isEmpty(), qPrintable(verify_run_.error));                      \
        QVERIFY2(verify_run_.exit_code == 0, qPrintable(verify_run_.output));                      \
    } while (false)

void TestX11Package::initTestCase() {
    QVERIFY(m_work.isValid());
    QVERIFY(m_unpacked.isValid());
    const ToolRun architecture =
        run_tool(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    VERIFY_RUN(architecture);
    m_architecture = architecture.output.trimmed();

    // cpack on the build's own configuration would first build the whole project again from
    // inside the test. Instead the install is staged here the way cpack stages it, and cpack
    // packs that tree with every other setting of the project's configuration unchanged.
    const QDir work(m_work.path());
    const QString stage = work.filePath(QStringLiteral("stage"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DESTDIR is put in front of the absolute install prefix, so what is meant for /usr/bin lands
    // in stage/usr/bin and the system's own /usr stays untouched.
    environment.insert(QStringLiteral("DESTDIR"), stage);
    VERIFY_RUN(run_tool(QStringLiteral(VELVIX_CMAKE_COMMAND),
                        {QStringLiteral("--install"), kBuildDir, QStringLiteral("--prefix"),
                         QStringLiteral("/usr"), QStringLiteral("--strip")},
                        environment));

    const QString config = work.filePath(QStringLiteral("staged-cpack.cmake"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    // The include comes first, because the lines after it override what it sets and use the
    // install prefix it defines. cpack expands that variable when it reads the file: with the
    // prefix /usr the pair says to take stage/usr and pack it as /usr. The prefix given to the
    // install step above has to agree with it, or the staged folder would not be found.
    file.write(
        QStringLiteral("include(\"%1/CPackConfig.cmake\")\n"
                       "set(CPACK_INSTALL_CMAKE_PROJECTS \"\")\n"
                       "set(CPACK_INSTALLED_DIRECTORIES \"%2${CPACK_PACKAGING_INSTALL_PREFIX}\""
                       " \"${CPACK_PACKAGING_INSTALL_PREFIX}\")\n")
            .arg(kBuildDir, stage)
            .toUtf8());
    // Closing writes out the buffered text, which cpack is about to read from another process.
    file.close();
    const QString out = work.filePath(QStringLiteral("out"));
    VERIFY_RUN(run_tool(QStringLiteral(VELVIX_CPACK_COMMAND),
                        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                         config, QStringLiteral("-B"), out}));
    const QStringList packages = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
    // Exactly one package is required. With none, first() below would have nothing to return, and
    // with several the tests could examine the wrong one.
    QVERIFY2(packages.size() == 1, qPrintable(packages.join(QStringLiteral(", "))));
    m_package = QDir(out).filePath(packages.first());

    const auto root = unpack(m_unpacked);
    VERIFY_OK(root);
    m_root = *root;
    VERIFY_OK(m_session.start());
}

// dpkg-deb -x only extracts the files: nothing is registered with the system, no maintainer script
// runs, and root is not needed. The returned path belongs to the caller's temporary folder and
// goes away with it. m_package must be set before the call.
Outcome<QString> TestX11Package::unpack(QTemporaryDir& into) const {
    if (!into.isValid())
        return Outcome<QString>::fail(QStringLiteral("no temporary folder to unpack into"));
    const ToolRun run =
        run_tool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, into.path()});
    if (!run.error.isEmpty() || run.exit_code != 0)
        return Outcome<QString>::fail(
            QStringLiteral("dpkg-deb -x: %1%2").arg(run.error, run.output));
    return Outcome<QString>::ok(into.path());
}

// Asked for a single field, dpkg-deb prints its value without the name. A failed run gives an
// empty string just as a missing field does, so callers must treat empty as an error. Trimming
// touches only the ends, and the line breaks inside a long description survive.
QString TestX11Package::control_field(const QString& name) const {
    const ToolRun run =
        run_tool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_package, name});
    return run.error.isEmpty() && run.exit_code == 0 ? run.output.trimmed() : QString();
}

// The architecture is the one dpkg reports for this machine, not one read from the package, so a
// package labelled for another architecture fails here.
void TestX11Package::package_file_has_the_debian_name() {
    QCOMPARE(QFileInfo(m_package).fileName(),
             QStringLiteral("velvix_%1_%2.deb").arg(velvix::APP_VERSION, m_architecture));
}

void TestX11Package::control_fields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pattern");
    // Escaping makes the dots of a version or an address match only dots, and anchoring makes the
    // pattern cover the whole value, so "velvix-extra" does not pass for "velvix".
    const auto exactly = [](const QString& text) {
        return QRegularExpression::anchoredPattern(QRegularExpression::escape(text));
    };
    QTest::newRow("Package") << QStringLiteral("Package") << exactly(QStringLiteral("velvix"));
    QTest::newRow("Version") << QStringLiteral("Version") << exactly(velvix::APP_VERSION);
    QTest::newRow("Architecture") << QStringLiteral("Architecture") << exactly(m_architecture);
    QTest::newRow("Section") << QStringLiteral("Section") << exactly(QStringLiteral("utils"));
    QTest::newRow("Maintainer") << QStringLiteral("Maintainer")
                                << QStringLiteral("^Quorvane <[^<>@\\s]+@quorvane\\.example>$");
    QTest::newRow("Homepage") << QStringLiteral("Homepage") << exactly(velvix::COMPANY_URL);
    // A one-line synopsis, then a long description of indented lines.
    QTest::newRow("Description") << QStringLiteral("Description")
                                 << QStringLiteral("^\\S[^\\n]{0,79}(\\n \\S[^\\n]{0,78})+$");
}

void TestX11Package::control_fields() {
    QFETCH(QString, field);
    QFETCH(QString, pattern);
    const QString value = control_field(field);
    // Without the multiline option ^ and $ stand for the ends of the whole value, so the
    // description pattern has to account for every line. It allows a synopsis of 1 + 79 = 80
    // characters and then at least one line of at most 80, counting its leading space.
    QVERIFY2(QRegularExpression(pattern).match(value).hasMatch(),
             qPrintable(QStringLiteral("%1: \"%2\"").arg(field, value)));
}

void TestX11Package::depends_on_the_runtime_packages_data() {
    QTest::addColumn<QString>("package");
    // What the binary links, the X11 platform plugin Qt loads at start, and the font packages
    // the themes' stand-in families come from.
    for (const char* name :
         {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "qt6-qpa-plugins",
          "xdg-utils", "fonts-noto-core", "fonts-liberation2", "fonts-noto-color-emoji",
          "fonts-agave", "fonts-3270", "fonts-dejavu-core"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestX11Package::depends_on_the_runtime_packages() {
    QFETCH(QString, package);
    const QString depends = control_field(QStringLiteral("Depends"));
    bool listed = false;
    for (const Dependency& dependency : parse_depends(depends)) {
        // A name counts wherever it stands, also as a later alternative, and its version is not
        // looked at; whether the versions can be met is the next test's concern.
        for (const Alternative& alternative : dependency)
            listed = listed || alternative.name == package;
    }
    QVERIFY2(listed, qPrintable(QStringLiteral("Depends: ") + depends));
}

void TestX11Package::every_dependency_is_satisfied_on_this_system() {
    // This machine builds and runs Velvix, so a dependency it cannot satisfy is misspelt or
    // asks for a version Debian 12 does not have.
    const QList<Dependency> dependencies = parse_depends(control_field(QStringLiteral("Depends")));
    // Without this check a missing Depends field would pass, as the loop below would find nothing
    // to complain about.
    QVERIFY(!dependencies.isEmpty());
    QStringList unsatisfied;
    for (const Dependency& dependency : dependencies) {
        // One installed alternative is enough. Failures are gathered instead of stopping at the
        // first, so that a single run names every dependency that needs attention.
        if (std::none_of(dependency.begin(), dependency.end(), satisfied_here))
            unsatisfied << describe(dependency);
    }
    QVERIFY2(unsatisfied.isEmpty(), qPrintable(unsatisfied.join(QStringLiteral(", "))));
}

void TestX11Package::everything_installs_below_usr() {
    const ToolRun listing =
        run_tool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), m_package});
    VERIFY_RUN(listing);
    QStringList outside;
    // The listing has one entry to a line, with mode, owner, size and time before the path, so the
    // path is taken from after the last space.
    for (const QString& line : listing.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = line.section(QLatin1Char(' '), -1);
        // The archive's root entry "./" is the one path allowed outside. The slash at the end of
        // "./usr/" matters: without it a folder such as "./usrlocal" would pass.
        if (path != QStringLiteral("./") && !path.startsWith(QStringLiteral("./usr/")))
            outside << path;
    }
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
}

void TestX11Package::packaged_binary_names_no_folder_of_the_build() {
#ifdef VELVIX_SANITIZED_BUILD
    // The sanitizers keep the source file of every check and the name of every lambda type in
    // the binary, for their reports; such a build is for tests, never shipped.
    QSKIP("a sanitizer build names its sources for its reports; the normal build is checked");
#endif
    const QString binary = QDir(m_root).filePath(QStringLiteral("usr/bin/velvix"));
    QStringList folders;
    for (const QString& folder : {kSourceDir, kBuildDir}) {
        folders << folder;
        // A build reached through a symbolic link may have left either form of its path in the
        // binary, so both are searched for. The canonical path is empty for a folder that does not
        // exist, and must not join the list: every line contains the empty string, so every line
        // would count as a find.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty() && canonical != folder)
            folders << canonical;
    }
    // Qt's string literals are UTF-16, which strings finds only when asked for 16-bit text.
    const QList<QStringList> encodings = {{}, {QStringLiteral("-e"), QStringLiteral("l")}};
    QStringList found;
    for (const QStringList& encoding : encodings) {
        // The option -a scans the whole file and not just some of its sections. The first pass
        // looks for plain 8-bit text, the second for 16-bit little-endian text.
        const ToolRun text =
            run_tool(QStringLiteral("strings"),
                     QStringList{QStringLiteral("-a")} + encoding + QStringList{binary});
        VERIFY_RUN(text);
        // Guards against an empty success: if strings printed hardly anything, the search below
        // would find no folder and prove nothing. It applies to each encoding separately.
        QVERIFY2(text.output.size() > 1000, "strings found next to nothing in the binary");
        for (const QString& line : text.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            for (const QString& folder : std::as_const(folders)) {
                if (line.contains(folder))
                    found << line;
            }
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void TestX11Package::unpacked_tree_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("original");
    for (const InstalledFile& file : expected_installed_files(kSourceDir, kBuildDir))
        QTest::newRow(qPrintable(file.path)) << file.path << file.original;
}

void TestX11Package::unpacked_tree() {
    QFETCH(QString, path);
    QFETCH(QString, original);
    // Paths in the table are relative to the usr folder. The helper returns a description of what
    // is wrong, or nothing when the file is as expected.
    const auto fault =
        installed_file_fault(QDir(m_root).filePath(QStringLiteral("usr")), {path, original});
    QVERIFY2(!fault, qPrintable(fault.value_or(QString())));
}

// An invalid QColor means that file is left as packaged. The second row gives the two places
// different colours, so taking the icon from the wrong one cannot go unnoticed; the third removes
// the upper file, which leaves the assets folder as the only source. The column "shown" names the
// file the window must have used, relative to the unpacked root.
void TestX11Package::unpacked_copy_shows_the_icon_of_its_data_folder_data() {
    QTest::addColumn<QColor>("top_colour");
    QTest::addColumn<bool>("remove_top");
    QTest::addColumn<QColor>("assets_colour");
    QTest::addColumn<QString>("shown");

    const QString top = QStringLiteral("usr/share/velvix/velvix-icon.jpg");
    const QString assets = QStringLiteral("usr/share/velvix/assets/velvix-icon.jpg");
    QTest::newRow("as packaged") << QColor() << false << QColor() << top;
    // The source tree still holds the real icon; only the unpacked copy holds these colours.
    QTest::newRow("replaced at the top of the data folder")
        << QColor(0x2E, 0x8B, 0x57) << false << QColor(0xC7, 0x15, 0x85) << top;
    QTest::newRow("only in the assets folder of the data folder")
        << QColor() << true << QColor(0xC7, 0x15, 0x85) << assets;
}

void TestX11Package::unpacked_copy_shows_the_icon_of_its_data_folder() {
    QFETCH(QColor, top_colour);
    QFETCH(bool, remove_top);
    QFETCH(QColor, assets_colour);
    QFETCH(QString, shown);

    QTemporaryDir copy(QDir::tempPath() + QStringLiteral("/velvix-unpacked-XXXXXX"));
    const auto root = unpack(copy);
    VERIFY_OK(root);
    const QDir tree(*root);
    const QString top = tree.filePath(QStringLiteral("usr/share/velvix/velvix-icon.jpg"));
    const QString assets = tree.filePath(QStringLiteral("usr/share/velvix/assets/velvix-icon.jpg"));
    // Sizes of their own, so the icon the window shows also tells by its size where it came from.
    if (top_colour.isValid())
        VERIFY_OK(write_solid_jpeg(top, {40, 40}, top_colour));
    // remove() also fails when the file is not there, so this confirms that the package did ship
    // an icon at the top.
    if (remove_top)
        QVERIFY(QFile::remove(top));
    if (assets_colour.isValid())
        VERIFY_OK(write_solid_jpeg(assets, {24, 24}, assets_colour));

    // Declared after the unpacked copy, the home and the process are destroyed before it, the
    // process first of all.
    GadgetHome home;
    GadgetProcess gadget(m_session, home, tree.filePath(QStringLiteral("usr/bin/velvix")));
    VERIFY_OK(gadget.start());

    // xprop takes the window id in hexadecimal: 4194310 becomes 0x400006.
    const QString window = QStringLiteral("0x%1").arg(gadget.window(), 0, 16);
    const auto icon = poll_until(
        [&] {
            // The format 32c prints each 32-bit value as an unsigned decimal, and "=$0+" prints
            // all of them after an equals sign, separated by commas, which is the form
            // decode_net_wm_icon reads. The length limit counts bytes, four to a value: 4 × (2 +
            // 1024 × 1024) = 4194312.
            const auto output = m_session.run_tool(
                QStringLiteral("xprop"),
                {QStringLiteral("-id"), window,
                 // xprop cuts long values short unless told how much to read.
                 QStringLiteral("-len"), QString::number(kMaxIconBytes), QStringLiteral("-notype"),
                 QStringLiteral("-f"), QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c"),
                 QStringLiteral("=$0+\n"), QStringLiteral("_NET_WM_ICON")});
            return output ? decode_net_wm_icon(*output) : Outcome<QImage>::fail(output.error());
        },
        [](const QImage&) { return true; });
    VERIFY_OK(icon);

    const QImage expected = QImage(tree.filePath(shown)).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!expected.isNull(), qPrintable(shown));
    // The sizes must agree before the loop, which reads both images at the same coordinates. This
    // also tells the sources apart: 40 × 40 for the upper file, 24 × 24 for the one in assets.
    QCOMPARE(icon->size(), expected.size());
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x)
            worst =
                std::max(worst, colour_distance(icon->pixelColor(x, y), expected.pixelColor(x, y)));
    }
    // Both sides decode the same file with the same library.
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("pixels differ by up to %1").arg(worst)));
    // So far the window has only been compared with the file. This compares it with the colour
    // asked for, at the centre of the 40 × 40 icon, and the wider tolerance leaves room for what
    // JPEG compression changes.
    if (top_colour.isValid() && !remove_top) {
        QVERIFY2(colour_distance(icon->pixelColor(20, 20), top_colour) <= 4,
                 qPrintable(icon->pixelColor(20, 20).name()));
    }
}

void TestX11Package::window_class_matches_the_desktop_entry() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, QDir(m_root).filePath(QStringLiteral("usr/bin/velvix")));
    VERIFY_OK(gadget.start());
    const auto wm_class = m_session.property_values(gadget.window(), QStringLiteral("WM_CLASS"));
    VERIFY_OK(wm_class);

    QFile entry(
        QDir(m_root).filePath(QStringLiteral("usr/share/applications/%1.desktop").arg(APP_ID)));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    // With the multiline option ^ and $ match at each line, so the key is found anywhere in the
    // entry, and the capture stops at the end of its line.
    const auto match = QRegularExpression(QStringLiteral("^StartupWMClass=(.*)$"),
                                          QRegularExpression::MultilineOption)
                           .match(QString::fromUtf8(entry.readAll()));
    QVERIFY2(match.hasMatch(), "the desktop entry names no StartupWMClass");
    // WM_CLASS is "instance", "class"; docks compare the class.
    QVERIFY2(wm_class->size() == 2, qPrintable(wm_class->join(QStringLiteral(", "))));
    // The comparison is exact, including upper and lower case. The size check above makes index 1
    // valid.
    QCOMPARE(wm_class->at(1), match.captured(1).trimmed());
}

// QCoreApplication is enough here: this process runs tools and handles QImage data, while the
// windows belong to the gadget's own process.
VELVIX_TEST_MAIN(TestX11Package, QCoreApplication)
#include "tst_x11_package.moc"
