// Draws every picture Velvix ships from the gadget's own dial and the maker's dial motif, so
// the artwork always matches the faces and can be regenerated after a design change, and
// synthesises its chime.
//
//   velvix_make_assets <output-root>
//
// Writes, below <output-root>:
//   assets/velvix-icon.jpg, assets/velvix-icon.ico, assets/Velvix-logo.jpg,
//   assets/QuorvaneLogo.png, assets/chime.wav and
//   packaging/icons/hicolor/<N>x<N>/apps/<app id>.png.
// Run from the repository root with "." to refresh the committed files.

#include "velvix/alerts/chime_synthesis.h"
#include "velvix/core/little_endian.h"
#include "velvix/core/platform_choice.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_renderer.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/base_theme.h"
#include "velvix/window/application_setup.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace velvix {
namespace {

// The freedesktop id of the installed program; the .desktop file carries the same name.
const QString APP_ID = QStringLiteral("example.quorvane.Velvix");
// The gadget's default analog face: its slate dial and sky-blue hands are the product's look.
const QString ICON_THEME = QStringLiteral("classic_swiss");

constexpr std::array<int, 9> HICOLOR_SIZES = {16, 22, 24, 32, 48, 64, 128, 256, 512};
constexpr std::array<int, 7> ICO_SIZES = {16, 24, 32, 48, 64, 128, 256};
constexpr int ICON_JPEG_SIZE = 256;
constexpr int PRODUCT_LOGO_SIZE = 512;
constexpr int MAKER_LOGO_WIDTH = 600;
constexpr int MAKER_LOGO_HEIGHT = 150;
constexpr int JPEG_QUALITY = 95;

// Below these sizes the dial's numerals, then its ticks, are finer than a pixel and only
// blur the hands, so the small icons are drawn with less.
constexpr int FULL_DIAL_MIN_SIZE = 128;
constexpr int TICKED_DIAL_MIN_SIZE = 48;

// The dial is drawn in the gadget window's own coordinates and scaled as a whole, so pens,
// fonts and the renderer's fixed text boxes keep their proportions at every size.
constexpr qreal DIAL_LOGICAL_SIZE = 260;
constexpr int DOTS_PER_METER_96_DPI = 3780;

// The panels the pictures sit on in the dialogs; the JPEGs blend into them at their edges.
const QColor PANEL_COLOR(0x11, 0x18, 0x27);

// Ten past ten leaves the brand between the hands, as watch photographs do.
TimeSnapshot icon_moment() {
    return TimeEngine::snapshot_at(2026, 9, 30, 10, 9, 30, 0);
}

class PainterSave {
public:
    explicit PainterSave(QPainter& painter)
        : m_painter(painter) {
        m_painter.save();
    }
    ~PainterSave() { m_painter.restore(); }
    PainterSave(const PainterSave&) = delete;
    PainterSave& operator=(const PainterSave&) = delete;

private:
    QPainter& m_painter;
};

QImage blank_image(QSize size, QImage::Format format, const QColor& fill) {
    QImage image(size, format);
    image.setDotsPerMeterX(DOTS_PER_METER_96_DPI);
    image.setDotsPerMeterY(DOTS_PER_METER_96_DPI);
    image.fill(fill);
    return image;
}

void prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QFont brand_font(qreal pixel_size, QFont::Weight weight, qreal letter_spacing) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixel_size))));
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The renderer's dial, fitted into a square.
void draw_full_dial(QPainter& painter, const QRectF& square) {
    PainterSave save(painter);
    painter.translate(square.topLeft());
    painter.scale(square.width() / DIAL_LOGICAL_SIZE, square.height() / DIAL_LOGICAL_SIZE);
    // The date window would crowd the III numeral at icon sizes; a picture needs no date.
    const bool show_seconds = true;
    const bool smooth_seconds = false;
    const bool show_date = false;
    AnalogRenderer::render(painter, QRectF(0, 0, DIAL_LOGICAL_SIZE, DIAL_LOGICAL_SIZE),
                           icon_moment(), get_analog_theme(ICON_THEME), show_seconds,
                           smooth_seconds, show_date);
}

