// Renders every face to its own PNG and composes one contact sheet of them, so users and
// reviewers can see all themes side by side without starting the gadget; a second sheet shows
// the alert styles and glow palettes over the faces.
//
//   velvix_gallery [output-folder]      (default: gallery)
//
// Writes <output-folder>/gallery.png, sizes-digital.jpg, sizes-analog.jpg, hidpi.jpg,
// <output-folder>/faces/<mode>-<theme>-<percent>[@2x].png,
// <output-folder>/alerts.png, <output-folder>/alerts/<style>-<mode>-<percent>.png and
// <output-folder>/alerts/palette-<palette>.png.

#include "velvix/alerts/alert_overlay.h"
#include "velvix/alerts/alert_styles.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/option_catalogues.h"
#include "velvix/core/platform_choice.h"
#include "velvix/core/settings_schema.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_renderer.h"
#include "velvix/faces/digital_renderer.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/base_theme.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/window/application_setup.h"
#include "velvix/window/window_placement.h"

#include <QApplication>
#include <QColor>
#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdio>
#include <type_traits>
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
// A row of one theme at the five preset sizes, each tile at least 220 wide for its caption.
constexpr int SIZES_DIGITAL_WIDTH = 272 + 340 + 425 + 510 + 680 + 4 * TILE_GAP;
constexpr int SIZES_ANALOG_WIDTH = 220 + 260 + 325 + 390 + 520 + 4 * TILE_GAP;
// Two digital cards at ratio 2 side by side.
constexpr int HIDPI_SHEET_WIDTH = 2 * 2 * DIGITAL_BASE_WIDTH + TILE_GAP;
// High enough that the text of the faces shows no ringing at a glance.
constexpr int JPEG_QUALITY = 90;
// One style's frames over both faces make one row of the alert sheet.
constexpr int ALERT_SHEET_CONTENT_WIDTH =
    3 * DIGITAL_BASE_WIDTH + 3 * ANALOG_BASE_WIDTH + 5 * TILE_GAP;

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

QSize window_size(FaceKind mode, double scale) {
    return window_size_for(mode, scale);
}

int scale_percent(double scale) {
    return static_cast<int>(scale * 100.0 + 0.5);
}

// The menu's five size presets.
constexpr std::array<double, 5> PRESET_SCALES = {0.8, 1.0, 1.25, 1.5, 2.0};
// A HiDPI screen: every face drawn at twice the pixels of its window size.
constexpr qreal HIDPI_RATIO = 2.0;

QString face_file_name(FaceKind mode, const QString& key, double scale, qreal ratio) {
    const QString prefix = mode_name(mode);
    const QString suffix = ratio == 1.0 ? QString() : QStringLiteral("@%1x").arg(ratio);
    return QStringLiteral("%1-%2-%3%4.png").arg(prefix, key).arg(scale_percent(scale)).arg(suffix);
}

QString size_detail(QSize size, double scale, qreal ratio) {
    QString detail = QStringLiteral("scale %1 · %2 × %3")
                         .arg(QString::number(scale, 'f', 2).remove(QRegularExpression("0$")))
                         .arg(size.width())
                         .arg(size.height());
    if (ratio != 1.0)
        detail += QStringLiteral(" at ratio %1").arg(ratio);
    return detail;
}

// The face as a screen of `ratio` device pixels per window pixel shows it. The picture keeps
// its pixels and forgets the ratio, so the sheet shows every device pixel.
template <typename Theme>
FaceShot face_shot(FaceKind mode, const QString& key, const Theme& theme,
                   const TimeSnapshot& snapshot, double scale, qreal ratio) {
    const QSize size = window_size(mode, scale);
    QImage image = transparent_image(size * ratio);
    image.setDevicePixelRatio(ratio);
    {
        QPainter painter(&image);
        const QRectF rect(QPointF(0, 0), QSizeF(size));
        if constexpr (std::is_same_v<Theme, DigitalTheme>)
            DigitalRenderer::render(painter, rect, snapshot, theme);
        else
            AnalogRenderer::render(painter, rect, snapshot, theme);
    }
    image.setDevicePixelRatio(1.0);
    return {face_file_name(mode, key, scale, ratio), theme.icon + QLatin1Char(' ') + theme.name,
            size_detail(size, scale, ratio), std::move(image)};
}

FaceShot digital_shot(const QString& key, const DigitalTheme& theme, const TimeSnapshot& snapshot,
                      double scale, qreal ratio = 1.0) {
    return face_shot(FaceKind::Digital, key, theme, snapshot, scale, ratio);
}

