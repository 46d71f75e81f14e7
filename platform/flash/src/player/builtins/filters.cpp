// flash.filters.*: the filter classes, each a constructor with its prototype
// and clone(), and the conversions between a filter and its script object
// that the clip's filters property uses too.

#include "builtins.h"

namespace swf::builtins {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Pairs each filter type with its class name under flash.filters; registerFilters makes one class
// per entry, in this order.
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

// Packs a colour into a 0xRRGGBB number and drops alpha: r 255, g 128 and b 0 give 0xFF8000.
double rgbOf(Rgba c) { return (c.r << 16) | (c.g << 8) | c.b; }

// The settings a constructor's arguments give, in the order of its parameters.
Filter filterFromArguments(PlayerImpl& p, Filter::Type type, std::vector<Value>& args) {
    Filter f;
    f.type = type;
    auto num = [&](size_t i, double fallback) { return numberOr(p, arg(args, i), fallback); };
    auto flag = [&](size_t i) { return p.toBoolean(arg(args, i)); };
    // A missing type means inner. full sets onTop with inner off, and any other string, such as
    // outer, leaves both off.
    auto typeAt = [&](size_t i) {
        const QString t = arg(args, i).isUndefined() ? QStringLiteral("inner") : p.toString(arg(args, i));
        f.inner = t == QLatin1String("inner");
        f.onTop = t == QLatin1String("full");
    };
    switch (type) {
    case Filter::Type::Blur:
        // passes takes the whole part of quality: 2.9 gives 2.
        f.blurX = num(0, 4), f.blurY = num(1, 4), f.passes = static_cast<int>(num(2, 1));
        break;
    case Filter::Type::DropShadow:
        f.distance = num(0, 4), f.angle = num(1, 45) * kPi / 180, f.color = rgbaOf(num(2, 0), num(3, 1));
        f.blurX = num(4, 4), f.blurY = num(5, 4), f.strength = num(6, 1), f.passes = static_cast<int>(num(7, 1));
        f.inner = flag(8), f.knockout = flag(9), f.hideObject = flag(10);
        break;
    case Filter::Type::Glow:
        // Glow has no distance or angle parameters, so its colour comes first and its distance is
        // fixed at 0.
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
        // At most 16 stops are used, as many as the shortest of the three arrays. Alphas here are
        // 0..1, not percentages as in beginGradientFill.
        const size_t n = std::min({colors.size(), alphas.size(), ratios.size(), size_t(16)});
        for (size_t i = 0; i < n; ++i)
            f.stops.push_back({std::clamp(ratios[i], 0.0, 255.0) / 255, rgbaOf(colors[i], alphas[i])});
        f.blurX = num(5, 4), f.blurY = num(6, 4), f.strength = num(7, 1), f.passes = static_cast<int>(num(8, 1));
        typeAt(9), f.knockout = flag(10);
        break;
    }
    case Filter::Type::ColorMatrix: {
        const auto m = numbersOf(p, arg(args, 0));
        // Fewer than 20 numbers leave the whole matrix at Filter's default; NaN entries become 0.
        if (m.size() >= 20)
            for (size_t i = 0; i < 20; ++i) f.matrix[i] = std::isnan(m[i]) ? 0 : m[i];
        break;
    }
    case Filter::Type::Convolution: {
        // Both dimensions are truncated and clamped to 0..15.
        f.matrixX = static_cast<int>(std::clamp(num(0, 0), 0.0, 15.0));
        f.matrixY = static_cast<int>(std::clamp(num(1, 0), 0.0, 15.0));
        const auto m = numbersOf(p, arg(args, 2));
        // The kernel is matrixX by matrixY zeros, filled in order from the given numbers. A 3 by 3
        // kernel given 4 numbers keeps its last 5 at zero, and extra numbers are ignored.
        f.kernel.assign(static_cast<size_t>(f.matrixX * f.matrixY), 0);
        for (size_t i = 0; i < f.kernel.size() && i < m.size(); ++i) f.kernel[i] = std::isnan(m[i]) ? 0 : m[i];
        f.divisor = num(3, 1), f.bias = num(4, 0);
        // preserveAlpha and clamp are true when missing and otherwise take the argument's truth
        // value.
        f.preserveAlpha = arg(args, 5).isUndefined() || flag(5);
        f.clamp = arg(args, 6).isUndefined() || flag(6);
        f.defaultColor = rgbaOf(num(7, 0), num(8, 0));
        break;
    }
    }
    // These clamps apply to every type, including the defaults of types that never set these
    // fields.
    f.blurX = std::clamp(f.blurX, 0.0, 255.0);
    f.blurY = std::clamp(f.blurY, 0.0, 255.0);
    f.passes = std::clamp(f.passes, 0, 15);
    f.strength = std::clamp(f.strength, 0.0, 255.0);
    return f;
}

}  // namespace