enum class DialMarks { None, HourTicks };

// The same dial reduced to what a few dozen pixels can carry: bezel, dial, the two main
// hands at the same angles, with line widths sized in device pixels rather than scaled.
void draw_reduced_dial(QPainter& painter, const QRectF& square, DialMarks marks) {
    const AnalogTheme& theme = get_analog_theme(ICON_THEME);
    const qreal size = square.width();
    const QPointF c = square.center();
    const qreal outer = size / 2 - std::max(0.5, size / 32);
    const qreal ring = std::max(1.4, size / 22);
    const qreal dial = outer - ring - (marks == DialMarks::None ? 0.0 : size / 24);

    QLinearGradient bezel(c - QPointF(outer, outer), c + QPointF(outer, outer));
    const QColor bezel_color(theme.bezel_color);
    bezel.setColorAt(0, bezel_color.lighter(150));
    bezel.setColorAt(1, bezel_color.darker(130));
    painter.setPen(QPen(QColor(theme.dial_border_color).lighter(115), ring));
    painter.setBrush(bezel);
    painter.drawEllipse(c, outer - ring / 2, outer - ring / 2);

    QRadialGradient face(c, dial);
    face.setColorAt(0, QColor(theme.dial_bg_end));
    face.setColorAt(1, QColor(theme.dial_bg_start));
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawEllipse(c, dial, dial);

    if (marks == DialMarks::HourTicks) {
        QPen tick(QColor(theme.hour_marker_color), std::max(1.0, size / 40), Qt::SolidLine,
                  Qt::FlatCap);
        painter.setPen(tick);
        for (int hour = 0; hour < 12; ++hour) {
            const qreal radians = qDegreesToRadians(30.0 * hour - 90.0);
            const QPointF direction(std::cos(radians), std::sin(radians));
            const qreal inner = hour % 3 == 0 ? 0.70 : 0.78;
            painter.drawLine(c + direction * (inner * dial), c + direction * (0.92 * dial));
        }
    }

    const HandAngles angles = TimeEngine::get_analog_angles(icon_moment(), false);
    const auto hand = [&](qreal angle, qreal length, qreal width, const QString& color) {
        const qreal radians = qDegreesToRadians(angle - 90.0);
        const QPointF tip = c + QPointF(std::cos(radians), std::sin(radians)) * length;
        painter.setPen(QPen(QColor(color), width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c, tip);
    };
    hand(angles.hour, 0.56 * dial, std::max(2.0, size / 11), theme.hour_hand_color);
    hand(angles.minute, 0.84 * dial, std::max(1.5, size / 15), theme.minute_hand_color);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(theme.center_cap_color));
    const qreal cap = std::max(1.0, size / 16);
    painter.drawEllipse(c, cap, cap);
}

void draw_dial(QPainter& painter, const QRectF& square, int device_size) {
    if (device_size >= FULL_DIAL_MIN_SIZE)
        draw_full_dial(painter, square);
    else if (device_size >= TICKED_DIAL_MIN_SIZE)
        draw_reduced_dial(painter, square, DialMarks::HourTicks);
    else
        draw_reduced_dial(painter, square, DialMarks::None);
}

// A soft shadow below the dial lifts it off the dark ground.
void draw_dial_shadow(QPainter& painter, const QRectF& square) {
    const QPointF centre = square.center() + QPointF(0, square.height() * 0.035);
    const qreal radius = square.width() * 0.53;
    QRadialGradient shadow(centre, radius);
    shadow.setColorAt(0.80, QColor(0, 0, 0, 150));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(centre, radius, radius);
}

// The round dial on a transparent ground: the .ico entries and the freedesktop icons.
QImage round_icon(int size) {
    QImage image =
        blank_image(QSize(size, size), QImage::Format_ARGB32_Premultiplied, Qt::transparent);
    QPainter painter(&image);
    prepare(painter);
    draw_dial(painter, QRectF(0, 0, size, size), size);
    return image;
}

