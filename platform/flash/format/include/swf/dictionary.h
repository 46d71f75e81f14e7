#pragma once
// Character definitions and the dictionary of a loaded movie: what every
// part of the engine shares. Drawable characters are the types of
// swf/definitions.h; sprites are the movie's own (swf/movie.h).

#include "swf/types.h"

#include <QByteArray>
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

}  // namespace swf
