// The built-in objects scripts use on a fresh movie: the prototypes and the
// global object, then each built-in class and the global functions, one
// registration unit each (builtins/).

#include "builtins/builtins.h"

namespace swf {

void PlayerImpl::initGlobals() {
    // The prototypes come first: every unit below builds on them.
    objectProto = newObject(Object::Kind::Plain, nullptr);
    objectProto->proto = nullptr;
    functionProto = newObject(Object::Kind::Plain, objectProto);
    arrayProto = newObject(Object::Kind::Plain, objectProto);
    stringProto = newObject(Object::Kind::Plain, objectProto);
    clipProto = newObject(Object::Kind::Plain, objectProto);
    global = newObject(Object::Kind::Plain, objectProto);

    // In this order: scripts enumerating the global object or a prototype
    // see the names in the order they were defined.
    builtins::registerObject(*this);
    builtins::registerArray(*this);
    builtins::registerString(*this);
    builtins::registerNumber(*this);
    builtins::registerBoolean(*this);
    builtins::registerGlobalFunctions(*this);
    builtins::registerMath(*this);
    builtins::registerMovieClip(*this);

    // The flash package, holding flash.filters and flash.geom.
    Object* flash = newObject();
    setMember(Value::object(global), QStringLiteral("flash"), Value::object(flash));
    extraRoots.push_back(flash);
    builtins::registerFilters(*this, flash);
    builtins::registerColor(*this);
    builtins::registerGeom(*this, flash);
}

}  // namespace swf
