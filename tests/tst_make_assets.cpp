#include "support/test_home.h"
#include "support/tool_run.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const QString kAppId = QStringLiteral("example.quorvane.Velvix");
// Gives both the picture rows and the files compared between runs. It must contain each size in
// kIcoSizes, since every ico entry is compared with the PNG of its size.
const QList<int> kHicolorSizes = {16, 22, 24, 32, 48, 64, 128, 256, 512};
// The order counts: entry i of the ico file must have the size at index i.
const QList<int> kIcoSizes = {16, 24, 32, 48, 64, 128, 256};

velvix::test::ToolRun run_tool(const QStringList& arguments) {
    // The macro has to expand to a string literal, because QStringLiteral accepts nothing else.
    return velvix::test::run_offscreen(QStringLiteral(VELVIX_MAKE_ASSETS_BINARY), arguments);
}

// Size 48 gives packaging/icons/hicolor/48x48/apps/example.quorvane.Velvix.png; the first arg()
// fills both places marked %1.
QString hicolor_path(int size) {
    return QStringLiteral("packaging/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId);
}

// Selects the corner check in pictures(): Opaque wants no alpha channel and dark corners,
// TransparentCorners wants an alpha channel and corners with alpha 0.
enum class Ground { Opaque, TransparentCorners };

// A file that can't be opened gives the same empty array as an empty file, so callers must rule
// out empty before comparing.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int opaque_pixels(const QImage& image, const QRect& area) {
    int count = 0;
    // QRect's bottom and right are the last row and column inside it, hence <=. An area 8 wide
    // starting at 0 has right 7.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
    }
    return count;
}

const QString kChimePath = QStringLiteral("assets/chime.wav");

// A WAV file read the way a strict player reads it: the RIFF size, each chunk's size and the
// format chunk all have to agree with the bytes there are.
struct Wave {
    QByteArray format_chunk;
    QByteArray data_chunk;
    QString error;
};

Wave read_wave(const QByteArray& file) {
    Wave wave;
    const auto le32 = [&file](qsizetype at) {
        return qFromLittleEndian<quint32>(file.constData() + at);
    };
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE") {
        wave.error = QStringLiteral("no RIFF/WAVE header");
        return wave;
    }
    if (le32(4) != static_cast<quint32>(file.size() - 8)) {
        wave.error = QStringLiteral("RIFF size %1, but the file holds %2 bytes after it")
                         .arg(le32(4))
                         .arg(file.size() - 8);
        return wave;
    }
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const qsizetype size = le32(at + 4);
        if (at + 8 + size > file.size()) {
            wave.error = QStringLiteral("chunk %1 runs past the end of the file")
                             .arg(QString::fromLatin1(id));
            return wave;
        }
        if (id == "fmt ")
            wave.format_chunk = file.mid(at + 8, size);
        else if (id == "data")
            wave.data_chunk = file.mid(at + 8, size);
        at += 8 + size + (size % 2);
    }
    if (wave.format_chunk.size() < 16 || wave.data_chunk.isEmpty())
        wave.error = QStringLiteral("no format chunk or no data chunk");
    return wave;
}

// Mono 16-bit samples; the format rows check first that the data is that.
QList<qint16> wave_samples(const Wave& wave) {
    QList<qint16> samples(wave.data_chunk.size() / 2);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(wave.data_chunk.constData() + 2 * i);
    return samples;
}

enum class ChimeMeasure {
    Seconds,
    PeakDbfs,
    HalfwayDecayDb,
    EndDecayDb,
    FullScaleSamples,
    FirstMillisecondDb,
    LastTenMillisecondsPeak
};

constexpr int kChimeRate = 48000;
constexpr qsizetype kSamplesPerMs = kChimeRate / 1000;

double energy(const QList<qint16>& samples, qsizetype from, qsizetype count) {
    double sum = 0.0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < from + count && i < samples.size(); ++i)
        sum += double(samples.at(i)) * samples.at(i);
    return sum;
}

int peak(const QList<qint16>& samples, qsizetype from = 0,
         qsizetype to = std::numeric_limits<qsizetype>::max()) {
    int largest = 0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, samples.size()); ++i)
        largest = std::max(largest, std::abs(int(samples.at(i))));
    return largest;
}

