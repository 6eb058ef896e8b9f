#include "support/test_home.h"
#include "support/tool_run.h"

#include "velvix/alerts/alert_styles.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/option_catalogues.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <array>

namespace {

velvix::test::ToolRun run_gallery(const QStringList& arguments) {
    return velvix::test::run_offscreen(QStringLiteral(VELVIX_GALLERY_BINARY), arguments);
}

// The size a face must have, read from its file name: mode, theme key, scale in percent, and
// "@2x" for one drawn at device pixel ratio 2.
QSize expected_face_size(const QString& file_name, QString* key) {
    static const QRegularExpression pattern(
        QStringLiteral("^(digital|analog)-([a-z0-9_]+)-([0-9]+)(@2x)?\\.png$"));
    const QRegularExpressionMatch match = pattern.match(file_name);
    if (!match.hasMatch())
        return {};
    *key = match.captured(2);
    const double scale = match.captured(3).toInt() / 100.0;
    const int ratio = match.captured(4).isEmpty() ? 1 : 2;
    const bool digital = match.captured(1) == QLatin1String("digital");
    const int width = digital ? velvix::DIGITAL_BASE_WIDTH : velvix::ANALOG_BASE_WIDTH;
    const int height = digital ? velvix::DIGITAL_BASE_HEIGHT : velvix::ANALOG_BASE_HEIGHT;
    return {static_cast<int>(width * scale) * ratio, static_cast<int>(height * scale) * ratio};
}

// The menu's five sizes, as the file names give them.
const std::array<int, 5> kPresetPercents = {80, 100, 125, 150, 200};

const std::array<int, 3> kAlertPercents = {15, 35, 60};
const QStringList kModes = {QStringLiteral("digital"), QStringLiteral("analog")};

QString alert_file(const QString& style, const QString& mode, int percent) {
    return QStringLiteral("%1-%2-%3.png").arg(style, mode).arg(percent);
}

QString palette_file(const QString& palette) {
    return QStringLiteral("palette-%1.png").arg(palette);
}

// Every frame is drawn over a face at scale 1.0; the palette frames over the digital card.
QSize expected_alert_size(const QString& file_name) {
    static const QRegularExpression style_pattern(
        QStringLiteral("^([a-z_]+)-(digital|analog)-([0-9]+)\\.png$"));
    static const QRegularExpression palette_pattern(QStringLiteral("^palette-([a-z_]+)\\.png$"));
    const QRegularExpressionMatch style_match = style_pattern.match(file_name);
    if (style_match.hasMatch() && velvix::ALERT_STYLES.contains(style_match.captured(1))) {
        if (style_match.captured(2) == QLatin1String("digital"))
            return {velvix::DIGITAL_BASE_WIDTH, velvix::DIGITAL_BASE_HEIGHT};
        return {velvix::ANALOG_BASE_WIDTH, velvix::ANALOG_BASE_HEIGHT};
    }
    const QRegularExpressionMatch palette_match = palette_pattern.match(file_name);
    if (palette_match.hasMatch() &&
        velvix::FLASH_COLOR_PALETTES.contains(palette_match.captured(1)))
        return {velvix::DIGITAL_BASE_WIDTH, velvix::DIGITAL_BASE_HEIGHT};
    // The badges at every size, with a short and a long reason.
    static const QRegularExpression badge_pattern(
        QStringLiteral("^badge-(digital|analog)-(short|long)-([0-9]+)\\.png$"));
    const QRegularExpressionMatch badge_match = badge_pattern.match(file_name);
    if (badge_match.hasMatch()) {
        QString key;
        return expected_face_size(
            QStringLiteral("%1-any-%2.png").arg(badge_match.captured(1), badge_match.captured(3)),
            &key);
    }
    return {};
}

} // namespace

class TestGalleryTool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void writes_every_theme_at_every_size();
    void face_files_data();
    void face_files();
    void contact_sheet();
    void size_sheets_data();
    void size_sheets();
    void writes_every_alert_frame();
    void alert_files_data();
    void alert_files();
    void alert_frames_differ_data();
    void alert_frames_differ();
    void alert_sheet();
    void leaves_the_callers_settings_alone();
    void unusable_output_folder_fails_data();
    void unusable_output_folder_fails();

private:
    QTemporaryDir m_out{QDir::tempPath() + QStringLiteral("/velvix-gallery-XXXXXX")};
    QDir faces_dir() const { return QDir(m_out.filePath(QStringLiteral("faces"))); }
    QDir alerts_dir() const { return QDir(m_out.filePath(QStringLiteral("alerts"))); }
};

void TestGalleryTool::initTestCase() {
    QVERIFY(m_out.isValid());
    // Where a store of this process's home would write its JSON backup, so a tool that used
    // the caller's settings would leave a file behind.
    QVERIFY(QDir().mkpath(QDir::home().filePath(QStringLiteral(".velvix"))));
    const velvix::test::ToolRun result = run_gallery({m_out.path()});
    QVERIFY2(result.finished, "the gallery tool did not finish");
    QVERIFY2(result.exit_code == 0, result.errors.constData());
}

