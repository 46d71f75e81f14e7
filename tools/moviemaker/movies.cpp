#include "movies.h"

#include "introoutro/titles.h"
#include "shell/workfiles.h"

#include "swfwriter/actions.h"
#include "swfwriter/swfwriter.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace moviemaker {

using swfw::Actions;
using swfw::Color;
using swfw::ColorTransform;
using swfw::EditTextOptions;
using swfw::FillStyle;
using swfw::Matrix;
using swfw::Movie;
using swfw::PlaceOptions;
using swfw::Property;
using swfw::ShapeBuilder;
using swfw::Timeline;

namespace {

constexpr double kPi = 3.14159265358979323846;
const QString kDeviceFont = QStringLiteral("_sans");

Color rgb(unsigned value, uint8_t alpha = 255) {
    return Color{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value),
                 alpha};
}

double smooth(double p) {
    p = std::clamp(p, 0.0, 1.0);
    return p * p * (3 - 2 * p);
}

// A full-stage rectangle with a vertical gradient, placed at depth 1.
void placeBackground(Movie& movie, unsigned top, unsigned bottom, int depth = 1) {
    ShapeBuilder s;
    const int fill = s.addFill(FillStyle::linear(0, 0, 0, movie.height(), {{0, rgb(top)}, {255, rgb(bottom)}}));
    s.rect(0, 0, movie.width(), movie.height(), fill);
    movie.root().place(static_cast<uint16_t>(depth), movie.defineShape(s));
}

// Soft round lights scattered over the stage, one shape.
uint16_t defineLights(Movie& movie, unsigned colour, int count, unsigned seed) {
    ShapeBuilder s;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double x = (seed >> 8) % static_cast<unsigned>(movie.width());
        seed = seed * 1103515245u + 12345u;
        const double y = (seed >> 8) % static_cast<unsigned>(movie.height());
        seed = seed * 1103515245u + 12345u;
        const double r = 10 + (seed >> 8) % 30;
        const int f = s.addFill(FillStyle::radial(x, y, r, {{0, rgb(colour, 120)}, {255, rgb(colour, 0)}}));
        s.ellipse(x, y, r, r, f);
    }
    return movie.defineShape(s);
}

// A static line of device-font text (an edit text without a variable).
uint16_t defineLabel(Movie& movie, uint16_t font, const QString& text, double x, double y, double width, double size,
                     unsigned colour, EditTextOptions::Align align = EditTextOptions::Align::Center) {
    EditTextOptions o;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = size * 1.6 + 4;
    o.initialText = text;
    o.fontId = font;
    o.fontSize = size;
    o.color = rgb(colour);
    o.align = align;
    return movie.defineEditText(o);
}

// The lyric style variables with the values used until the host sets them.
const std::pair<const char*, const char*> kLyricDefaults[] = {
    {"LRC_geci", ""},
    {"LRC_ju_zuozhongyou", "center"},
    {"LRC_geciyanse", "0xFFFFFF"},
    {"LRC_biaozhuen_cuti", "false"},
    {"LRC_xieti", "false"},
    {"LRC_xiahuaxian", "false"},
    {"LRC_gecidaxiao", "12"},
    {"LRC_x", "5"},
    {"LRC_y", "250"},
    {"LRC_miaobian", "true"},
    {"LRC_miaobianyanse", "0x000000"},
};

// The stage an effects movie is laid out on: the standard 352x288, or a
// design's own (the wide designs' 16:9 stage).
struct Stage {
    double w = kStageWidth, h = kStageHeight;
    double cx() const { return w / 2; }
    double cy() const { return h / 2; }
};

// The lyric line's sprite: an HTML text field bound to the root's "lrc_txt1",
// as wide as the stage less the default margin on both sides (342 pixels on
// the standard stage).
uint16_t defineLyricSprite(Movie& movie, uint16_t font, double stageWidth = kStageWidth) {
    EditTextOptions o;
    o.x = 0;
    o.y = 0;
    o.width = stageWidth - 10;
    o.height = 110;
    o.variable = QStringLiteral("_root.") + LyricFieldVariable;
    o.fontId = font;
    o.fontSize = 12;
    o.color = rgb(0xFFFFFF);
    o.html = true;
    o.multiline = true;
    o.wordWrap = true;
    const uint16_t field = movie.defineEditText(o);
    Timeline t;
    t.place(1, field);
    t.showFrame();
    return movie.defineSprite(t);
}

// Appends a string-valued test "variable == 'true'" that, when it holds, adds
// `text` to the string under construction on the stack.
void appendIfTrue(Actions& a, const char* variable, const char* text) {
    const auto skip = a.newLabel();
    a.push(variable);
    a.getVariable();
    a.push("true");
    a.stringEquals();
    a.logicalNot();
    a.ifTrue(skip);
    a.push(text);
    a.stringAdd();
    a.bind(skip);
}

// Replaces the value on top of the stack by its text with "&", "<", ">" and
// '"' written as character entities, so that an HTML text field shows it
// literally. String.split and Array.join do the work, so the number of
// actions run does not grow with the line's length; register 0 is scratch.
void emitHtmlEscape(Actions& a) {
    a.toString();
    // "&" first: the entities written by the later rounds must stay as they are.
    for (const auto& [from, to] :
         {std::pair{"&", "&amp;"}, std::pair{"<", "&lt;"}, std::pair{">", "&gt;"}, std::pair{"\"", "&quot;"}}) {
        a.storeRegister(0);
        a.pop();
        a.push(from);
        a.push(1);
        a.pushRegister(0);
        a.push("split");
        a.callMethod();
        a.storeRegister(0);
        a.pop();
        a.push(to);
        a.push(1);
        a.pushRegister(0);
        a.push("join");
        a.callMethod();
    }
}

// The lyric rule of every frame: fill unset style variables with defaults,
// move the lyric sprite (named "lrc" on the root) to LRC_x, LRC_y, and write
// the line of LRC_geci into "lrc_txt1" as HTML with the alignment, colour,
// size, weight, italics and underline of the style variables. The line itself
// is escaped: "<", "&" and quotes in a lyric are text, never markup. Setting
// "lrc_txt1" from outside clears the shown line until the next frame.
void emitLyricUpdate(Actions& a) {
    for (const auto& [name, value] : kLyricDefaults) {
        const auto set = a.newLabel();
        a.push(name);
        a.getVariable();
        a.pushNull();
        a.equals2();
        a.logicalNot();
        a.ifTrue(set);
        a.setVar(QString::fromLatin1(name), QString::fromLatin1(value));
        a.bind(set);
    }
    a.push("lrc");
    a.push(static_cast<int>(Property::X));
    a.push("LRC_x");
    a.getVariable();
    a.toNumber();
    a.setProperty();
    a.push("lrc");
    a.push(static_cast<int>(Property::Y));
    a.push("LRC_y");
    a.getVariable();
    a.toNumber();
    a.setProperty();

    // The outline: while LRC_miaobian is "true", a tight strong glow of the
    // colour LRC_miaobianyanse around the letters, so that the line reads on
    // light and dark pictures alike; otherwise, and while there is no line to
    // outline, no filter (a glow of nothing would still be drawn each frame).
    const auto noOutline = a.newLabel();
    const auto outlineSet = a.newLabel();
    a.push("lrc");
    a.getVariable();
    a.push("filters");
    a.push("LRC_miaobian");
    a.getVariable();
    a.push("true");
    a.stringEquals();
    a.logicalNot();
    a.ifTrue(noOutline);
    a.push("LRC_geci");
    a.getVariable();
    a.push("");
    a.stringEquals();
    a.ifTrue(noOutline);
    // new flash.filters.GlowFilter(colour, alpha 1, blur 3 x 3, strength 6,
    // quality 2): the arguments go on the stack last first.
    a.push(2);
    a.push(6);
    a.push(3);
    a.push(3);
    a.push(1);
    a.push("LRC_miaobianyanse");
    a.getVariable();
    a.toNumber();
    a.push(6);
    a.push("flash");
    a.getVariable();
    a.push("filters");
    a.getMember();
    a.push("GlowFilter");
    a.op(swf::code::kNewMethod);
    a.push(1);
    a.op(swf::code::kInitArray);
    a.jump(outlineSet);
    a.bind(noOutline);
    a.push(0);
    a.op(swf::code::kInitArray);
    a.bind(outlineSet);
    a.setMember();

    a.push(LyricFieldVariable);
    a.push("<p align=\"");
    a.push("LRC_ju_zuozhongyou");
    a.getVariable();
    a.stringAdd();
    a.push("\"><font face=\"_sans\" color=\"#");
    a.stringAdd();
    a.push("LRC_geciyanse");  // "0xRRGGBB": the six digits after "0x"
    a.getVariable();
    a.push(3);
    a.push(6);
    a.stringExtract();
    a.stringAdd();
    a.push("\" size=\"");
    a.stringAdd();
    a.push("LRC_gecidaxiao");
    a.getVariable();
    a.stringAdd();
    a.push("\">");
    a.stringAdd();
    appendIfTrue(a, "LRC_biaozhuen_cuti", "<b>");
    appendIfTrue(a, "LRC_xieti", "<i>");
    appendIfTrue(a, "LRC_xiahuaxian", "<u>");
    a.push(LyricLineVariable);
    a.getVariable();
    emitHtmlEscape(a);
    a.stringAdd();
    appendIfTrue(a, "LRC_xiahuaxian", "</u>");
    appendIfTrue(a, "LRC_xieti", "</i>");
    appendIfTrue(a, "LRC_biaozhuen_cuti", "</b>");
    a.push("</font></p>");
    a.stringAdd();
    a.setVariable();
}

QByteArray lyricUpdateActions() {
    Actions a;
    emitLyricUpdate(a);
    return a.finish();
}

