#pragma once
// The renderer's view of the drawable characters (swf/definitions.h, made by
// the loader) and its text drawing.

#include "swf/definitions.h"
#include "swf/render.h"

#include <QPainter>

namespace swf::render {

using swf::applyColorTransform;
using swf::BitmapDef;
using swf::EditTextFull;
using swf::FillStyle;
using swf::FontDef;
using swf::GradientStop;
using swf::kMaxBitmapPixels;
using swf::LineStyle;
using swf::ShapeDef;
using swf::ShapeLayer;
using swf::StaticTextDef;
using swf::TextGlyphRun;

// Text drawing (text.cpp).
void drawStaticText(QPainter& painter, const StaticTextDef& text, const QTransform& world, const ColorTransform& cx);
void drawEditText(QPainter& painter, const EditTextFull& field, const QString& text, const QTransform& world,
                  const ColorTransform& cx);

}  // namespace swf::render
