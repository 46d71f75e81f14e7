#pragma once
// A writer of SWF 8 files: the header, definition tags (shapes with solid,
// gradient and bitmap fills, JPEG and lossless bitmaps, device fonts, edit
// texts bound to variables, sprites) and control tags (PlaceObject2 with
// matrix, colour transform, name and clip depth, PlaceObject3 when filters,
// a blend mode or bitmap caching are given; RemoveObject2; DoAction;
// FrameLabel; ShowFrame). What it writes is a standard SWF that any player
// reads; AVM1 code comes from swfw::Actions (actions.h).
//
// Units: positions and sizes are in pixels (converted to twips, 1/20 pixel,
// when written); angles in degrees; colour channels 0..255.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace swfw {

struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty; tx, ty in pixels.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    // Scale by (sx, sy), then rotate by `degrees` (clockwise on screen), then
    // move to (x, y).
    static Matrix transform(double x, double y, double sx, double sy = -1, double degrees = 0);
    // this after `inner`.
    Matrix operator*(const Matrix& inner) const;
};

// channel' = channel * mult + add. Multipliers 0..1 (written as n/256),
// additions -255..255.
struct ColorTransform {
    double rMult = 1, gMult = 1, bMult = 1, aMult = 1;
    int rAdd = 0, gAdd = 0, bAdd = 0, aAdd = 0;

    static ColorTransform alpha(double a) { return {1, 1, 1, a, 0, 0, 0, 0}; }
    bool isIdentity() const {
        return rMult == 1 && gMult == 1 && bMult == 1 && aMult == 1 && !rAdd && !gAdd && !bAdd && !aAdd;
    }
};

struct GradientStop {
    uint8_t ratio;  // 0..255 along the gradient
    Color color;
};

struct FillStyle {
    enum class Kind { Solid, LinearGradient, RadialGradient, ClippedBitmap, RepeatingBitmap };
    Kind kind = Kind::Solid;
    Color color;                      // Solid
    std::vector<GradientStop> stops;  // gradients, 1 to 15 stops
    Matrix matrix;                    // gradients and bitmaps
    uint16_t bitmapId = 0;            // bitmaps
    bool smoothed = true;             // bitmaps

    static FillStyle solid(Color c) { return {Kind::Solid, c, {}, {}, 0, true}; }
    // A linear gradient running from (x0, y0) to (x1, y1).
    static FillStyle linear(double x0, double y0, double x1, double y1, std::vector<GradientStop> stops);
    // A radial gradient centred at (cx, cy) with `radius`.
    static FillStyle radial(double cx, double cy, double radius, std::vector<GradientStop> stops);
    // A bitmap drawn at its pixel size, with its top left at the matrix's origin.
    static FillStyle bitmap(uint16_t id, const Matrix& m, bool clipped = true);
};

struct LineStyle {
    double width = 1;  // pixels
    Color color;
};

// Builds a shape's outline: styles first, then a path of moves, lines and
// quadratic curves. Fill style 1 is the first added (0 = none). Edges use
// fill 0 on their left and fill 1 on their right when walking; closed
// outlines drawn clockwise on screen with setFill(f) fill their inside.
class ShapeBuilder {
public:
    int addFill(const FillStyle& fill);  // returns the 1-based index
    int addLine(const LineStyle& line);

    // Style changes take effect for the edges that follow.
    void setFill(int fill1, int fill0 = 0);
    void setLine(int line);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double cx, double cy, double x, double y);

    // Closed outlines, clockwise on screen, filled with `fill` (index).
    void rect(double x, double y, double w, double h, int fill, int line = 0);
    void roundRect(double x, double y, double w, double h, double radius, int fill, int line = 0);
    void ellipse(double cx, double cy, double rx, double ry, int fill, int line = 0);
    void polygon(const std::vector<std::pair<double, double>>& points, int fill, int line = 0);

    bool usesAlpha() const;
    // SHAPEWITHSTYLE for DefineShape3 (RGBA colours) and the bounds in twips.
    QByteArray encode(int32_t bounds[4]) const;

private:
    struct Record {
        enum Kind { Style, Move, Line, Curve } kind;
        int fill0 = -1, fill1 = -1, line = -1;  // -1: unchanged
        int32_t x = 0, y = 0, cx = 0, cy = 0;   // twips, absolute
    };
    void extend(int32_t x, int32_t y);
    std::vector<FillStyle> fills_;
    std::vector<LineStyle> lines_;
    std::vector<Record> records_;
    int32_t penX_ = 0, penY_ = 0;
    int32_t minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    bool hasBounds_ = false;
    double maxLineWidth_ = 0;
};

// A bitmap filter of PlaceObject3. Lengths in pixels of the stage.
struct Filter {
    enum class Kind : uint8_t { DropShadow = 0, Blur = 1, Glow = 2 };
    Kind kind = Kind::Blur;
    Color color{0, 0, 0, 255};  // shadow or glow colour with its alpha
    double blurX = 4, blurY = 4;
    double angle = 45;    // degrees, shadows only
    double distance = 4;  // shadows only
    double strength = 1;  // 0..255
    bool inner = false, knockout = false;
    int passes = 1;  // 1..31 (the quality)