// A sprite whose every frame runs `frameActions` (two frames, so that it
// loops and runs them on every frame of the host movie).
uint16_t defineDriver(Movie& movie, const QByteArray& frameActions) {
    Timeline t;
    for (int i = 0; i < 2; ++i) {
        t.doAction(frameActions);
        t.showFrame();
    }
    return movie.defineSprite(t);
}

// Sets forceSmoothing on the clip at `target`, so that the photo loaded into
// it is smoothed whenever it is scaled, at any quality.
void emitForceSmoothing(Actions& a, const QString& target) {
    a.push(target);
    a.getVariable();
    a.push("forceSmoothing");
    a.push(true);
    a.setMember();
}

// Actions that, once the clip at `target` has a picture (width > 0), scale it
// with `scaleCode` and then do `then`; a flag variable of the driver makes it
// happen once per load.
// Fit mode: the picture keeps its aspect and is centred in the box; stretch
// mode: it fills the box exactly.
enum class Fit { KeepAspect, Stretch };
QByteArray fitPictureActions(const QString& target, double boxWidth, double boxHeight, Fit fit,
                             const QString& thenCommand = QString()) {
    Actions a;
    const auto done = a.newLabel();
    // if (fitted == 1) skip
    a.push("fitted");
    a.getVariable();
    a.push(1);
    a.equals2();
    a.ifTrue(done);
    // w = target._width; h = target._height; skip while nothing is loaded.
    a.push("w");
    a.push(target);
    a.push(static_cast<int>(Property::Width));
    a.getProperty();
    a.setVariable();
    a.push("h");
    a.push(target);
    a.push(static_cast<int>(Property::Height));
    a.getProperty();
    a.setVariable();
    a.push("w");
    a.getVariable();
    a.push(0);
    a.greater();
    a.logicalNot();
    a.ifTrue(done);
    a.push("h");
    a.getVariable();
    a.push(0);
    a.greater();
    a.logicalNot();
    a.ifTrue(done);
    // sx = box width * 100 / w, sy = box height * 100 / h (percent)
    a.push("sx");
    a.push(boxWidth * 100);
    a.push("w");
    a.getVariable();
    a.divide();
    a.setVariable();
    a.push("sy");
    a.push(boxHeight * 100);
    a.push("h");
    a.getVariable();
    a.divide();
    a.setVariable();
    if (fit == Fit::KeepAspect) {
        // sx = sy = min(sx, sy)
        const auto keep = a.newLabel();
        a.push("sx");
        a.getVariable();
        a.push("sy");
        a.getVariable();
        a.less2();
        a.ifTrue(keep);
        a.push("sx");
        a.push("sy");
        a.getVariable();
        a.setVariable();
        a.bind(keep);
        a.push("sy");
        a.push("sx");
        a.getVariable();
        a.setVariable();
    }
    for (const auto& [prop, var] : {std::pair{Property::XScale, "sx"}, std::pair{Property::YScale, "sy"}}) {
        a.push(target);
        a.push(static_cast<int>(prop));
        a.push(var);
        a.getVariable();
        a.setProperty();
    }
    // Centre: x = (box width - w * sx / 100) / 2, likewise y.
    for (const auto& [prop, size, box, scale] :
         {std::tuple{Property::X, "w", boxWidth, "sx"}, std::tuple{Property::Y, "h", boxHeight, "sy"}}) {
        a.push(target);
        a.push(static_cast<int>(prop));
        a.push(box);
        a.push(size);
        a.getVariable();
        a.push(scale);
        a.getVariable();
        a.multiply();
        a.push(100);
        a.divide();
        a.subtract();
        a.push(2);
        a.divide();
        a.setProperty();
    }
    emitForceSmoothing(a, target);
    a.setVar(QStringLiteral("fitted"), 1.0);
    if (!thenCommand.isEmpty()) a.fscommand(thenCommand);
    a.bind(done);
    return a.finish();
}

// A five-pointed star centred on 0,0.
void star(ShapeBuilder& s, double cx, double cy, double outer, double inner, int fill) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2) ? inner : outer;
        const double angle = -kPi / 2 + i * kPi / 5;
        points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    s.polygon(points, fill);
}

// A sprite of a star that turns and pulses on its own, 40 frames a cycle.
uint16_t defineSparkle(Movie& movie, unsigned colour) {
    ShapeBuilder s;
    const int fill = s.addFill(FillStyle::solid(rgb(colour, 230)));
    star(s, 0, 0, 10, 4, fill);
    const uint16_t shape = movie.defineShape(s);
    Timeline t;
    for (int f = 0; f < 40; ++f) {
        PlaceOptions o;
        const double pulse = 0.6 + 0.4 * std::sin(f * 2 * kPi / 40);
        o.matrix = Matrix::transform(0, 0, pulse, pulse, f * 9);
        o.colorTransform = ColorTransform::alpha(0.4 + 0.6 * pulse);
        if (f == 0) t.place(1, shape, o);
        else t.move(1, o);
        t.showFrame();
    }
    return movie.defineSprite(t);
}

// A linen texture over the whole stage: fine light and dark threads both
// ways and a scatter of flecks, all faint, and a soft vignette. One shape.
uint16_t defineTexture(Movie& movie, unsigned base, unsigned seed) {
    ShapeBuilder s;
    const int light = s.addFill(FillStyle::solid(rgb(0xFFFFFF, 7)));
    const int dark = s.addFill(FillStyle::solid(rgb(0x000000, 8)));
    for (double y = 0; y < movie.height(); y += 3)
        s.rect(0, y, movie.width(), 1, (static_cast<int>(y) / 3) % 2 ? light : dark);
    for (double x = 0; x < movie.width(); x += 4)
        s.rect(x, 0, 1, movie.height(), (static_cast<int>(x) / 4) % 2 ? dark : light);
    const int fleck = s.addFill(FillStyle::solid(rgb(base ^ 0xFFFFFF, 22)));
    for (int i = 0; i < 160; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double x = (seed >> 8) % static_cast<unsigned>(movie.width());
        seed = seed * 1103515245u + 12345u;
        const double y = (seed >> 8) % static_cast<unsigned>(movie.height());
        s.ellipse(x, y, 0.8 + (seed >> 4) % 3 * 0.4, 0.6, fleck);
    }
    const int vignette = s.addFill(FillStyle::radial(movie.width() / 2, movie.height() / 2, movie.width() * 0.75,
                                                     {{150, rgb(0, 0)}, {255, rgb(0, 120)}}));
    s.rect(0, 0, movie.width(), movie.height(), vignette);
    return movie.defineShape(s);
}

// A light leak: two large warm glows side by side, fading to nothing at
// their edges, centred on the sprite's origin. Drawn with the screen blend.
uint16_t defineLightLeak(Movie& movie, unsigned accent) {
    ShapeBuilder s;
    const int warm = s.addFill(FillStyle::radial(0, -40, 170, {{0, rgb(0xFF9A40, 220)}, {255, rgb(0xFF5A20, 0)}}));
    s.ellipse(0, -40, 170, 170, warm);
    const int soft = s.addFill(FillStyle::radial(90, 80, 120, {{0, rgb(accent, 170)}, {255, rgb(accent, 0)}}));
    s.ellipse(90, 80, 120, 120, soft);
    Timeline t;
    t.place(1, movie.defineShape(s));
    t.showFrame();
    return movie.defineSprite(t);
}

// The decoration of a design's background, one shape over the whole stage
// (none for Decor::None).
uint16_t defineDecor(Movie& movie, Decor decor, unsigned accent, unsigned seed) {
    const double w = movie.width(), h = movie.height();
    const auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % range);
    };
    // A filled ellipse turned by `degrees`, as a polygon.
    const auto turnedEllipse = [](ShapeBuilder& s, double x, double y, double rx, double ry, double degrees, int fill) {
        std::vector<std::pair<double, double>> points;
        const double t = degrees * kPi / 180;
        for (int i = 0; i < 16; ++i) {
            const double a = i * 2 * kPi / 16;
            const double px = rx * std::cos(a), py = ry * std::sin(a);
            points.push_back({x + px * std::cos(t) - py * std::sin(t), y + px * std::sin(t) + py * std::cos(t)});
        }
        s.polygon(points, fill);
    };
    ShapeBuilder s;
    switch (decor) {
    case Decor::None:
        return 0;
    case Decor::Petals: {
        const int fills[] = {s.addFill(FillStyle::solid(rgb(0xF2B8C0, 210))),
                             s.addFill(FillStyle::solid(rgb(0xE890A0, 190))),
                             s.addFill(FillStyle::solid(rgb(0xFFF6EE, 220)))};
        for (int i = 0; i < 34; ++i) {
            const double x = next(static_cast<unsigned>(w)), y = next(static_cast<unsigned>(h));
            const double size = 3 + next(4);
            turnedEllipse(s, x, y, size * 1.6, size, next(180), fills[i % 3]);
        }
        break;
    }
    case Decor::Confetti: {
        static const unsigned kColours[] = {0xFFE45C, 0x5CD6FF, 0xFF6F91, 0x7CE38B, 0xFFFFFF, 0xB28DFF};
        std::vector<int> fills;
        for (const unsigned c : kColours) fills.push_back(s.addFill(FillStyle::solid(rgb(c, 230))));
        for (int i = 0; i < 70; ++i) {
            const double x = next(static_cast<unsigned>(w)), y = next(static_cast<unsigned>(h));
            const int fill = fills[static_cast<std::size_t>(i) % fills.size()];
            if (i % 3 == 0) {
                s.ellipse(x, y, 2.2, 2.2, fill);
            } else {
                const double t = next(180) * kPi / 180, a = 3.5, b = 1.6;
                s.polygon({{x + a * std::cos(t) - b * std::sin(t), y + a * std::sin(t) + b * std::cos(t)},
                           {x - a * std::cos(t) - b * std::sin(t), y - a * std::sin(t) + b * std::cos(t)},
                           {x - a * std::cos(t) + b * std::sin(t), y - a * std::sin(t) - b * std::cos(t)},
                           {x + a * std::cos(t) + b * std::sin(t), y + a * std::sin(t) - b * std::cos(t)}},
                          fill);
            }
        }
        break;
    }
    case Decor::Route: {
        // Dashes along a winding line from the left edge to the right, and
        // a compass star low on the right.
        const int ink = s.addFill(FillStyle::solid(rgb(accent, 130)));
        for (double x = 4; x < w - 4; x += 9) {
            const double y = h * (0.55 + 0.25 * std::sin(x / w * 2.6 * kPi + 0.6));
            const double slope = h * 0.25 * std::cos(x / w * 2.6 * kPi + 0.6) * 2.6 * kPi / w;
            const double t = std::atan(slope) * 180 / kPi;
            turnedEllipse(s, x, y, 3, 0.9, t, ink);
        }
        const int compass = s.addFill(FillStyle::solid(rgb(accent, 150)));
        star(s, w - 30, h - 30, 16, 5, compass);
        const int ring = s.addLine({1, rgb(accent, 120)});
        s.ellipse(w - 30, h - 30, 12, 12, 0, ring);
        break;
    }
    }
    return movie.defineShape(s);
}

