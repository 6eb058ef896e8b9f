#include "velvix/faces/text_outline.h"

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

// The faces of their own, one per font file and pixel size, opened once: the time text is
// outlined every second, and opening a face from the file costs more than outlining the text.
class OwnFaces {
public:
    // A face of its own for the font a glyph run was shaped with, at its pixel size; the run's
    // own face where its file cannot be read.
    QRawFont face_for(const QRawFont& shaped) {
        const QString file_key = shaped.familyName() + QLatin1Char('\n') + shaped.styleName();
        const QString face_key = file_key + QLatin1Char('\n') + QString::number(shaped.pixelSize());
        if (const auto found = m_faces.constFind(face_key); found != m_faces.constEnd())
            return found->isValid() ? *found : shaped;
        auto data = m_files.constFind(file_key);
        if (data == m_files.constEnd()) {
            QByteArray bytes;
            QFile file(font_file(shaped.familyName(), shaped.styleName()));
            if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            data = m_files.insert(file_key, bytes);
        }
        QRawFont own;
        if (!data->isEmpty())
            own = QRawFont(*data, shaped.pixelSize(), QFont::PreferNoHinting);
        m_faces.insert(face_key, own);
        return own.isValid() ? own : shaped;
    }

private:
    QHash<QString, QByteArray> m_files;
    QHash<QString, QRawFont> m_faces;
};

OwnFaces& own_faces() {
    static OwnFaces faces;
    return faces;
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
        const QRawFont face = own_faces().face_for(run.rawFont());
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            outline.addPath(face.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    }
    return outline;
}

} // namespace velvix
