// Parsing of the drawable definition tags into the dictionary.

#include "render/characters.h"

namespace swf {

// Accepts exactly the tag codes that parseDrawableDefinition handles. The two switches must list
// the same codes, or an accepted tag reaches the error case there.
bool isDrawableDefinitionTag(int tagCode) {
    switch (tagCode) {
    case 2: case 22: case 32: case 83:   // DefineShape 1-4
    case 6: case 8: case 21: case 35:    // DefineBits, JPEGTables, DefineBitsJPEG2/3
    case 20: case 36:                    // DefineBitsLossless 1/2
    case 10: case 13: case 62: case 48: case 75: case 73: case 88:  // fonts
    case 11: case 33:                    // DefineText 1/2
    case 37:                             // DefineEditText
        return true;
    default:
        return false;
    }
}

pm::Status parseDrawableDefinition(int tagCode, Reader body, Dictionary& dictionary) {
    switch (tagCode) {
    case 8:
        // The whole body is kept on the dictionary as shared JPEG tables rather than as a
        // character, and success is returned.
        dictionary.jpegTables = body.bytes(body.remaining());
        return {};
    case 2: case 22: case 32: case 83:
        return render::parseShapeTag(tagCode, body, dictionary);
    case 6: case 21: case 35: case 20: case 36:
        return render::parseBitmapTag(tagCode, body, dictionary);
    case 10: case 13: case 62: case 48: case 75: case 73: case 88:
        return render::parseFontTag(tagCode, body, dictionary);
    case 11: case 33:
        return render::parseTextTag(tagCode, body, dictionary);
    case 37:
        return render::parseEditTextTag(body, dictionary);
    default:
        return pm::makeError(QStringLiteral("tag %1 is not a drawable definition").arg(tagCode));
    }
}

// Wraps a picture as a bitmap character with the given id. It is converted to premultiplied
// ARGB32, the format the layer effects read.
std::shared_ptr<CharacterDef> makeBitmapCharacter(const QImage& picture, uint16_t id) {
    auto bitmap = std::make_shared<render::BitmapDef>();
    bitmap->id = id;
    bitmap->image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return bitmap;
}

}  // namespace swf
