#pragma once
// A writer of SWF files (SWF 8 unless told): the header, definition tags
// (shapes with solid, gradient and bitmap fills, new style groups and
// DefineShape4 line styles; JPEG, JPEG with alpha and lossless bitmaps;
// device fonts; edit texts bound to variables; sprites) and control tags
// (PlaceObject2 with matrix, colour transform, name, clip depth and clip
// actions, PlaceObject3 when filters, a blend mode or bitmap caching are
// given; RemoveObject2; DoAction; FrameLabel; ShowFrame). What it writes is a
// standard SWF that any player reads; AVM1 code comes from swfw::Actions
// (actions.h). The numbers of the format come from swf/codes.h.
//
// Three levels: a Movie gives ids and writes the file; the tag functions
// (shapeTag, editTextTag, ...) write one definition for a chosen id, and a
// Timeline takes any tag in its order, also one with a chosen code and body;
// the encode functions write single records.
//
// Units: positions and sizes are in pixels (converted to twips, 1/20 pixel,
// when written); angles in degrees; colour channels 0..255.

#include <QByteArray>
#include <QImage>
#include <QString>

#include "swf/codes.h"
#include "swfwriter/actions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace swfw {

struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// One tag: its code (swf::code::Tag) and body.
struct Tag {
    int code = 0;
    QByteArray body;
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
    enum class Cap : uint8_t {
        Round = swf::code::kCapRound,
        None = swf::code::kCapNone,
        Square = swf::code::kCapSquare
    };
    enum class Join : uint8_t {
        Round = swf::code::kJoinRound,
        Bevel = swf::code::kJoinBevel,
        Miter = swf::code::kJoinMiter
    };
    double width = 1;  // pixels
    Color color;
    // Any of these other than the default makes the shape a DefineShape4.
    Cap startCap = Cap::Round, endCap = Cap::Round;
    Join join = Join::Round;
    double miterLimit = 3;  // times the half width, miter joins only
    bool noHScale = false, noVScale = false;

    bool needsShape4() const {
        return startCap != Cap::Round || endCap != Cap::Round || join != Join::Round || noHScale || noVScale;
    }
};

// Builds a shape's outline: styles first, then a path of moves, lines and
// quadratic curves. Fill style 1 is the first added (0 = none). Edges use
// fill 0 on their left and fill 1 on their right when walking; closed
// outlines drawn clockwise on screen with setFill(f) fill their inside.
class ShapeBuilder {
public:
    int addFill(const FillStyle& fill);  // returns the 1-based index
    int addLine(const LineStyle& line);
    // Starts a new group of styles (a record with new style arrays): the
    // fills and lines added after it are numbered from 1 again, and what the
    // group draws lies over the groups before it.
    void newStyles();
    // Bounds to write in place of those of the outline and its lines (and
    // of its edges in a DefineShape4).
    void setBounds(double xMin, double yMin, double xMax, double yMax);
    // Writes a DefineShape4 even when no line style needs LINESTYLE2.
    void setShape4(bool shape4) { shape4_ = shape4; }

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
    // DefineShape4 when a line style needs LINESTYLE2, else DefineShape3.
    bool needsShape4() const;
    // SHAPEWITHSTYLE for DefineShape3 or 4 (RGBA colours) and the bounds in
    // twips (xMin, xMax, yMin, yMax), without the lines' widths in `edges`.
    QByteArray encode(int32_t bounds[4], int32_t edges[4] = nullptr) const;
    // The SHAPE of a font's glyph: the records alone, filled with style 1
    // (setFill(1)), in units of the em square of 1024 where a shape has
    // twips (so moveTo(x / 20.0, ...) for x units).
    QByteArray encodeGlyph() const;

private:
    struct Record {
        enum Kind { Style, Move, Line, Curve, NewStyles } kind;
        int fill0 = -1, fill1 = -1, line = -1;  // -1: unchanged; NewStyles: the group
        int32_t x = 0, y = 0, cx = 0, cy = 0;   // twips, absolute
    };
    struct Group {
        std::vector<FillStyle> fills;
        std::vector<LineStyle> lines;
    };
    void extend(int32_t x, int32_t y);
    QByteArray encodeStyles(const Group& group, bool shape4) const;
    // NumFillBits, NumLineBits and the records with the end record.
    void encodeRecords(QByteArray& out, int fillBits, int lineBits, bool shape4) const;
    std::vector<Group> groups_ = std::vector<Group>(1);
    std::vector<Record> records_;
    std::optional<std::array<int32_t, 4>> bounds_;
    int32_t penX_ = 0, penY_ = 0;
    int32_t minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    bool hasBounds_ = false;
    double maxLineWidth_ = 0;
    bool shape4_ = false;
};

