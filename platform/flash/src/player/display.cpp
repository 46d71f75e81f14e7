// Flash 8 display for scripts: the flash.filters classes, the Color object,
// the movie-clip drawing API with createEmptyMovieClip, and the clip
// properties blendMode, filters, cacheAsBitmap and forceSmoothing.

#include "runtime.h"

#include "swf/codes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace swf {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Path elements one clip's drawing may hold: a runaway script cannot grow it without end.
constexpr int kMaxDrawingElements = 200000;

Value arg(const std::vector<Value>& args, size_t i) { return i < args.size() ? args[i] : Value(); }

std::shared_ptr<Clip> clipOf(const Value& self) { return self.isObject() ? self.o->clip.lock() : nullptr; }

// Blend mode names in the order of their numbers from code::kBlendNormal.
const char* const kBlendModeNames[] = {"normal", "layer",    "multiply", "screen", "lighten", "darken",  "difference",
                                       "add",    "subtract", "invert",   "alpha",  "erase",   "overlay", "hardlight"};

// The empty sprite that createEmptyMovieClip instantiates.
const SpriteDef& emptySprite() {
    static const SpriteDef sprite = [] {
        SpriteDef s;
        s.timeline.complete = true;
        return s;
    }();
    return sprite;
}

struct FilterClass {
    Filter::Type type;
    const char* name;
};
const FilterClass kFilterClasses[] = {
    {Filter::Type::DropShadow, "DropShadowFilter"},
    {Filter::Type::Blur, "BlurFilter"},
    {Filter::Type::Glow, "GlowFilter"},
    {Filter::Type::Bevel, "BevelFilter"},
    {Filter::Type::GradientGlow, "GradientGlowFilter"},
    {Filter::Type::Convolution, "ConvolutionFilter"},
    {Filter::Type::ColorMatrix, "ColorMatrixFilter"},
    {Filter::Type::GradientBevel, "GradientBevelFilter"},
};

Rgba rgbaOf(double rgb, double alpha) {
    const auto v = static_cast<uint32_t>(static_cast<int64_t>(std::isnan(rgb) ? 0 : rgb));
    const double a = std::isnan(alpha) ? 1 : std::clamp(alpha, 0.0, 1.0);
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
            static_cast<uint8_t>(std::lround(a * 255))};
}
double rgbOf(Rgba c) { return (c.r << 16) | (c.g << 8) | c.b; }

}  // namespace

// ---- filters -------------------------------------------------------------------

namespace {}  // namespace

