// Renders every face to its own PNG and composes one contact sheet of them, so users and
// reviewers can see all themes side by side without starting the gadget.
//
//   velvix_gallery [output-folder]      (default: gallery)
//
// Writes <output-folder>/gallery.png and <output-folder>/faces/<mode>-<theme>-<percent>.png.

#include "velvix/config.h"
#include "velvix/core/time_engine.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/base_theme.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/ui/analog_renderer.h"
#include "velvix/ui/digital_renderer.h"
#include "velvix/ui/font_substitutes.h"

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
#include <QRadialGradient>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace velvix {
namespace {

// Fonts are sized in points, so every image gets the 96 dpi of a standard desktop; the
// pictures then match the gadget on such a screen whatever the platform plugin reports.
constexpr int DOTS_PER_METER_96_DPI = 3780;

constexpr int SHEET_MARGIN = 48;
constexpr int TILE_GAP = 32;
constexpr int ROW_GAP = 28;
constexpr int SECTION_GAP = 44;
constexpr int CAPTION_GAP = 10;
constexpr int CAPTION_HEIGHT = 40;
constexpr int TITLE_HEIGHT = 34;
// Four digital cards side by side at scale 1.0 decide the sheet's width.
constexpr int SHEET_CONTENT_WIDTH = 4 * DIGITAL_BASE_WIDTH + 3 * TILE_GAP;

// Ten past ten frames the brand between the hands, as watch photographs do; a Wednesday
// puts the longest weekday name in the digital footer.
struct GalleryMoment {
    int year = 2026;
    int month = 9;
    int day = 30;
    int hour = 10;
    int minute = 9;
    int second = 30;
};

enum class FaceMode { Digital, Analog };

struct FaceShot {
    QString file_name;
    QString label;
    QString detail;
    QImage image;
};

struct SheetSection {
    QString title;
    QList<FaceShot> shots;
};

QImage transparent_image(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(DOTS_PER_METER_96_DPI);
    image.setDotsPerMeterY(DOTS_PER_METER_96_DPI);
    image.fill(Qt::transparent);
    return image;
}

QSize window_size(FaceMode mode, double scale) {
    const bool digital = mode == FaceMode::Digital;
    const int width = digital ? DIGITAL_BASE_WIDTH : ANALOG_BASE_WIDTH;
    const int height = digital ? DIGITAL_BASE_HEIGHT : ANALOG_BASE_HEIGHT;
    return {static_cast<int>(width * scale), static_cast<int>(height * scale)};
}

int scale_percent(double scale) {
    return static_cast<int>(scale * 100.0 + 0.5);
}

QString face_file_name(FaceMode mode, const QString& key, double scale) {
    const QString prefix =
        mode == FaceMode::Digital ? QStringLiteral("digital") : QStringLiteral("analog");
    return QStringLiteral("%1-%2-%3.png").arg(prefix, key).arg(scale_percent(scale));
}

QString size_detail(QSize size, double scale) {
    return QStringLiteral("scale %1 · %2 × %3")
        .arg(QString::number(scale, 'f', 1))
        .arg(size.width())
        .arg(size.height());
}

FaceShot digital_shot(const QString& key, const DigitalTheme& theme, const TimeSnapshot& snapshot,
                      double scale) {
    const QSize size = window_size(FaceMode::Digital, scale);
    QImage image = transparent_image(size);
    {
        QPainter painter(&image);
        DigitalRenderer::render(painter, QRectF(QPointF(0, 0), size), snapshot, theme);
    }
    return {face_file_name(FaceMode::Digital, key, scale),
            theme.icon + QLatin1Char(' ') + theme.name, size_detail(size, scale), std::move(image)};
}

FaceShot analog_shot(const QString& key, const AnalogTheme& theme, const TimeSnapshot& snapshot,
                     double scale) {
    const QSize size = window_size(FaceMode::Analog, scale);
    QImage image = transparent_image(size);
    {
        QPainter painter(&image);
        AnalogRenderer::render(painter, QRectF(QPointF(0, 0), size), snapshot, theme);
    }
    return {face_file_name(FaceMode::Analog, key, scale),
            theme.icon + QLatin1Char(' ') + theme.name, size_detail(size, scale), std::move(image)};
}

QString moment_text(const TimeSnapshot& snapshot) {
    const DigitalStrings strings = TimeEngine::get_digital_strings(snapshot);
    return QStringLiteral("%1 %2 · %3 %4")
        .arg(strings.time, strings.ampm, strings.day, strings.date);
}

SheetSection digital_section(const TimeSnapshot& snapshot) {
    SheetSection section{QStringLiteral("Digital faces · ") + moment_text(snapshot), {}};
    for (const auto& [key, theme] : DIGITAL_THEMES)
        section.shots.append(digital_shot(key, theme, snapshot, 1.0));
    return section;
}

SheetSection analog_section(const TimeSnapshot& snapshot) {
    SheetSection section{QStringLiteral("Analog faces · ") + moment_text(snapshot), {}};
    for (const auto& [key, theme] : ANALOG_THEMES)
        section.shots.append(analog_shot(key, theme, snapshot, 1.0));
    return section;
}

// A few faces at another scale: the menu's smallest and largest sizes are where layout slips
// show first.
SheetSection scale_section(const TimeSnapshot& snapshot, double scale,
                           const QStringList& digital_keys, const QStringList& analog_keys) {
    SheetSection section{QStringLiteral("Scale %1 · %2 × %3 and %4 × %5")
                             .arg(QString::number(scale, 'f', 1))
                             .arg(window_size(FaceMode::Digital, scale).width())
                             .arg(window_size(FaceMode::Digital, scale).height())
                             .arg(window_size(FaceMode::Analog, scale).width())
                             .arg(window_size(FaceMode::Analog, scale).height()),
                         {}};
    for (const QString& key : digital_keys)
        section.shots.append(digital_shot(key, get_digital_theme(key), snapshot, scale));
    for (const QString& key : analog_keys)
        section.shots.append(analog_shot(key, get_analog_theme(key), snapshot, scale));
    return section;
}

QFont caption_font(qreal point_size, QFont::Weight weight) {
    QFont font(QStringLiteral("Noto Sans"), -1, weight);
    font.setPointSizeF(point_size);
    // Named explicitly so the theme icons come out in colour on any font configuration.
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Color Emoji")});
    return font;
}

int tile_width(const FaceShot& shot) {
    // Captions of the small faces need more room than the face itself.
    return std::max(shot.image.width(), 220);
}

// Faces flow left to right and wrap; each row is centred and its faces stand on one line,
// so the captions of a row line up whatever the face sizes.
struct RowLayout {
    QList<qsizetype> indices;
    int width = 0;
    int face_height = 0;
};

QList<RowLayout> layout_rows(const QList<FaceShot>& shots) {
    QList<RowLayout> rows;
    RowLayout row;
    for (qsizetype i = 0; i < shots.size(); ++i) {
        const int width = tile_width(shots.at(i));
        const int needed = row.indices.isEmpty() ? width : row.width + TILE_GAP + width;
        if (!row.indices.isEmpty() && needed > SHEET_CONTENT_WIDTH) {
            rows.append(row);
            row = {};
        }
        row.width = row.indices.isEmpty() ? width : row.width + TILE_GAP + width;
        row.face_height = std::max(row.face_height, shots.at(i).image.height());
        row.indices.append(i);
    }
    if (!row.indices.isEmpty())
        rows.append(row);
    return rows;
}

int rows_height(const QList<RowLayout>& rows) {
    int height = 0;
    for (const RowLayout& row : rows)
        height += row.face_height + CAPTION_GAP + CAPTION_HEIGHT;
    return height + ROW_GAP * static_cast<int>(std::max<qsizetype>(rows.size() - 1, 0));
}

int section_height(const SheetSection& section) {
    return TITLE_HEIGHT + rows_height(layout_rows(section.shots));
}

void paint_backdrop(QPainter& painter, const QRect& area) {
    QLinearGradient base(area.topLeft(), area.bottomLeft());
    base.setColorAt(0.0, QColor(0x2A, 0x2E, 0x35));
    base.setColorAt(1.0, QColor(0x17, 0x19, 0x1D));
    painter.fillRect(area, base);

    // A soft light in the upper middle, like a desktop wallpaper behind the gadgets.
    QRadialGradient light(QPointF(area.width() * 0.5, area.height() * 0.2),
                          std::max(area.width(), area.height()) * 0.7);
    light.setColorAt(0.0, QColor(255, 255, 255, 18));
    light.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillRect(area, light);
}

void paint_caption(QPainter& painter, const QRectF& box, const FaceShot& shot) {
    const QFont label_font = caption_font(10, QFont::DemiBold);
    const QFont detail_font = caption_font(8.5, QFont::Normal);

    const QRectF label_box(box.left(), box.top(), box.width(), box.height() * 0.55);
    painter.setFont(label_font);
    painter.setPen(QColor(0xE5, 0xE7, 0xEB));
    painter.drawText(label_box, Qt::AlignHCenter | Qt::AlignVCenter,
                     QFontMetricsF(label_font).elidedText(shot.label, Qt::ElideRight, box.width()));

    const QRectF detail_box(box.left(), label_box.bottom(), box.width(),
                            box.height() - label_box.height());
    painter.setFont(detail_font);
    painter.setPen(QColor(0x9C, 0xA3, 0xAF));
    painter.drawText(detail_box, Qt::AlignHCenter | Qt::AlignVCenter, shot.detail);
}

// Returns the height the section took.
int paint_section(QPainter& painter, const SheetSection& section, QPoint origin) {
    const QFont title_font = caption_font(13, QFont::Bold);
    painter.setFont(title_font);
    painter.setPen(QColor(0xF3, 0xF4, 0xF6));
    painter.drawText(QRect(origin.x(), origin.y(), SHEET_CONTENT_WIDTH, TITLE_HEIGHT - 8),
                     Qt::AlignLeft | Qt::AlignVCenter, section.title);

    int y = origin.y() + TITLE_HEIGHT;
    for (const RowLayout& row : layout_rows(section.shots)) {
        int x = origin.x() + (SHEET_CONTENT_WIDTH - row.width) / 2;
        for (const qsizetype index : row.indices) {
            const FaceShot& shot = section.shots.at(index);
            const int width = tile_width(shot);
            const int face_x = x + (width - shot.image.width()) / 2;
            const int face_y = y + row.face_height - shot.image.height();
            painter.drawImage(QPoint(face_x, face_y), shot.image);
            paint_caption(painter,
                          QRectF(x - TILE_GAP / 2.0, y + row.face_height + CAPTION_GAP,
                                 width + TILE_GAP, CAPTION_HEIGHT),
                          shot);
            x += width + TILE_GAP;
        }
        y += row.face_height + CAPTION_GAP + CAPTION_HEIGHT + ROW_GAP;
    }
    return section_height(section);
}

QImage compose_sheet(const QList<SheetSection>& sections) {
    int content_height = 0;
    for (const SheetSection& section : sections)
        content_height += section_height(section);
    content_height += SECTION_GAP * static_cast<int>(std::max<qsizetype>(sections.size() - 1, 0));

    QImage sheet = transparent_image(
        QSize(SHEET_CONTENT_WIDTH + 2 * SHEET_MARGIN, content_height + 2 * SHEET_MARGIN));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paint_backdrop(painter, sheet.rect());

    int y = SHEET_MARGIN;
    for (const SheetSection& section : sections)
        y += paint_section(painter, section, QPoint(SHEET_MARGIN, y)) + SECTION_GAP;
    return sheet;
}

bool save_image(const QImage& image, const QString& path) {
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "velvix_gallery: cannot write %s\n", qPrintable(path));
    return false;
}

