#pragma once
// Parsing of the definition tags of drawable characters into the dictionary.
//
// The loader owns the tag stream. Definition tags of drawable characters
// (shapes, bitmaps, fonts, static and edit texts) are parsed here
// (parseDrawableDefinition) into the types of swf/definitions.h; sprites are
// the movie's own CharacterDef subclass.

#include "pm/result.h"
#include "swf/dictionary.h"
#include "swf/reader.h"

#include <QImage>

#include <cstdint>
#include <memory>

namespace swf {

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
