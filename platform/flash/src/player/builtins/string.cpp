// String: String.prototype's methods, the String function and
// String.fromCharCode.

#include "builtins.h"

#include <QStringList>

#include <utility>

namespace swf::builtins {

namespace {

// The text a string method works on: its `this` as a string.
QString text(PlayerImpl& p, const Value& self) { return p.toString(self); }

void defineStringMethods(PlayerImpl& p) {
    Object* proto = p.stringProto;
    define(p, proto, "charAt", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const QString s = text(p, self);
        const double i = p.toNumber(arg(args, 0));
        // A NaN, negative or past-end index gives "". A fractional index is truncated, so
        // charAt(1.7) reads index 1.
        if (std::isnan(i) || i < 0 || i >= s.size()) return Value::string(QString());
        return Value::string(QString(s[static_cast<qsizetype>(i)]));
    });
    define(p, proto, "charCodeAt", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const QString s = text(p, self);
        const double i = p.toNumber(arg(args, 0));
        // An out-of-range index gives NaN; the result is a UTF-16 code unit.
        if (std::isnan(i) || i < 0 || i >= s.size()) return Value::number(std::nan(""));
        return Value::number(s[static_cast<qsizetype>(i)].unicode());
    });
    define(p, proto, "indexOf", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        // A negative or NaN start becomes 0. Qt returns -1 when the text is not found.
        const double from = args.size() > 1 ? p.toNumber(args[1]) : 0;
        return Value::number(static_cast<double>(text(p, self).indexOf(
            p.toString(arg(args, 0)), std::isnan(from) ? 0 : static_cast<qsizetype>(std::max(0.0, from)))));
    });
    define(p, proto, "lastIndexOf", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        // Any second argument is ignored, so the search always runs from the end.
        return Value::number(static_cast<double>(text(p, self).lastIndexOf(p.toString(arg(args, 0)))));
    });
    define(p, proto, "substr", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const QString s = text(p, self);
        double from = std::trunc(p.toNumber(arg(args, 0)));
        if (std::isnan(from)) from = 0;
        // A negative start counts from the end: "hello".substr(-3, 2) gives from=2, count=2 and
        // returns "ll". Both values are capped at 1e9 before the cast.
        if (from < 0) from = std::max(0.0, from + static_cast<double>(s.size()));
        double count = args.size() > 1 ? std::trunc(p.toNumber(args[1])) : static_cast<double>(s.size());
        if (std::isnan(count) || count < 0) count = 0;
        return Value::string(
            s.mid(static_cast<qsizetype>(std::min(from, 1e9)), static_cast<qsizetype>(std::min(count, 1e9))));
    });
    define(p, proto, "substring", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const QString s = text(p, self);
        const double size = static_cast<double>(s.size());
        // Undefined takes the fallback and NaN becomes 0. Other values are truncated and clamped
        // to [0, size].
        auto clampIndex = [&](const Value& v, double fallback) {
            if (v.isUndefined()) return fallback;
            const double i = std::trunc(p.toNumber(v));
            return std::isnan(i) ? 0.0 : std::clamp(i, 0.0, size);
        };
        double a = clampIndex(arg(args, 0), 0), b = clampIndex(arg(args, 1), size);
        // Reversed bounds are swapped: "hello".substring(4, 1) returns "ell".
        if (a > b) std::swap(a, b);
        return Value::string(s.mid(static_cast<qsizetype>(a), static_cast<qsizetype>(b - a)));
    });
    define(p, proto, "slice", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const QString s = text(p, self);
        const double size = static_cast<double>(s.size());
        const double a = sliceIndex(p, arg(args, 0), size, 0), b = sliceIndex(p, arg(args, 1), size, size);
        // Returns "" unless the end index lies after the start.
        return Value::string(b > a ? s.mid(static_cast<qsizetype>(a), static_cast<qsizetype>(b - a)) : QString());
    });
    define(p, proto, "toUpperCase", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        return Value::string(text(p, self).toUpper());
    });
    define(p, proto, "toLowerCase", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        return Value::string(text(p, self).toLower());
    });
    define(p, proto, "split", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const QString s = text(p, self);
        std::vector<Value> parts;
        // With no separator the result is a one-element array holding the whole string.
        if (arg(args, 0).isUndefined()) {
            parts.push_back(Value::string(s));
        } else {
            const QString sep = p.toString(args[0]);
            // An empty separator splits into single UTF-16 units, so "ab".split("") gives ["a",
            // "b"].
            const QStringList pieces = sep.isEmpty() ? QStringList() : s.split(sep);
            const size_t count = static_cast<size_t>(sep.isEmpty() ? s.size() : pieces.size());
            // The piece count is checked against the budget before any values are built; too many
            // gives an empty array.
            if (p.budget.slotsWouldOverflow(count)) return Value::object(p.newArray({}));
            if (sep.isEmpty()) {
                for (QChar c : s) parts.push_back(Value::string(QString(c)));
            } else {
                for (const QString& part : pieces) parts.push_back(Value::string(part));
            }
        }
        return Value::object(p.newArray(std::move(parts)));
    });
    define(p, proto, "toString",
           [](PlayerImpl& p, const Value& self, std::vector<Value>&) { return Value::string(text(p, self)); });
}

void defineStringFunction(PlayerImpl& p) {
    define(p, p.global, "String", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        // With no argument it gives the empty string.
        return Value::string(args.empty() ? QString() : p.toString(args[0]));
    });
    if (const Value* ctor = p.global->own(p.key(QStringLiteral("String")))) {
        p.setMember(*ctor, QStringLiteral("prototype"), Value::object(p.stringProto));
        Object* fromCharCode = p.newNative([](PlayerImpl& p, const Value&, std::vector<Value>& args) {
            QString s;
            for (const Value& v : args) {
                const double n = p.toNumber(v);
                // Each code is taken modulo 65536, and NaN becomes 0, so 65601 gives 65, which is
                // "A".
                s.append(QChar(static_cast<char16_t>(std::isnan(n) ? 0 : static_cast<int64_t>(n) & 0xFFFF)));
            }
            return Value::string(s);
        });
        p.setMember(*ctor, QStringLiteral("fromCharCode"), Value::object(fromCharCode));
    }
}

}  // namespace

void registerString(PlayerImpl& p) {
    defineStringMethods(p);
    defineStringFunction(p);
}

}  // namespace swf::builtins