    static Filter blur(double x, double y, int passes = 1) {
        Filter f;
        f.blurX = x, f.blurY = y, f.passes = passes;
        return f;
    }
    static Filter dropShadow(Color color, double distance, double angle, double blur, double strength = 1,
                             int passes = 2) {
        Filter f;
        f.kind = Kind::DropShadow;
        f.color = color, f.distance = distance, f.angle = angle, f.blurX = f.blurY = blur;
        f.strength = strength, f.passes = passes;
        return f;
    }
    static Filter glow(Color color, double blur, double strength = 1, int passes = 2) {
        Filter f;
        f.kind = Kind::Glow;
        f.color = color, f.blurX = f.blurY = blur, f.strength = strength, f.passes = passes;
        return f;
    }
};

// Blend modes by their PlaceObject3 number.
enum class BlendMode : uint8_t {
    Normal = 1,
    Layer,
    Multiply,
    Screen,
    Lighten,
    Darken,
    Difference,
    Add,
    Subtract,
    Invert,
    Alpha,
    Erase,
    Overlay,
    HardLight,
};

struct PlaceOptions {
    std::optional<uint16_t> character;  // set: place (or replace) this character
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<QString> name;
    std::optional<uint16_t> clipDepth;  // this object masks depths up to clipDepth
    // Any of these makes the tag a PlaceObject3. An empty filter list set
    // here removes the filters.
    std::optional<std::vector<Filter>> filters;
    std::optional<BlendMode> blendMode;
    std::optional<bool> cacheAsBitmap;
};

// A timeline: the root movie's or a sprite's frames of control tags.
class Timeline {
public:
    void place(uint16_t depth, uint16_t character, const PlaceOptions& options = {});
    void move(uint16_t depth, const PlaceOptions& options);
    void remove(uint16_t depth);
    void doAction(const QByteArray& actions);  // from Actions::finish()
    void label(const QString& name);
    void showFrame();

    int frameCount() const { return frames_; }
    // The control tags written so far, and an End tag.
    QByteArray tags() const;

private:
    void placeTag(uint16_t depth, bool move, const PlaceOptions& options);
    QByteArray body_;
    int frames_ = 0;
};

struct EditTextOptions {
    double x = 0, y = 0, width = 100, height = 20;  // bounds, pixels
    QString variable;                               // bound variable name (may be a path)
    QString initialText;                            // plain or HTML text shown before the variable is set
    uint16_t fontId = 0;                            // a device font from defineDeviceFont; 0 = none
    double fontSize = 12;                           // pixels
    Color color{0, 0, 0, 255};
    enum class Align { Left = 0, Right = 1, Center = 2 } align = Align::Left;
    bool html = false;
    bool multiline = false;
    bool wordWrap = false;
    bool readOnly = true;
    bool selectable = false;
    bool border = false;
};

// A whole movie: the definitions and the root timeline.
class Movie {
public:
    Movie(double width, double height, double frameRate, uint8_t version = 8);

    double width() const { return width_; }
    double height() const { return height_; }

    void setBackground(Color c);

    uint16_t defineShape(const ShapeBuilder& shape);
    // A baseline or progressive JPEG file's bytes (DefineBitsJPEG2).
    uint16_t defineJpeg(const QByteArray& jpegFile);
    // A lossless bitmap with alpha (DefineBitsLossless2, zlib).
    uint16_t defineLossless(const QImage& image);
    // A device font (DefineFont2 without glyphs): the player draws with its
    // own font of that name ("_sans", "_serif", "_typewriter" or a family).
    uint16_t defineDeviceFont(const QString& name, bool bold = false, bool italic = false);
    uint16_t defineEditText(const EditTextOptions& options);
    // A sprite with its own timeline (control tags only).
    uint16_t defineSprite(const Timeline& timeline);
    // An empty sprite, e.g. a target for loadMovie.
    uint16_t defineEmptySprite();

    Timeline& root() { return root_; }

    // The file: "FWS" (uncompressed) or "CWS" (zlib) header, the definitions
    // and the root timeline's tags in the order they were made.
    QByteArray finish(bool compressed = false) const;

private:
    uint16_t nextId() { return nextId_++; }
    void definition(int code, const QByteArray& body);
    double width_, height_, frameRate_;
    uint8_t version_;
    std::optional<Color> background_;
    QByteArray definitions_;
    Timeline root_;
    uint16_t nextId_ = 1;
};

// Low-level writing, exposed for the tests.
QByteArray tagRecord(int code, const QByteArray& body);
QByteArray encodeMatrix(const Matrix& m);
QByteArray encodeColorTransform(const ColorTransform& c);
QByteArray encodeFilters(const std::vector<Filter>& filters);  // a PlaceObject3 filter list
QByteArray encodeRect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax);

}  // namespace swfw
