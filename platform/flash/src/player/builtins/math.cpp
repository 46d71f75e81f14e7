// Math: the functions of one and two numbers, min, max, random, PI and E.

#include "builtins.h"

#include <QRandomGenerator>

namespace swf::builtins {

namespace {

// Math.`name`(x): `fn` of the first argument as a number.
void defineUnary(PlayerImpl& p, Object* math, const char* name, double (*fn)(double)) {
    // A missing argument reaches fn as whatever p.toNumber makes of arg(args, 0).
    define(p, math, name, [fn](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::number(fn(p.toNumber(arg(args, 0))));
    });
}

}  // namespace

void registerMath(PlayerImpl& p) {
    Object* math = p.newObject();
    p.setMember(Value::object(p.global), QStringLiteral("Math"), Value::object(math));
    defineUnary(p, math, "abs", [](double x) { return std::fabs(x); });
    defineUnary(p, math, "floor", [](double x) { return std::floor(x); });
    defineUnary(p, math, "ceil", [](double x) { return std::ceil(x); });
    // Adds 0.5 and floors, so halves go toward +infinity: round(2.5)=3 and round(-2.5)=-2.
    defineUnary(p, math, "round", [](double x) { return std::floor(x + 0.5); });
    defineUnary(p, math, "sqrt", [](double x) { return std::sqrt(x); });
    defineUnary(p, math, "sin", [](double x) { return std::sin(x); });
    defineUnary(p, math, "cos", [](double x) { return std::cos(x); });
    defineUnary(p, math, "tan", [](double x) { return std::tan(x); });
    defineUnary(p, math, "asin", [](double x) { return std::asin(x); });
    defineUnary(p, math, "acos", [](double x) { return std::acos(x); });
    defineUnary(p, math, "atan", [](double x) { return std::atan(x); });
    defineUnary(p, math, "exp", [](double x) { return std::exp(x); });
    defineUnary(p, math, "log", [](double x) { return std::log(x); });
    // The arguments are in y, x order: atan2(1, 0) gives π/2.
    define(p, math, "atan2", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::number(std::atan2(p.toNumber(arg(args, 0)), p.toNumber(arg(args, 1))));
    });
    define(p, math, "pow", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::number(std::pow(p.toNumber(arg(args, 0)), p.toNumber(arg(args, 1))));
    });
    define(p, math, "min", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        // Starts at +Infinity, so Math.min() with no arguments returns Infinity. The NaN check is
        // needed because std::min(v, NaN) returns v and would hide the NaN.
        double v = INFINITY;
        for (const Value& a : args) {
            const double n = p.toNumber(a);
            if (std::isnan(n)) return Value::number(n);
            v = std::min(v, n);
        }
        return Value::number(v);
    });
    define(p, math, "max", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        // Mirrors min: Math.max() returns -Infinity, and any NaN argument returns NaN at once.
        double v = -INFINITY;
        for (const Value& a : args) {
            const double n = p.toNumber(a);
            if (std::isnan(n)) return Value::number(n);
            v = std::max(v, n);
        }
        return Value::number(v);
    });
    define(p, math, "random", [](PlayerImpl&, const Value&, std::vector<Value>&) {
        // Gives a value in [0, 1) from Qt's global generator.
        return Value::number(QRandomGenerator::global()->generateDouble());
    });
    // Set as plain members, so scripts can overwrite them.
    p.setMember(Value::object(math), QStringLiteral("PI"), Value::number(M_PI));
    p.setMember(Value::object(math), QStringLiteral("E"), Value::number(M_E));
}

}  // namespace swf::builtins