// A bitmap filter of PlaceObject3. Lengths in pixels of the stage.
struct Filter {
    enum class Kind : uint8_t {
        DropShadow = swf::code::kFilterDropShadow,
        Blur = swf::code::kFilterBlur,
        Glow = swf::code::kFilterGlow
    };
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
    Normal = swf::code::kBlendNormal,
    Layer = swf::code::kBlendLayer,
    Multiply = swf::code::kBlendMultiply,
    Screen = swf::code::kBlendScreen,
    Lighten = swf::code::kBlendLighten,
    Darken = swf::code::kBlendDarken,
    Difference = swf::code::kBlendDifference,
    Add = swf::code::kBlendAdd,
    Subtract = swf::code::kBlendSubtract,
    Invert = swf::code::kBlendInvert,
    Alpha = swf::code::kBlendAlpha,
    Erase = swf::code::kBlendErase,
    Overlay = swf::code::kBlendOverlay,
    HardLight = swf::code::kBlendHardLight,
};

// Actions that run on clip events (swf::code::ClipEvent bits).
struct ClipAction {
    uint32_t events = 0;
    QByteArray actions;  // from Actions::finish()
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
    // Clip actions of a sprite, written with 32-bit event flags (SWF 6 on).
    std::vector<ClipAction> clipActions;
};

// A timeline: the root movie's or a sprite's frames of control tags.
class Timeline {
public:
    Timeline& place(uint16_t depth, uint16_t character, const PlaceOptions& options = {});
    Timeline& move(uint16_t depth, const PlaceOptions& options);
    Timeline& remove(uint16_t depth);
    Timeline& doAction(const QByteArray& actions);  // from Actions::finish()
    Timeline& doAction(const Actions& actions) { return doAction(actions.finish()); }
    Timeline& label(const QString& name);
    Timeline& showFrame();
    // Any tag in the timeline's order: a definition with an id of the
    // caller's on the root timeline, a tag this writer has no call for, or a
    // malformed one.
    Timeline& tag(const Tag& tag);
    Timeline& tag(int code, const QByteArray& body) { return tag(Tag{code, body}); }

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
    bool useOutlines = false;  // draw with the glyphs of the font (fontId)
    // Without a font id: the text height (fontSize) given with a font class
    // name, the player's default font drawing it.
    std::optional<QString> fontClass;
    // The layout record (alignment, margins, leading) is written when the
    // alignment or the leading asks for it.
    double leading = 2;  // pixels
};

// Definitions for a chosen character id.
Tag shapeTag(uint16_t id, const ShapeBuilder& shape);
// A baseline or progressive JPEG file's bytes (DefineBitsJPEG2).
Tag jpegTag(uint16_t id, const QByteArray& jpegFile);
// A JPEG with an alpha plane of one byte a pixel, rows top to bottom
// (DefineBitsJPEG3; the plane is zlib-compressed here).
Tag jpegAlphaTag(uint16_t id, const QByteArray& jpegFile, const QByteArray& alpha);
// A lossless bitmap with alpha (DefineBitsLossless2, 32-bit, zlib).
Tag losslessTag(uint16_t id, const QImage& image);
Tag deviceFontTag(uint16_t id, const QString& name, bool bold = false, bool italic = false);
Tag editTextTag(uint16_t id, const EditTextOptions& options);
Tag spriteTag(uint16_t id, const Timeline& timeline);

// A whole movie: the definitions and the root timeline.
class Movie {
public:
    Movie(double width, double height, double frameRate, uint8_t version = 8);

    double width() const { return width_; }
    double height() const { return height_; }

    void setBackground(Color c);
    // The FileAttributes flags (swf::code::FileAttribute); 0 unless set.
    void setFileAttributes(uint32_t flags) { fileAttributes_ = flags; }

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
    void definition(const Tag& tag);
    double width_, height_, frameRate_;
    uint8_t version_;
    std::optional<Color> background_;
    uint32_t fileAttributes_ = 0;
    QByteArray definitions_;
    Timeline root_;
    uint16_t nextId_ = 1;
};

// Low-level writing, exposed for the tests.
QByteArray tagRecord(int code, const QByteArray& body);
QByteArray encodeU16(unsigned v);  // little-endian
QByteArray encodeU32(uint32_t v);
QByteArray encodeString(const QString& s);  // UTF-8 with its terminating zero
QByteArray encodeZlib(const QByteArray& data);
QByteArray encodeMatrix(const Matrix& m);
QByteArray encodeColorTransform(const ColorTransform& c);
QByteArray encodeFilters(const std::vector<Filter>& filters);  // a PlaceObject3 filter list
QByteArray encodeRect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax);

}  // namespace swfw
