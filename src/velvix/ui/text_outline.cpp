#include "velvix/ui/text_outline.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>
#include <fontconfig/fontconfig.h>
#include <memory>

namespace velvix {

namespace {

// The file fontconfig holds for a family and style, as the toolkit matched them; empty when it
// has none.
QString font_file(const QString& family, const QString& style) {
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family_utf8 = family.toUtf8();
    const QByteArray style_utf8 = style.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family_utf8.data()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style_utf8.data()));
    FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, wanted);
    QString file;
    if (found != nullptr) {
        for (int i = 0; i < found->nfont && file.isEmpty(); ++i) {
            FcChar8* path = nullptr;
            if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &path) == FcResultMatch)
                file = QString::fromUtf8(reinterpret_cast<const char*>(path));
        }
        FcFontSetDestroy(found);
    }
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return file;
}

// The font files' contents, read once: the time text is outlined every second, and a face
// made from bytes in memory costs far less than reading the file again.
class FontFiles {
public:
    const QByteArray& contents(const QString& family, const QString& style) {
        const QString key = family + QLatin1Char('\n') + style;
        auto found = m_contents.constFind(key);
        if (found == m_contents.constEnd()) {
            QByteArray data;
            QFile file(font_file(family, style));
            if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly))
                data = file.readAll();
            found = m_contents.insert(key, data);
        }
        return *found;
    }

private:
    QHash<QString, QByteArray> m_contents;
};

FontFiles& font_files() {
    static FontFiles files;
    return files;
}

// A face of its own for the font a glyph run was shaped with, at its pixel size; the run's own
// face where its file cannot be read.
QRawFont own_face(const QRawFont& shaped) {
    const QByteArray& data = font_files().contents(shaped.familyName(), shaped.styleName());
    if (data.isEmpty())
        return shaped;
    QRawFont own(data, shaped.pixelSize(), QFont::PreferNoHinting);
    return own.isValid() ? own : shaped;
}

} // namespace

QPainterPath text_outline(const QFont& font, const QRectF& box, const QString& text) {
    // The layout drawText makes for one left-aligned line: the line starts below the font's
    // leading, rounded up to a whole pixel, and the line is centred in the box.
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return {};
    }
    line.setLineWidth(box.width());
    const qreal top = std::ceil(QFontMetricsF(font).leading());
    line.setPosition(QPointF(0, top));
    layout.endLayout();
    const qreal height = top + line.ascent() + line.descent();
    const QPointF origin(box.left(), box.top() + (box.height() - height) / 2);

    QPainterPath outline;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont face = own_face(run.rawFont());
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            outline.addPath(face.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    }
    return outline;
}

} // namespace velvix
