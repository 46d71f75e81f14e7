#pragma once
// Character definitions and the dictionary of a loaded movie.
//
// The loader owns the tag stream. Definition tags of drawable characters
// (shapes, bitmaps, fonts, static and edit texts) are parsed by the character
// module (parseDrawableDefinition); sprites are the player's own
// CharacterDef subclass.

#include "pm/result.h"
#include "swf/reader.h"
#include "swf/types.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace swf {

enum class CharacterKind { Shape, Bitmap, Font, StaticText, EditText, Sprite };

class CharacterDef {
public:
    virtual ~CharacterDef() = default;
    virtual CharacterKind kind() const = 0;
    // Bounds in the character's own space, in twips (for a sprite: empty; the
    // player computes a clip's bounds from its children).
    virtual Rect bounds() const = 0;
    uint16_t id = 0;
};

// DefineEditText, as the player needs it: the variable the field shows, its
// first text and whether that text is HTML. The drawing side keeps the rest.
class EditTextDef : public CharacterDef {
public:
    CharacterKind kind() const override { return CharacterKind::EditText; }
    QString variableName;  // "" when not bound
    QString initialText;   // "" when the tag has none
    bool html = false;
    bool readOnly = true;
};

// The characters of one movie by id, and the JPEG tables (JPEGTables tag)
// that DefineBits bitmaps share.
struct Dictionary {
    int swfVersion = 10;
    QByteArray jpegTables;
    std::unordered_map<uint16_t, std::shared_ptr<CharacterDef>> characters;

    const CharacterDef* find(uint16_t id) const {
        auto it = characters.find(id);
        return it == characters.end() ? nullptr : it->second.get();
    }
};

// True for the tag codes parseDrawableDefinition handles: DefineShape (2),
// DefineShape2 (22), DefineShape3 (32), DefineShape4 (83), DefineBits (6),
// JPEGTables (8), DefineBitsJPEG2 (21), DefineBitsJPEG3 (35),
// DefineBitsLossless (20), DefineBitsLossless2 (36), DefineFont (10),
// DefineFontInfo (13), DefineFontInfo2 (62), DefineFont2 (48), DefineFont3 (75),
// DefineFontAlignZones (73), DefineFontName (88), DefineText (11),
// DefineText2 (33), DefineEditText (37).
bool isDrawableDefinitionTag(int tagCode);

// Parses one such tag into the dictionary (a new character, the JPEG tables,
// or extra information for an existing font). An error, naming the tag and
// the problem, for a malformed body; the dictionary is then unchanged. The
// caller may go on with the next tag.
pm::Status parseDrawableDefinition(int tagCode, Reader body, Dictionary& dictionary);

// A bitmap character made from a decoded picture: what loadMovie of a JPEG
// into a clip, and a ".jpg" given as the movie, show. Its bounds are the
// picture's size in pixels (times 20 twips), at the origin.
std::shared_ptr<CharacterDef> makeBitmapCharacter(const QImage& picture, uint16_t id);

}  // namespace swf
