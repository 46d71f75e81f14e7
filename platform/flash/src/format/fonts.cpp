// Fonts (DefineFont 1-3 and their info tags), static text (DefineText 1/2)
// and edit text fields (DefineEditText): parsing into the dictionary.

#include "format/tagparsers.h"

#include "swf/codes.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// The cap on the glyphs of one DefineText summed over all its records.
constexpr int kMaxGlyphs = 65535;

// Gives null both when the id is absent and when it names something other than a font. Text tags
// store that null; DefineFontInfo treats it as an error.
std::shared_ptr<FontDef> findFont(Dictionary& dictionary, uint16_t id) {
    auto it = dictionary.characters.find(id);
    if (it == dictionary.characters.end() || it->second->kind() != CharacterKind::Font) return nullptr;
    return std::static_pointer_cast<FontDef>(it->second);
}

QString decodeName(const QByteArray& raw, int swfVersion) {
    QByteArray name = raw;
    while (name.endsWith('\0')) name.chop(1);
    return Reader(name).string(swfVersion);  // the string reader stops at the end
}

// Reads the glyph shapes of DefineFont/DefineFont2/3, given the offsets from
// the start of the offset table.
pm::Status readGlyphs(Reader& in, size_t tableStart, const std::vector<uint32_t>& offsets, uint32_t end,
                      const Dictionary& dictionary, FontDef& font) {
    // Glyph i spans offsets[i] up to offsets[i + 1], and the last one spans up to `end`, all
    // counted from tableStart. Example: offsets {8, 20, 20} with end 30 give bytes 8..20, an empty
    // glyph, then 20..30.
    for (size_t i = 0; i < offsets.size(); ++i) {
        const uint32_t from = offsets[i];
        const uint32_t to = i + 1 < offsets.size() ? offsets[i + 1] : end;
        // Both ends are checked against the whole tag, so a glyph may lie anywhere in it but never
        // outside.
        if (to < from || tableStart + to > in.size())
            return pm::makeError(QStringLiteral("glyph %1 lies outside the tag").arg(i));
        // current() - position() is the start of the tag's data, so this reader covers the glyph's
        // bytes directly.
        Reader glyphReader(in.current() - in.position() + tableStart + from, to - from);
        ShapeDef glyph;
        QPainterPath path;
        if (to > from) {
            pm::Status st = parseShapeRecords(glyphReader, 1, false, dictionary, glyph);
            if (!st) return pm::makeError(QStringLiteral("glyph %1: %2").arg(i).arg(st.error()));
            path = glyph.outline();
            path.setFillRule(Qt::OddEvenFill);
        }
        // An empty glyph still gets an empty path, so glyph indices stay aligned with the code
        // table.
        font.glyphs.push_back(std::move(path));
    }
    return {};
}

pm::Status parseDefineFont(Reader& in, Dictionary& dictionary) {
    auto font = std::make_shared<FontDef>();
    font->id = in.u16();
    const size_t tableStart = in.position();
    const uint16_t first = in.u16();
    if (in.overflow()) return pm::makeError(QStringLiteral("DefineFont: truncated"));
    // The first offset also tells the table's length, at 2 bytes per offset: first = 10 means 5
    // glyphs, so 4 more offsets follow.
    const int count = first / 2;
    std::vector<uint32_t> offsets{first};
    for (int i = 1; i < count; ++i) offsets.push_back(in.u16());
    if (in.overflow()) return pm::makeError(QStringLiteral("DefineFont %1: truncated offsets").arg(font->id));
    // A first offset of 0 or 1 means no glyphs.
    if (count == 0) offsets.clear();
    pm::Status st =
        readGlyphs(in, tableStart, offsets, static_cast<uint32_t>(in.size() - tableStart), dictionary, *font);
    if (!st) return pm::makeError(QStringLiteral("DefineFont %1: %2").arg(font->id).arg(st.error()));
    dictionary.characters[font->id] = font;
    return {};
}

