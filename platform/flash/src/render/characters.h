#pragma once
// The renderer's own character types: what the definition tags of shapes,
// bitmaps, fonts and texts parse into, ready for drawing.

#include "swf/character.h"

#include <QImage>
#include <QPainterPath>

#include <vector>

namespace swf::render {

class BitmapDef : public CharacterDef {
public:
    CharacterKind kind() const override { return CharacterKind::Bitmap; }
    Rect bounds() const override {
        return {0, image.width() * 20.0, 0, image.height() * 20.0};
    }
    QImage image;  // Format_ARGB32_Premultiplied
};

}  // namespace swf::render
