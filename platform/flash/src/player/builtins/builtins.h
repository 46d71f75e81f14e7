#pragma once
// The built-in classes and functions scripts find on a fresh movie, one
// registration unit per class, and the small helpers those units share.
// PlayerImpl::initGlobals (builtins.cpp) makes the prototypes and the global
// object, then runs the units in turn.

#include "player/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace swf::builtins {

// ---- registration units, in the order initGlobals runs them ----------------

// Object.prototype's methods and the Object function (object.cpp).
void registerObject(PlayerImpl& p);
// The Array function and Array.prototype's methods (array.cpp).
void registerArray(PlayerImpl& p);
// String.prototype's methods, String and String.fromCharCode (string.cpp).
void registerString(PlayerImpl& p);
// The Number and Boolean conversion functions (globals.cpp).
void registerNumber(PlayerImpl& p);
void registerBoolean(PlayerImpl& p);
// parseInt, parseFloat, isNaN, isFinite, escape, unescape, getTimer,
// ASSetPropFlags and the global "o" (globals.cpp).
void registerGlobalFunctions(PlayerImpl& p);
// The Math object (math.cpp).
void registerMath(PlayerImpl& p);
// MovieClip.prototype's methods: timeline, loading, depths, new clips, the
// drawing API and hitTest (movieclip.cpp).
void registerMovieClip(PlayerImpl& p);
// The drawing API's methods on MovieClip.prototype, from clear to endFill
// (drawing.cpp); registerMovieClip runs it in its place among the methods.
void registerDrawingApi(PlayerImpl& p);
// flash.filters.*: the filter classes, on the flash package (filters.cpp).
void registerFilters(PlayerImpl& p, Object* flash);
// Color(target) (color.cpp).
void registerColor(PlayerImpl& p);
// flash.geom.Matrix, on the flash package (geom.cpp).
void registerGeom(PlayerImpl& p, Object* flash);

// ---- the filter classes, also read and written through a clip's filters ----

// The script object of a filter: a plain object of its class with the
// filter's settings as properties (angles in degrees, alphas 0..1).
Object* filterObject(PlayerImpl& p, const Filter& f);
// The filter a script object stands for, when it is one of the filter classes.
std::optional<Filter> filterOf(PlayerImpl& p, const Value& v);

// ---- shared helpers ----------------------------------------------------------

// A native function `name` on `on`.
inline void define(PlayerImpl& p, Object* on, const char* name, NativeFunction fn) {
    p.setMember(Value::object(on), QString::fromLatin1(name), Value::object(p.newNative(std::move(fn))));
}

// Argument `i`, undefined when not given.
inline Value arg(const std::vector<Value>& args, size_t i) { return i < args.size() ? args[i] : Value(); }

// The clip a script object stands for, if any.
inline std::shared_ptr<Clip> clipOf(const Value& self) { return self.isObject() ? self.o->clip.lock() : nullptr; }

// A slice bound of an array or string of `size` elements: whole, counted from
// the end when negative, clamped to the elements; `fallback` when undefined.
inline double sliceIndex(PlayerImpl& p, const Value& v, double size, double fallback) {
    if (v.isUndefined()) return fallback;
    double i = std::trunc(p.toNumber(v));
    if (std::isnan(i)) i = 0;
    if (i < 0) i += size;
    return std::clamp(i, 0.0, size);
}

// A number, `fallback` when undefined or not a number.
inline double numberOr(PlayerImpl& p, const Value& v, double fallback) {
    if (v.isUndefined()) return fallback;
    const double n = p.toNumber(v);
    return std::isnan(n) ? fallback : n;
}

// The elements of an array as numbers; empty for anything else.
inline std::vector<double> numbersOf(PlayerImpl& p, const Value& v) {
    std::vector<double> out;
    if (v.isObject() && v.o->kind == Object::Kind::Array)
        for (const Value& e : v.o->elements) out.push_back(p.toNumber(e));
    return out;
}

// A colour from a script's 0xRRGGBB number and an alpha of 0..1.
inline Rgba rgbaOf(double rgb, double alpha) {
    const auto v = static_cast<uint32_t>(static_cast<int64_t>(std::isnan(rgb) ? 0 : rgb));
    const double a = std::isnan(alpha) ? 1 : std::clamp(alpha, 0.0, 1.0);
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
            static_cast<uint8_t>(std::lround(a * 255))};
}

}  // namespace swf::builtins
