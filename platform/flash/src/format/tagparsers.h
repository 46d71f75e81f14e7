#pragma once
// The parsers of the drawable definition tags, one per family; the loader
// reaches them through parseDrawableDefinition.

#include "swf/character.h"
#include "swf/definitions.h"
#include "swf/reader.h"

namespace swf {

// Parses the shape records of a SHAPE or SHAPEWITHSTYLE (the reader positioned
// at the style arrays, or at the bit counts when `withStyles` is false, in
// which case fill style 1 is a single solid fill, as glyphs use).
pm::Status parseShapeRecords(Reader& in, int shapeVersion, bool withStyles, const Dictionary& dictionary,
                             ShapeDef& shape);

// Parsers (one per tag family).
pm::Status parseShapeTag(int tagCode, Reader& in, Dictionary& dictionary);
pm::Status parseBitmapTag(int tagCode, Reader& in, Dictionary& dictionary);
pm::Status parseFontTag(int tagCode, Reader& in, Dictionary& dictionary);
pm::Status parseTextTag(int tagCode, Reader& in, Dictionary& dictionary);
pm::Status parseEditTextTag(Reader& in, Dictionary& dictionary);

}  // namespace swf