void TestGalleryTool::writes_every_theme_at_every_size() {
    const QDir faces = faces_dir();
    QStringList keys;
    for (const auto& [key, theme] : velvix::DIGITAL_THEMES)
        keys << QStringLiteral("digital-") + key;
    for (const auto& [key, theme] : velvix::ANALOG_THEMES)
        keys << QStringLiteral("analog-") + key;
    for (const QString& face : keys) {
        for (const int percent : kPresetPercents) {
            const QString name = QStringLiteral("%1-%2.png").arg(face).arg(percent);
            QVERIFY2(faces.exists(name), qPrintable(name));
        }
        const QString hidpi = face + QStringLiteral("-100@2x.png");
        QVERIFY2(faces.exists(hidpi), qPrintable(hidpi));
    }
    QCOMPARE(faces.entryList(QDir::Files).size(), keys.size() * 6);
}

void TestGalleryTool::face_files_data() {
    QTest::addColumn<QString>("file_name");
    const QStringList files = faces_dir().entryList(QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString& file : files)
        QTest::newRow(qPrintable(file)) << file;
}

// Every file is a face of its mode's window size at its scale, drawn on a transparent
// ground: the corners outside the card or the bezel stay clear, the middle is painted.
void TestGalleryTool::face_files() {
    QFETCH(QString, file_name);
    QString key;
    const QSize expected = expected_face_size(file_name, &key);
    QVERIFY2(expected.isValid(), "file name does not say mode, theme and scale");
    QVERIFY2(velvix::DIGITAL_THEMES.contains(key) || velvix::ANALOG_THEMES.contains(key),
             qPrintable(key));

    const QImage image(faces_dir().filePath(file_name));
    QVERIFY2(!image.isNull(), "not a readable image");
    QCOMPARE(image.size(), expected);
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    QVERIFY(qAlpha(image.pixel(image.width() / 2, image.height() / 2)) > 0);
}

void TestGalleryTool::contact_sheet() {
    const QImage sheet(m_out.filePath(QStringLiteral("gallery.png")));
    QVERIFY2(!sheet.isNull(), "gallery.png is not a readable image");
    // Room for four cards side by side and every face below one another at least.
    QVERIFY(sheet.width() > 4 * velvix::DIGITAL_BASE_WIDTH);
    QVERIFY(sheet.height() > 4 * velvix::ANALOG_BASE_HEIGHT);
    // The backdrop covers the whole sheet, so it looks the same on any viewer's background.
    QCOMPARE(qAlpha(sheet.pixel(0, 0)), 255);
    QCOMPARE(qAlpha(sheet.pixel(sheet.width() - 1, sheet.height() - 1)), 255);
}

void TestGalleryTool::size_sheets_data() {
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QSize>("least");

    // A row of one theme at the five sizes side by side, seven rows; two cards at ratio 2
    // side by side, and fourteen faces in seven rows.
    QTest::newRow("digital sizes")
        << QStringLiteral("sizes-digital.jpg") << QSize(272 + 340 + 425 + 510 + 680, 7 * 280);
    QTest::newRow("analog sizes") << QStringLiteral("sizes-analog.jpg")
                                  << QSize(208 + 260 + 325 + 390 + 520, 7 * 520);
    QTest::newRow("ratio 2") << QStringLiteral("hidpi.jpg") << QSize(2 * 680, 4 * 280 + 4 * 520);
}

void TestGalleryTool::size_sheets() {
    QFETCH(QString, file_name);
    QFETCH(QSize, least);
    const QImage sheet(m_out.filePath(file_name));
    QVERIFY2(!sheet.isNull(), qPrintable(file_name + QStringLiteral(" is not a readable image")));
    QVERIFY(sheet.width() >= least.width());
    QVERIFY(sheet.height() >= least.height());
}

void TestGalleryTool::writes_every_alert_frame() {
    const QDir alerts = alerts_dir();
    for (const auto& [style, record] : velvix::ALERT_STYLES) {
        for (const QString& mode : kModes) {
            for (const int percent : kAlertPercents) {
                const QString name = alert_file(style, mode, percent);
                QVERIFY2(alerts.exists(name), qPrintable(name));
            }
        }
    }
    for (const auto& [palette, record] : velvix::FLASH_COLOR_PALETTES)
        QVERIFY2(alerts.exists(palette_file(palette)), qPrintable(palette));
    for (const QString& mode : kModes) {
        for (const int percent : kPresetPercents) {
            for (const char* reason : {"short", "long"}) {
                const QString name = QStringLiteral("badge-%1-%2-%3.png")
                                         .arg(mode, QLatin1String(reason))
                                         .arg(percent);
                QVERIFY2(alerts.exists(name), qPrintable(name));
            }
        }
    }
}