// How much weaker, per sample, the 100 ms from `from` are than the first 50 ms.
double decay_db(const QList<qint16>& samples, qsizetype from) {
    constexpr qsizetype head_length = 50 * kSamplesPerMs;
    constexpr qsizetype stretch_length = 100 * kSamplesPerMs;
    const double head = energy(samples, 0, head_length) / double(head_length);
    const double stretch = energy(samples, from, stretch_length) / double(stretch_length);
    return 10.0 * std::log10(head / std::max(stretch, 1e-3));
}

double measure(const QList<qint16>& samples, ChimeMeasure what) {
    const qsizetype ms = kSamplesPerMs;
    switch (what) {
    case ChimeMeasure::Seconds:
        return double(samples.size()) / kChimeRate;
    case ChimeMeasure::PeakDbfs:
        return 20.0 * std::log10(std::max(1, peak(samples)) / 32768.0);
    case ChimeMeasure::HalfwayDecayDb:
        return decay_db(samples, 500 * ms);
    case ChimeMeasure::EndDecayDb:
        return decay_db(samples, samples.size() - 100 * ms);
    case ChimeMeasure::FullScaleSamples:
        return double(std::count_if(samples.begin(), samples.end(), [](qint16 sample) {
            return sample >= 32767 || sample <= -32767;
        }));
    case ChimeMeasure::FirstMillisecondDb:
        return 20.0 *
               std::log10(std::max(1, peak(samples, 0, ms)) / double(std::max(1, peak(samples))));
    case ChimeMeasure::LastTenMillisecondsPeak:
        return peak(samples, samples.size() - 10 * ms);
    }
    return -1.0;
}

} // namespace

Q_DECLARE_METATYPE(Ground)
Q_DECLARE_METATYPE(ChimeMeasure)

class TestMakeAssets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pictures_data();
    void pictures();
    void ico_holds_every_size();
    void ico_entries_match_the_freedesktop_icons();
    void small_icons_are_drawn_for_their_size();
    void chime_format_data();
    void chime_format();
    void chime_sound_data();
    void chime_sound();
    void same_pictures_on_every_run();
    void unusable_output_root_fails();

private:
    QTemporaryDir m_out{QDir::tempPath() + QStringLiteral("/velvix-assets-XXXXXX")};
    QString out_path(const QString& relative) const { return m_out.filePath(relative); }
};

// Everything that reads m_out depends on this run. When a check here fails, QtTest skips the test
// functions instead of reporting each missing file.
void TestMakeAssets::initTestCase() {
    QVERIFY(m_out.isValid());
    const velvix::test::ToolRun result = run_tool({m_out.path()});
    QVERIFY2(result.finished, "the asset tool did not finish");
    QVERIFY2(result.exit_code == 0, result.errors.constData());
}

void TestMakeAssets::pictures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Ground>("ground");

    QTest::newRow("icon jpg") << QStringLiteral("assets/velvix-icon.jpg") << QByteArray("jpeg")
                              << QSize(256, 256) << Ground::Opaque;
    QTest::newRow("product logo") << QStringLiteral("assets/Velvix-logo.jpg") << QByteArray("jpeg")
                                  << QSize(512, 512) << Ground::Opaque;
    QTest::newRow("maker logo") << QStringLiteral("assets/QuorvaneLogo.png") << QByteArray("png")
                                << QSize(600, 150) << Ground::TransparentCorners;
    // One row per size, named after it, so a failure tells which icon is wrong.
    for (const int size : kHicolorSizes) {
        QTest::newRow(qPrintable(QStringLiteral("hicolor %1").arg(size)))
            << hicolor_path(size) << QByteArray("png") << QSize(size, size)
            << Ground::TransparentCorners;
    }
}

