#pragma once
// The drawable characters of a movie as its definition tags describe them,
// ready for drawing: shapes with their paths in twips and their fill and line
// styles, bitmaps with their decoded picture (and a small cache of
// colour-transformed copies), fonts with their glyph outlines, static texts as
// runs of glyphs, and edit text fields with everything their drawing needs.
// The loader makes them; the renderer draws them; neither sees the other.

#include "swf/codes.h"
#include "swf/dictionary.h"
#include "swf/types.h"

#include <QImage>
#include <QPainterPath>

#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace swf {

// Where a drawing layer keeps its own data about one definition (pictures of
// a shape kept between frames), made on first use. The format knows nothing
// of what is kept; a copied definition starts with an empty slot.
class DrawingCache {
public:
    DrawingCache() = default;
    DrawingCache(const DrawingCache&) {}
    DrawingCache& operator=(const DrawingCache&) { return *this; }

    template <class T>
    T& get() const {
        std::call_once(made_, [this] { data_ = std::make_shared<T>(); });
        return *static_cast<T*>(data_.get());
    }

private:
    mutable std::once_flag made_;
    mutable std::shared_ptr<void> data_;
};

// Upper bound on the pixels of one decoded bitmap (64 MB of ARGB32).
inline constexpr qint64 kMaxBitmapPixels = 4096LL * 4096LL;

class BitmapDef : public CharacterDef {
public:
    CharacterKind kind() const override { return CharacterKind::Bitmap; }
    Rect bounds() const override { return {0, image.width() * 20.0, 0, image.height() * 20.0}; }
    // The picture with the colour transform applied to each pixel; the last
    // few transforms are cached.
    QImage transformed(const ColorTransform& cx) const;
    // The picture halved `level` times (level 0: the picture itself), each
    // level averaged from the one above, so that a picture drawn at a small
    // fraction of its size is sampled from all of its pixels; cached.
    const QImage& reduced(int level) const;
    // True when every pixel of the picture is fully opaque (a JPEG without an
    // alpha table); found once.
    bool opaque() const;

    QImage image;  // Format_ARGB32_Premultiplied

private:
    mutable int opaque_ = -1;  // -1: not yet looked at
    mutable std::list<std::pair<ColorTransform, QImage>> cache_;
    mutable std::vector<QImage> reductions_;  // levels 1, 2, ...
};

// Applies a colour transform to every pixel of a premultiplied image.
QImage applyColorTransform(const QImage& image, const ColorTransform& cx);

struct GradientStop {
    double ratio = 0;  // 0..1
    Rgba color;
};

struct FillStyle {
    enum Type { Solid, Linear, Radial, Focal, Bitmap };
    Type type = Solid;
    Rgba color;
    Matrix matrix;  // gradient square or bitmap pixels to shape twips
    // Gradients.
    std::vector<GradientStop> stops;
    int spread = code::kSpreadPad;                // code::GradientSpread
    int interpolation = code::kInterpolationRgb;  // code::GradientInterpolation
    double focal = 0;                             // -1..1
    // Bitmaps.
    std::shared_ptr<const CharacterDef> bitmap;  // a BitmapDef, or null when missing
    bool repeat = true;
    bool smooth = true;
};

struct LineStyle {
    double width = 20;  // twips
    Rgba color;
    Qt::PenCapStyle startCap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    double miterLimit = 3;
    bool noHScale = false;
    bool noVScale = false;
    bool hasFill = false;
    FillStyle fill;
};

// One group of styles: DefineShape's records may start a new group with fresh
// style arrays; groups are drawn in order, each with its fills then its lines.
struct ShapeLayer {
    std::vector<FillStyle> fillStyles;
    std::vector<LineStyle> lineStyles;
    std::vector<std::pair<int, QPainterPath>> fills;  // style index (0-based), closed contours
    std::vector<std::pair<int, QPainterPath>> lines;  // style index (0-based), open paths
};

class ShapeDef : public CharacterDef {
public:
    CharacterKind kind() const override { return CharacterKind::Shape; }
    Rect bounds() const override { return shapeBounds; }
    Rect shapeBounds;
    std::vector<ShapeLayer> layers;
    bool windingFill = false;
    // The union of all fills, in twips: what this shape clips to as a mask.
    QPainterPath outline() const;
    // The renderer's last anti-aliased pictures of this shape.
    DrawingCache drawingCache;
};

struct FontDef : public CharacterDef {
    CharacterKind kind() const override { return CharacterKind::Font; }
    Rect bounds() const override { return {}; }
    QString name;
    bool bold = false;
    bool italic = false;
    double emSize = 1024;  // glyph space units per em (20480 for DefineFont3)
    std::vector<QPainterPath> glyphs;
    std::vector<char32_t> codes;  // per glyph, when known
    std::vector<double> advances;
    double ascent = 0, descent = 0, leading = 0;  // glyph space units
    int glyphFor(char32_t code) const;
};

struct TextGlyphRun {
    std::shared_ptr<const FontDef> font;
    Rgba color;
    double height = 240;                         // twips
    double x = 0, y = 0;                         // twips, baseline origin
    std::vector<std::pair<int, double>> glyphs;  // index, advance in twips
};

class StaticTextDef : public CharacterDef {
public:
    CharacterKind kind() const override { return CharacterKind::StaticText; }
    Rect bounds() const override { return textBounds; }
    Rect textBounds;
    Matrix matrix;
    std::vector<TextGlyphRun> runs;
};

// DefineEditText with everything drawing needs.
class EditTextFull : public EditTextDef {
public:
    Rect bounds() const override { return fieldBounds; }
    Rect fieldBounds;
    bool wordWrap = false, multiline = false, password = false, border = false, useOutlines = false;
    bool autoSize = false, noSelect = false;
    std::shared_ptr<const FontDef> font;  // null: a device font
    QString fontClass;
    double fontHeight = 240;  // twips
    Rgba color{0, 0, 0, 255};
    int maxLength = 0;
    int align = 0;                                                    // 0 left, 1 right, 2 centre, 3 justify
    double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;  // twips
};

}  // namespace swf
