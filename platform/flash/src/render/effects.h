#pragma once
// Filters and blend modes applied to off-screen layers.

#include "swf/effects.h"

#include <QImage>
#include <QPainter>

#include <vector>

namespace swf::render {

// Applies the filters in order to a premultiplied ARGB32 layer, which must
// already have room around the object for what they add (filterReach).
// `scale` is device pixels per stage pixel.
void applyFilters(QImage& layer, const std::vector<Filter>& filters, double scale);

// Draws a premultiplied layer with its top-left at `at` (device pixels) with
// a blend mode and an opacity, within the painter's clip.
void compositeLayer(QPainter& painter, const QPoint& at, const QImage& layer, BlendMode mode, double opacity);

}  // namespace swf::render