// JPEG has no transparency, so the dial sits on a dark tile whose corners are the panel
// colour of the dialogs that show it.
QImage tile_icon(int size) {
    QImage image = blank_image(QSize(size, size), QImage::Format_RGB32, PANEL_COLOR);
    QPainter painter(&image);
    prepare(painter);

    const qreal inset = size * 0.03;
    const QRectF tile(inset, inset, size - 2 * inset, size - 2 * inset);
    const qreal radius = size * 0.2;
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor(0x1E, 0x29, 0x3B));
    fill.setColorAt(1, QColor(0x0B, 0x0F, 0x19));
    painter.setPen(QPen(QColor(0x38, 0xBD, 0xF8, 110), std::max(1.0, size / 128.0)));
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, radius, radius);

    const qreal dial_inset = size * 0.09;
    const QRectF dial(dial_inset, dial_inset, size - 2 * dial_inset, size - 2 * dial_inset);
    draw_dial_shadow(painter, dial);
    draw_dial(painter, dial, static_cast<int>(dial.width()));
    return image;
}

QImage product_logo() {
    const int size = PRODUCT_LOGO_SIZE;
    QImage image = blank_image(QSize(size, size), QImage::Format_RGB32, PANEL_COLOR);
    QPainter painter(&image);
    prepare(painter);

    const QRectF dial(size * 0.21, size * 0.07, size * 0.58, size * 0.58);
    // The glow fades out well inside the picture, so its edges stay the plain panel colour.
    QRadialGradient glow(dial.center(), dial.center().y() * 0.9);
    glow.setColorAt(0, QColor(0x38, 0xBD, 0xF8, 72));
    glow.setColorAt(0.6, QColor(0x38, 0xBD, 0xF8, 20));
    glow.setColorAt(1, QColor(0x38, 0xBD, 0xF8, 0));
    painter.fillRect(image.rect(), glow);
    draw_dial_shadow(painter, dial);
    draw_full_dial(painter, dial);

    const QFont word = brand_font(size * 0.185, QFont::Black, size * 0.018);
    const QRectF word_box(0, size * 0.66, size, size * 0.22);
    QLinearGradient ink(word_box.topLeft(), word_box.bottomLeft());
    ink.setColorAt(0.2, QColor(0xE0, 0xF2, 0xFE));
    ink.setColorAt(0.8, QColor(0x38, 0xBD, 0xF8));
    painter.setFont(word);
    painter.setPen(QPen(QBrush(ink), 1));
    painter.drawText(word_box, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("VELVIX"));

    const QFont tagline = brand_font(size * 0.042, QFont::DemiBold, size * 0.012);
    painter.setFont(tagline);
    painter.setPen(QColor(0xF9, 0x73, 0x16));
    painter.drawText(QRectF(0, size * 0.87, size, size * 0.08), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("DESKTOP TIMEPIECE"));
    return image;
}