pm::Status parseDefineFont23(int tagCode, Reader& in, Dictionary& dictionary) {
    auto font = std::make_shared<FontDef>();
    font->id = in.u16();
    const uint8_t flags = in.u8();
    const bool hasLayout = flags & code::kFontHasLayout, wideOffsets = flags & code::kFontWideOffsets,
               wideCodes = flags & code::kFontWideCodes;
    font->italic = flags & code::kFontItalic;
    font->bold = flags & code::kFontBold;
    in.u8();  // language
    const int nameLength = in.u8();
    font->name = decodeName(in.bytes(nameLength), dictionary.swfVersion);
    const int count = in.u16();
    if (in.overflow())
        return pm::makeError(QStringLiteral("DefineFont%1: truncated").arg(tagCode == code::kDefineFont2 ? 2 : 3));
    // Font3 glyph coordinates are on a grid 20 times finer than Font2's: 20480 units per em
    // against 1024.
    font->emSize = tagCode == code::kDefineFont3 ? 20480 : 1024;
    const size_t tableStart = in.position();
    std::vector<uint32_t> offsets;
    for (int i = 0; i < count; ++i) offsets.push_back(wideOffsets ? in.u32() : in.u16());
    // The code-table offset is read whenever there are glyphs or bytes left; a font with no glyphs
    // and nothing after the count gets 0.
    const uint32_t codeTableOffset = count > 0 || in.remaining() > 0 ? (wideOffsets ? in.u32() : in.u16()) : 0;
    if (in.overflow())
        return pm::makeError(QStringLiteral("DefineFont%1 %2: truncated offsets")
                                 .arg(tagCode == code::kDefineFont2 ? 2 : 3)
                                 .arg(font->id));
    // The code table starts where the last glyph ends.
    pm::Status st = readGlyphs(in, tableStart, offsets, codeTableOffset, dictionary, *font);
    if (!st)
        return pm::makeError(QStringLiteral("DefineFont%1 %2: %3")
                                 .arg(tagCode == code::kDefineFont2 ? 2 : 3)
                                 .arg(font->id)
                                 .arg(st.error()));
    if (count > 0) {
        // Seeks past the glyph shapes to the code table; there is one code per glyph, 16-bit when
        // wideCodes is set and 8-bit otherwise.
        in.seek(tableStart + codeTableOffset);
        for (int i = 0; i < count; ++i) font->codes.push_back(wideCodes ? in.u16() : in.u8());
        // The layout gives ascent, descent and leading, then one advance per glyph.
        if (hasLayout) {
            font->ascent = in.u16();
            font->descent = in.u16();
            font->leading = in.s16();
            for (int i = 0; i < count; ++i) font->advances.push_back(in.s16());
            // Glyph bounds and kerning are not needed for drawing.
        }
        if (in.overflow())
            return pm::makeError(QStringLiteral("DefineFont%1 %2: truncated code table")
                                     .arg(tagCode == code::kDefineFont2 ? 2 : 3)
                                     .arg(font->id));
    }
    dictionary.characters[font->id] = font;
    return {};
}

// Adds a name, style flags and a code table to a font defined by an earlier tag; if that font is
// absent, the tag is an error.
pm::Status parseFontInfo(int tagCode, Reader& in, Dictionary& dictionary) {
    const uint16_t id = in.u16();
    const int nameLength = in.u8();
    const QByteArray name = in.bytes(nameLength);
    const uint8_t flags = in.u8();
    if (tagCode == code::kDefineFontInfo2) in.u8();  // language
    if (in.overflow()) return pm::makeError(QStringLiteral("DefineFontInfo: truncated"));
    auto font = findFont(dictionary, id);
    if (!font) return pm::makeError(QStringLiteral("DefineFontInfo: no font %1").arg(id));
    // DefineFontInfo2 codes are always 16-bit; DefineFontInfo uses 16-bit codes only when its flag
    // says so.
    const bool wide = tagCode == code::kDefineFontInfo2 || (flags & code::kFontInfoWideCodes);
    std::vector<char32_t> codes;
    // Reads at most one code per glyph and stops at the tag's end. A short table leaves the later
    // glyphs without codes, and glyphFor never finds them.
    for (size_t i = 0; i < font->glyphs.size() && !in.atEnd(); ++i) codes.push_back(wide ? in.u16() : in.u8());
    if (in.overflow()) return pm::makeError(QStringLiteral("DefineFontInfo %1: truncated code table").arg(id));
    // The font is changed only after every read has succeeded, so a truncated tag leaves it as it
    // was.
    font->name = decodeName(name, dictionary.swfVersion);
    font->italic = flags & code::kFontInfoItalic;
    font->bold = flags & code::kFontInfoBold;
    font->codes = std::move(codes);
    return {};
}

}  // namespace

// A linear search that gives the first glyph with this code, or -1 if no glyph has it.
int FontDef::glyphFor(char32_t code) const {
    for (size_t i = 0; i < codes.size() && i < glyphs.size(); ++i)
        if (codes[i] == code) return static_cast<int>(i);
    return -1;
}

pm::Status parseFontTag(int tagCode, Reader& in, Dictionary& dictionary) {
    switch (tagCode) {
    case code::kDefineFont:
        return parseDefineFont(in, dictionary);
    case code::kDefineFont2:
    case code::kDefineFont3:
        return parseDefineFont23(tagCode, in, dictionary);
    case code::kDefineFontInfo:
    case code::kDefineFontInfo2:
        return parseFontInfo(tagCode, in, dictionary);
    default:
        return {};  // alignment zones and font names change nothing drawn
    }
}