// Each file is what its name promises, at its size; the JPEGs carry their own dark ground,
// the PNGs let the desktop show through around the drawing and are painted in the middle.
void TestMakeAssets::pictures() {
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(Ground, ground);

    QImageReader reader(out_path(path));
    // Asked before read(), because a reader whose image has already been read reports an empty
    // format.
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);

    // The last pixel is at size minus one: for the 600 x 150 logo the far corner is (599, 149).
    const QList<QPoint> corners = {QPoint(0, 0), QPoint(size.width() - 1, 0),
                                   QPoint(0, size.height() - 1),
                                   QPoint(size.width() - 1, size.height() - 1)};
    if (ground == Ground::Opaque) {
        QVERIFY(!image.hasAlphaChannel());
        // Dark enough to sit in the dialogs' dark panels without a visible box.
        for (const QPoint& corner : corners)
            QVERIFY2(qGray(image.pixel(corner)) < 48, qPrintable(path));
    } else {
        QVERIFY(image.hasAlphaChannel());
        for (const QPoint& corner : corners)
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
    }
    // The halves are counted apart, since a drawing pushed to one side would pass a count over the
    // whole picture. For a width of 600 they are columns 0 to 299 and 300 to 599.
    QVERIFY2(opaque_pixels(image, QRect(0, 0, size.width() / 2, size.height())) > 0,
             "left half blank");
    QVERIFY2(opaque_pixels(image, QRect(size.width() / 2, 0, size.width() / 2, size.height())) > 0,
             "right half blank");
}

void TestMakeAssets::ico_holds_every_size() {
    QImageReader reader(out_path(QStringLiteral("assets/velvix-icon.ico")));
    QCOMPARE(reader.format(), QByteArray("ico"));
    QCOMPARE(reader.imageCount(), kIcoSizes.size());
    for (int i = 0; i < kIcoSizes.size(); ++i) {
        // Moves to the entry by index, so both its size and its place in the file are checked.
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        const int size = kIcoSizes.at(i);
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // With the corner clear and the centre solid, an entry that is blank or filled to the
        // edges fails.
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
}

// The uncompressed entries are laid out by hand: rows bottom-up, blue first. A slip in either
// shows as a flipped or recoloured picture, so each entry must equal the PNG of its size.
void TestMakeAssets::ico_entries_match_the_freedesktop_icons() {
    QImageReader reader(out_path(QStringLiteral("assets/velvix-icon.ico")));
    // Goes by the count in the file, so an ico without entries would pass here;
    // ico_holds_every_size() is what pins the number.
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        // QImage comparison fails on different formats even when the pixels agree, so both sides
        // are converted to ARGB32 first.
        const QImage entry = reader.read().convertToFormat(QImage::Format_ARGB32);
        const int size = entry.width();
        const QImage png =
            QImage(out_path(hicolor_path(size))).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!png.isNull(), qPrintable(hicolor_path(size)));
        QVERIFY2(entry == png, qPrintable(QStringLiteral("ico entry %1 differs").arg(size)));
    }
}

// A 16 px icon shrunk from the large dial is a grey blur; the small sizes get their own
// drawing with hands several pixels thick, so they keep more fully opaque, saturated pixels
// than the same size scaled down from the 512 picture.
void TestMakeAssets::small_icons_are_drawn_for_their_size() {
    const QImage large(out_path(hicolor_path(512)));
    QVERIFY(!large.isNull());
    // Counts solid, strong, bright pixels. (200, 100, 50) has saturation 191 and value 200 and
    // counts; a grey such as (200, 200, 200) has saturation 0 and does not, nor does an edge pixel
    // with partial alpha.
    const auto vivid_pixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor color = QColor::fromRgba(image.pixel(x, y));
                if (color.alpha() == 255 && color.hsvSaturation() > 120 && color.value() > 160)
                    ++count;
            }
        }
        return count;
    };
    for (const int size : {16, 22, 24, 32}) {
        const QImage drawn(out_path(hicolor_path(size)));
        // Smooth scaling blends neighbouring pixels, which produces the dull result that the real
        // icon has to beat.
        const QImage shrunk =
            large.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY2(vivid_pixels(drawn) > vivid_pixels(shrunk),
                 qPrintable(QStringLiteral("%1 px icon").arg(size)));
    }
}

void TestMakeAssets::chime_format_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("expected");

    // Offsets in the format chunk. Plain 16-bit PCM at the sound servers' own rate is what the
    // toolkit's sound effect plays on every platform without converting.
    QTest::newRow("PCM") << 0 << 2 << 1;
    QTest::newRow("mono") << 2 << 2 << 1;
    QTest::newRow("48 kHz") << 4 << 4 << 48000;
    QTest::newRow("byte rate") << 8 << 4 << 48000 * 2;
    QTest::newRow("block align") << 12 << 2 << 2;
    QTest::newRow("16 bits") << 14 << 2 << 16;
}