namespace {

double numberOr(PlayerImpl& p, const Value& v, double fallback) {
    if (v.isUndefined()) return fallback;
    const double n = p.toNumber(v);
    return std::isnan(n) ? fallback : n;
}

std::vector<double> numbersOf(PlayerImpl& p, const Value& v) {
    std::vector<double> out;
    if (v.isObject() && v.o->kind == Object::Kind::Array)
        for (const Value& e : v.o->elements) out.push_back(p.toNumber(e));
    return out;
}

// The script object of a filter: a plain object of its class with the
// filter's settings as properties (angles in degrees, alphas 0..1).
Object* filterObject(PlayerImpl& p, const Filter& f) {
    Object* proto = p.filterProtos[static_cast<size_t>(f.type)];
    Object* o = p.newObject(Object::Kind::Plain, proto);
    if (!o) return nullptr;
    const Value self = Value::object(o);
    auto set = [&](const char* name, const Value& v) { p.setMember(self, QString::fromLatin1(name), v); };
    auto num = [&](const char* name, double v) { set(name, Value::number(v)); };
    auto flag = [&](const char* name, bool v) { set(name, Value::boolean(v)); };
    auto type = [&]() {
        return Value::string(f.onTop   ? QStringLiteral("full")
                             : f.inner ? QStringLiteral("inner")
                                       : QStringLiteral("outer"));
    };
    const double degrees = f.angle * 180 / kPi;
    switch (f.type) {
    case Filter::Type::Blur:
        num("blurX", f.blurX), num("blurY", f.blurY), num("quality", f.passes);
        break;
    case Filter::Type::DropShadow:
    case Filter::Type::Glow:
        if (f.type == Filter::Type::DropShadow) num("distance", f.distance), num("angle", degrees);
        num("color", rgbOf(f.color)), num("alpha", f.color.a / 255.0);
        num("blurX", f.blurX), num("blurY", f.blurY), num("strength", f.strength), num("quality", f.passes);
        flag("inner", f.inner), flag("knockout", f.knockout);
        if (f.type == Filter::Type::DropShadow) flag("hideObject", f.hideObject);
        break;
    case Filter::Type::Bevel:
        num("distance", f.distance), num("angle", degrees);
        num("highlightColor", rgbOf(f.highlight)), num("highlightAlpha", f.highlight.a / 255.0);
        num("shadowColor", rgbOf(f.color)), num("shadowAlpha", f.color.a / 255.0);
        num("blurX", f.blurX), num("blurY", f.blurY), num("strength", f.strength), num("quality", f.passes);
        set("type", type()), flag("knockout", f.knockout);
        break;
    case Filter::Type::GradientGlow:
    case Filter::Type::GradientBevel: {
        num("distance", f.distance), num("angle", degrees);
        std::vector<Value> colors, alphas, ratios;
        for (const FilterStop& s : f.stops) {
            colors.push_back(Value::number(rgbOf(s.color)));
            alphas.push_back(Value::number(s.color.a / 255.0));
            ratios.push_back(Value::number(std::round(s.ratio * 255)));
        }
        set("colors", Value::object(p.newArray(colors)));
        set("alphas", Value::object(p.newArray(alphas)));
        set("ratios", Value::object(p.newArray(ratios)));
        num("blurX", f.blurX), num("blurY", f.blurY), num("strength", f.strength), num("quality", f.passes);
        set("type", type()), flag("knockout", f.knockout);
        break;
    }
    case Filter::Type::ColorMatrix: {
        std::vector<Value> m;
        for (double v : f.matrix) m.push_back(Value::number(v));
        set("matrix", Value::object(p.newArray(m)));
        break;
    }
    case Filter::Type::Convolution: {
        num("matrixX", f.matrixX), num("matrixY", f.matrixY);
        std::vector<Value> m;
        for (double v : f.kernel) m.push_back(Value::number(v));
        set("matrix", Value::object(p.newArray(m)));
        num("divisor", f.divisor), num("bias", f.bias), flag("preserveAlpha", f.preserveAlpha), flag("clamp", f.clamp);
        num("color", rgbOf(f.defaultColor)), num("alpha", f.defaultColor.a / 255.0);
        break;
    }
    }
    return o;
}

// The filter a script object stands for, when it is one of the filter classes.
std::optional<Filter> filterOf(PlayerImpl& p, const Value& v) {
    if (!v.isObject()) return std::nullopt;
    const auto& protos = p.filterProtos;
    Filter f;
    bool known = false;
    int guard = 0;
    for (Object* o = v.o->proto; o && !known && guard < 16; o = o->proto, ++guard)
        for (size_t i = 0; i < protos.size(); ++i)
            if (protos[i] == o) {
                f.type = static_cast<Filter::Type>(i);
                known = true;
                break;
            }
    if (!known) return std::nullopt;
    auto get = [&](const char* name) { return p.getMember(v, QString::fromLatin1(name)); };
    auto num = [&](const char* name, double fallback) { return numberOr(p, get(name), fallback); };
    auto flag = [&](const char* name) { return p.toBoolean(get(name)); };
    auto readType = [&]() {
        const QString t = p.toString(get("type"));
        f.inner = t == QLatin1String("inner");
        f.onTop = t == QLatin1String("full");
    };
    f.blurX = std::clamp(num("blurX", 4), 0.0, 255.0);
    f.blurY = std::clamp(num("blurY", 4), 0.0, 255.0);
    f.passes = static_cast<int>(std::clamp(num("quality", 1), 0.0, 15.0));
    f.distance = std::clamp(num("distance", 4), -32768.0, 32767.0);
    f.angle = num("angle", 45) * kPi / 180;
    f.strength = std::clamp(num("strength", 1), 0.0, 255.0);
    switch (f.type) {
    case Filter::Type::Blur:
        break;
    case Filter::Type::DropShadow:
    case Filter::Type::Glow:
        if (f.type == Filter::Type::Glow) f.distance = 0;
        f.color = rgbaOf(num("color", 0), num("alpha", 1));
        f.inner = flag("inner");
        f.knockout = flag("knockout");
        f.hideObject = f.type == Filter::Type::DropShadow && flag("hideObject");
        break;
    case Filter::Type::Bevel:
        f.highlight = rgbaOf(num("highlightColor", 0xFFFFFF), num("highlightAlpha", 1));
        f.color = rgbaOf(num("shadowColor", 0), num("shadowAlpha", 1));
        f.knockout = flag("knockout");
        readType();
        break;
    case Filter::Type::GradientGlow:
    case Filter::Type::GradientBevel: {
        const auto colors = numbersOf(p, get("colors")), alphas = numbersOf(p, get("alphas")),
                   ratios = numbersOf(p, get("ratios"));
        const size_t n = std::min({colors.size(), alphas.size(), ratios.size(), size_t(16)});
        for (size_t i = 0; i < n; ++i)
            f.stops.push_back({std::clamp(ratios[i], 0.0, 255.0) / 255, rgbaOf(colors[i], alphas[i])});
        f.knockout = flag("knockout");
        readType();
        break;
    }
    case Filter::Type::ColorMatrix: {
        const auto m = numbersOf(p, get("matrix"));
        for (size_t i = 0; i < f.matrix.size(); ++i) f.matrix[i] = i < m.size() && !std::isnan(m[i]) ? m[i] : 0;
        break;
    }
    case Filter::Type::Convolution: {
        f.matrixX = static_cast<int>(std::clamp(num("matrixX", 0), 0.0, 15.0));
        f.matrixY = static_cast<int>(std::clamp(num("matrixY", 0), 0.0, 15.0));
        const auto m = numbersOf(p, get("matrix"));
        f.kernel.assign(static_cast<size_t>(f.matrixX * f.matrixY), 0);
        for (size_t i = 0; i < f.kernel.size() && i < m.size(); ++i) f.kernel[i] = std::isnan(m[i]) ? 0 : m[i];
        f.divisor = num("divisor", 1);
        f.bias = num("bias", 0);
        f.preserveAlpha = get("preserveAlpha").isUndefined() || flag("preserveAlpha");
        f.clamp = get("clamp").isUndefined() || flag("clamp");
        f.defaultColor = rgbaOf(num("color", 0), num("alpha", 0));
        break;
    }
    }
    return f;
}

// The settings a constructor's arguments give, in the order of its parameters.
Filter filterFromArguments(PlayerImpl& p, Filter::Type type, std::vector<Value>& args) {
    Filter f;
    f.type = type;
    auto num = [&](size_t i, double fallback) { return numberOr(p, arg(args, i), fallback); };
    auto flag = [&](size_t i) { return p.toBoolean(arg(args, i)); };
    auto typeAt = [&](size_t i) {
        const QString t = arg(args, i).isUndefined() ? QStringLiteral("inner") : p.toString(arg(args, i));
        f.inner = t == QLatin1String("inner");
        f.onTop = t == QLatin1String("full");
    };
    switch (type) {
    case Filter::Type::Blur:
        f.blurX = num(0, 4), f.blurY = num(1, 4), f.passes = static_cast<int>(num(2, 1));
        break;
    case Filter::Type::DropShadow:
        f.distance = num(0, 4), f.angle = num(1, 45) * kPi / 180, f.color = rgbaOf(num(2, 0), num(3, 1));
        f.blurX = num(4, 4), f.blurY = num(5, 4), f.strength = num(6, 1), f.passes = static_cast<int>(num(7, 1));
        f.inner = flag(8), f.knockout = flag(9), f.hideObject = flag(10);
        break;
    case Filter::Type::Glow:
        f.distance = 0, f.color = rgbaOf(num(0, 0xFF0000), num(1, 1));
        f.blurX = num(2, 6), f.blurY = num(3, 6), f.strength = num(4, 2), f.passes = static_cast<int>(num(5, 1));
        f.inner = flag(6), f.knockout = flag(7);
        break;
    case Filter::Type::Bevel:
        f.distance = num(0, 4), f.angle = num(1, 45) * kPi / 180;
        f.highlight = rgbaOf(num(2, 0xFFFFFF), num(3, 1)), f.color = rgbaOf(num(4, 0), num(5, 1));
        f.blurX = num(6, 4), f.blurY = num(7, 4), f.strength = num(8, 1), f.passes = static_cast<int>(num(9, 1));
        typeAt(10), f.knockout = flag(11);
        break;
    case Filter::Type::GradientGlow:
    case Filter::Type::GradientBevel: {
        f.distance = num(0, 4), f.angle = num(1, 45) * kPi / 180;
        const auto colors = numbersOf(p, arg(args, 2)), alphas = numbersOf(p, arg(args, 3)),
                   ratios = numbersOf(p, arg(args, 4));
        const size_t n = std::min({colors.size(), alphas.size(), ratios.size(), size_t(16)});
        for (size_t i = 0; i < n; ++i)
            f.stops.push_back({std::clamp(ratios[i], 0.0, 255.0) / 255, rgbaOf(colors[i], alphas[i])});
        f.blurX = num(5, 4), f.blurY = num(6, 4), f.strength = num(7, 1), f.passes = static_cast<int>(num(8, 1));
        typeAt(9), f.knockout = flag(10);
        break;
    }
    case Filter::Type::ColorMatrix: {
        const auto m = numbersOf(p, arg(args, 0));
        if (m.size() >= 20)
            for (size_t i = 0; i < 20; ++i) f.matrix[i] = std::isnan(m[i]) ? 0 : m[i];
        break;
    }
    case Filter::Type::Convolution: {
        f.matrixX = static_cast<int>(std::clamp(num(0, 0), 0.0, 15.0));
        f.matrixY = static_cast<int>(std::clamp(num(1, 0), 0.0, 15.0));
        const auto m = numbersOf(p, arg(args, 2));
        f.kernel.assign(static_cast<size_t>(f.matrixX * f.matrixY), 0);
        for (size_t i = 0; i < f.kernel.size() && i < m.size(); ++i) f.kernel[i] = std::isnan(m[i]) ? 0 : m[i];
        f.divisor = num(3, 1), f.bias = num(4, 0);
        f.preserveAlpha = arg(args, 5).isUndefined() || flag(5);
        f.clamp = arg(args, 6).isUndefined() || flag(6);
        f.defaultColor = rgbaOf(num(7, 0), num(8, 0));
        break;
    }
    }
    f.blurX = std::clamp(f.blurX, 0.0, 255.0);
    f.blurY = std::clamp(f.blurY, 0.0, 255.0);
    f.passes = std::clamp(f.passes, 0, 15);
    f.strength = std::clamp(f.strength, 0.0, 255.0);
    return f;
}

// ---- drawing API -----------------------------------------------------------------

DrawingState& drawingOf(Clip& clip) {
    if (!clip.drawing) clip.drawing = std::make_shared<DrawingState>();
    return *clip.drawing;
}

int elementCount(const DrawingState& d) {
    int n = d.line.elementCount() + (d.fill ? d.fill->path.elementCount() : 0);
    for (const DrawingPart& part : d.parts) n += part.path.elementCount();
    for (const DrawingPart& part : d.fillLines) n += part.path.elementCount();
    return n;
}

void flushLine(DrawingState& d) {
    if (!d.line.isEmpty() && d.lineStyle) {
        DrawingPart part = *d.lineStyle;
        part.path = d.line;
        (d.fill ? d.fillLines : d.parts).push_back(std::move(part));
    }
    d.line = QPainterPath();
}

void drawSegment(DrawingState& d, const QPointF* control, const QPointF& to);

// Ends the open fill. A contour left open is closed with a line back to its
// start, drawn with the line style like any other.
void endFill(DrawingState& d) {
    if (d.fill && d.fill->path.elementCount() > 0 && d.pen != d.contourStart) drawSegment(d, nullptr, d.contourStart);
    flushLine(d);
    if (d.fill) {
        d.parts.push_back(std::move(*d.fill));
        d.fill.reset();
    }
    for (DrawingPart& part : d.fillLines) d.parts.push_back(std::move(part));
    d.fillLines.clear();
}

void rebuild(DrawingState& d) {
    d.shape.reset();
    d.dirty = true;
}

}  // namespace