int run(const QString& output_folder) {
    const QDir out(output_folder);
    const QString faces_folder = out.filePath(QStringLiteral("faces"));
    if (!QDir().mkpath(faces_folder)) {
        std::fprintf(stderr, "velvix_gallery: cannot create %s\n", qPrintable(faces_folder));
        return 1;
    }

    const GalleryMoment at;
    const TimeSnapshot snapshot =
        TimeEngine::snapshot_at(at.year, at.month, at.day, at.hour, at.minute, at.second, 0);

    const QList<SheetSection> sections = {
        digital_section(snapshot),
        analog_section(snapshot),
        scale_section(snapshot, 0.8,
                      {QStringLiteral("quorvane_corporate"), QStringLiteral("retro_arcade")},
                      {QStringLiteral("classic_swiss"), QStringLiteral("luxury_chronograph")}),
        scale_section(snapshot, 2.0, {QStringLiteral("neon_cyber")},
                      {QStringLiteral("quorvane_chronometer")}),
    };

    const QDir faces(faces_folder);
    for (const SheetSection& section : sections) {
        for (const FaceShot& shot : section.shots) {
            if (!save_image(shot.image, faces.filePath(shot.file_name)))
                return 1;
        }
    }
    const QString sheet_path = out.filePath(QStringLiteral("gallery.png"));
    if (!save_image(compose_sheet(sections), sheet_path))
        return 1;
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(sheet_path)));
    return 0;
}

} // namespace
} // namespace velvix

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders every Velvix face to PNG files and one contact sheet."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("output-folder"),
                                 QStringLiteral("Where to write the pictures (default: gallery)."));
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        std::fprintf(stderr, "velvix_gallery: expected at most one output folder\n");
        return 2;
    }

    velvix::register_font_substitutes();
    return velvix::run(positional.isEmpty() ? QStringLiteral("gallery") : positional.first());
}