// Each record starts with a flag byte. Font, colour and height carry over to later records, and x
// keeps the pen position after the last advance unless a record sets it. Example: x = 100 with
// advances 50 and 60 leaves x = 210 for the next record.
pm::Status parseTextTag(int tagCode, Reader& in, Dictionary& dictionary) {
    auto text = std::make_shared<StaticTextDef>();
    text->id = in.u16();
    text->textBounds = in.rect();
    text->matrix = in.matrix();
    const int glyphBits = in.u8();
    const int advanceBits = in.u8();
    // The bit widths of glyph indices and advances may not exceed 32.
    if (in.overflow() || glyphBits > 32 || advanceBits > 32)
        return pm::makeError(QStringLiteral("DefineText: truncated header"));
    TextGlyphRun style;
    double x = 0, y = 0;
    size_t total = 0;
    while (true) {
        const uint8_t head = in.u8();
        if (in.overflow()) return pm::makeError(QStringLiteral("DefineText %1: records end early").arg(text->id));
        // A zero flag byte ends the records.
        if (head == 0) break;
        if (head & code::kTextHasFont) {
            const uint16_t fontId = in.u16();
            // An unknown font id leaves the run with a null font rather than failing the tag.
            style.font = findFont(dictionary, fontId);
        }
        if (head & code::kTextHasColor) style.color = tagCode == code::kDefineText2 ? in.rgba() : in.rgb();
        if (head & code::kTextHasXOffset) x = in.s16();
        if (head & code::kTextHasYOffset) y = in.s16();
        // The height follows the offsets and is present only together with a font.
        if (head & code::kTextHasFont) style.height = in.u16();
        const int count = in.u8();
        TextGlyphRun run = style;
        run.x = x;
        run.y = y;
        for (int i = 0; i < count; ++i) {
            const int index = static_cast<int>(in.ubits(glyphBits));
            const double advance = in.sbits(advanceBits);
            run.glyphs.emplace_back(index, advance);
            x += advance;
        }
        // Each record's glyph entries are bit-packed, so the next record starts at the next whole
        // byte.
        in.align();
        if (in.overflow()) return pm::makeError(QStringLiteral("DefineText %1: records end early").arg(text->id));
        total += count;
        // The count is checked after each record, so one record may overshoot the cap before the
        // tag is refused.
        if (total > kMaxGlyphs) return pm::makeError(QStringLiteral("DefineText %1: too many glyphs").arg(text->id));
        text->runs.push_back(std::move(run));
    }
    dictionary.characters[text->id] = text;
    return {};
}

pm::Status parseEditTextTag(Reader& in, Dictionary& dictionary) {
    auto field = std::make_shared<EditTextFull>();
    field->id = in.u16();
    field->fieldBounds = in.rect();
    const uint8_t f1 = in.u8(), f2 = in.u8();
    const bool hasText = f1 & code::kEditHasText;
    field->wordWrap = f1 & code::kEditWordWrap;
    field->multiline = f1 & code::kEditMultiline;
    field->password = f1 & code::kEditPassword;
    field->readOnly = f1 & code::kEditReadOnly;
    const bool hasColor = f1 & code::kEditHasTextColor, hasMaxLength = f1 & code::kEditHasMaxLength,
               hasFont = f1 & code::kEditHasFont;
    const bool hasFontClass = f2 & code::kEditHasFontClass;
    field->autoSize = f2 & code::kEditAutoSize;
    const bool hasLayout = f2 & code::kEditHasLayout;
    field->noSelect = f2 & code::kEditNoSelect;
    field->border = f2 & code::kEditBorder;
    field->html = f2 & code::kEditHtml;
    field->useOutlines = f2 & code::kEditUseOutlines;
    // The optional fields follow the flag bytes in this fixed order, each present only when its
    // flag is set; an unknown font id gives a null font.
    if (hasFont) field->font = findFont(dictionary, in.u16());
    if (hasFontClass) field->fontClass = in.string(dictionary.swfVersion);
    if (hasFont || hasFontClass) field->fontHeight = in.u16();
    if (hasColor) field->color = in.rgba();
    if (hasMaxLength) field->maxLength = in.u16();
    if (hasLayout) {
        // Alignment values above 3 are stored as 3.
        field->align = std::min<int>(in.u8(), 3);
        field->leftMargin = in.u16();
        field->rightMargin = in.u16();
        field->indent = in.u16();
        field->leading = in.s16();
    }
    // The variable name is always present, even when it is empty; the initial text follows only
    // with its flag.
    field->variableName = in.string(dictionary.swfVersion);
    if (hasText) field->initialText = in.string(dictionary.swfVersion);
    if (in.overflow()) return pm::makeError(QStringLiteral("DefineEditText %1: truncated").arg(field->id));
    dictionary.characters[field->id] = field;
    return {};
}

}  // namespace swf