// ---- effects movies --------------------------------------------------------

// Scales the picture in `target` to cover the stage (`stage`) keeping its aspect, and centres it on its parent's
// origin; the clip is marked to smooth its picture. A stage picture has the stage's shape, so it covers the stage
// exactly, whatever its pixel size: the layout is the same for the small and the large pictures. Does nothing more
// while the clip is empty; repeating it changes nothing.
void emitFitPicture(Actions& a, const QString& target, const Stage& stage) {
    const auto done = a.newLabel();
    emitForceSmoothing(a, target);
    for (const auto& [var, prop] : {std::pair{"w", Property::Width}, std::pair{"h", Property::Height}}) {
        a.push(var);
        a.push(target);
        a.push(static_cast<int>(prop));
        a.getProperty();
        a.setVariable();
        a.push(var);
        a.getVariable();
        a.push(0);
        a.greater();
        a.logicalNot();
        a.ifTrue(done);
    }
    // r = max(stage width / w, stage height / h)
    const auto keep = a.newLabel();
    a.push("r");
    a.push(stage.w);
    a.push("w");
    a.getVariable();
    a.divide();
    a.setVariable();
    a.push(stage.h);
    a.push("h");
    a.getVariable();
    a.divide();
    a.push("r");
    a.getVariable();
    a.less2();
    a.ifTrue(keep);
    a.push("r");
    a.push(stage.h);
    a.push("h");
    a.getVariable();
    a.divide();
    a.setVariable();
    a.bind(keep);
    for (const Property prop : {Property::XScale, Property::YScale}) {
        a.push(target);
        a.push(static_cast<int>(prop));
        a.push(target);
        a.push(static_cast<int>(prop));
        a.getProperty();
        a.push("r");
        a.getVariable();
        a.multiply();
        a.setProperty();
    }
    for (const auto& [pos, size] :
         {std::pair{Property::X, Property::Width}, std::pair{Property::Y, Property::Height}}) {
        a.push(target);
        a.push(static_cast<int>(pos));
        a.push(0);
        a.push(target);
        a.push(static_cast<int>(size));
        a.getProperty();
        a.push(2);
        a.divide();
        a.subtract();
        a.setProperty();
    }
    a.bind(done);
}

struct PhotoSlot {
    int group = 0;    // 1-based
    int picture = 0;  // 1-based picture file
    QString name;     // instance name on the root, the loadMovie target
    uint16_t depth = 0;
    int placeFrame = 0;
    double entryStart = 0, entryEnd = 0, exitStart = 0, exitEnd = 0;
    double lifeEnd = 0;    // where its life ends: its exit's end, or for the last photo after the pass
    int removeFrame = -1;  // -1: stays to the end of the pass
    int sequence = 0;      // position in the whole pass, 0-based
    int groupSize = 1;     // how many photos its group shows
};

struct SlotState {
    Matrix matrix;
    double alpha = 1;
    std::optional<Matrix> mask;
    double blur = 0;  // pixels of blur filter (BlurThrough)
};

// A photo's clip shows its stage picture at the stage's size: the whole photo,
// fitted, on its own soft backdrop. At scale 1 it covers the stage exactly.
// Where a photo waits before its entry: off the stage, transparent.
const SlotState kHidden{Matrix::transform(-2000, -2000, 0.05), 0, std::nullopt};

// The picture frame of the RotateInFrame style surrounds this box.
constexpr double kFrameScale = 0.8;
// Prints of the ShadowPrints style: this part of the fitted height.
constexpr double kPrintScale = 0.78;

// The zoom of a full-stage photo over its life (0 to 1): from the stage's
// size to `reach` larger, so that at rest, halfway, it is (1 + reach / 2)
// times the stage and shows all but reach / 2 of the photo's width.
double restfulZoom(double life, double reach) { return 1 + reach * std::clamp(life, 0.0, 1.0); }

// ---- the pan and zoom ------------------------------------------------------

// One framing of a drifting photo: its scale (at most 1, the stage's size) and
// where it sits in the room that scale leaves, -1 (left, top) to 1 (right,
// bottom). The photo's stage picture holds the whole photo, so at any such
// framing the whole photo is on the stage.
struct Framing {
    double scale;
    double x, y;
};

// The moves of the pan and zoom, taken in turn by a photo's place in the pass:
// a zoom in from a corner, a pan across, a zoom out to another corner, a pan
// the other way, and so on, so that no photo moves as the one before it did.
constexpr double kDriftWide = 0.80, kDriftClose = 0.98, kDriftPan = 0.84;
constexpr std::pair<Framing, Framing> kDriftMoves[] = {
    {{kDriftWide, -1, -1}, {kDriftClose, 0, 0}},   // in from the top left
    {{kDriftPan, 1, 0.3}, {kDriftPan, -1, -0.3}},  // right to left
    {{kDriftClose, 0, 0}, {kDriftWide, 1, 1}},     // out to the bottom right
    {{kDriftPan, -0.3, 1}, {kDriftPan, 0.3, -1}},  // bottom to top
    {{kDriftWide, 1, -1}, {kDriftClose, 0, 0}},    // in from the top right
    {{kDriftPan, -1, -0.3}, {kDriftPan, 1, 0.3}},  // left to right
    {{kDriftClose, 0, 0}, {kDriftWide, -1, 1}},    // out to the bottom left
    {{kDriftPan, 0.3, -1}, {kDriftPan, -0.3, 1}},  // top to bottom
};

Matrix framingMatrix(const Framing& f, const Stage& stage) {
    return Matrix::transform(stage.cx() + f.x * (1 - f.scale) * stage.w / 2,
                             stage.cy() + f.y * (1 - f.scale) * stage.h / 2, f.scale);
}

// A photo of the pan and zoom `life` into its life (0: its entry begins, 1:
// its exit ends): it drifts at an even pace from the first framing of its
// move to the second, fading in over the photo before and out under the
// next.
SlotState driftState(int sequence, double life, double in, double out, const Stage& stage) {
    const auto& [from, to] = kDriftMoves[static_cast<std::size_t>(sequence) % std::size(kDriftMoves)];
    const double p = std::clamp(life, 0.0, 1.0);
    SlotState s;
    s.matrix = framingMatrix(
        {from.scale + (to.scale - from.scale) * p, from.x + (to.x - from.x) * p, from.y + (to.y - from.y) * p}, stage);
    s.alpha = in * (1 - out);
    return s;
}

// ---- collages --------------------------------------------------------------

// Where a collage puts one picture of its group at rest: the centre of its
// clip, its scale (1: the stage's size) and its turn in degrees.
struct CollageSpot {
    double x, y, scale, angle;
};

// A print's border around its picture, in the picture's own units (a stage
// picture is the stage's size): this much on three sides, the wider strip
// below.
double printBorder(const Stage& stage) { return stage.h * 0.05; }
double printBottomBorder(const Stage& stage) { return stage.h * 0.14; }

// How much a print is turned at rest, by its place in its group.
constexpr double kPrintTurns[] = {-3.5, 2.5, -2, 3.5, -3, 2, -2.5, 3};

