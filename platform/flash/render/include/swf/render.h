#pragma once
// The seam between the player and the renderer. Each paint, the player turns
// its display list into a tree of RenderNodes; the renderer draws that tree
// with QPainter. The renderer knows nothing of timelines or scripts.

#include "swf/dictionary.h"
#include "swf/effects.h"
#include "swf/types.h"

#include <QPainter>
#include <QPainterPath>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace swf {

struct RenderNode {
    // The character drawn at this node; null for a sprite (a container whose
    // children are drawn instead).
    const CharacterDef* character = nullptr;
    Matrix matrix;                  // relative to the parent
    ColorTransform colorTransform;  // relative to the parent
    int depth = 0;
    // Non-zero: this node is a mask for its later siblings with depths up to
    // and including clipDepth.
    int clipDepth = 0;
    bool visible = true;
    double ratio = 0;  // morph ratio, 0..1 (unused by the subset)
    // For an edit text: the text it shows now (the bound variable's value).
    QString text;
    // Filters, applied in order to the node drawn as one picture.
    std::vector<Filter> filters;
    BlendMode blendMode = BlendMode::Normal;
    // Drawn as one picture (filters and any blend mode but normal imply it).
    bool cacheAsBitmap = false;
    // Pictures of this node (a picture loaded into the clip) are smoothed
    // when scaled, whatever the quality.
    bool forceSmoothing = false;
    // What scripts drew into a sprite with the drawing API (a shape made by
    // makeDrawingShape), drawn below its children; null when nothing.
    std::shared_ptr<const CharacterDef> drawing;
    // Children in depth order (sprites only).
    std::vector<RenderNode> children;
};

// Low: no anti-aliasing, no bitmap smoothing. High: anti-aliased; bitmap
// fills smoothed as their fill type asks, pictures loaded into clips only
// with forceSmoothing. Best: as High, and every scaled picture smoothed.
enum class Quality { Low, High, Best };

// ---- drawing API ------------------------------------------------------------

// The paint of one drawn fill or line: a colour or a gradient.
struct DrawingPaint {
    enum class Kind { Solid, Linear, Radial };
    Kind kind = Kind::Solid;
    Rgba color;
    std::vector<FilterStop> stops;  // gradients
    Matrix matrix;                  // gradient square (twips, -16384..16384) to the clip's twips
    int spread = 0;                 // 0 pad, 1 reflect, 2 repeat
    int interpolation = 0;          // 0 RGB, 1 linear RGB
    double focal = 0;               // radial: -1..1
};

// One fill (closed contours, even-odd) or one line (open path) drawn by a
// script, in the clip's twips.
struct DrawingPart {
    bool isLine = false;
    DrawingPaint paint;
    double width = 0;  // lines: twips (0: a hairline)
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    double miterLimit = 3;
    bool noHScale = false, noVScale = false;
    QPainterPath path;
};

// A shape character drawing the parts in order, each fill below the lines
// drawn after it.
std::shared_ptr<const CharacterDef> makeDrawingShape(const std::vector<DrawingPart>& parts);

struct Stage {
    Rect frame;       // the movie's frame size in twips
    Rgba background;  // SetBackgroundColor, white if none
};

// Draws the stage into `target` (pixels of the painter's device) with scale
// mode ShowAll: the movie scaled uniformly to fit, centred, the background
// colour filling the whole target (also the bands around the movie). Low
// quality draws without anti-aliasing and bitmap smoothing.
void renderStage(QPainter& painter, const QRect& target, const Stage& stage, const RenderNode& root, Quality quality);

// The bounds in twips of a node's content in its parent's space (its matrix
// applied), or an empty rect when it draws nothing; used for _width/_height.
Rect nodeBounds(const RenderNode& node);

}  // namespace swf