void TestGalleryTool::alert_files_data() {
    QTest::addColumn<QString>("file_name");
    const QStringList files = alerts_dir().entryList(QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString& file : files)
        QTest::newRow(qPrintable(file)) << file;
}

// Each frame is an alert over a whole face, on the same transparent ground as the faces.
void TestGalleryTool::alert_files() {
    QFETCH(QString, file_name);
    const QSize expected = expected_alert_size(file_name);
    QVERIFY2(expected.isValid(), "file name does not say a known style and mode, or palette");

    const QImage image(alerts_dir().filePath(file_name));
    QVERIFY2(!image.isNull(), "not a readable image");
    QCOMPARE(image.size(), expected);
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QVERIFY(qAlpha(image.pixel(image.width() / 2, image.height() / 2)) > 0);
}

void TestGalleryTool::alert_frames_differ_data() {
    QTest::addColumn<QStringList>("files");
    for (const QString& mode : kModes) {
        for (const int percent : kAlertPercents) {
            QStringList files;
            for (const auto& [style, record] : velvix::ALERT_STYLES)
                files.append(alert_file(style, mode, percent));
            QTest::addRow("styles, %s at %d %%", qPrintable(mode), percent) << files;
        }
    }
    for (const auto& [style, record] : velvix::ALERT_STYLES) {
        for (const QString& mode : kModes) {
            QStringList files;
            for (const int percent : kAlertPercents)
                files.append(alert_file(style, mode, percent));
            QTest::addRow("steps of %s, %s", qPrintable(style), qPrintable(mode)) << files;
        }
    }
    QStringList palettes;
    for (const auto& [palette, record] : velvix::FLASH_COLOR_PALETTES)
        palettes.append(palette_file(palette));
    QTest::newRow("palettes") << palettes;
}

// Frames that claim another style, step or palette must show one: a choice that never reached
// the overlay would draw the same picture under every caption.
void TestGalleryTool::alert_frames_differ() {
    QFETCH(QStringList, files);
    QList<QImage> images;
    for (const QString& file : files) {
        const QImage image(alerts_dir().filePath(file));
        QVERIFY2(!image.isNull(), qPrintable(file));
        images.append(image.convertToFormat(QImage::Format_ARGB32));
    }
    for (qsizetype i = 0; i < images.size(); ++i) {
        for (qsizetype j = i + 1; j < images.size(); ++j) {
            const QString pair = files.at(i) + QStringLiteral(" and ") + files.at(j);
            QVERIFY2(images.at(i) != images.at(j), qPrintable(pair));
        }
    }
}

void TestGalleryTool::alert_sheet() {
    const QImage sheet(m_out.filePath(QStringLiteral("alerts.png")));
    QVERIFY2(!sheet.isNull(), "alerts.png is not a readable image");
    // A row of three steps over each face, one row per style and one of palettes below.
    QVERIFY(sheet.width() > 3 * (velvix::DIGITAL_BASE_WIDTH + velvix::ANALOG_BASE_WIDTH));
    QVERIFY(sheet.height() >
            velvix::ALERT_STYLES.size() * velvix::ANALOG_BASE_HEIGHT + velvix::DIGITAL_BASE_HEIGHT);
    QCOMPARE(qAlpha(sheet.pixel(0, 0)), 255);
    QCOMPARE(qAlpha(sheet.pixel(sheet.width() - 1, sheet.height() - 1)), 255);
}

// The tool picks styles and palettes through a settings store of its own; nothing of it may
// land in the settings of whoever runs it.
void TestGalleryTool::leaves_the_callers_settings_alone() {
    const QString config_home = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(!config_home.isEmpty());
    QVERIFY(!QFileInfo::exists(QDir(config_home).filePath(QStringLiteral("Quorvane"))));
    QVERIFY(!QFileInfo::exists(QDir::home().filePath(QStringLiteral(".velvix/settings.json"))));
}

void TestGalleryTool::unusable_output_folder_fails_data() {
    QTest::addColumn<QString>("blocked");
    QTest::newRow("output folder") << QString();
    QTest::newRow("alert frames folder") << QStringLiteral("alerts");
}

void TestGalleryTool::unusable_output_folder_fails() {
    QFETCH(QString, blocked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString blocker = blocked.isEmpty() ? out : QDir(out).filePath(blocked);
    QVERIFY(QDir().mkpath(QFileInfo(blocker).path()));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const velvix::test::ToolRun result = run_gallery({out});
    QVERIFY(result.finished);
    QVERIFY(result.exit_code != 0);
    QVERIFY(!result.errors.isEmpty());
    QVERIFY(!QFile::exists(QDir(out).filePath(QStringLiteral("gallery.png"))));
    QVERIFY(!QFile::exists(QDir(out).filePath(QStringLiteral("alerts.png"))));
}

VELVIX_TEST_MAIN(TestGalleryTool, QGuiApplication)

#include "tst_gallery_tool.moc"
