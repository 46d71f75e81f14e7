// flash.geom.Matrix: a, b, c, d, tx, ty, with createGradientBox and createBox.

#include "builtins.h"

namespace swf::builtins {

// Builds flash.geom on the given flash object. The Matrix prototype is captured by the constructor
// closure and is also pushed onto p.extraRoots.
void registerGeom(PlayerImpl& p, Object* flash) {
    Object* geom = p.newObject();
    p.setMember(Value::object(flash), QStringLiteral("geom"), Value::object(geom));
    Object* matrixProto = p.newObject();
    p.extraRoots.push_back(matrixProto);
    // The constructor ignores `this` and returns a new object whose prototype is matrixProto.
    // Arguments fall back through numberOr to the identity matrix, so new Matrix(2) gives a=2,
    // b=0, c=0, d=1, tx=0, ty=0.
    Object* matrixCtor = p.newNative([matrixProto](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        Object* o = p.newObject(Object::Kind::Plain, matrixProto);
        // If newObject yields null, the constructor returns undefined and sets no fields.
        if (!o) return Value();
        const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
        const double defaults[] = {1, 0, 0, 1, 0, 0};
        for (size_t i = 0; i < 6; ++i)
            p.setMember(Value::object(o), QString::fromLatin1(names[i]),
                        Value::number(numberOr(p, arg(args, i), defaults[i])));
        return Value::object(o);
    });
    p.setMember(Value::object(matrixCtor), QStringLiteral("prototype"), Value::object(matrixProto));
    p.setMember(Value::object(geom), QStringLiteral("Matrix"), Value::object(matrixCtor));
    // Makes either createGradientBox or createBox. Each overwrites the six fields of `this` in
    // place and returns undefined. The arguments are width, height, rotation in radians, tx and
    // ty, and each defaults to 0.
    auto boxMethod = [](bool gradient) {
        return [gradient](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
            const double w = numberOr(p, arg(args, 0), 0), h = numberOr(p, arg(args, 1), 0);
            const double r = numberOr(p, arg(args, 2), 0);
            const double tx = numberOr(p, arg(args, 3), 0), ty = numberOr(p, arg(args, 4), 0);
            // A gradient box maps the gradient square (1638.4 pixels wide) onto w x h.
            const double sx = gradient ? w / 1638.4 : w, sy = gradient ? h / 1638.4 : h;
            // The matrix scales by sx, sy and then rotates by r. For example,
            // createGradientBox(200, 100, 0, 10, 20) gives a≈0.122, d≈0.061, b=c=0, tx=110, ty=70,
            // which puts the gradient's centre at the box centre. createBox(200, 100) gives a=200,
            // d=100, tx=ty=0.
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
    define(p, matrixProto, "createGradientBox", boxMethod(true));
    define(p, matrixProto, "createBox", boxMethod(false));
}

}  // namespace swf::builtins
