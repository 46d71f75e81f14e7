// Fonts (DefineFont 1-3 and their info tags), static text (DefineText 1/2)
// and edit text fields (DefineEditText): layout and drawing.

#include "render/characters.h"
#include "render/htmltext.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace swf::render {

namespace {

// The space a Flash player keeps between a field's bounds and its text.
constexpr double kGutterTwips = 40;
// Used for an empty face and for "_sans", and added as a fallback family after any other face.
constexpr const char* kDefaultFamily = "Noto Sans CJK SC";

}  // namespace

// Each glyph outline, in font units, is scaled by run height over emSize, placed at the run's pen
// position, then mapped through the text's own matrix and world; height 240 with emSize 1024 gives
// scale 0.234. Runs without a font draw nothing.
void drawStaticText(QPainter& painter, const StaticTextDef& text, const QTransform& world, const ColorTransform& cx) {
    const QTransform base = text.matrix.toQTransform() * world;
    painter.setPen(Qt::NoPen);
    for (const TextGlyphRun& run : text.runs) {
        if (!run.font) continue;
        painter.setBrush((cx.isIdentity() ? run.color : cx.apply(run.color)).toQColor());
        const double scale = run.height / run.font->emSize;
        double x = run.x;
        for (const auto& [index, advance] : run.glyphs) {
            // An index outside the font's glyphs draws nothing but still moves the pen by its
            // advance.
            if (index >= 0 && index < static_cast<int>(run.font->glyphs.size())) {
                painter.setTransform(QTransform(scale, 0, 0, scale, x, run.y) * base);
                painter.drawPath(run.font->glyphs[index]);
            }
            x += advance;
        }
    }
}

namespace {

QString familyFor(const QString& name) {
    if (name.isEmpty() || name == QLatin1String("_sans")) return QString::fromLatin1(kDefaultFamily);
    if (name == QLatin1String("_serif")) return QStringLiteral("Noto Serif CJK SC");
    if (name == QLatin1String("_typewriter")) return QStringLiteral("Monospace");
    return name;
}

// Pixel size is the rounded format size but at least 1, so a size of 0.4 still gives 1. Hinting
// and kerning are turned off.
QFont deviceFont(const TextFormat& format) {
    QFont font;
    QStringList families;
    families << familyFor(format.face);
    if (families.front() != QLatin1String(kDefaultFamily)) families << QString::fromLatin1(kDefaultFamily);
    font.setFamilies(families);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(format.size))));
    font.setBold(format.bold);
    font.setItalic(format.italic);
    font.setUnderline(format.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

// Lays out and draws one paragraph with an embedded font's outlines: glyph
// advances from the font, words wrapped at spaces when the field wraps.
double drawOutlineParagraph(QPainter& painter, const EditTextFull& field, const FontDef& font, const Paragraph& para,
                            double top, double left, double width, const QTransform& world, const ColorTransform& cx) {
    struct Glyph {
        int index;
        double advance;
        const TextFormat* format;
        QChar ch;
    };
    std::vector<Glyph> glyphs;
    for (int i = 0; i < para.text.size(); ++i) {
        const TextFormat* format = &para.formatAt(i);
        const double scale = format->size / font.emSize;
        const int index = font.glyphFor(para.text.at(i).unicode());
        double advance = 0;
        // Advance comes from the font's advance table, else from the right edge of the glyph's
        // outline, else a third of the size for a character the font lacks.
        if (index >= 0 && index < static_cast<int>(font.advances.size())) advance = font.advances[index] * scale;
        else if (index >= 0) advance = font.glyphs[index].boundingRect().right() * scale;
        else advance = format->size / 3;
        glyphs.push_back({index, advance, format, para.text.at(i)});
    }
    // Break into lines.
    std::vector<std::pair<size_t, size_t>> lines;
    size_t start = 0;
    // The lines.empty() test makes an empty paragraph still yield one empty line, so it takes up a
    // line's height.
    while (start < glyphs.size() || lines.empty()) {
        size_t end = start;
        double x = start == 0 ? field.indent : 0;
        size_t lastSpace = SIZE_MAX;
        while (end < glyphs.size()) {
            // end > start puts at least one glyph on each line, so a glyph wider than the field
            // still moves on instead of looping forever.
            if (field.wordWrap && x + glyphs[end].advance > width && end > start) break;
            if (glyphs[end].ch == QLatin1Char(' ')) lastSpace = end;
            x += glyphs[end].advance;
            ++end;
        }
        // When wrapping cut a line short, the break moves back to just after its last space. For
        // "ab cd" broken before "d", the lines become "ab " and "cd".
        if (end < glyphs.size() && lastSpace != SIZE_MAX && lastSpace >= start) end = lastSpace + 1;
        lines.emplace_back(start, end);
        // Because of the end > start test, an empty line only happens when the paragraph has no
        // glyphs.
        if (end == start) break;
        start = end;
    }
    double y = top;
    for (const auto& [from, to] : lines) {
        // A line is as tall as its largest format size, but never smaller than the field's font
        // height.
        double lineWidth = 0, size = field.fontHeight;
        for (size_t i = from; i < to; ++i) {
            lineWidth += glyphs[i].advance;
            size = std::max(size, glyphs[i].format->size);
        }
        // A font with no ascent or descent uses 80% and 20% of the size.
        const double ascent = font.ascent > 0 ? font.ascent * size / font.emSize : size * 0.8;
        const double descent = font.descent > 0 ? font.descent * size / font.emSize : size * 0.2;
        double x = left + (from == 0 ? field.indent : 0);
        // The indent only applies to the paragraph's first line. Align 1 adds all the free space
        // (right), 2 adds half (centre), and any other value starts at the left.
        const double free = width - lineWidth - (from == 0 ? field.indent : 0);
        if (para.align == 1) x += free;
        else if (para.align == 2) x += free / 2;
        for (size_t i = from; i < to; ++i) {
            const Glyph& g = glyphs[i];
            if (g.index >= 0) {
                const double scale = g.format->size / font.emSize;
                painter.setBrush((cx.isIdentity() ? g.format->color : cx.apply(g.format->color)).toQColor());
                // The baseline sits ascent below the line's top.
                painter.setTransform(QTransform(scale, 0, 0, scale, x, y + ascent) * world);
                painter.drawPath(font.glyphs[g.index]);
            }
            x += g.advance;
        }
        // The returned y lies below the last line plus leading, ready for the next paragraph.
        y += ascent + descent + field.leading;
    }
    return y;
}

}  // namespace

