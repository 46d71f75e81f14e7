#pragma once
// Filters and blend modes applied to off-screen layers.

#include "swf/effects.h"

#include <QImage>
#include <QPainter>

#include <vector>

namespace swf {

// How far a list of filters can reach beyond the object's drawn pixels, in
// device pixels, when one stage pixel is `scale` device pixels (at most
// kMaxFilterReach).
double filterReach(const std::vector<Filter>& filters, double scale);

}  // namespace swf

namespace swf::render {

// Applies the filters in order to a premultiplied ARGB32 layer, which must
// already have room around the object for what they add (filterReach).
// `scale` is device pixels per stage pixel.
void applyFilters(QImage& layer, const std::vector<Filter>& filters, double scale);

// Blurs every channel of a premultiplied layer with boxes of the given
// widths in pixels, `passes` times.
void blurLayer(QImage& layer, int boxX, int boxY, int passes);

// The coloured, blurred outer shadow or glow of a layer's content (not
// moved by the filter's distance), with boxes of the given widths in pixels.
QImage outerShadow(const QImage& layer, const Filter& filter, int boxX, int boxY);

// Draws a premultiplied layer with its top-left at `at` (device pixels) with
// a blend mode and an opacity, within the painter's clip.
void compositeLayer(QPainter& painter, const QPoint& at, const QImage& layer, BlendMode mode, double opacity);

}  // namespace swf::render