FaceShot analog_shot(const QString& key, const AnalogTheme& theme, const TimeSnapshot& snapshot,
                     double scale, qreal ratio = 1.0) {
    return face_shot(FaceKind::Analog, key, theme, snapshot, scale, ratio);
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

// One theme per row at the five sizes side by side, smallest first: where a layout slips
// at some size, the row shows it next to the sizes where it holds.
SheetSection sizes_section(FaceKind mode, const TimeSnapshot& snapshot) {
    const bool digital = mode == FaceKind::Digital;
    SheetSection section{
        (digital ? QStringLiteral("Digital faces") : QStringLiteral("Analog faces")) +
            QStringLiteral(" at 80 %, 100 %, 125 %, 150 % and 200 % · ") + moment_text(snapshot),
        {}};
    const auto add_sizes = [&](const QString& key, const auto& theme) {
        for (const double scale : PRESET_SCALES)
            section.shots.append(face_shot(mode, key, theme, snapshot, scale, 1.0));
    };
    if (digital) {
        for (const auto& [key, theme] : DIGITAL_THEMES)
            add_sizes(key, theme);
    } else {
        for (const auto& [key, theme] : ANALOG_THEMES)
            add_sizes(key, theme);
    }
    return section;
}

// Every face at 100 % as a screen of device pixel ratio 2 draws it.
QList<SheetSection> hidpi_sections(const TimeSnapshot& snapshot) {
    SheetSection digital{
        QStringLiteral("Digital faces at device pixel ratio 2 · ") + moment_text(snapshot), {}};
    for (const auto& [key, theme] : DIGITAL_THEMES)
        digital.shots.append(digital_shot(key, theme, snapshot, 1.0, HIDPI_RATIO));
    SheetSection analog{QStringLiteral("Analog faces at device pixel ratio 2"), {}};
    for (const auto& [key, theme] : ANALOG_THEMES)
        analog.shots.append(analog_shot(key, theme, snapshot, 1.0, HIDPI_RATIO));
    return {digital, analog};
}

// The alert frames carry the badge of a real top-of-the-hour alert, so they are drawn on the
// hour of the faces' day, not at ten past ten.
constexpr int ALERT_MINUTE = 0;
constexpr int ALERT_SECOND = 0;
// Rising, at the envelope's peak and fading: the three looks of one alert.
constexpr std::array<double, 3> ALERT_STEPS = {0.15, 0.35, 0.6};
constexpr double PALETTE_STEP = 0.35;
const QString ALERT_REASON = QStringLiteral("Top of the Hour");
const QString STYLE_PALETTE = QStringLiteral("quorvane_glow");
// The halo near its first breath tints the whole card in the glow and primary colours and
// rings it in the primary, with the badge in the secondary: every palette reads at a glance,
// where the aurora shows its colours only in the small head.
const QString PALETTE_STYLE = QStringLiteral("breathing_halo");

QString mode_key(FaceKind mode) {
    return mode_name(mode);
}

QString progress_text(double progress) {
    return QStringLiteral("progress %1").arg(QString::number(progress, 'f', 2));
}

QString alert_file_name(const QString& style, FaceKind mode, double progress) {
    const int percent = static_cast<int>(progress * 100.0 + 0.5);
    return QStringLiteral("%1-%2-%3.png").arg(style, mode_key(mode)).arg(percent);
}

// Frames go through the gadget's own overlay, so palette lookup, envelope and badge are the
// gadget's, over the faces of the default themes, with the badge of a started alert.
class AlertStudio {
public:
    QImage frame(FaceKind mode, const QString& style, const QString& palette, double progress,
                 const TimeSnapshot& snapshot, double scale = 1.0,
                 const QString& reason = ALERT_REASON) const {
        const QSize size = window_size(mode, scale);
        const QRectF rect(QPointF(0, 0), size);
        QImage image = transparent_image(size);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        if (mode == FaceKind::Digital)
            DigitalRenderer::render(painter, rect, snapshot, get_digital_theme(m_digital_theme));
        else
            AnalogRenderer::render(painter, rect, snapshot, get_analog_theme(m_analog_theme));
        paint_alert_overlay(painter, rect, alert_look(style, palette, m_intensity, progress),
                            face_kind_of(mode_key(mode)), badge(snapshot, reason));
        painter.end();
        return image;
    }

    QString badge(const TimeSnapshot& snapshot, const QString& reason = ALERT_REASON) const {
        return badge_text(snapshot, m_use_24h, reason);
    }

private:
    QString m_digital_theme = default_of(settings::digital_theme);
    QString m_analog_theme = default_of(settings::analog_theme);
    double m_intensity = default_of(settings::flash_intensity);
    bool m_use_24h = default_of(settings::use_24h_format);
};

// One section per style: each row holds the three steps over the digital card, then over the
// analog dial.
SheetSection style_section(AlertStudio& studio, const QString& style_key, const AlertStyle& style,
                           const TimeSnapshot& snapshot) {
    SheetSection section{style.name + QStringLiteral(" · ") + studio.badge(snapshot), {}};
    for (const FaceKind mode : {FaceKind::Digital, FaceKind::Analog}) {
        for (const double step : ALERT_STEPS) {
            section.shots.append({alert_file_name(style_key, mode, step), style.name,
                                  mode_key(mode) + QStringLiteral(" · ") + progress_text(step),
                                  studio.frame(mode, style_key, STYLE_PALETTE, step, snapshot)});
        }
    }
    return section;
}

SheetSection palette_section(AlertStudio& studio, const TimeSnapshot& snapshot) {
    const AlertStyle* style = ALERT_STYLES.find(PALETTE_STYLE);
    SheetSection section{QStringLiteral("Glow palettes · ") + style->name + QStringLiteral(" at ") +
                             progress_text(PALETTE_STEP),
                         {}};
    for (const auto& [key, palette] : FLASH_COLOR_PALETTES) {
        section.shots.append(
            {QStringLiteral("palette-%1.png").arg(key), palette.name,
             mode_key(FaceKind::Digital) + QStringLiteral(" · ") + progress_text(PALETTE_STEP),
             studio.frame(FaceKind::Digital, PALETTE_STYLE, key, PALETTE_STEP, snapshot)});
    }
    return section;
}

// The badge at every size with the shortest reason and the longest, an hourly switch to the
// theme with the longest key: where it is cut, crowded or off the face, a row shows it.
SheetSection badge_section(AlertStudio& studio, FaceKind mode, const TimeSnapshot& snapshot) {
    const QString longest =
        mode == FaceKind::Digital
            ? QStringLiteral("Hourly Switch · Digital Theme · quorvane_corporate")
            : QStringLiteral("Hourly Switch · Analog Theme · quorvane_chronometer");
    SheetSection section{QStringLiteral("Badges at every size · ") + mode_key(mode), {}};
    for (const QString& reason : {ALERT_REASON, longest}) {
        for (const double scale : PRESET_SCALES) {
            const QSize size = window_size(mode, scale);
            section.shots.append(
                {QStringLiteral("badge-%1-%2-%3.png")
                     .arg(mode_key(mode), reason == ALERT_REASON ? u"short" : u"long")
                     .arg(scale_percent(scale)),
                 QStringLiteral("%1 %").arg(scale_percent(scale)),
                 QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()),
                 studio.frame(mode, PALETTE_STYLE, STYLE_PALETTE, PALETTE_STEP, snapshot, scale,
                              reason)});
        }
    }
    return section;
}