std::shared_ptr<const CharacterDef> drawingShapeOf(DrawingState& d) {
    if (!d.dirty) return d.shape;
    d.dirty = false;
    std::vector<DrawingPart> all = d.parts;
    if (d.fill) all.push_back(*d.fill);
    for (const DrawingPart& part : d.fillLines) all.push_back(part);
    if (!d.line.isEmpty() && d.lineStyle) {
        DrawingPart part = *d.lineStyle;
        part.path = d.line;
        all.push_back(std::move(part));
    }
    // An open fill is shown closed, its closing line drawn too.
    if (d.fill && d.fill->path.elementCount() > 0 && d.lineStyle && d.pen != d.contourStart) {
        DrawingPart part = *d.lineStyle;
        part.path.moveTo(d.pen);
        part.path.lineTo(d.contourStart);
        all.push_back(std::move(part));
    }
    d.shape = all.empty() ? nullptr : makeDrawingShape(all);
    return d.shape;
}

namespace {

// A segment to `to` (twips): into the open fill and, with a line style, the line.
void drawSegment(DrawingState& d, const QPointF* control, const QPointF& to) {
    if (elementCount(d) > kMaxDrawingElements) return;
    if (d.fill) {
        if (d.fill->path.elementCount() == 0) {
            d.fill->path.moveTo(d.pen);
            d.contourStart = d.pen;
        }
        if (control) d.fill->path.quadTo(*control, to);
        else d.fill->path.lineTo(to);
    }
    if (d.lineStyle) {
        if (d.line.elementCount() == 0 || d.line.currentPosition() != d.pen) d.line.moveTo(d.pen);
        if (control) d.line.quadTo(*control, to);
        else d.line.lineTo(to);
    }
    d.pen = to;
}

// The gradient matrix of beginGradientFill: a {matrixType: "box", x, y, w, h, r}
// box or an {a, b, c, d, tx, ty} matrix, in pixels.
Matrix gradientMatrix(PlayerImpl& p, const Value& m) {
    auto get = [&](const char* name, double fallback) {
        return numberOr(p, p.getMember(m, QString::fromLatin1(name)), fallback);
    };
    if (p.toString(p.getMember(m, QStringLiteral("matrixType"))) == QLatin1String("box")) {
        const double x = get("x", 0), y = get("y", 0), w = get("w", 0), h = get("h", 0), r = get("r", 0);
        const double sx = w / 1638.4, sy = h / 1638.4;
        return {sx * std::cos(r), sx * std::sin(r), -sy * std::sin(r),
                sy * std::cos(r), (x + w / 2) * 20, (y + h / 2) * 20};
    }
    return {get("a", 1), get("b", 0), get("c", 0), get("d", 1), get("tx", 0) * 20, get("ty", 0) * 20};
}

}  // namespace