// The spots of a group of `count` pictures, in order. Every layout keeps a
// margin round the stage and a gap between pictures that their borders and
// turns never cross, so that no picture covers another: each stays whole.
// The grid: one large picture, two side by side, one large beside two small,
// two by two, then rows of up to four. The prints: the same rows, each print
// slightly turned, the three-print group two above and one below.
std::vector<CollageSpot> collageLayout(EffectStyle style, int count, const Stage& stage) {
    const bool prints = style == EffectStyle::PrintsOnTable;
    const double W = stage.w, H = stage.h;
    const double margin = H * (prints ? 0.035 : 0.04), gap = H * (prints ? 0.05 : 0.03);
    const double side = prints ? printBorder(stage) : 0, below = prints ? printBottomBorder(stage) : 0;
    // The turned print's bounds at scale 1, and how far its centre lies below
    // its picture's centre.
    const double turn = prints ? 3.5 * kPi / 180 : 0;
    const double pw = W + 2 * side, ph = H + side + below;
    const double fw = pw * std::cos(turn) + ph * std::sin(turn), fh = pw * std::sin(turn) + ph * std::cos(turn);
    const double drop = (below - side) / 2;
    std::vector<CollageSpot> spots;
    const auto turnOf = [prints](std::size_t i) { return prints ? kPrintTurns[i % std::size(kPrintTurns)] : 0.0; };
    if (count == 3 && !prints) {
        // One large on the left, two small stacked on its right: the small
        // ones together as tall as the large one.
        const double large = (W - 2 * margin - gap + gap * W / (2 * H)) / (1.5 * W);
        const double small = (large * H - gap) / (2 * H);
        const double fitted = std::min(1.0, (H - 2 * margin) / (large * H));
        const double l = large * fitted, s = small * fitted, g = gap * fitted;
        const double x0 = stage.cx() - (l * W + g + s * W) / 2;
        spots.push_back({x0 + l * W / 2, stage.cy(), l, 0});
        spots.push_back({x0 + l * W + g + s * W / 2, stage.cy() - (s * H + g) / 2, s, 0});
        spots.push_back({x0 + l * W + g + s * W / 2, stage.cy() + (s * H + g) / 2, s, 0});
        return spots;
    }
    // Rows of pictures, the first row the longest.
    std::vector<int> rows;
    if (count <= 2) rows = {count};
    else if (count <= 4) rows = {2, count - 2};
    else {
        const int perRow = count <= 6 ? 3 : 4;
        for (int left = count; left > 0; left -= perRow) rows.push_back(std::min(perRow, left));
    }
    const int columns = *std::max_element(rows.begin(), rows.end());
    const int rowCount = static_cast<int>(rows.size());
    const double scale =
        std::min({count == 1 ? (prints ? 0.72 : 0.86) : 1.0, (W - 2 * margin - (columns - 1) * gap) / (columns * fw),
                  (H - 2 * margin - (rowCount - 1) * gap) / (rowCount * fh)});
    std::size_t i = 0;
    for (int r = 0; r < rowCount; ++r) {
        const double y = stage.cy() + (r - (rowCount - 1) / 2.0) * (scale * fh + gap);
        for (int c = 0; c < rows[static_cast<std::size_t>(r)]; ++c, ++i) {
            const double x = stage.cx() + (c - (rows[static_cast<std::size_t>(r)] - 1) / 2.0) * (scale * fw + gap);
            spots.push_back({x, y - drop * scale, scale, turnOf(i)});
        }
    }
    return spots;
}

// A picture of a collage `frame` into its group. The grid: the picture turns
// into its cell like a card, and at the group's end shrinks away into it.
// The prints: each dropped from above, larger as if nearer, turning into its
// own slight tilt; at the group's end swept off to the left, the first laid
// first.
SlotState collageState(EffectStyle style, const PhotoSlot& slot, double frame, double in, double out,
                       const Stage& stage) {
    const CollageSpot spot = collageLayout(style, slot.groupSize, stage)[static_cast<std::size_t>(slot.picture - 1)];
    SlotState s;
    if (style == EffectStyle::FillingGrid) {
        const double across = spot.scale * std::max(in, 0.02) * std::max(1 - out, 0.02);
        const double down = spot.scale * (0.85 + 0.15 * in) * std::max(1 - out, 0.02);
        s.matrix = Matrix::transform(spot.x, spot.y, across, down);
        s.alpha = std::min(1.0, in * 2) * (1 - out);
        return s;
    }
    const double side = (slot.picture % 2) ? -1 : 1;
    const double lift = 1 - in;
    const double scale = spot.scale * (1 + 0.3 * lift);
    const double x = spot.x + side * stage.w * 0.08 * lift - stage.w * 1.2 * out;
    const double y = spot.y - stage.h * 0.7 * lift + stage.h * 0.1 * out;
    s.matrix = Matrix::transform(x, y, scale, scale, spot.angle + side * 18 * lift - 25 * out);
    s.alpha = std::min(1.0, in * 3) * (1 - out * out);
    (void)frame;
    return s;
}

// ---- the title layer -------------------------------------------------------

// The opening title ("bt_kaitou", over a soft dark band across the lower part
// of the stage) and the closing card ("bt_jiewei", over a dark veil on the
// whole stage): each shows the root's title and second line in text fields
// bound to them, and is as strong as the host says in its variable.
struct TitleLayer {
    uint16_t opening = 0;
    uint16_t closing = 0;
};

uint16_t defineTitleSprite(Movie& movie, uint16_t font, bool card, const Stage& stage) {
    Timeline t;
    ShapeBuilder veil;
    if (card) {
        veil.rect(-stage.w / 2, -stage.h / 2, stage.w, stage.h, veil.addFill(FillStyle::solid(rgb(0x000000, 170))));
    } else {
        veil.rect(-stage.w / 2, -62, stage.w, 124,
                  veil.addFill(FillStyle::linear(0, -62, 0, 62,
                                                 {{0, rgb(0x000000, 0)},
                                                  {80, rgb(0x000000, 140)},
                                                  {175, rgb(0x000000, 140)},
                                                  {255, rgb(0x000000, 0)}})));
    }
    t.place(1, movie.defineShape(veil));
    const auto field = [&](const QString& variable, double y, double height, double size, unsigned colour) {
        EditTextOptions o;
        o.x = -stage.w / 2 + 16;
        o.y = y;
        o.width = stage.w - 32;
        o.height = height;
        o.variable = QStringLiteral("_root.") + variable;
        o.fontId = font;
        o.fontSize = size;
        o.color = rgb(colour);
        o.align = EditTextOptions::Align::Center;
        o.multiline = true;
        o.wordWrap = true;
        return movie.defineEditText(o);
    };
    PlaceOptions glow;
    glow.filters = std::vector<swfw::Filter>{swfw::Filter::glow(rgb(0x000000, 200), 3, 4, 2)};
    t.place(2, field(album::TitleVariable, -58, 64, card ? 24 : 22, 0xFFFFFF), glow);
    t.place(3, field(album::SubtitleVariable, 8, 52, 14, card ? 0xFFE9A8 : 0xFFF2D8), glow);
    t.showFrame();
    return movie.defineSprite(t);
}

TitleLayer defineTitleLayer(Movie& movie, uint16_t boldFont, const Stage& stage) {
    return {defineTitleSprite(movie, boldFont, false, stage), defineTitleSprite(movie, boldFont, true, stage)};
}

// Places the title layer at the root's first frame, above the photos and
// below the lyric line, both hidden until the host says otherwise.
void placeTitleLayer(Timeline& root, const TitleLayer& layer, const Stage& stage) {
    PlaceOptions o;
    o.matrix = Matrix::translate(stage.cx(), stage.h - 80);
    o.name = QStringLiteral("bt_kaitou");
    o.colorTransform = ColorTransform::alpha(0);
    root.place(980, layer.opening, o);
    o.matrix = Matrix::translate(stage.cx(), stage.cy());
    o.name = QStringLiteral("bt_jiewei");
    root.place(981, layer.closing, o);
}

// The title rule of every frame: each part of the layer takes the strength of
// its variable (0 while unset), and is hidden at 0 so that it costs nothing.
QByteArray titleUpdateActions() {
    Actions a;
    for (const auto& [clip, variable] :
         {std::pair{"bt_kaitou", &album::OpeningTitleVariable}, std::pair{"bt_jiewei", &album::ClosingCardVariable}}) {
        const auto set = a.newLabel();
        a.push(*variable);
        a.getVariable();
        a.pushNull();
        a.equals2();
        a.logicalNot();
        a.ifTrue(set);
        a.setVar(*variable, QStringLiteral("0"));
        a.bind(set);
        a.push(clip);
        a.push(static_cast<int>(Property::Alpha));
        a.push(*variable);
        a.getVariable();
        a.toNumber();
        a.setProperty();
        a.push(clip);
        a.push(static_cast<int>(Property::Visible));
        a.push(*variable);
        a.getVariable();
        a.toNumber();
        a.push(0);
        a.greater();
        a.setProperty();
    }
    return a.finish();
}

SlotState slotState(EffectStyle style, const PhotoSlot& slot, double frame, const Stage& stage) {
    const double centreX = stage.cx(), centreY = stage.cy();
    if (frame < slot.entryStart) return kHidden;
    const double in = smooth((frame - slot.entryStart) / (slot.entryEnd - slot.entryStart));
    const double out =
        slot.exitEnd > slot.exitStart ? smooth((frame - slot.exitStart) / (slot.exitEnd - slot.exitStart)) : 0.0;
    // From the start of its entry (0) to the end of its exit (1); halfway it
    // rests. The last photo, which stays, rests halfway to the pass's end.
    const double life = (frame - slot.entryStart) / std::max(1.0, slot.lifeEnd - slot.entryStart);
    const int variant = slot.sequence % 4;
    SlotState s;
    switch (style) {
    case EffectStyle::PanZoomFade: {
        // A slow zoom and a drift that never uncovers the stage: the pan
        // stays within what the zoom adds on each side.
        const double zoom = restfulZoom(life, 0.07);
        const double direction = (variant % 2) ? 1 : -1;
        const double reachX = (zoom - 1) * stage.w / 2, reachY = (zoom - 1) * stage.h / 2;
        const double drift = direction * (2 * std::clamp(life, 0.0, 1.0) - 1);
        s.matrix = Matrix::transform(centreX + drift * reachX * 0.9, centreY + drift * reachY * 0.3, zoom);
        s.alpha = in;
        break;
    }
    case EffectStyle::SlidePush: {
        // Enter from the right (or the left on odd photos), leave the other way.
        const double side = (variant % 2) ? -1 : 1;
        const double x = centreX + side * stage.w * (1 - in) - side * stage.w * out;
        s.matrix = Matrix::transform(x, centreY, 1.0);
        break;
    }
    case EffectStyle::RotateInFrame: {
        const double grow = 0.05 + 0.95 * in;
        const double shrink = 1 - out;
        const double wobble = 2.0 * std::sin(frame * 2 * kPi / 50);
        const double angle = -270 * (1 - in) + 90 * out + wobble * in * (1 - out);
        const double scale = kFrameScale * grow * std::max(shrink, 0.02);
        s.matrix = Matrix::transform(centreX, centreY, scale, scale, angle);
        s.alpha = in * (1 - out);
        break;
    }
    case EffectStyle::ShadowPrints: {
        // Dropped from above, turning into a slight tilt of its own, then
        // lifted away to the side as the next one lands.
        const double tilt = (variant % 2 ? 1 : -1) * (2.5 + variant);
        const double side = (variant % 2) ? 1 : -1;
        const double x = centreX + side * 18 + side * stage.w * 0.9 * out;
        const double y = centreY - stage.h * 0.55 * (1 - in) + 6;
        const double scale = kPrintScale * (1.12 - 0.12 * in);
        s.matrix = Matrix::transform(x, y, scale, scale, tilt + (1 - in) * 14 * side + out * 10 * side);
        s.alpha = std::min(1.0, in * 3) * (1 - out);
        break;
    }
    case EffectStyle::BlurThrough: {
        s.matrix = Matrix::transform(centreX, centreY, restfulZoom(life, 0.06));
        s.alpha = in;
        // Blurred as it comes and as it goes, sharp while it stays.
        s.blur = 24 * std::max(1 - in, out);
        break;
    }
    case EffectStyle::DriftPanZoom:
        return driftState(slot.sequence, life, in, out, stage);
    case EffectStyle::PrintsOnTable:
    case EffectStyle::FillingGrid:
        return collageState(style, slot, frame, in, out, stage);
    case EffectStyle::MaskWipe: {
        s.matrix = Matrix::transform(centreX, centreY, 1.0);
        const double p = std::max(in, 0.001);
        // The mask shape is a stage-sized rectangle (variants 0, 1, 3) or a
        // unit circle (variant 2).
        switch (variant) {
        case 0:
            s.mask = Matrix{p, 0, 0, 1, 0, 0};
            break;  // left to right
        case 1:
            s.mask = Matrix{1, 0, 0, p, 0, 0};
            break;  // top to bottom
        case 2:
            s.mask = Matrix::transform(centreX, centreY, p * std::max(240.0, std::hypot(stage.w, stage.h) / 2 + 10));
            break;  // iris
        default:
            s.mask = Matrix{p, 0, 0, 1, stage.w * (1 - p), 0};
            break;  // right to left
        }
        break;
    }
    }
    return s;
}

}  // namespace

