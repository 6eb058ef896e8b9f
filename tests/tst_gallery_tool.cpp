#include "support/test_home.h"

#include "velvix/config.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kRunTimeoutMs = 60000;

struct RunResult {
    bool finished = false;
    int exit_code = -1;
    QByteArray errors;
};

RunResult run_gallery(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELVIX_GALLERY_BINARY), arguments);
    RunResult result;
    result.finished = process.waitForFinished(kRunTimeoutMs);
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.errors = process.readAllStandardError();
    return result;
}

// The size a face must have, read from its file name: mode, theme key and scale in percent.
QSize expected_face_size(const QString& file_name, QString* key) {
    static const QRegularExpression pattern(
        QStringLiteral("^(digital|analog)-([a-z0-9_]+)-([0-9]+)\\.png$"));
    const QRegularExpressionMatch match = pattern.match(file_name);
    if (!match.hasMatch())
        return {};
    *key = match.captured(2);
    const double scale = match.captured(3).toInt() / 100.0;
    const bool digital = match.captured(1) == QLatin1String("digital");
    const int width = digital ? velvix::DIGITAL_BASE_WIDTH : velvix::ANALOG_BASE_WIDTH;
    const int height = digital ? velvix::DIGITAL_BASE_HEIGHT : velvix::ANALOG_BASE_HEIGHT;
    return {static_cast<int>(width * scale), static_cast<int>(height * scale)};
}

} // namespace

class TestGalleryTool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void writes_every_theme_at_full_size();
    void face_files_data();
    void face_files();
    void contact_sheet();
    void unusable_output_folder_fails();

private:
    QTemporaryDir m_out{QDir::tempPath() + QStringLiteral("/velvix-gallery-XXXXXX")};
    QDir faces_dir() const { return QDir(m_out.filePath(QStringLiteral("faces"))); }
};

void TestGalleryTool::initTestCase() {
    QVERIFY(m_out.isValid());
    const RunResult result = run_gallery({m_out.path()});
    QVERIFY2(result.finished, "the gallery tool did not finish");
    QVERIFY2(result.exit_code == 0, result.errors.constData());
}

void TestGalleryTool::writes_every_theme_at_full_size() {
    const QDir faces = faces_dir();
    for (const auto& [key, theme] : velvix::DIGITAL_THEMES) {
        const QString name = QStringLiteral("digital-%1-100.png").arg(key);
        QVERIFY2(faces.exists(name), qPrintable(name));
    }
    for (const auto& [key, theme] : velvix::ANALOG_THEMES) {
        const QString name = QStringLiteral("analog-%1-100.png").arg(key);
        QVERIFY2(faces.exists(name), qPrintable(name));
    }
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

void TestGalleryTool::unusable_output_folder_fails() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const RunResult result = run_gallery({blocker});
    QVERIFY(result.finished);
    QVERIFY(result.exit_code != 0);
    QVERIFY(!result.errors.isEmpty());
    QVERIFY(!QFile::exists(blocker + QStringLiteral("/gallery.png")));
}

VELVIX_TEST_MAIN(TestGalleryTool, QGuiApplication)

#include "tst_gallery_tool.moc"