void TestMakeAssets::chime_format() {
    QFETCH(int, offset);
    QFETCH(int, bytes);
    QFETCH(int, expected);

    const Wave wave = read_wave(file_bytes(out_path(kChimePath)));
    QVERIFY2(wave.error.isEmpty(), qPrintable(wave.error));
    const char* field = wave.format_chunk.constData() + offset;
    const int value = bytes == 2 ? int(qFromLittleEndian<quint16>(field))
                                 : int(qFromLittleEndian<quint32>(field));
    QCOMPARE(value, expected);
    QCOMPARE(wave.data_chunk.size() % 2, 0);
}

void TestMakeAssets::chime_sound_data() {
    QTest::addColumn<ChimeMeasure>("what");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");

    QTest::newRow("about a second") << ChimeMeasure::Seconds << 0.8 << 1.5;
    // Loud enough to be heard at the volume slider's middle, with headroom for the mixing.
    QTest::newRow("peak level") << ChimeMeasure::PeakDbfs << -6.0 << -1.0;
    // Struck, then ringing on and dying away: half a second in it is clearly weaker but still
    // sounds, and its end carries a thousandth of the energy of its start at most.
    QTest::newRow("rings down") << ChimeMeasure::HalfwayDecayDb << 6.0 << 30.0;
    QTest::newRow("dies away") << ChimeMeasure::EndDecayDb << 30.0 << 1000.0;
    QTest::newRow("never clips") << ChimeMeasure::FullScaleSamples << 0.0 << 0.0;
    // A sound that starts at full strength or stops away from zero clicks.
    QTest::newRow("rises gently") << ChimeMeasure::FirstMillisecondDb << -200.0 << -15.0;
    QTest::newRow("ends in silence") << ChimeMeasure::LastTenMillisecondsPeak << 0.0 << 0.0;
}

void TestMakeAssets::chime_sound() {
    QFETCH(ChimeMeasure, what);
    QFETCH(double, low);
    QFETCH(double, high);

    const Wave wave = read_wave(file_bytes(out_path(kChimePath)));
    QVERIFY2(wave.error.isEmpty(), qPrintable(wave.error));
    const double value = measure(wave_samples(wave), what);
    QVERIFY2(value >= low && value <= high,
             qPrintable(QStringLiteral("%1 outside [%2, %3]").arg(value).arg(low).arg(high)));
}

// The committed pictures are regenerated by running the tool again; a run that drew the
// time of day or anything else that changes would churn every file on each refresh.
void TestMakeAssets::same_pictures_on_every_run() {
    QTemporaryDir second(QDir::tempPath() + QStringLiteral("/velvix-assets-XXXXXX"));
    QVERIFY(second.isValid());
    const velvix::test::ToolRun result = run_tool({second.path()});
    QVERIFY(result.finished);
    QCOMPARE(result.exit_code, 0);

    QStringList files = {QStringLiteral("assets/velvix-icon.jpg"),
                         QStringLiteral("assets/velvix-icon.ico"),
                         QStringLiteral("assets/Velvix-logo.jpg"),
                         QStringLiteral("assets/QuorvaneLogo.png"), kChimePath};
    for (const int size : kHicolorSizes)
        files.append(hicolor_path(size));
    for (const QString& file : files) {
        const QByteArray first_bytes = file_bytes(out_path(file));
        QVERIFY2(!first_bytes.isEmpty(), qPrintable(file));
        QVERIFY2(first_bytes == file_bytes(second.filePath(file)), qPrintable(file));
    }
}

void TestMakeAssets::unusable_output_root_fails() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A plain file stands where the output folder should be, so no folder can be made beneath it.
    // Unlike a folder without write permission, this also stops a run with administrator rights.
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const velvix::test::ToolRun result = run_tool({blocker});
    // Checked before the exit code, so a tool that did not finish is not taken for one that
    // refused its argument.
    QVERIFY(result.finished);
    QVERIFY(result.exit_code != 0);
    // A refusal has to say something on the error output as well as return a nonzero code.
    QVERIFY(!result.errors.isEmpty());

    // Starting with no output root at all must fail too; here only the exit code is checked, not
    // the message.
    const velvix::test::ToolRun no_root = run_tool({});
    QVERIFY(no_root.finished);
    QVERIFY(no_root.exit_code != 0);
}

VELVIX_TEST_MAIN(TestMakeAssets, QGuiApplication)

#include "tst_make_assets.moc"