bool IsCollage(EffectStyle style) { return style == EffectStyle::PrintsOnTable || style == EffectStyle::FillingGrid; }

EffectsMovie BuildEffectsMovie(const EffectsDesign& design) {
    const int groupCount = static_cast<int>(design.groupPhotoCounts.size());
    Q_ASSERT(groupCount >= 1 && design.groupEndFrames.size() == design.groupPhotoCounts.size());
    const int T = design.totalFrames;
    constexpr int kLead = 2;  // frames from a group's start to its first entry
    const double D = design.style == EffectStyle::RotateInFrame   ? 12
                     : design.style == EffectStyle::ShadowPrints  ? 14
                     : design.style == EffectStyle::BlurThrough   ? 16
                     : design.style == EffectStyle::PrintsOnTable ? 14
                     : design.style == EffectStyle::FillingGrid   ? 12
                                                                  : 10;  // entry length
    const bool collage = IsCollage(design.style);
    constexpr double kClear = 12;  // frames a collage takes to clear

    const Stage stage{static_cast<double>(design.stageWidth), static_cast<double>(design.stageHeight)};
    const double framedWidth = stage.w * kFrameScale, framedHeight = stage.h * kFrameScale;
    Movie movie(design.stageWidth, design.stageHeight, kFrameRate);
    movie.setBackground(rgb(design.backgroundBottom));
    const uint16_t font = movie.defineDeviceFont(kDeviceFont);
    placeBackground(movie, design.backgroundTop, design.backgroundBottom);
    if (design.style == EffectStyle::ShadowPrints || design.style == EffectStyle::PrintsOnTable)
        movie.root().place(2, defineTexture(movie, design.backgroundBottom, static_cast<unsigned>(T)));
    else movie.root().place(2, defineLights(movie, design.accent, 12, static_cast<unsigned>(T)));
    if (const uint16_t decor = defineDecor(movie, design.decor, design.accent, static_cast<unsigned>(T) * 7 + 3))
        movie.root().place(3, decor);
    // A photo's clip: an inner clip "img" that receives the stage picture,
    // centred on the clip's origin and scaled to the stage's size once
    // loaded, so that the photo's own clip moves, turns and scales about its
    // centre whatever size the picture file has.
    uint16_t holder = 0;
    {
        Timeline t;
        PlaceOptions o;
        o.name = QStringLiteral("img");
        o.matrix = Matrix::translate(-stage.w / 2, -stage.h / 2);
        if (design.style == EffectStyle::ShadowPrints) {
            // The cream border of a print, behind the picture.
            ShapeBuilder b;
            constexpr double kBorder = 12;
            b.rect(-stage.w / 2 - kBorder, -stage.h / 2 - kBorder, stage.w + 2 * kBorder, stage.h + 2 * kBorder,
                   b.addFill(FillStyle::solid(rgb(0xF3EBDD))));
            t.place(1, movie.defineShape(b));
            t.place(2, movie.defineEmptySprite(), o);
        } else if (design.style == EffectStyle::PrintsOnTable) {
            // A white print: a border round the picture, wider below, and a
            // faint line of the accent where paper meets picture.
            ShapeBuilder b;
            const double side = printBorder(stage), below = printBottomBorder(stage);
            b.rect(-stage.w / 2 - side, -stage.h / 2 - side, stage.w + 2 * side, stage.h + side + below,
                   b.addFill(FillStyle::solid(rgb(0xF6F0E4))));
            b.rect(-stage.w / 2 - 2, -stage.h / 2 - 2, stage.w + 4, stage.h + 4,
                   b.addFill(FillStyle::solid(rgb(design.accent, 140))));
            t.place(1, movie.defineShape(b));
            t.place(2, movie.defineEmptySprite(), o);
        } else {
            t.place(1, movie.defineEmptySprite(), o);
        }
        t.showFrame();
        holder = movie.defineSprite(t);
    }

    uint16_t maskRect = 0, maskCircle = 0;
    if (design.style == EffectStyle::MaskWipe) {
        ShapeBuilder r;
        r.rect(0, 0, stage.w, stage.h, r.addFill(FillStyle::solid(rgb(0xFFFFFF))));
        maskRect = movie.defineShape(r);
        ShapeBuilder c;
        c.ellipse(0, 0, 1, 1, c.addFill(FillStyle::solid(rgb(0xFFFFFF))));
        maskCircle = movie.defineShape(c);
    }

    // The schedule: every photo of every group in turn.
    EffectsMovie result;
    std::vector<int> groupStart(static_cast<std::size_t>(groupCount));
    std::vector<PhotoSlot> schedule;
    for (int g = 0; g < groupCount; ++g) {
        const int start = g == 0 ? 0 : design.groupEndFrames[static_cast<std::size_t>(g - 1)];
        const int end = design.groupEndFrames[static_cast<std::size_t>(g)];
        const int count = design.groupPhotoCounts[static_cast<std::size_t>(g)];
        groupStart[static_cast<std::size_t>(g)] = start;
        result.groups.append(album::GroupRow{start + 1, end, count});
        if (g > 0) result.requests.push_back({start, count});
        // A collage's photos come one by one and then rest together for as
        // long again, clearing at the group's end; other styles share the
        // group's time out evenly.
        const double span = collage ? (end - start - kLead - (g + 1 < groupCount ? kClear / 2 : 0)) / (count + 1.0)
                                    : static_cast<double>(end - start - kLead) / count;
        for (int j = 1; j <= count; ++j) {
            PhotoSlot s;
            s.group = g + 1;
            s.picture = j;
            s.name = QStringLiteral("g%1p%2").arg(g + 1).arg(j);
            s.depth = static_cast<uint16_t>(100 + g * 40 + j * 2);
            s.placeFrame = start;
            s.entryStart = start + kLead + (j - 1) * span;
            s.entryEnd = s.entryStart + D;
            s.sequence = static_cast<int>(schedule.size());
            s.groupSize = count;
            schedule.push_back(s);
        }
    }
    std::vector<double> holdEnds;  // where each photo's rest ends
    for (std::size_t i = 0; i < schedule.size(); ++i) {
        PhotoSlot& s = schedule[i];
        double holdEnd = 0;
        if (collage) {
            // The group's photos leave together round its end, the first laid
            // a little before the others, as the next group's first comes;
            // the last group stays to the end.
            if (s.group < groupCount) {
                const int end = design.groupEndFrames[static_cast<std::size_t>(s.group - 1)];
                s.exitStart = end - kClear / 2 - 2.0 * (s.groupSize - s.picture);
                s.exitEnd = s.exitStart + kClear;
                s.removeFrame = static_cast<int>(std::ceil(s.exitEnd)) + 1;
                if (s.removeFrame >= T) s.removeFrame = -1;
            } else {
                s.exitStart = s.exitEnd = T + 1.0;
            }
            // A photo rests until the next of its group comes; the last until
            // the first of the group leaves.
            holdEnd = s.picture < s.groupSize ? schedule[i + 1].entryStart
                                              : schedule[i + 1 - static_cast<std::size_t>(s.groupSize)].exitStart;
        } else if (i + 1 < schedule.size()) {
            s.exitStart = schedule[i + 1].entryStart;
            s.exitEnd = s.exitStart + D;
            s.removeFrame = static_cast<int>(std::ceil(s.exitEnd)) + 1;
            if (s.removeFrame >= T) s.removeFrame = -1;
            holdEnd = s.exitStart;
        } else {
            s.exitStart = s.exitEnd = T + 1.0;  // the last photo stays to the end
            holdEnd = s.exitStart;
        }
        holdEnd = std::min(holdEnd, static_cast<double>(T - 1));
        s.lifeEnd = i + 1 < schedule.size() ? s.exitEnd : T - 1 + D;
        holdEnds.push_back(holdEnd);
    }
    for (std::size_t i = 0; i < schedule.size(); ++i) {
        const PhotoSlot& s = schedule[i];
        const int frame = static_cast<int>(std::lround((s.entryEnd + holdEnds[i]) / 2));
        // Where the picture lies at rest: its stage-sized clip's corners.
        const Matrix m = slotState(design.style, s, frame, stage).matrix;
        double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
        for (const double x : {-stage.w / 2, stage.w / 2})
            for (const double y : {-stage.h / 2, stage.h / 2}) {
                const double px = m.a * x + m.c * y + m.tx, py = m.b * x + m.d * y + m.ty;
                left = std::min(left, px);
                right = std::max(right, px);
                top = std::min(top, py);
                bottom = std::max(bottom, py);
            }
        const QRectF box(QPointF(left, top), QPointF(right, bottom));
        result.shows.push_back({s.group, s.picture, frame, box, collage ? s.picture : 1});
    }

    // The frame of the RotateInFrame style, drawn above the photos.
    uint16_t frameShape = 0;
    if (design.style == EffectStyle::RotateInFrame) {
        ShapeBuilder f;
        const int wood = f.addFill(FillStyle::linear(
            0, 0, stage.w, stage.h, {{0, rgb(design.accent)}, {128, rgb(0x7A4A1E)}, {255, rgb(design.accent)}}));
        const double x0 = stage.cx() - framedWidth / 2, y0 = stage.cy() - framedHeight / 2;
        const double border = 12;
        f.rect(x0 - border, y0 - border, framedWidth + 2 * border, border, wood);
        f.rect(x0 - border, y0 + framedHeight, framedWidth + 2 * border, border, wood);
        f.rect(x0 - border, y0, border, framedHeight, wood);
        f.rect(x0 + framedWidth, y0, border, framedHeight, wood);
        for (const auto& [cx, cy] :
             {std::pair{x0 - border / 2, y0 - border / 2}, std::pair{x0 + framedWidth + border / 2, y0 - border / 2},
              std::pair{x0 - border / 2, y0 + framedHeight + border / 2},
              std::pair{x0 + framedWidth + border / 2, y0 + framedHeight + border / 2}}) {
            const int shine = f.addFill(FillStyle::radial(cx, cy, 9, {{0, rgb(0xFFF6D0)}, {255, rgb(design.accent)}}));
            f.ellipse(cx, cy, 9, 9, shine);
        }
        frameShape = movie.defineShape(f);
    }
    // The grid's empty cells, one shape for each size of group: a faint
    // tile of the accent under a thin line, the picture's size exactly.
    std::map<int, uint16_t> cells;
    if (design.style == EffectStyle::FillingGrid)
        for (const int count : design.groupPhotoCounts) {
            if (cells.count(count)) continue;
            ShapeBuilder c;
            const int tile = c.addFill(FillStyle::solid(rgb(design.accent, 45)));
            const int line = c.addLine({1.5, rgb(design.accent, 170)});
            for (const CollageSpot& spot : collageLayout(design.style, count, stage))
                c.rect(spot.x - spot.scale * stage.w / 2, spot.y - spot.scale * stage.h / 2, spot.scale * stage.w,
                       spot.scale * stage.h, tile, line);
            cells[count] = movie.defineShape(c);
        }
    const uint16_t sparkle = defineSparkle(movie, design.accent);
    const uint16_t leak = design.style == EffectStyle::BlurThrough ? defineLightLeak(movie, design.accent) : 0;
    // How strongly the light leak shows at a frame: a swell over every
    // change of photo, stronger where a group begins.
    const auto leakStrength = [&](int f) {
        double v = 0;
        for (const PhotoSlot& slot : schedule) {
            const double mid = (slot.entryStart + slot.entryEnd) / 2;
            const double reach = D * (slot.picture == 1 ? 1.2 : 0.8);
            const double d = std::abs(f - mid) / reach;
            if (d < 1) v = std::max(v, (slot.picture == 1 ? 1.0 : 0.7) * (0.5 + 0.5 * std::cos(d * kPi)));
        }
        return v;
    };
    const uint16_t lyric = defineLyricSprite(movie, font, stage.w);
    const QByteArray lyricActions = lyricUpdateActions();
    const TitleLayer titles = defineTitleLayer(movie, movie.defineDeviceFont(kDeviceFont, true), stage);
    const QByteArray titleActions = titleUpdateActions();

    Timeline& root = movie.root();
    std::map<uint16_t, QByteArray> lastPlacement;  // depth -> encoded state last written
    const auto writeState = [&](const PhotoSlot& s, const SlotState& st, bool first) {
        PlaceOptions o;
        o.matrix = st.matrix;
        o.colorTransform = ColorTransform::alpha(st.alpha);
        if (design.style == EffectStyle::ShadowPrints && first)
            o.filters = std::vector<swfw::Filter>{swfw::Filter::dropShadow(Color{20, 12, 4, 170}, 7, 60, 14, 0.9, 2)};
        // The smaller prints of a table: a closer, lighter shadow, one pass.
        if (design.style == EffectStyle::PrintsOnTable && first)
            o.filters = std::vector<swfw::Filter>{swfw::Filter::dropShadow(Color{20, 12, 4, 160}, 4, 60, 8, 0.9, 1)};
        if (design.style == EffectStyle::BlurThrough) {
            // Blur in whole quarter pixels, so that a still photo's tag is not rewritten.
            const double blur = std::round(st.blur * 4) / 4;
            o.filters = blur >= 0.5 ? std::vector<swfw::Filter>{swfw::Filter::blur(blur, blur, 2)}
                                    : std::vector<swfw::Filter>{};
        }
        QByteArray key = swfw::encodeMatrix(st.matrix) + swfw::encodeColorTransform(*o.colorTransform) +
                         (o.filters ? swfw::encodeFilters(*o.filters) : QByteArray());
        if (first) {
            o.name = s.name;
            root.place(s.depth, holder, o);
        } else if (lastPlacement[s.depth] != key) {
            root.move(s.depth, o);
        }
        lastPlacement[s.depth] = key;
        if (design.style == EffectStyle::MaskWipe) {
            const uint16_t maskDepth = static_cast<uint16_t>(s.depth - 1);
            const Matrix m = st.mask.value_or(Matrix{0.001, 0, 0, 0.001, 0, 0});
            const QByteArray maskKey = swfw::encodeMatrix(m);
            PlaceOptions mo;
            mo.matrix = m;
            if (first) {
                mo.clipDepth = s.depth;
                root.place(maskDepth, s.sequence % 4 == 2 ? maskCircle : maskRect, mo);
            } else if (lastPlacement[maskDepth] != maskKey) {
                root.move(maskDepth, mo);
            }
            lastPlacement[maskDepth] = maskKey;
        }
    };

    for (int f = 0; f < T; ++f) {
        if (f == 0) {
            if (frameShape) root.place(900, frameShape);
            const bool glowing = design.style == EffectStyle::ShadowPrints;
            // A collage's pictures reach near the stage's edges: no sparkle
            // may lie over them.
            const int sparkles = collage || !design.sparkles ? 0 : glowing ? 6 : 3;
            for (int k = 0; k < sparkles; ++k) {
                PlaceOptions o;
                if (glowing) {
                    // Glowing stars scattered along the edges, added onto what lies below.
                    static const double spots[6][3] = {{26, 22, 1.1},   {318, 30, 0.8}, {40, 262, 0.7},
                                                       {330, 250, 1.2}, {176, 16, 0.6}, {300, 140, 0.5}};
                    o.matrix = Matrix::transform(spots[k][0] * stage.w / kStageWidth, spots[k][1], spots[k][2]);
                    o.filters = std::vector<swfw::Filter>{swfw::Filter::glow(rgb(design.accent, 230), 10, 1.6, 2)};
                    o.blendMode = swfw::BlendMode::Add;
                } else {
                    o.matrix = Matrix::translate((30 + k * 140) * stage.w / kStageWidth, 20 + (k % 2) * 240);
                }
                root.place(static_cast<uint16_t>(910 + k), sparkle, o);
            }
            PlaceOptions o;
            o.matrix = Matrix::translate(5, 250);
            o.name = QStringLiteral("lrc");
            root.place(1000, lyric, o);
            placeTitleLayer(root, titles, stage);
        }
        // The grid's empty cells: in with their group, out as it clears.
        for (int g = 0; g < groupCount && !cells.empty(); ++g) {
            const std::size_t gi = static_cast<std::size_t>(g);
            const int start = groupStart[gi], end = design.groupEndFrames[gi];
            const uint16_t depth = static_cast<uint16_t>(60 + g);
            const bool last = g + 1 == groupCount;
            if (f < start || (!last && f > end)) continue;
            if (!last && f == end) {
                root.remove(depth);
                continue;
            }
            PlaceOptions o;
            o.colorTransform = ColorTransform::alpha(
                std::round(32 * smooth((f - start) / 8.0) * (last ? 1 : 1 - smooth((f - end + kClear) / kClear))) / 32);
            if (f == start) root.place(depth, cells.at(design.groupPhotoCounts[gi]), o);
            else root.move(depth, o);
        }
        for (const PhotoSlot& s : schedule) {
            if (f < s.placeFrame || (s.removeFrame >= 0 && f > s.removeFrame)) continue;
            if (s.removeFrame >= 0 && f == s.removeFrame) {
                root.remove(s.depth);
                if (design.style == EffectStyle::MaskWipe) root.remove(static_cast<uint16_t>(s.depth - 1));
                continue;
            }
            writeState(s, slotState(design.style, s, f, stage), f == s.placeFrame);
        }

        if (leak) {
            // The leak drifts across the stage as it swells and fades.
            const double strength = leakStrength(f);
            PlaceOptions o;
            o.matrix = Matrix::transform(-60 + (stage.w + 120) * std::fmod(f / 90.0, 1.0), stage.cy(), 1.4, 1.2, -12);
            o.colorTransform = ColorTransform::alpha(std::round(strength * 32) / 32);
            if (f == 0) {
                o.blendMode = swfw::BlendMode::Screen;
                root.place(950, leak, o);
            } else {
                root.move(950, o);
            }
        }
        Actions a;
        for (int g = 0; g < groupCount; ++g) {
            const int start = groupStart[static_cast<std::size_t>(g)];
            const int count = design.groupPhotoCounts[static_cast<std::size_t>(g)];
            // Group 1's pictures are in place when the pass starts; later
            // groups ask for theirs first and load them on the next frame.
            if (g > 0 && f == start) a.fscommand(PictureRequestPrefix + QString::number(count));
            const int load = g == 0 ? 0 : start + 1;
            if (f == load)
                for (int j = 1; j <= count; ++j)
                    a.loadMovie(album::workfiles::stagePictureName(j),
                                QStringLiteral("_root.g%1p%2.img").arg(g + 1).arg(j));
            // Fit the pictures as soon as they are there (a load may take a
            // frame or two); fitting a fitted picture changes nothing.
            if (f >= load && f <= load + 3)
                for (int j = 1; j <= count; ++j)
                    emitFitPicture(a, QStringLiteral("_root.g%1p%2.img").arg(g + 1).arg(j), stage);
        }
        const QByteArray special = a.finish();
        if (special.size() > 1) root.doAction(special);
        root.doAction(lyricActions);
        root.doAction(titleActions);
        root.showFrame();
    }
    result.swf = movie.finish(true);
    return result;
}