// The maker's mark: the copper wing of its dial with the four rising bars and the sun disc
// in front, in a square box.
void draw_maker_mark(QPainter& painter, const QRectF& box) {
    const qreal s = box.width();
    const auto at = [&](qreal x, qreal y) {
        return box.topLeft() + QPointF(x * s, y * s);
    };

    // Darkest where the bars stand, so they stay apart from the wing at footer sizes.
    QLinearGradient copper(at(0.5, 0.05), at(0.6, 0.9));
    copper.setColorAt(0, QColor(0xC8, 0x79, 0x41));
    copper.setColorAt(0.5, QColor(0xB4, 0x53, 0x09));
    copper.setColorAt(1, QColor(0x78, 0x35, 0x0F));
    QPainterPath wing(at(0.42, 0.0));
    wing.cubicTo(at(1.00, 0.20), at(1.04, 0.76), at(0.56, 1.0));
    wing.cubicTo(at(0.22, 0.80), at(0.14, 0.34), at(0.42, 0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(copper);
    painter.drawPath(wing);

    const std::array<qreal, 4> heights = {0.24, 0.40, 0.56, 0.74};
    const qreal bar_width = 0.13;
    const qreal step = 0.19;
    const qreal left = 0.07;
    const qreal bottom = 0.97;
    std::array<QRectF, 4> bars;
    for (std::size_t i = 0; i < bars.size(); ++i)
        bars[i] = QRectF(at(left + step * static_cast<qreal>(i), bottom - heights[i]),
                         QSizeF(bar_width * s, heights[i] * s));
    const QPointF sun = at(left + step * 3 + bar_width / 2, bottom - heights[3] - 0.14);
    const qreal sun_radius = 0.08 * s;

    // Each shape is cut out of the wing with a margin first: the ground showing between the
    // bars keeps them apart when the logo is only a couple of dozen pixels high.
    const qreal gap = 0.03 * s;
    const qreal corner = 0.03 * s;
    {
        PainterSave save(painter);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setBrush(Qt::black);
        for (const QRectF& bar : bars)
            painter.drawRoundedRect(bar.adjusted(-gap, -gap, gap, gap), corner + gap, corner + gap);
        painter.drawEllipse(sun, sun_radius + gap, sun_radius + gap);
    }

    for (const QRectF& bar : bars) {
        QLinearGradient shade(bar.topLeft(), bar.bottomRight());
        shade.setColorAt(0, QColor(0xFB, 0x92, 0x3C));
        shade.setColorAt(0.5, QColor(0xF9, 0x73, 0x16));
        shade.setColorAt(1, QColor(0xC2, 0x41, 0x0C));
        painter.setBrush(shade);
        painter.drawRoundedRect(bar, corner, corner);
    }

    QRadialGradient disc(sun, sun_radius);
    disc.setColorAt(0, QColor(0xFD, 0xE0, 0x47));
    disc.setColorAt(0.55, QColor(0xFD, 0xE0, 0x47));
    disc.setColorAt(1, QColor(0xF9, 0x73, 0x16));
    painter.setBrush(disc);
    painter.drawEllipse(sun, sun_radius, sun_radius);
}

QImage maker_logo() {
    const QSize size(MAKER_LOGO_WIDTH, MAKER_LOGO_HEIGHT);
    QImage image = blank_image(size, QImage::Format_ARGB32_Premultiplied, Qt::transparent);
    QPainter painter(&image);
    prepare(painter);

    const qreal margin = size.height() * 0.06;
    const qreal mark_size = size.height() - 2 * margin;
    draw_maker_mark(painter, QRectF(margin, margin, mark_size, mark_size));

    const qreal text_left = margin + mark_size + size.height() * 0.14;
    const qreal text_width = size.width() - text_left - margin;
    QFont word = brand_font(size.height() * 0.5, QFont::Black, size.height() * 0.03);
    const qreal natural = QFontMetricsF(word).horizontalAdvance(QStringLiteral("QUORVANE"));
    if (natural > text_width)
        word.setPixelSize(static_cast<int>(word.pixelSize() * text_width / natural));
    painter.setFont(word);
    painter.setPen(QColor(0xF8, 0xFA, 0xFC));
    painter.drawText(QRectF(text_left, 0, text_width, size.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QUORVANE"));
    return image;
}

QByteArray png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An uncompressed icon entry as every ICO reader knows it: a bitmap header with doubled
// height, bottom-up BGRA rows, then the 1-bit mask that readers without alpha use.
QByteArray dib_bytes(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    const int mask_stride = ((width + 31) / 32) * 4;
    const quint32 pixel_bytes = static_cast<quint32>(width * height * 4);
    const quint32 mask_bytes = static_cast<quint32>(mask_stride * height);

    QByteArray out;
    append_le32(out, 40);
    append_le32(out, static_cast<quint32>(width));
    append_le32(out, static_cast<quint32>(2 * height));
    append_le16(out, 1);
    append_le16(out, 32);
    append_le32(out, 0);
    append_le32(out, pixel_bytes + mask_bytes);
    append_le32(out, 0);
    append_le32(out, 0);
    append_le32(out, 0);
    append_le32(out, 0);

    for (int y = height - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            out.append(static_cast<char>(qBlue(row[x])));
            out.append(static_cast<char>(qGreen(row[x])));
            out.append(static_cast<char>(qRed(row[x])));
            out.append(static_cast<char>(qAlpha(row[x])));
        }
    }
    for (int y = height - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray mask(mask_stride, '\0');
        for (int x = 0; x < width; ++x) {
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(mask);
    }
    return out;
}

// Qt's ICO writer stores a single picture per file, so the file is laid out here: the
// directory, then one entry per size. The 256 entry is PNG-compressed, as Windows expects.
QByteArray ico_bytes(const QList<QImage>& images) {
    QList<QByteArray> entries;
    for (const QImage& image : images)
        entries.append(image.width() >= 256 ? png_bytes(image) : dib_bytes(image));

    constexpr quint32 HEADER_BYTES = 6;
    constexpr quint32 DIRECTORY_ENTRY_BYTES = 16;
    QByteArray out;
    append_le16(out, 0);
    append_le16(out, 1);
    append_le16(out, static_cast<quint16>(images.size()));
    quint32 offset = HEADER_BYTES + DIRECTORY_ENTRY_BYTES * static_cast<quint32>(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QImage& image = images.at(i);
        out.append(static_cast<char>(image.width() >= 256 ? 0 : image.width()));
        out.append(static_cast<char>(image.height() >= 256 ? 0 : image.height()));
        out.append('\0');
        out.append('\0');
        append_le16(out, 1);
        append_le16(out, 32);
        append_le32(out, static_cast<quint32>(entries.at(i).size()));
        append_le32(out, offset);
        offset += static_cast<quint32>(entries.at(i).size());
    }
    for (const QByteArray& entry : entries)
        out.append(entry);
    return out;
}

bool write_bytes(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    std::fprintf(stderr, "velvix_make_assets: cannot write %s\n", qPrintable(path));
    return false;
}

bool write_image(const QString& path, const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality)) {
        std::fprintf(stderr, "velvix_make_assets: cannot encode %s\n", qPrintable(path));
        return false;
    }
    return write_bytes(path, bytes);
}

bool make_folder(const QString& path) {
    if (QDir().mkpath(path))
        return true;
    std::fprintf(stderr, "velvix_make_assets: cannot create %s\n", qPrintable(path));
    return false;
}

int run(const QString& root_path) {
    const QDir root(root_path);
    const QDir assets(root.filePath(QStringLiteral("assets")));
    if (!make_folder(assets.path()))
        return 1;

    QList<QImage> ico_images;
    for (const int size : ICO_SIZES)
        ico_images.append(round_icon(size));

    const bool assets_ok =
        write_image(assets.filePath(QStringLiteral("velvix-icon.jpg")), tile_icon(ICON_JPEG_SIZE),
                    "JPG", JPEG_QUALITY) &&
        write_bytes(assets.filePath(QStringLiteral("velvix-icon.ico")), ico_bytes(ico_images)) &&
        write_image(assets.filePath(QStringLiteral("Velvix-logo.jpg")), product_logo(), "JPG",
                    JPEG_QUALITY) &&
        write_image(assets.filePath(QStringLiteral("QuorvaneLogo.png")), maker_logo(), "PNG") &&
        write_bytes(assets.filePath(QStringLiteral("chime.wav")), synthesize_chime_wav());
    if (!assets_ok)
        return 1;

    const QDir hicolor(root.filePath(QStringLiteral("packaging/icons/hicolor")));
    for (const int size : HICOLOR_SIZES) {
        const QString folder = hicolor.filePath(QStringLiteral("%1x%1/apps").arg(size));
        if (!make_folder(folder) ||
            !write_image(QDir(folder).filePath(APP_ID + QStringLiteral(".png")), round_icon(size),
                         "PNG"))
            return 1;
    }
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(root.absolutePath())));
    return 0;
}

} // namespace
} // namespace velvix

int main(int argc, char** argv) {
    velvix::default_to_offscreen_platform();

    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws the Velvix icon, the product logo and the maker's logo, and "
                       "synthesises the chime."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("output-root"),
        QStringLiteral("Folder that receives assets/ and packaging/icons/ (the repository root "
                       "to refresh the committed files)."));
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        std::fprintf(stderr, "velvix_make_assets: expected one output folder\n");
        return 2;
    }

    velvix::configure_application();
    return velvix::run(positional.first());
}