QList<SheetSection> alert_sections(const TimeSnapshot& snapshot) {
    AlertStudio studio;
    QList<SheetSection> sections;
    for (const auto& [key, style] : ALERT_STYLES)
        sections.append(style_section(studio, key, style, snapshot));
    sections.append(palette_section(studio, snapshot));
    for (const FaceKind mode : {FaceKind::Digital, FaceKind::Analog})
        sections.append(badge_section(studio, mode, snapshot));
    return sections;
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

QList<RowLayout> layout_rows(const QList<FaceShot>& shots, int content_width) {
    QList<RowLayout> rows;
    RowLayout row;
    for (qsizetype i = 0; i < shots.size(); ++i) {
        const int width = tile_width(shots.at(i));
        const int needed = row.indices.isEmpty() ? width : row.width + TILE_GAP + width;
        if (!row.indices.isEmpty() && needed > content_width) {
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

int section_height(const SheetSection& section, int content_width) {
    return TITLE_HEIGHT + rows_height(layout_rows(section.shots, content_width));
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
int paint_section(QPainter& painter, const SheetSection& section, QPoint origin,
                  int content_width) {
    const QFont title_font = caption_font(13, QFont::Bold);
    painter.setFont(title_font);
    painter.setPen(QColor(0xF3, 0xF4, 0xF6));
    painter.drawText(QRect(origin.x(), origin.y(), content_width, TITLE_HEIGHT - 8),
                     Qt::AlignLeft | Qt::AlignVCenter, section.title);

    int y = origin.y() + TITLE_HEIGHT;
    for (const RowLayout& row : layout_rows(section.shots, content_width)) {
        int x = origin.x() + (content_width - row.width) / 2;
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
    return section_height(section, content_width);
}

QImage compose_sheet(const QList<SheetSection>& sections, int content_width) {
    int content_height = 0;
    for (const SheetSection& section : sections)
        content_height += section_height(section, content_width);
    content_height += SECTION_GAP * static_cast<int>(std::max<qsizetype>(sections.size() - 1, 0));

    QImage sheet = transparent_image(
        QSize(content_width + 2 * SHEET_MARGIN, content_height + 2 * SHEET_MARGIN));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paint_backdrop(painter, sheet.rect());

    int y = SHEET_MARGIN;
    for (const SheetSection& section : sections)
        y += paint_section(painter, section, QPoint(SHEET_MARGIN, y), content_width) + SECTION_GAP;
    return sheet;
}

bool save_image(const QImage& image, const QString& path) {
    const bool jpeg = path.endsWith(QLatin1String(".jpg"));
    if (jpeg ? image.convertToFormat(QImage::Format_RGB32).save(path, "JPEG", JPEG_QUALITY)
             : image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "velvix_gallery: cannot write %s\n", qPrintable(path));
    return false;
}

bool make_folder(const QString& path) {
    if (QDir().mkpath(path))
        return true;
    std::fprintf(stderr, "velvix_gallery: cannot create %s\n", qPrintable(path));
    return false;
}

bool save_shots(const QList<SheetSection>& sections, const QDir& folder) {
    for (const SheetSection& section : sections) {
        for (const FaceShot& shot : section.shots) {
            if (!save_image(shot.image, folder.filePath(shot.file_name)))
                return false;
        }
    }
    return true;
}

int run(const QString& output_folder) {
    const QDir out(output_folder);
    const QString faces_folder = out.filePath(QStringLiteral("faces"));
    const QString alerts_folder = out.filePath(QStringLiteral("alerts"));
    if (!make_folder(faces_folder) || !make_folder(alerts_folder))
        return 1;

    const GalleryMoment at;
    const TimeSnapshot snapshot =
        TimeEngine::snapshot_at(at.year, at.month, at.day, at.hour, at.minute, at.second, 0);

    const QList<SheetSection> sections = {digital_section(snapshot), analog_section(snapshot)};
    if (!save_shots(sections, QDir(faces_folder)))
        return 1;
    const QString sheet_path = out.filePath(QStringLiteral("gallery.png"));
    if (!save_image(compose_sheet(sections, SHEET_CONTENT_WIDTH), sheet_path))
        return 1;

    // The size and HiDPI sheets hold many large faces; as JPEG on their opaque backdrop they
    // stay a fraction of the size of a PNG.
    QStringList written = {sheet_path};
    const struct {
        const char* file;
        QList<SheetSection> sections;
        int width;
    } sheets[] = {
        {"sizes-digital.jpg", {sizes_section(FaceKind::Digital, snapshot)}, SIZES_DIGITAL_WIDTH},
        {"sizes-analog.jpg", {sizes_section(FaceKind::Analog, snapshot)}, SIZES_ANALOG_WIDTH},
        {"hidpi.jpg", hidpi_sections(snapshot), HIDPI_SHEET_WIDTH},
    };
    for (const auto& sheet : sheets) {
        if (!save_shots(sheet.sections, QDir(faces_folder)))
            return 1;
        const QString path = out.filePath(QString::fromLatin1(sheet.file));
        if (!save_image(compose_sheet(sheet.sections, sheet.width), path))
            return 1;
        written.append(path);
    }

    const TimeSnapshot on_the_hour =
        TimeEngine::snapshot_at(at.year, at.month, at.day, at.hour, ALERT_MINUTE, ALERT_SECOND, 0);
    const QList<SheetSection> alerts = alert_sections(on_the_hour);
    if (!save_shots(alerts, QDir(alerts_folder)))
        return 1;
    const QString alerts_path = out.filePath(QStringLiteral("alerts.png"));
    if (!save_image(compose_sheet(alerts, ALERT_SHEET_CONTENT_WIDTH), alerts_path))
        return 1;

    written.append(alerts_path);
    for (const QString& path : written)
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
    return 0;
}

} // namespace
} // namespace velvix

int main(int argc, char** argv) {
    velvix::default_to_offscreen_platform();

    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders every Velvix face and alert style to PNG files and two contact "
                       "sheets."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("output-folder"),
                                 QStringLiteral("Where to write the pictures (default: gallery)."));
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        std::fprintf(stderr, "velvix_gallery: expected at most one output folder\n");
        return 2;
    }

    velvix::configure_application();
    return velvix::run(positional.isEmpty() ? QStringLiteral("gallery") : positional.first());
}