std::vector<EffectsDesign> StandardDesigns() {
    return {
        {QStringLiteral("试用模板"),
         EffectStyle::PanZoomFade,
         300,
         {5, 5},
         {150, 300},
         0x3A6EA5,
         0x0B1E33,
         0xFFE9A8,
         kStageWidth,
         kStageHeight,
         QStringLiteral("试用：先用它看看一本相册是怎样做成的，照片缓缓推近、一张淡入下一张")},
        {QStringLiteral("春日光影"),
         EffectStyle::PanZoomFade,
         250,
         {5, 4},
         {130, 250},
         0x6FB36B,
         0x1C3B1A,
         0xFFF3B0,
         kStageWidth,
         kStageHeight,
         QStringLiteral("春游踏青、花园与郊外：绿意的底色上，照片缓缓推近、淡入淡出")},
        {QStringLiteral("推拉画卷"),
         EffectStyle::SlidePush,
         500,
         {6, 4, 6},
         {180, 300, 500},
         0xC9A46B,
         0x3B2A14,
         0xFFFFFF,
         kStageWidth,
         kStageHeight,
         QStringLiteral("聚会、活动的来龙去脉：照片一张推着一张，像展开一幅画卷")},
        {QStringLiteral("旋转相框"),
         EffectStyle::RotateInFrame,
         750,
         {5, 5, 3, 5},
         {190, 380, 500, 750},
         0x8E4A7A,
         0x2A0F24,
         0xE8B64A,
         kStageWidth,
         kStageHeight,
         QStringLiteral("节日与喜庆的聚会：照片旋转着落进金色相框")},
        {QStringLiteral("光影擦除"),
         EffectStyle::MaskWipe,
         1000,
         {8, 6, 8, 4, 8},
         {210, 370, 580, 690, 1000},
         0x20304A,
         0x05070C,
         0x9FD8FF,
         kStageWidth,
         kStageHeight,
         QStringLiteral("毕业、运动会等活泼的场合：擦除与圆形揭开，节奏明快")},
        {QStringLiteral("柔影星光"),
         EffectStyle::ShadowPrints,
         600,
         {5, 5, 4},
         {220, 440, 600},
         0xD8C8B0,
         0x8A7458,
         0xFFF2C8,
         kStageWidth,
         kStageHeight,
         QStringLiteral("宝宝的成长：带白边的相片落在亚麻布上，星光点点")},
        {QStringLiteral("流光虚化"),
         EffectStyle::BlurThrough,
         500,
         {5, 4, 5},
         {180, 320, 500},
         0x2A2030,
         0x0A0608,
         0xFFC6A0,
         kStageWidth,
         kStageHeight,
         QStringLiteral("恋人与夜景：照片虚化着交替，暖色光晕扫过每次更换")},
        {QStringLiteral("漫游时光"),
         EffectStyle::DriftPanZoom,
         750,
         {5, 5, 5},
         {250, 500, 750},
         0x34404A,
         0x0E1216,
         0xF4D9A0,
         kStageWidth,
         kStageHeight,
         QStringLiteral("风景与老照片：每张照片缓缓漫游，整张留在画面里")},
        // Collages and designs made for an occasion.
        {QStringLiteral("甜蜜婚礼"),
         EffectStyle::PrintsOnTable,
         800,
         {3, 4, 2, 4},
         {200, 420, 560, 800},
         0xF6EFE6,
         0xC9B6A2,
         0xC8A25A,
         kStageWidth,
         kStageHeight,
         QStringLiteral("婚礼：撒着玫瑰花瓣的象牙色桌上，带白边的相片一张张落下，两到四张摆在一起"),
         Decor::Petals},
        {QStringLiteral("童趣生日"),
         EffectStyle::FillingGrid,
         680,
         {4, 3, 4, 2},
         {190, 350, 540, 680},
         0xFF9EC0,
         0x7A4CC0,
         0xFFE45C,
         kStageWidth,
         kStageHeight,
         QStringLiteral("孩子的生日：彩纸屑纷飞，糖果色的格子一格格翻出照片，热闹活泼"),
         Decor::Confetti},
        {QStringLiteral("旅途印记"),
         EffectStyle::PrintsOnTable,
         700,
         {2, 4, 3, 4},
         {140, 340, 500, 700},
         0x8A6A48,
         0x3A2818,
         0xE8C07A,
         kStageWidth,
         kStageHeight,
         QStringLiteral("旅行：画着路线与罗盘的木桌上，一路拍下的相片一站两到四张"),
         Decor::Route},
        {QStringLiteral("家常时光"),
         EffectStyle::FillingGrid,
         800,
         {4, 4, 3, 4},
         {210, 420, 590, 800},
         0xE6DFCC,
         0x8E9C82,
         0xFFF8E8,
         kStageWidth,
         kStageHeight,
         QStringLiteral("平静的家庭相册：柔和的格子慢慢填满一家人的照片")},
        {QStringLiteral("追思念想"),
         EffectStyle::DriftPanZoom,
         750,
         {3, 3, 3},
         {250, 500, 750},
         0x3A3A40,
         0x111114,
         0xD8D0C0,
         kStageWidth,
         kStageHeight,
         QStringLiteral("追思与纪念：素净的深色里，没有闪烁的星光，每张照片久久停留、缓缓漫游"),
         Decor::None,
         false},
    };
}

