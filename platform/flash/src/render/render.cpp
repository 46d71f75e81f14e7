// Drawing of a RenderNode tree with QPainter.

#include "render/characters.h"
#include "swf/render.h"

#include <algorithm>

namespace swf {

namespace {

void drawNode(QPainter& painter, const RenderNode& node, const QTransform& parent) {
    if (!node.visible) return;
    const QTransform world = node.matrix.toQTransform() * parent;
    if (node.character) {
        if (node.character->kind() == CharacterKind::Bitmap) {
            const auto* bitmap = static_cast<const render::BitmapDef*>(node.character);
            painter.setTransform(QTransform::fromScale(20, 20) * world);
            painter.drawImage(QPointF(0, 0), bitmap->image);
        }
        return;
    }
    for (const RenderNode& child : node.children) drawNode(painter, child, world);
}

}  // namespace

void renderStage(QPainter& painter, const QRect& target, const Stage& stage, const RenderNode& root,
                 Quality quality) {
    painter.save();
    painter.fillRect(target, stage.background.toQColor());
    const double w = stage.frame.xMax - stage.frame.xMin, h = stage.frame.yMax - stage.frame.yMin;
    if (w > 0 && h > 0 && !target.isEmpty()) {
        const double scale = std::min(target.width() / w, target.height() / h);
        const double ox = target.x() + (target.width() - w * scale) / 2;
        const double oy = target.y() + (target.height() - h * scale) / 2;
        const QTransform stageTransform(scale, 0, 0, scale, ox - stage.frame.xMin * scale,
                                        oy - stage.frame.yMin * scale);
        painter.setRenderHint(QPainter::Antialiasing, quality == Quality::High);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, quality == Quality::High);
        painter.setClipRect(QRectF(ox, oy, w * scale, h * scale));
        drawNode(painter, root, stageTransform);
    }
    painter.restore();
}

Rect nodeBounds(const RenderNode& node) {
    QRectF box;
    if (node.character) {
        box = node.character->bounds().toQRectF();
    } else {
        for (const RenderNode& child : node.children) {
            const Rect b = nodeBounds(child);
            if (!b.isEmpty()) box = box.isNull() ? b.toQRectF() : box.united(b.toQRectF());
        }
    }
    if (box.isEmpty()) return {};
    const QRectF mapped = node.matrix.toQTransform().mapRect(box);
    return {mapped.left(), mapped.right(), mapped.top(), mapped.bottom()};
}

}  // namespace swf
