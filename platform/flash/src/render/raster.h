#pragma once
// Exact rasterisation without anti-aliasing, as a Flash player does at low
// quality: a pixel belongs to a shape when its centre lies inside the shape's
// outline, with curves cut into straight segments first.

#include <QPainterPath>
#include <QRegion>
#include <QTransform>

namespace swf::render {

// The pixels whose centres (x + 0.5, y + 0.5) lie inside `path` (in its own
// units, mapped to device pixels by `toDevice`) under the path's fill rule,
// limited to `clip`.
QRegion rasterizePath(const QPainterPath& path, const QTransform& toDevice, const QRect& clip);

}  // namespace swf::render
