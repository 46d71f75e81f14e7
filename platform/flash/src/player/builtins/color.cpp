// Color(target): a colour object for a clip, given as the clip or its target
// path, with setRGB, getRGB, setTransform and getTransform on the clip's
// colour transform.

#include "builtins.h"

namespace swf::builtins {

// Color objects are plain objects on colorProto. The constructor stores its argument, and each
// method resolves it again when called, so a path string follows whatever clip is at that path by
// then.
void registerColor(PlayerImpl& p) {
    Object* colorProto = p.newObject();
    p.extraRoots.push_back(colorProto);
    // The stored target is an ordinary member, so scripts can read or replace it.
    const QString targetKey = QStringLiteral("__target");
    Object* colorCtor = p.newNative([colorProto, targetKey](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        Object* o = p.newObject(Object::Kind::Plain, colorProto);
        if (o) p.setMember(Value::object(o), targetKey, arg(args, 0));
        return Value::object(o);
    });
    p.setMember(Value::object(colorCtor), QStringLiteral("prototype"), Value::object(colorProto));
    p.setMember(Value::object(p.global), QStringLiteral("Color"), Value::object(colorCtor));
    // A clip object gives its clip. Undefined or null, or no root clip, gives none. Anything else
    // is taken as a target path resolved from the root.
    auto targetOf = [targetKey](PlayerImpl& p, const Value& self) -> Clip* {
        const Value t = p.getMember(self, targetKey);
        if (auto clip = clipOf(t)) return clip.get();
        if (t.isNullish() || !p.root) return nullptr;
        return p.resolveTarget(p.root.get(), p.toString(t));
    };
    define(p, colorProto, "setRGB", [targetOf](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (Clip* clip = targetOf(p, self)) {
            const Rgba c = rgbaOf(p.toNumber(arg(args, 0)), 1);
            ColorTransform& cx = clip->colorTransform;
            // Multipliers at zero and offsets set to the colour make the clip one flat colour,
            // with alpha left alone: 0xFF8000 gives offsets 255, 128 and 0.
            cx.rMult = cx.gMult = cx.bMult = 0;
            cx.rAdd = c.r, cx.gAdd = c.g, cx.bAdd = c.b;
        }
        return Value();
    });
    define(p, colorProto, "getRGB", [targetOf](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        const Clip* clip = targetOf(p, self);
        if (!clip) return Value();
        const ColorTransform& cx = clip->colorTransform;
        // Only the offsets are read, each cut to a byte, so the result is what setRGB set whatever
        // the multipliers are.
        const int r = static_cast<int>(cx.rAdd) & 0xFF, g = static_cast<int>(cx.gAdd) & 0xFF,
                  b = static_cast<int>(cx.bAdd) & 0xFF;
        return Value::number((r << 16) | (g << 8) | b);
    });
    define(p, colorProto, "setTransform", [targetOf](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        Clip* clip = targetOf(p, self);
        const Value t = arg(args, 0);
        if (!clip || !t.isObject()) return Value();
        ColorTransform& cx = clip->colorTransform;
        // A missing or NaN field keeps the current value. The a fields are percentages, so ra 50
        // gives rMult 0.5, while the b fields are offsets taken as they are.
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
    define(p, colorProto, "getTransform", [targetOf](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        Clip* clip = targetOf(p, self);
        if (!clip) return Value();
        const ColorTransform& cx = clip->colorTransform;
        Object* o = p.newObject();
        if (!o) return Value();
        const Value v = Value::object(o);
        // Multipliers go back out as percentages, rMult 0.5 as ra 50, so the object can be passed
        // straight back to setTransform.
        const std::pair<const char*, double> fields[] = {
            {"ra", cx.rMult * 100}, {"rb", cx.rAdd}, {"ga", cx.gMult * 100}, {"gb", cx.gAdd},
            {"ba", cx.bMult * 100}, {"bb", cx.bAdd}, {"aa", cx.aMult * 100}, {"ab", cx.aAdd}};
        for (const auto& [name, n] : fields) p.setMember(v, QString::fromLatin1(name), Value::number(n));
        return v;
    });
}

}  // namespace swf::builtins
