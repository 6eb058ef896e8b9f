#pragma once

class QFont;
class QPainterPath;
class QRectF;
class QString;

namespace velvix {

// The outline of `text` in `font`, laid out as drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
// text) lays it out, so that filling it with the pen's colour draws what drawText draws.
//
// The toolkit draws glyphs this large from their outlines, which it takes from one FreeType face
// shared by every size of a font file. Rendering a small glyph leaves its sub-pixel offset on
// that face, and every outline taken from it afterwards is moved by that offset: up to a font
// unit, which at these sizes is 12 to 30 levels on an antialiased edge. Which offset is left
// depends on what text was drawn last, so two paints of the same time could differ. The
// outlines here come from a face of the file opened for them alone, which nothing else moves.
QPainterPath text_outline(const QFont& font, const QRectF& box, const QString& text);

} // namespace velvix