// Draws the border if set, then lays out the paragraphs top to bottom inside the bounds, inset by
// the gutter and margins and clipped to the bounds. Embedded outlines are used when the field asks
// for them and its font has glyphs; otherwise device fonts go through QTextLayout.
void drawEditText(QPainter& painter, const EditTextFull& field, const QString& text, const QTransform& world,
                  const ColorTransform& cx) {
    const QRectF box = field.fieldBounds.toQRectF();
    painter.setTransform(world);
    if (field.border) {
        const QColor white =
            (cx.isIdentity() ? Rgba{255, 255, 255, 255} : cx.apply(Rgba{255, 255, 255, 255})).toQColor();
        const QColor black = (cx.isIdentity() ? Rgba{0, 0, 0, 255} : cx.apply(Rgba{0, 0, 0, 255})).toQColor();
        // No transform, translation or scaling keeps the box axis-aligned; rotation or shear goes
        // to the polygon branch.
        if (world.type() <= QTransform::TxScale) {
            // Axis-aligned: a white box and a one-pixel frame traced from the
            // top-left corner clockwise, each side covering the pixels from
            // its start corner up to (not including) its end corner, and the
            // corners on the pixel grid.
            const QPointF topLeft = world.map(box.topLeft()), bottomRight = world.map(box.bottomRight());
            // Corners at x 10.4 and 50.6 give x0 10 and x1 51. The white box covers columns 10 to
            // 50, and the frame's right side lies on column 51.
            const int x0 = static_cast<int>(std::lround(std::min(topLeft.x(), bottomRight.x())));
            const int x1 = static_cast<int>(std::lround(std::max(topLeft.x(), bottomRight.x())));
            const int y0 = static_cast<int>(std::lround(std::min(topLeft.y(), bottomRight.y())));
            const int y1 = static_cast<int>(std::lround(std::max(topLeft.y(), bottomRight.y())));
            // The fills below are in device pixels, so the world transform is cleared.
            painter.resetTransform();
            painter.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), white);
            painter.fillRect(QRect(x0, y0, x1 - x0 + 1, 1), black);  // top, both corners
            painter.fillRect(QRect(x1, y0, 1, y1 - y0), black);      // right
            painter.fillRect(QRect(x0, y1, x1 - x0, 1), black);      // bottom
            painter.fillRect(QRect(x0, y0, 1, y1 - y0 + 1), black);  // left
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(white);
            painter.drawRect(box);
            // The transform is cleared before the frame so the one-pixel pen is not scaled by
            // world.
            painter.resetTransform();
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(black, 1));
            painter.drawPolygon(world.map(QPolygonF(box)));
        }
        // The text below is placed in field coordinates again.
        painter.setTransform(world);
    }
    // The border is drawn even when there is no text.
    if (text.isEmpty()) return;
    TextFormat base;
    // With no font the face stays empty, which familyFor maps to the default family.
    base.face = field.font ? field.font->name : QString();
    base.size = field.fontHeight;
    base.color = field.color;
    base.bold = field.font && field.font->bold;
    base.italic = field.font && field.font->italic;
    std::vector<Paragraph> paragraphs =
        field.html ? parseHtmlText(text, base, field.align) : plainParagraphs(text, base, field.align);
    // fill keeps each paragraph's length, so format spans still line up with the starred text.
    if (field.password)
        for (Paragraph& p : paragraphs) p.text.fill(QLatin1Char('*'));
    const double left = box.left() + kGutterTwips + field.leftMargin;
    // The width is kept at 0 or more when the margins exceed the box.
    const double width = std::max(0.0, box.width() - 2 * kGutterTwips - field.leftMargin - field.rightMargin);
    double y = box.top() + kGutterTwips;
    painter.save();
    // save and restore stop the clip to the bounds from outlasting this call.
    painter.setClipRect(box, Qt::IntersectClip);
    const bool outlines = field.useOutlines && field.font && !field.font->glyphs.empty();
    for (const Paragraph& para : paragraphs) {
        if (outlines) {
            painter.setPen(Qt::NoPen);
            y = drawOutlineParagraph(painter, field, *field.font, para, y, left, width, world, cx);
            continue;
        }
        // The layout's default font comes from the first span, or from the base format when there
        // are no spans.
        QTextLayout layout(para.text, deviceFont(para.formats.empty() ? base : para.formats.front().format));
        QList<QTextLayout::FormatRange> ranges;
        for (const FormatSpan& span : para.formats) {
            QTextLayout::FormatRange range;
            range.start = span.start;
            range.length = span.length;
            range.format.setFont(deviceFont(span.format));
            range.format.setForeground((cx.isIdentity() ? span.format.color : cx.apply(span.format.color)).toQColor());
            ranges.append(range);
        }
        layout.setFormats(ranges);
        QTextOption option;
        // Words are broken mid-word only when a single word is wider than the line.
        option.setWrapMode(field.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        option.setAlignment(para.align == 1   ? Qt::AlignRight
                            : para.align == 2 ? Qt::AlignHCenter
                            : para.align == 3 ? Qt::AlignJustify
                                              : Qt::AlignLeft);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        bool first = true;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            const double indent = first ? field.indent : 0;
            // The width is kept at least 1, since width may be 0.
            line.setLineWidth(std::max(1.0, width - indent));
            // Positions are relative to the box top, because the layout is drawn with its origin
            // at (left, box.top()).
            line.setPosition(QPointF(indent, y - box.top()));
            y += line.height() + field.leading;
            first = false;
        }
        layout.endLayout();
        // An empty paragraph still moves y down by one line of the base font plus leading.
        if (para.text.isEmpty()) y += QFontMetricsF(deviceFont(base)).height() + field.leading;
        painter.setTransform(world);
        // The pen colours text that no span covers; spans set their own foreground.
        painter.setPen((cx.isIdentity() ? base.color : cx.apply(base.color)).toQColor());
        layout.draw(&painter, QPointF(left, box.top()));
    }
    painter.restore();
}

}  // namespace swf::render