// Builds the script object on the prototype registered for the type, which is how filterOf
// recognises it later; gives null when no object can be made. Angles go back to degrees, and each
// colour is split into a 0xRRGGBB number and an alpha of 0..1.
Object* filterObject(PlayerImpl& p, const Filter& f) {
    Object* proto = p.filterProtos[static_cast<size_t>(f.type)];
    Object* o = p.newObject(Object::Kind::Plain, proto);
    if (!o) return nullptr;
    const Value self = Value::object(o);
    auto set = [&](const char* name, const Value& v) { p.setMember(self, QString::fromLatin1(name), v); };
    auto num = [&](const char* name, double v) { set(name, Value::number(v)); };
    auto flag = [&](const char* name, bool v) { set(name, Value::boolean(v)); };
    // full wins over inner, and neither gives outer.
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
        // Glow writes no distance or angle, and filterOf fixes its distance at 0 when reading it
        // back.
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
            // Ratios go back to 0..255, rounded: a stored 0.502 gives 128.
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

// The type comes from the first filter prototype met on the prototype chain within 16 steps, so
// objects that inherit from a filter prototype further up also count; that prototype's index in
// filterProtos is the type. Settings are then read from properties by name, not by constructor
// position.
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
    // The shared fields are read for every type, with the constructors' defaults and clamps.
    // Distance is also clamped to -32768..32767, which the constructor does not do.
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
        // hideObject is kept only for DropShadow.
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
        // Unlike the constructor, a short or missing matrix array still fills the matrix, with
        // missing and NaN entries as 0.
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
        // As in the constructor, a missing property counts as true.
        f.preserveAlpha = get("preserveAlpha").isUndefined() || flag("preserveAlpha");
        f.clamp = get("clamp").isUndefined() || flag("clamp");
        // The default colour's alpha defaults to 0, so a missing alpha gives a transparent colour.
        f.defaultColor = rgbaOf(num("color", 0), num("alpha", 0));
        break;
    }
    }
    return f;
}

// flash.filters.*: each class a constructor with its prototype; clone() on every one.
void registerFilters(PlayerImpl& p, Object* flash) {
    Object* filters = p.newObject();
    p.setMember(Value::object(flash), QStringLiteral("filters"), Value::object(filters));
    for (const FilterClass& c : kFilterClasses) {
        Object* proto = p.newObject();
        // filterObject and filterOf find prototypes here by type, so a filter object can only be
        // made or recognised after this has run.
        p.filterProtos[static_cast<size_t>(c.type)] = proto;
        p.extraRoots.push_back(proto);
        const Filter::Type type = c.type;
        // The constructor ignores its this value and returns a new filter object built from the
        // arguments.
        Object* ctor = p.newNative([type](PlayerImpl& p, const Value&, std::vector<Value>& args) {
            return Value::object(filterObject(p, filterFromArguments(p, type, args)));
        });
        p.setMember(Value::object(ctor), QStringLiteral("prototype"), Value::object(proto));
        p.setMember(Value::object(proto), QStringLiteral("constructor"), Value::object(ctor));
        p.setMember(Value::object(filters), QString::fromLatin1(c.name), Value::object(ctor));
        // clone reads the current properties through filterOf, so the copy holds their clamped
        // values; on an object that is not a filter it returns undefined.
        define(p, proto, "clone", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
            auto f = filterOf(p, self);
            return f ? Value::object(filterObject(p, *f)) : Value();
        });
    }
}

}  // namespace swf::builtins