// ---- clip properties ---------------------------------------------------------------

bool PlayerImpl::getDisplayProperty(Clip& clip, const QString& name, Value& out) {
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (name.compare(QLatin1String("blendMode"), cs) == 0) {
        out =
            Value::string(QString::fromLatin1(kBlendModeNames[static_cast<int>(clip.blendMode) - code::kBlendNormal]));
        return true;
    }
    if (name.compare(QLatin1String("cacheAsBitmap"), cs) == 0) {
        out = Value::boolean(clip.cacheAsBitmap || !clip.filters.empty());
        return true;
    }
    if (name.compare(QLatin1String("forceSmoothing"), cs) == 0) {
        out = Value::boolean(clip.forceSmoothing);
        return true;
    }
    if (name.compare(QLatin1String("filters"), cs) == 0) {
        // A fresh array of fresh copies: changing it changes nothing until assigned back.
        std::vector<Value> list;
        for (const Filter& f : clip.filters) list.push_back(Value::object(filterObject(*this, f)));
        out = Value::object(newArray(std::move(list)));
        return true;
    }
    return false;
}

bool PlayerImpl::setDisplayProperty(Clip& clip, const QString& name, const Value& value) {
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (name.compare(QLatin1String("blendMode"), cs) == 0) {
        // A name (exactly as written) or a number (its low byte), or nothing
        // for normal; anything else leaves the mode as it is.
        if (value.isNullish()) {
            clip.blendMode = BlendMode::Normal;
        } else if (value.type == Value::Type::Number) {
            if (std::isfinite(value.n)) {
                const int mode = static_cast<int>(static_cast<int64_t>(value.n) & 0xFF);
                if (mode >= code::kBlendNormal && mode <= code::kBlendHardLight)
                    clip.blendMode = static_cast<BlendMode>(mode);
            }
        } else if (value.type == Value::Type::String) {
            for (int i = 0; i < static_cast<int>(std::size(kBlendModeNames)); ++i)
                if (value.s == QLatin1String(kBlendModeNames[i]))
                    clip.blendMode = static_cast<BlendMode>(code::kBlendNormal + i);
        }
        return true;
    }
    if (name.compare(QLatin1String("cacheAsBitmap"), cs) == 0) {
        clip.cacheAsBitmap = toBoolean(value);
        return true;
    }
    if (name.compare(QLatin1String("forceSmoothing"), cs) == 0) {
        clip.forceSmoothing = toBoolean(value);
        return true;
    }
    if (name.compare(QLatin1String("filters"), cs) == 0) {
        std::vector<Filter> list;
        if (value.isObject() && value.o->kind == Object::Kind::Array)
            for (const Value& e : value.o->elements)
                if (auto f = filterOf(*this, e); f && list.size() < kMaxFilters) list.push_back(std::move(*f));
        clip.filters = std::move(list);
        return true;
    }
    return false;
}

