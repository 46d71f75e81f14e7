// Object: Object.prototype's methods and the Object function.

#include "builtins.h"

namespace swf::builtins {

void registerObject(PlayerImpl& p) {
    define(p, p.objectProto, "toString", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        // Non-plain objects such as clips or arrays use p.toString. Plain objects and non-object
        // values give "[object Object]".
        if (self.isObject() && self.o->kind != Object::Kind::Plain) return Value::string(p.toString(self));
        return Value::string(QStringLiteral("[object Object]"));
    });
    define(p, p.objectProto, "valueOf", [](PlayerImpl&, const Value& self, std::vector<Value>&) { return self; });
    define(p, p.objectProto, "hasOwnProperty", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        // Checks own properties only, with the name passed through p.key.
        return Value::boolean(self.isObject() && self.o->own(p.key(p.toString(arg(args, 0)))));
    });
    define(p, p.global, "Object", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        // Returns an object argument itself. Any other argument, primitives included, gives a new
        // empty object.
        if (arg(args, 0).isObject()) return args[0];
        return Value::object(p.newObject());
    });
    // Links the prototype by reading back the function just defined on the global object.
    if (const Value* ctor = p.global->own(p.key(QStringLiteral("Object"))))
        p.setMember(*ctor, QStringLiteral("prototype"), Value::object(p.objectProto));
}

}  // namespace swf::builtins