EffectsDesign WideDesign(const EffectsDesign& design) {
    EffectsDesign wide = design;
    wide.name = design.name + QStringLiteral(" 宽屏");
    wide.stageWidth = kWideStageWidth;
    wide.stageHeight = kWideStageHeight;
    return wide;
}

std::vector<EffectsDesign> InstalledDesigns() {
    std::vector<EffectsDesign> designs = StandardDesigns();
    const std::size_t standard = designs.size();
    for (std::size_t i = 0; i < standard; ++i) designs.push_back(WideDesign(designs[i]));
    return designs;
}

// ---- shipped movies ----------------------------------------------------------

QByteArray WelcomeMovie() {
    Movie movie(kStageWidth, kStageHeight, kFrameRate);
    movie.setBackground(rgb(0x0B1E33));
    const uint16_t font = movie.defineDeviceFont(kDeviceFont, true);
    const uint16_t plain = movie.defineDeviceFont(kDeviceFont);
    placeBackground(movie, 0x244A7A, 0x0B1430);
    movie.root().place(2, defineLights(movie, 0x9FD8FF, 14, 7));
    const uint16_t title = defineLabel(movie, font, QStringLiteral("Pelmaro"), -176, -30, 352, 40, 0xFFFFFF);
    const uint16_t subtitle =
        defineLabel(movie, plain, QStringLiteral("电子相册制作 2012"), -176, -10, 352, 16, 0xFFE9A8);
    const QStringList steps{
        QStringLiteral("① 点击“导入模板”，选择相册模板"), QStringLiteral("② 点击“导入照片”，添加您的照片"),
        QStringLiteral("③ 点击“导入音乐”，添加背景歌曲"), QStringLiteral("④ 点击“播放”预览，再选择格式制作视频")};
    std::vector<uint16_t> stepIds;
    for (const QString& s : steps)
        stepIds.push_back(defineLabel(movie, plain, s, 0, 0, 300, 12, 0xDDE8F5, EditTextOptions::Align::Left));
    const uint16_t sparkle = defineSparkle(movie, 0xFFE9A8);

    Timeline& root = movie.root();
    constexpr int kFrames = 60;
    for (int f = 0; f < kFrames; ++f) {
        const double t = smooth(f / 20.0);
        PlaceOptions o;
        o.matrix = Matrix::transform(176, 30 + 40 * t, 0.6 + 0.4 * t);
        o.colorTransform = ColorTransform::alpha(t);
        if (f == 0) root.place(10, title, o);
        else root.move(10, o);
        PlaceOptions s;
        s.matrix = Matrix::translate(176, 120);
        s.colorTransform = ColorTransform::alpha(smooth((f - 12) / 12.0));
        if (f == 0) root.place(11, subtitle, s);
        else root.move(11, s);
        for (std::size_t i = 0; i < stepIds.size(); ++i) {
            const double p = smooth((f - 20 - 6.0 * static_cast<double>(i)) / 10.0);
            PlaceOptions so;
            so.matrix = Matrix::translate(40 + 30 * (1 - p), 150 + 26 * static_cast<double>(i));
            so.colorTransform = ColorTransform::alpha(p);
            if (f == 0) root.place(static_cast<uint16_t>(20 + i), stepIds[i], so);
            else root.move(static_cast<uint16_t>(20 + i), so);
        }
        if (f == 0)
            for (int k = 0; k < 4; ++k) {
                PlaceOptions sp;
                sp.matrix = Matrix::translate(40 + k * 90, 22 + (k % 2) * 90);
                root.place(static_cast<uint16_t>(30 + k), sparkle, sp);
            }
        if (f == kFrames - 1) {
            // The title stays; the sparkles go on turning.
            Actions a;
            a.stop();
            root.doAction(a.finish());
        }
        root.showFrame();
    }
    return movie.finish();
}