// ---- built-ins -----------------------------------------------------------------------

void PlayerImpl::initDisplayBuiltins() {
    auto define = [this](Object* on, const char* name, NativeFunction fn) {
        setMember(Value::object(on), QString::fromLatin1(name), Value::object(newNative(std::move(fn))));
    };

    // flash.filters.*: each class a constructor with its prototype; clone() on every one.
    Object* flash = newObject();
    Object* filters = newObject();
    setMember(Value::object(global), QStringLiteral("flash"), Value::object(flash));
    setMember(Value::object(flash), QStringLiteral("filters"), Value::object(filters));
    extraRoots.push_back(flash);
    for (const FilterClass& c : kFilterClasses) {
        Object* proto = newObject();
        filterProtos[static_cast<size_t>(c.type)] = proto;
        extraRoots.push_back(proto);
        const Filter::Type type = c.type;
        Object* ctor = newNative([type](PlayerImpl& p, const Value&, std::vector<Value>& args) {
            return Value::object(filterObject(p, filterFromArguments(p, type, args)));
        });
        setMember(Value::object(ctor), QStringLiteral("prototype"), Value::object(proto));
        setMember(Value::object(proto), QStringLiteral("constructor"), Value::object(ctor));
        setMember(Value::object(filters), QString::fromLatin1(c.name), Value::object(ctor));
        define(proto, "clone", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
            auto f = filterOf(p, self);
            return f ? Value::object(filterObject(p, *f)) : Value();
        });
    }

    // Color(target): setRGB, getRGB, setTransform, getTransform on the target's colour transform.
    Object* colorProto = newObject();
    extraRoots.push_back(colorProto);
    const QString targetKey = QStringLiteral("__target");
    Object* colorCtor = newNative([colorProto, targetKey](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        Object* o = p.newObject(Object::Kind::Plain, colorProto);
        if (o) p.setMember(Value::object(o), targetKey, arg(args, 0));
        return Value::object(o);
    });
    setMember(Value::object(colorCtor), QStringLiteral("prototype"), Value::object(colorProto));
    setMember(Value::object(global), QStringLiteral("Color"), Value::object(colorCtor));
    auto targetOf = [targetKey](PlayerImpl& p, const Value& self) -> Clip* {
        const Value t = p.getMember(self, targetKey);
        if (auto clip = clipOf(t)) return clip.get();
        if (t.isNullish() || !p.root) return nullptr;
        return p.resolveTarget(p.root.get(), p.toString(t));
    };
    define(colorProto, "setRGB", [targetOf](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (Clip* clip = targetOf(p, self)) {
            const Rgba c = rgbaOf(p.toNumber(arg(args, 0)), 1);
            ColorTransform& cx = clip->colorTransform;
            cx.rMult = cx.gMult = cx.bMult = 0;
            cx.rAdd = c.r, cx.gAdd = c.g, cx.bAdd = c.b;
        }
        return Value();
    });
    define(colorProto, "getRGB", [targetOf](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        const Clip* clip = targetOf(p, self);
        if (!clip) return Value();
        const ColorTransform& cx = clip->colorTransform;
        const int r = static_cast<int>(cx.rAdd) & 0xFF, g = static_cast<int>(cx.gAdd) & 0xFF,
                  b = static_cast<int>(cx.bAdd) & 0xFF;
        return Value::number((r << 16) | (g << 8) | b);
    });
    define(colorProto, "setTransform", [targetOf](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        Clip* clip = targetOf(p, self);
        const Value t = arg(args, 0);
        if (!clip || !t.isObject()) return Value();
        ColorTransform& cx = clip->colorTransform;
        auto read = [&](const char* name, double& into, double scale) {
            const Value v = p.getMember(t, QString::fromLatin1(name));
            if (!v.isUndefined()) {
                const double n = p.toNumber(v);
                if (!std::isnan(n)) into = n / scale;
            }
        };
        read("ra", cx.rMult, 100), read("ga", cx.gMult, 100), read("ba", cx.bMult, 100), read("aa", cx.aMult, 100);
        read("rb", cx.rAdd, 1), read("gb", cx.gAdd, 1), read("bb", cx.bAdd, 1), read("ab", cx.aAdd, 1);
        return Value();
    });
    define(colorProto, "getTransform", [targetOf](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        Clip* clip = targetOf(p, self);
        if (!clip) return Value();
        const ColorTransform& cx = clip->colorTransform;
        Object* o = p.newObject();
        if (!o) return Value();
        const Value v = Value::object(o);
        const std::pair<const char*, double> fields[] = {
            {"ra", cx.rMult * 100}, {"rb", cx.rAdd}, {"ga", cx.gMult * 100}, {"gb", cx.gAdd},
            {"ba", cx.bMult * 100}, {"bb", cx.bAdd}, {"aa", cx.aMult * 100}, {"ab", cx.aAdd}};
        for (const auto& [name, n] : fields) p.setMember(v, QString::fromLatin1(name), Value::number(n));
        return v;
    });

    // createEmptyMovieClip(name, depth): an empty sprite at that depth,
    // replacing what is there; the new clip's object is returned.
    define(clipProto, "createEmptyMovieClip", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto parent = clipOf(self);
        if (!parent || !parent->isSprite() || args.size() < 2) return Value();
        const double n = p.toNumber(args[1]);
        if (std::isnan(n)) return Value();
        const int depth = static_cast<int>(std::clamp(n, -16384.0, 2130690045.0)) + 16384;
        p.removeChild(*parent, depth);
        PlaceRecord place;
        place.depth = depth;
        place.name = p.toString(args[0]);
        const SpriteDef& sprite = emptySprite();
        if (parent->nesting + 1 > kMaxNesting || p.clipCount >= kMaxClips) return Value();
        auto clip = std::make_shared<Clip>();
        clip->player = &p;
        clip->parentRef = parent;
        clip->character = &sprite;
        clip->timeline = &sprite.timeline;
        clip->depth = depth;
        clip->placeFrame = 0x7FFFFFFF;  // made by a script: a timeline rebuild leaves it alone
        clip->nesting = parent->nesting + 1;
        clip->name = *place.name;
        clip->currentFrame = 1;
        clip->initialized = true;
        clip->object = p.newObject(Object::Kind::Clip, p.clipProto);
        if (clip->object) clip->object->clip = clip;
        parent->children[depth] = clip;
        p.collector.addClip(clip);
        ++p.clipCount;
        return Value::object(clip->object);
    });

    // attachMovie(exported name, instance name, depth[, init object]): a new
    // instance of an exported sprite at that depth, replacing what is there.
    define(clipProto, "attachMovie", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto parent = clipOf(self);
        if (!parent || !parent->isSprite() || args.size() < 3 || !p.movie) return Value();
        const auto exported = p.movie->exports.find(p.toString(args[0]).toLower());
        if (exported == p.movie->exports.end()) return Value();
        const CharacterDef* def = p.movie->dictionary.find(exported->second);
        const double n = p.toNumber(args[2]);
        if (!def || def->kind() != CharacterKind::Sprite || std::isnan(n)) return Value();
        PlaceRecord place;
        place.depth = static_cast<int>(std::clamp(n, -16384.0, 2130690045.0)) + 16384;
        place.characterId = exported->second;
        place.name = p.toString(args[1]);
        p.removeChild(*parent, place.depth);
        auto clip = p.instantiate(*parent, place, 0x7FFFFFFF);
        if (!clip || !clip->object) return Value();
        const Value init = arg(args, 3);
        if (init.isObject())
            for (const QString& key : init.o->order)
                if (const Value* v = init.o->own(key)) p.setMember(Value::object(clip->object), key, *v);
        return Value::object(clip->object);
    });
    define(clipProto, "getNextHighestDepth", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        auto clip = clipOf(self);
        if (!clip) return Value();
        int next = 0;
        for (const auto& [depth, child] : clip->children) next = std::max(next, depth - 16384 + 1);
        return Value::number(next);
    });

    // flash.geom.Matrix: a, b, c, d, tx, ty, with createGradientBox and createBox.
    Object* geom = newObject();
    setMember(Value::object(flash), QStringLiteral("geom"), Value::object(geom));
    Object* matrixProto = newObject();
    extraRoots.push_back(matrixProto);
    Object* matrixCtor = newNative([matrixProto](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        Object* o = p.newObject(Object::Kind::Plain, matrixProto);
        if (!o) return Value();
        const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
        const double defaults[] = {1, 0, 0, 1, 0, 0};
        for (size_t i = 0; i < 6; ++i)
            p.setMember(Value::object(o), QString::fromLatin1(names[i]),
                        Value::number(numberOr(p, arg(args, i), defaults[i])));
        return Value::object(o);
    });
    setMember(Value::object(matrixCtor), QStringLiteral("prototype"), Value::object(matrixProto));
    setMember(Value::object(geom), QStringLiteral("Matrix"), Value::object(matrixCtor));
    auto boxMethod = [](bool gradient) {
        return [gradient](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
            const double w = numberOr(p, arg(args, 0), 0), h = numberOr(p, arg(args, 1), 0);
            const double r = numberOr(p, arg(args, 2), 0);
            const double tx = numberOr(p, arg(args, 3), 0), ty = numberOr(p, arg(args, 4), 0);
            // A gradient box maps the gradient square (1638.4 pixels wide) onto w x h.
            const double sx = gradient ? w / 1638.4 : w, sy = gradient ? h / 1638.4 : h;
            const std::pair<const char*, double> fields[] = {{"a", sx * std::cos(r)},
                                                             {"b", sx * std::sin(r)},
                                                             {"c", -sy * std::sin(r)},
                                                             {"d", sy * std::cos(r)},
                                                             {"tx", gradient ? tx + w / 2 : tx},
                                                             {"ty", gradient ? ty + h / 2 : ty}};
            for (const auto& [name, v] : fields) p.setMember(self, QString::fromLatin1(name), Value::number(v));
            return Value();
        };
    };
    define(matrixProto, "createGradientBox", boxMethod(true));
    define(matrixProto, "createBox", boxMethod(false));

    define(clipProto, "clear", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (auto clip = clipOf(self)) {
            DrawingState& d = drawingOf(*clip);
            const auto style = d.lineStyle;
            d = DrawingState();
            d.lineStyle = style;  // the line style outlives clear()
        }
        return Value();
    });
    define(clipProto, "beginFill", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip) return Value();
        DrawingState& d = drawingOf(*clip);
        endFill(d);
        if (!arg(args, 0).isUndefined()) {
            DrawingPart fill;
            fill.paint.color = rgbaOf(p.toNumber(arg(args, 0)), numberOr(p, arg(args, 1), 100) / 100);
            d.fill = std::move(fill);
        }
        rebuild(d);
        return Value();
    });
    define(clipProto, "beginGradientFill", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip) return Value();
        DrawingState& d = drawingOf(*clip);
        endFill(d);
        const QString type = p.toString(arg(args, 0));
        const auto colors = numbersOf(p, arg(args, 1)), alphas = numbersOf(p, arg(args, 2)),
                   ratios = numbersOf(p, arg(args, 3));
        const size_t n = std::min({colors.size(), alphas.size(), ratios.size(), size_t(15)});
        if ((type != QLatin1String("linear") && type != QLatin1String("radial")) || n == 0 ||
            !arg(args, 4).isObject()) {
            rebuild(d);
            return Value();
        }
        DrawingPart fill;
        fill.paint.kind = type == QLatin1String("linear") ? DrawingPaint::Kind::Linear : DrawingPaint::Kind::Radial;
        for (size_t i = 0; i < n; ++i)
            fill.paint.stops.push_back(
                {std::clamp(ratios[i], 0.0, 255.0) / 255, rgbaOf(colors[i], std::clamp(alphas[i], 0.0, 100.0) / 100)});
        fill.paint.matrix = gradientMatrix(p, arg(args, 4));
        const QString spread = p.toString(arg(args, 5));
        fill.paint.spread = spread == QLatin1String("reflect") ? 1 : spread == QLatin1String("repeat") ? 2 : 0;
        fill.paint.interpolation = p.toString(arg(args, 6)) == QLatin1String("linearRGB") ? 1 : 0;
        fill.paint.focal = std::clamp(numberOr(p, arg(args, 7), 0), -1.0, 1.0);
        d.fill = std::move(fill);
        rebuild(d);
        return Value();
    });
    define(clipProto, "lineStyle", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip) return Value();
        DrawingState& d = drawingOf(*clip);
        flushLine(d);
        if (arg(args, 0).isUndefined()) {
            d.lineStyle.reset();
        } else {
            DrawingPart line;
            line.isLine = true;
            line.width = std::clamp(numberOr(p, arg(args, 0), 0), 0.0, 255.0) * 20;
            line.paint.color = rgbaOf(numberOr(p, arg(args, 1), 0), numberOr(p, arg(args, 2), 100) / 100);
            const QString scale = arg(args, 4).isUndefined() ? QStringLiteral("normal") : p.toString(arg(args, 4));
            line.noHScale = scale == QLatin1String("none") || scale == QLatin1String("vertical");
            line.noVScale = scale == QLatin1String("none") || scale == QLatin1String("horizontal");
            const QString caps = p.toString(arg(args, 5)), joints = p.toString(arg(args, 6));
            line.cap = caps == QLatin1String("none")     ? Qt::FlatCap
                       : caps == QLatin1String("square") ? Qt::SquareCap
                                                         : Qt::RoundCap;
            line.join = joints == QLatin1String("miter")   ? Qt::MiterJoin
                        : joints == QLatin1String("bevel") ? Qt::BevelJoin
                                                           : Qt::RoundJoin;
            line.miterLimit = std::clamp(numberOr(p, arg(args, 7), 3), 1.0, 255.0);
            d.lineStyle = std::move(line);
        }
        rebuild(d);
        return Value();
    });
    define(clipProto, "moveTo", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip || args.size() < 2) return Value();
        DrawingState& d = drawingOf(*clip);
        const QPointF to(p.toNumber(args[0]) * 20, p.toNumber(args[1]) * 20);
        if (!std::isfinite(to.x()) || !std::isfinite(to.y())) return Value();
        if (d.fill && d.fill->path.elementCount() > 0 && d.pen != d.contourStart)
            drawSegment(d, nullptr, d.contourStart);
        d.pen = to;
        d.contourStart = to;
        if (d.fill && elementCount(d) <= kMaxDrawingElements) d.fill->path.moveTo(to);
        return Value();
    });
    define(clipProto, "lineTo", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip || args.size() < 2) return Value();
        DrawingState& d = drawingOf(*clip);
        const QPointF to(p.toNumber(args[0]) * 20, p.toNumber(args[1]) * 20);
        if (!std::isfinite(to.x()) || !std::isfinite(to.y())) return Value();
        drawSegment(d, nullptr, to);
        rebuild(d);
        return Value();
    });
    define(clipProto, "curveTo", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (!clip || args.size() < 4) return Value();
        DrawingState& d = drawingOf(*clip);
        const QPointF control(p.toNumber(args[0]) * 20, p.toNumber(args[1]) * 20);
        const QPointF to(p.toNumber(args[2]) * 20, p.toNumber(args[3]) * 20);
        if (!std::isfinite(to.x()) || !std::isfinite(to.y()) || !std::isfinite(control.x()) ||
            !std::isfinite(control.y()))
            return Value();
        drawSegment(d, &control, to);
        rebuild(d);
        return Value();
    });
    define(clipProto, "endFill", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (auto clip = clipOf(self)) {
            DrawingState& d = drawingOf(*clip);
            endFill(d);
            rebuild(d);
        }
        return Value();
    });
}

}  // namespace swf
