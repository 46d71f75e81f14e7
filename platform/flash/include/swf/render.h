#pragma once
// The seam between the player and the renderer. Each paint, the player turns
// its display list into a tree of RenderNodes; the renderer draws that tree
// with QPainter. The renderer knows nothing of timelines or scripts.

#include "swf/character.h"
#include "swf/types.h"

#include <QPainter>
#include <QSize>
#include <QString>

#include <vector>

namespace swf {

struct RenderNode {
    // The character drawn at this node; null for a sprite (a container whose
    // children are drawn instead).
    const CharacterDef* character = nullptr;
    Matrix matrix;             // relative to the parent
    ColorTransform colorTransform;  // relative to the parent
    int depth = 0;
    // Non-zero: this node is a mask for its later siblings with depths up to
    // and including clipDepth.
    int clipDepth = 0;
    bool visible = true;
    double ratio = 0;  // morph ratio, 0..1 (unused by the subset)
    // For an edit text: the text it shows now (the bound variable's value).
    QString text;
    // Children in depth order (sprites only).
    std::vector<RenderNode> children;
};

enum class Quality { Low, High };

struct Stage {
    Rect frame;            // the movie's frame size in twips
    Rgba background;       // SetBackgroundColor, white if none
};

// Draws the stage into `target` (pixels of the painter's device) with scale
// mode ShowAll: the movie scaled uniformly to fit, centred, the background
// colour filling the whole target (also the bands around the movie). Low
// quality draws without anti-aliasing and bitmap smoothing.
void renderStage(QPainter& painter, const QRect& target, const Stage& stage, const RenderNode& root,
                 Quality quality);

// The bounds in twips of a node's content in its parent's space (its matrix
// applied), or an empty rect when it draws nothing; used for _width/_height.
Rect nodeBounds(const RenderNode& node);

}  // namespace swf