QByteArray EmptySlotMovie() {
    Movie movie(160, 120, kFrameRate);
    movie.setBackground(rgb(0xE8ECF0));
    const uint16_t font = movie.defineDeviceFont(kDeviceFont);
    ShapeBuilder s;
    const int card = s.addFill(FillStyle::linear(0, 0, 0, 120, {{0, rgb(0xF7F9FB)}, {255, rgb(0xDCE2E8)}}));
    const int edge = s.addLine({2, rgb(0xB8C2CC)});
    s.roundRect(6, 6, 148, 108, 10, card, edge);
    const int icon = s.addFill(FillStyle::solid(rgb(0xB8C2CC)));
    s.roundRect(55, 30, 50, 36, 5, icon);
    const int lens = s.addFill(FillStyle::solid(rgb(0xF7F9FB)));
    s.ellipse(80, 48, 11, 11, lens);
    s.rect(62, 25, 14, 6, icon);
    movie.root().place(1, movie.defineShape(s));
    movie.root().place(2, defineLabel(movie, font, QStringLiteral("暂无照片"), 0, 78, 160, 13, 0x8A96A3));
    movie.root().showFrame();
    return movie.finish();
}

// A one-frame movie that loads "zpjj.jpg" from its own folder into a clip and
// fits it to the stage; the browse and crop movies differ only in stage,
// background, fit and the command sent once the picture is in place.
QByteArray pictureMovie(int width, int height, unsigned background, Fit fit, const QString& readyCommand) {
    Movie movie(width, height, kFrameRate);
    movie.setBackground(rgb(background));
    const uint16_t holder = movie.defineEmptySprite();
    const uint16_t driver =
        defineDriver(movie, fitPictureActions(QStringLiteral("_root.pic"), width, height, fit, readyCommand));
    Timeline& root = movie.root();
    PlaceOptions o;
    o.name = QStringLiteral("pic");
    root.place(10, holder, o);
    root.place(20, driver);
    Actions a;
    a.loadMovie(QStringLiteral("zpjj.jpg"), QStringLiteral("_root.pic"));
    a.stop();
    root.doAction(a.finish());
    root.showFrame();
    return movie.finish();
}

QByteArray BrowseMovie() { return pictureMovie(kStageWidth, kStageHeight, 0x000000, Fit::KeepAspect, QString()); }

QByteArray CropMovie() {
    return pictureMovie(kCropStageWidth, kCropStageHeight, 0xFFFFFF, Fit::Stretch, CropReadyCommand);
}

QByteArray LyricPreviewMovie() {
    Movie movie(kStageWidth, kStageHeight, kFrameRate);
    movie.setBackground(rgb(0x101828));
    const uint16_t font = movie.defineDeviceFont(kDeviceFont);
    placeBackground(movie, 0x2B3A55, 0x0D1220);
    ShapeBuilder notes;
    const int ink = notes.addFill(FillStyle::solid(rgb(0x6F86B0, 150)));
    for (const auto& [x, y] : {std::pair{60.0, 90.0}, std::pair{270.0, 60.0}, std::pair{180.0, 150.0}}) {
        notes.ellipse(x, y, 9, 6.5, ink);
        notes.rect(x + 6.5, y - 40, 2.5, 40, ink);
        notes.polygon({{x + 6.5, y - 40}, {x + 22, y - 30}, {x + 22, y - 24}, {x + 9, y - 33}}, ink);
    }
    movie.root().place(2, movie.defineShape(notes));
    const uint16_t lyric = defineLyricSprite(movie, font);
    PlaceOptions o;
    o.matrix = Matrix::translate(5, 250);
    o.name = QStringLiteral("lrc");
    movie.root().place(1000, lyric, o);
    const QByteArray update = lyricUpdateActions();
    for (int f = 0; f < 2; ++f) {
        movie.root().doAction(update);
        movie.root().showFrame();
    }
    return movie.finish();
}

QByteArray NoOutroMovie() {
    Movie movie(kStageWidth, kStageHeight, kFrameRate);
    movie.setBackground(rgb(0x1A2230));
    const uint16_t font = movie.defineDeviceFont(kDeviceFont);
    placeBackground(movie, 0x3A4A60, 0x151B26);
    movie.root().place(3, defineLabel(movie, font, QStringLiteral("尚未导入片尾模板"), 0, 110, 352, 20, 0xFFFFFF));
    movie.root().place(4, defineLabel(movie, font, QStringLiteral("请点击“导入片尾”选择片尾模板（*.mpg）"), 0, 150, 352,
                                      12, 0xB8C6D8));
    const uint16_t sparkle = defineSparkle(movie, 0xFFE9A8);
    PlaceOptions o;
    o.matrix = Matrix::translate(176, 80);
    movie.root().place(5, sparkle, o);
    movie.root().showFrame();
    return movie.finish();
}

// ---- outro movies ----------------------------------------------------------

QByteArray BuildOutroMovie(const OutroDesign& design) {
    Movie movie(kStageWidth, kStageHeight, kFrameRate);
    movie.setBackground(rgb(0x000000));
    const uint16_t font = movie.defineDeviceFont(kDeviceFont, design.variant == 1);
    const uint16_t holder = movie.defineEmptySprite();
    const uint16_t driver =
        defineDriver(movie, fitPictureActions(QStringLiteral("_root.bg"), kStageWidth, kStageHeight, Fit::Stretch));
    const unsigned veilColour = design.variant == 0 ? 0x3A1E08 : 0x060A1E;
    ShapeBuilder veilShape;
    veilShape.rect(0, 0, kStageWidth, kStageHeight,
                   veilShape.addFill(FillStyle::linear(0, 0, 0, kStageHeight,
                                                       {{0, rgb(veilColour, 60)}, {255, rgb(veilColour, 170)}})));
    const uint16_t veil = movie.defineShape(veilShape);

    const auto textField = [&](const QString& variable, double size, unsigned colour) {
        EditTextOptions o;
        o.x = -160;
        o.y = 0;
        o.width = 320;
        o.height = size * 5;
        o.variable = variable;
        o.fontId = font;
        o.fontSize = size;
        o.color = rgb(colour);
        o.align = EditTextOptions::Align::Center;
        o.multiline = true;
        o.wordWrap = true;
        return movie.defineEditText(o);
    };
    const uint16_t text1 = textField(QStringLiteral("txt1"), 18, design.variant == 0 ? 0xFFF2D8 : 0xFFFFFF);
    const uint16_t text2 = textField(QStringLiteral("txt2"), 13, design.variant == 0 ? 0xFFD27A : 0x9FD8FF);
    const uint16_t sparkle = defineSparkle(movie, design.variant == 0 ? 0xFFD27A : 0xFFFFFF);

    Timeline& root = movie.root();
    for (int f = 0; f < design.totalFrames; ++f) {
        if (f == 0) {
            PlaceOptions bg;
            bg.name = QStringLiteral("bg");
            root.place(1, holder, bg);
            root.place(2, driver);
            Actions a;
            a.loadMovie(QStringLiteral("pwtp.jpg"), QStringLiteral("_root.bg"));
            a.loadVariables(QStringLiteral("txt_1.txt"), QStringLiteral("_root"));
            a.loadVariables(QStringLiteral("txt_2.txt"), QStringLiteral("_root"));
            root.doAction(a.finish());
        }
        PlaceOptions v;
        v.colorTransform = ColorTransform::alpha(smooth(f / 40.0));
        if (f == 0) root.place(3, veil, v);
        else root.move(3, v);

        const double p1 = smooth((f - 10) / 40.0), p2 = smooth((f - 50) / 30.0);
        PlaceOptions t1, t2;
        if (design.variant == 0) {
            t1.matrix = Matrix::translate(kStageWidth / 2.0, 60 + 200 * (1 - p1));
            t2.matrix = Matrix::translate(kStageWidth / 2.0, 170 + 20 * (1 - p2));
        } else {
            t1.matrix = Matrix::transform(kStageWidth / 2.0, 70, 0.2 + 0.8 * p1, 0.2 + 0.8 * p1, -20 * (1 - p1));
            t2.matrix = Matrix::transform(kStageWidth / 2.0, 175, 1.6 - 0.6 * p2);
        }
        t1.colorTransform = ColorTransform::alpha(p1);
        t2.colorTransform = ColorTransform::alpha(p2);
        if (f == 0) {
            t1.name = QStringLiteral("t1");
            t2.name = QStringLiteral("t2");
            root.place(10, text1, t1);
            root.place(11, text2, t2);
        } else {
            root.move(10, t1);
            root.move(11, t2);
        }
        if (f == 0)
            for (int k = 0; k < (design.variant == 0 ? 3 : 6); ++k) {
                PlaceOptions sp;
                sp.matrix = Matrix::translate(25 + k * 60, 20 + (k % 2) * 250);
                root.place(static_cast<uint16_t>(20 + k), sparkle, sp);
            }
        root.showFrame();
    }
    return movie.finish();
}

std::vector<OutroDesign> StandardOutros() {
    return {{QStringLiteral("温馨回忆"), 0, 150}, {QStringLiteral("星光谢幕"), 1, 175}};
}

}  // namespace moviemaker
