// Parsing of the drawable definition tags into the dictionary.

#include "format/tagparsers.h"

#include "swf/codes.h"

namespace swf {

namespace {

// The drawable definition tags, by family.
bool isShapeTag(int c) {
    return c == code::kDefineShape || c == code::kDefineShape2 || c == code::kDefineShape3 || c == code::kDefineShape4;
}
bool isBitmapTag(int c) {
    return c == code::kDefineBits || c == code::kDefineBitsJpeg2 || c == code::kDefineBitsJpeg3 ||
           c == code::kDefineBitsLossless || c == code::kDefineBitsLossless2;
}
bool isFontTag(int c) {
    return c == code::kDefineFont || c == code::kDefineFontInfo || c == code::kDefineFontInfo2 ||
           c == code::kDefineFont2 || c == code::kDefineFont3 || c == code::kDefineFontAlignZones ||
           c == code::kDefineFontName;
}
bool isTextTag(int c) { return c == code::kDefineText || c == code::kDefineText2; }

}  // namespace

// Accepts exactly the tags parseDrawableDefinition dispatches, so a tag passing this test never
// reaches its final error.
bool isDrawableDefinitionTag(int tagCode) {
    return isShapeTag(tagCode) || isBitmapTag(tagCode) || isFontTag(tagCode) || isTextTag(tagCode) ||
           tagCode == code::kJpegTables || tagCode == code::kDefineEditText;
}

// `body` is taken by value, so the parsers' reads move this copy's position and not the caller's
// reader.
pm::Status parseDrawableDefinition(int tagCode, Reader body, Dictionary& dictionary) {
    if (tagCode == code::kJpegTables) {
        // The tables are only kept; DefineBits tags read them later, and a second JPEGTables tag
        // replaces the first.
        dictionary.jpegTables = body.bytes(body.remaining());
        return {};
    }
    if (isShapeTag(tagCode)) return parseShapeTag(tagCode, body, dictionary);
    if (isBitmapTag(tagCode)) return parseBitmapTag(tagCode, body, dictionary);
    if (isFontTag(tagCode)) return parseFontTag(tagCode, body, dictionary);
    if (isTextTag(tagCode)) return parseTextTag(tagCode, body, dictionary);
    if (tagCode == code::kDefineEditText) return parseEditTextTag(body, dictionary);
    return pm::makeError(QStringLiteral("tag %1 is not a drawable definition").arg(tagCode));
}

// Wraps a picture made outside tag parsing as a bitmap character in the same premultiplied ARGB32
// format as parsed bitmaps; the dictionary is not touched.
std::shared_ptr<CharacterDef> makeBitmapCharacter(const QImage& picture, uint16_t id) {
    auto bitmap = std::make_shared<BitmapDef>();
    bitmap->id = id;
    bitmap->image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return bitmap;
}

}  // namespace swf
