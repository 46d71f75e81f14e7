// The built-in objects scripts use: movie clip methods, Object, Array,
// String methods, Math and the common global functions.

#include "runtime.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

Value arg(const std::vector<Value>& args, size_t i) { return i < args.size() ? args[i] : Value(); }

// A slice bound of an array or string of `size` elements: whole, counted from
// the end when negative, clamped to the elements; `fallback` when undefined.
double sliceIndex(PlayerImpl& p, const Value& v, double size, double fallback) {
    if (v.isUndefined()) return fallback;
    double i = std::trunc(p.toNumber(v));
    if (std::isnan(i)) i = 0;
    if (i < 0) i += size;
    return std::clamp(i, 0.0, size);
}

std::shared_ptr<Clip> clipOf(const Value& self) { return self.isObject() ? self.o->clip.lock() : nullptr; }

}  // namespace

void PlayerImpl::initGlobals() {
    objectProto = newObject(Object::Kind::Plain, nullptr);
    objectProto->proto = nullptr;
    functionProto = newObject(Object::Kind::Plain, objectProto);
    arrayProto = newObject(Object::Kind::Plain, objectProto);
    stringProto = newObject(Object::Kind::Plain, objectProto);
    clipProto = newObject(Object::Kind::Plain, objectProto);
    global = newObject(Object::Kind::Plain, objectProto);

    auto define = [this](Object* on, const char* name, NativeFunction fn) {
        setMember(Value::object(on), QString::fromLatin1(name), Value::object(newNative(std::move(fn))));
    };

    // ---- Object ----
    define(objectProto, "toString", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        if (self.isObject() && self.o->kind != Object::Kind::Plain) return Value::string(p.toString(self));
        return Value::string(QStringLiteral("[object Object]"));
    });
    define(objectProto, "valueOf", [](PlayerImpl&, const Value& self, std::vector<Value>&) { return self; });
    define(objectProto, "hasOwnProperty", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        return Value::boolean(self.isObject() && self.o->own(p.key(p.toString(arg(args, 0)))));
    });
    define(global, "Object", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        if (arg(args, 0).isObject()) return args[0];
        return Value::object(p.newObject());
    });
    define(global, "Array", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        if (args.size() == 1 && args[0].type == Value::Type::Number) {
            const double n = args[0].n;
            std::vector<Value> elements;
            if (n >= 0 && n <= ScriptBudget::kMaxMembers) elements.resize(static_cast<size_t>(n));
            return Value::object(p.newArray(std::move(elements)));
        }
        return Value::object(p.newArray(args));
    });
    if (const Value* ctor = global->own(key(QStringLiteral("Array"))))
        setMember(*ctor, QStringLiteral("prototype"), Value::object(arrayProto));
    if (const Value* ctor = global->own(key(QStringLiteral("Object"))))
        setMember(*ctor, QStringLiteral("prototype"), Value::object(objectProto));

    // ---- Array ----
    define(arrayProto, "push", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (!self.isObject()) return Value();
        auto& e = self.o->elements;
        if (!p.spendSlots(args.size())) return Value();
        for (const Value& v : args)
            if (e.size() < ScriptBudget::kMaxArrayLength) e.push_back(v);
        return Value::number(static_cast<double>(e.size()));
    });
    define(arrayProto, "pop", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (!self.isObject() || self.o->elements.empty()) return Value();
        Value v = self.o->elements.back();
        self.o->elements.pop_back();
        return v;
    });
    define(arrayProto, "shift", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (!self.isObject() || self.o->elements.empty()) return Value();
        Value v = self.o->elements.front();
        self.o->elements.erase(self.o->elements.begin());
        return v;
    });
    define(arrayProto, "unshift", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (!self.isObject() || !p.spendSlots(args.size())) return Value();
        auto& e = self.o->elements;
        if (e.size() + args.size() < ScriptBudget::kMaxArrayLength) e.insert(e.begin(), args.begin(), args.end());
        return Value::number(static_cast<double>(e.size()));
    });
    define(arrayProto, "join", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (!self.isObject()) return Value();
        const QString sep = arg(args, 0).isUndefined() ? QStringLiteral(",") : p.toString(args[0]);
        return Value::string(p.joinElements(self.o->elements, sep));
    });
    define(arrayProto, "toString",
           [](PlayerImpl& p, const Value& self, std::vector<Value>&) { return Value::string(p.toString(self)); });
    define(arrayProto, "reverse", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (self.isObject()) std::reverse(self.o->elements.begin(), self.o->elements.end());
        return self;
    });
    define(arrayProto, "slice", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (!self.isObject()) return Value();
        const auto& e = self.o->elements;
        const double size = static_cast<double>(e.size());
        const double from = sliceIndex(p, arg(args, 0), size, 0), to = sliceIndex(p, arg(args, 1), size, size);
        std::vector<Value> out;
        for (double i = from; i < to; ++i) out.push_back(e[static_cast<size_t>(i)]);
        return Value::object(p.newArray(std::move(out)));
    });
    define(arrayProto, "concat", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (!self.isObject()) return Value();
        std::vector<Value> out = self.o->elements;
        for (const Value& v : args) {
            if (v.isObject() && v.o->kind == Object::Kind::Array)
                out.insert(out.end(), v.o->elements.begin(), v.o->elements.end());
            else out.push_back(v);
            if (out.size() > ScriptBudget::kMaxArrayLength) break;
        }
        return Value::object(p.newArray(std::move(out)));
    });
    define(arrayProto, "splice", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (!self.isObject()) return Value();
        auto& e = self.o->elements;
        const double size = static_cast<double>(e.size());
        double start = std::trunc(p.toNumber(arg(args, 0)));
        if (std::isnan(start)) start = 0;
        if (start < 0) start += size;
        start = std::clamp(start, 0.0, size);
        double count = args.size() < 2 ? size - start : std::trunc(p.toNumber(args[1]));
        if (std::isnan(count)) count = 0;
        count = std::clamp(count, 0.0, size - start);
        const auto first = e.begin() + static_cast<qsizetype>(start);
        std::vector<Value> removed(first, first + static_cast<qsizetype>(count));
        e.erase(first, first + static_cast<qsizetype>(count));
        if (args.size() > 2 && p.spendSlots(args.size() - 2))
            e.insert(e.begin() + static_cast<qsizetype>(start), args.begin() + 2, args.end());
        return Value::object(p.newArray(std::move(removed)));
    });
    define(arrayProto, "sort", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        if (!self.isObject()) return Value();
        std::vector<std::pair<QString, Value>> keyed;
        for (const Value& v : self.o->elements) keyed.emplace_back(p.toString(v), v);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) self.o->elements[i] = keyed[i].second;
        return self;
    });

    // ---- String ----
    auto text = [](PlayerImpl& p, const Value& self) { return p.toString(self); };
    define(stringProto, "charAt", [text](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const QString s = text(p, self);
        const double i = p.toNumber(arg(args, 0));
        if (std::isnan(i) || i < 0 || i >= s.size()) return Value::string(QString());
        return Value::string(QString(s[static_cast<qsizetype>(i)]));
    });
    define(stringProto, "charCodeAt", [text](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const QString s = text(p, self);
        const double i = p.toNumber(arg(args, 0));
        if (std::isnan(i) || i < 0 || i >= s.size()) return Value::number(std::nan(""));
        return Value::number(s[static_cast<qsizetype>(i)].unicode());
    });
    define(stringProto, "indexOf", [text](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const double from = args.size() > 1 ? p.toNumber(args[1]) : 0;
        return Value::number(static_cast<double>(text(p, self).indexOf(
            p.toString(arg(args, 0)), std::isnan(from) ? 0 : static_cast<qsizetype>(std::max(0.0, from)))));
    });
    define(stringProto, "lastIndexOf", [text](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        return Value::number(static_cast<double>(text(p, self).lastIndexOf(p.toString(arg(args, 0)))));
    });
    define(stringProto, "substr", [text](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const QString s = text(p, self);
        double from = std::trunc(p.toNumber(arg(args, 0)));
        if (std::isnan(from)) from = 0;
        if (from < 0) from = std::max(0.0, from + static_cast<double>(s.size()));
        double count = args.size() > 1 ? std::trunc(p.toNumber(args[1])) : static_cast<double>(s.size());
        if (std::isnan(count) || count < 0) count = 0;
        return Value::string(
            s.mid(static_cast<qsizetype>(std::min(from, 1e9)), static_cast<qsizetype>(std::min(count, 1e9))));
    });
    define(stringProto, "substring", [text](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const QString s = text(p, self);
        const double size = static_cast<double>(s.size());
        auto clampIndex = [&](const Value& v, double fallback) {
            if (v.isUndefined()) return fallback;
            const double i = std::trunc(p.toNumber(v));
            return std::isnan(i) ? 0.0 : std::clamp(i, 0.0, size);
        };
        double a = clampIndex(arg(args, 0), 0), b = clampIndex(arg(args, 1), size);
        if (a > b) std::swap(a, b);
        return Value::string(s.mid(static_cast<qsizetype>(a), static_cast<qsizetype>(b - a)));
    });
    define(stringProto, "slice", [text](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const QString s = text(p, self);
        const double size = static_cast<double>(s.size());
        const double a = sliceIndex(p, arg(args, 0), size, 0), b = sliceIndex(p, arg(args, 1), size, size);
        return Value::string(b > a ? s.mid(static_cast<qsizetype>(a), static_cast<qsizetype>(b - a)) : QString());
    });
    define(stringProto, "toUpperCase", [text](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        return Value::string(text(p, self).toUpper());
    });
    define(stringProto, "toLowerCase", [text](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        return Value::string(text(p, self).toLower());
    });
    define(stringProto, "split", [text](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        const QString s = text(p, self);
        std::vector<Value> parts;
        if (arg(args, 0).isUndefined()) {
            parts.push_back(Value::string(s));
        } else {
            const QString sep = p.toString(args[0]);
            const QStringList pieces = sep.isEmpty() ? QStringList() : s.split(sep);
            const size_t count = static_cast<size_t>(sep.isEmpty() ? s.size() : pieces.size());
            if (p.budget.slotsWouldOverflow(count)) return Value::object(p.newArray({}));
            if (sep.isEmpty()) {
                for (QChar c : s) parts.push_back(Value::string(QString(c)));
            } else {
                for (const QString& part : pieces) parts.push_back(Value::string(part));
            }
        }
        return Value::object(p.newArray(std::move(parts)));
    });
    define(stringProto, "toString",
           [text](PlayerImpl& p, const Value& self, std::vector<Value>&) { return Value::string(text(p, self)); });
    define(global, "String", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::string(args.empty() ? QString() : p.toString(args[0]));
    });
    if (const Value* ctor = global->own(key(QStringLiteral("String")))) {
        setMember(*ctor, QStringLiteral("prototype"), Value::object(stringProto));
        Object* fromCharCode = newNative([](PlayerImpl& p, const Value&, std::vector<Value>& args) {
            QString s;
            for (const Value& v : args) {
                const double n = p.toNumber(v);
                s.append(QChar(static_cast<char16_t>(std::isnan(n) ? 0 : static_cast<int64_t>(n) & 0xFFFF)));
            }
            return Value::string(s);
        });
        setMember(*ctor, QStringLiteral("fromCharCode"), Value::object(fromCharCode));
    }

    // ---- global functions ----
    define(global, "Number", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::number(args.empty() ? 0 : p.toNumber(args[0]));
    });
    define(global, "Boolean", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::boolean(!args.empty() && p.toBoolean(args[0]));
    });
    define(global, "parseInt", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        QString s = p.toString(arg(args, 0)).trimmed();
        int radix = args.size() > 1 ? static_cast<int>(p.toNumber(args[1])) : 0;
        bool negative = false;
        if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
            negative = s[0] == QLatin1Char('-');
            s.remove(0, 1);
        }
        if ((radix == 0 || radix == 16) && (s.startsWith(QLatin1String("0x")) || s.startsWith(QLatin1String("0X")))) {
            radix = 16;
            s.remove(0, 2);
        }
        if (radix == 0) radix = 10;
        if (radix < 2 || radix > 36) return Value::number(std::nan(""));
        double v = 0;
        qsizetype digits = 0;
        for (QChar c : s) {
            int d = c.isDigit() ? c.digitValue()
                                : (c.toLower().unicode() >= 'a' && c.toLower().unicode() <= 'z'
                                       ? c.toLower().unicode() - 'a' + 10
                                       : 99);
            if (d >= radix) break;
            v = v * radix + d;
            ++digits;
        }
        if (digits == 0) return Value::number(std::nan(""));
        return Value::number(negative ? -v : v);
    });
    define(global, "parseFloat", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        const QString s = p.toString(arg(args, 0)).trimmed();
        qsizetype n = 0;
        double best = std::nan("");
        // the longest prefix that is a number
        for (n = s.size(); n > 0; --n) {
            const double v = stringToNumber(s.left(n), 10);
            if (!std::isnan(v)) {
                best = v;
                break;
            }
        }
        return Value::number(best);
    });
    define(global, "isNaN", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::boolean(std::isnan(p.toNumber(arg(args, 0))));
    });
    define(global, "isFinite", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::boolean(std::isfinite(p.toNumber(arg(args, 0))));
    });
    define(global, "escape", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        const QByteArray bytes = p.toString(arg(args, 0)).toUtf8();
        return Value::string(QString::fromLatin1(bytes.toPercentEncoding("@*_+-./")));
    });
    define(global, "unescape", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::string(QString::fromUtf8(QByteArray::fromPercentEncoding(p.toString(arg(args, 0)).toUtf8())));
    });
    define(global, "getTimer", [](PlayerImpl& p, const Value&, std::vector<Value>&) {
        return Value::number(static_cast<double>(QDateTime::currentMSecsSinceEpoch() - p.startTime));
    });
    define(global, "ASSetPropFlags", [](PlayerImpl&, const Value&, std::vector<Value>&) { return Value(); });
    // The reference player's own start-up scripts leave a global "o" holding null behind, and movies
    // can see it: reading an undeclared "o" gives null where any other undeclared name is undefined.
    setMember(Value::object(global), QStringLiteral("o"), Value::null());

    // ---- Math ----
    Object* math = newObject();
    setMember(Value::object(global), QStringLiteral("Math"), Value::object(math));
    auto unary = [&](const char* name, double (*fn)(double)) {
        define(math, name, [fn](PlayerImpl& p, const Value&, std::vector<Value>& args) {
            return Value::number(fn(p.toNumber(arg(args, 0))));
        });
    };
    unary("abs", [](double x) { return std::fabs(x); });
    unary("floor", [](double x) { return std::floor(x); });
    unary("ceil", [](double x) { return std::ceil(x); });
    unary("round", [](double x) { return std::floor(x + 0.5); });
    unary("sqrt", [](double x) { return std::sqrt(x); });
    unary("sin", [](double x) { return std::sin(x); });
    unary("cos", [](double x) { return std::cos(x); });
    unary("tan", [](double x) { return std::tan(x); });
    unary("asin", [](double x) { return std::asin(x); });
    unary("acos", [](double x) { return std::acos(x); });
    unary("atan", [](double x) { return std::atan(x); });
    unary("exp", [](double x) { return std::exp(x); });
    unary("log", [](double x) { return std::log(x); });
    define(math, "atan2", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::number(std::atan2(p.toNumber(arg(args, 0)), p.toNumber(arg(args, 1))));
    });
    define(math, "pow", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        return Value::number(std::pow(p.toNumber(arg(args, 0)), p.toNumber(arg(args, 1))));
    });
    define(math, "min", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        double v = INFINITY;
        for (const Value& a : args) {
            const double n = p.toNumber(a);
            if (std::isnan(n)) return Value::number(n);
            v = std::min(v, n);
        }
        return Value::number(v);
    });
    define(math, "max", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        double v = -INFINITY;
        for (const Value& a : args) {
            const double n = p.toNumber(a);
            if (std::isnan(n)) return Value::number(n);
            v = std::max(v, n);
        }
        return Value::number(v);
    });
    define(math, "random", [](PlayerImpl&, const Value&, std::vector<Value>&) {
        return Value::number(QRandomGenerator::global()->generateDouble());
    });
    setMember(Value::object(math), QStringLiteral("PI"), Value::number(M_PI));
    setMember(Value::object(math), QStringLiteral("E"), Value::number(M_E));

    // ---- MovieClip ----
    auto gotoMethod = [](bool play) {
        return [play](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
            auto clip = clipOf(self);
            if (!clip || !clip->isSprite() || args.empty()) return Value();
            int frame = 0;
            if (args[0].type == Value::Type::String) {
                bool ok = false;
                frame = args[0].s.trimmed().toInt(&ok);
                if (!ok) frame = clip->timeline->frameOfLabel(args[0].s);
            } else {
                const double n = p.toNumber(args[0]);
                frame = std::isnan(n) ? 0 : static_cast<int>(std::clamp(n, -1e9, 1e9));
            }
            if (frame < 1) return Value();
            p.gotoFrame(*clip, frame, !play);
            if (play) clip->playing = true;
            return Value();
        };
    };
    define(clipProto, "gotoAndPlay", gotoMethod(true));
    define(clipProto, "gotoAndStop", gotoMethod(false));
    define(clipProto, "play", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (auto clip = clipOf(self)) clip->playing = true;
        return Value();
    });
    define(clipProto, "stop", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (auto clip = clipOf(self)) clip->playing = false;
        return Value();
    });
    define(clipProto, "nextFrame", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        if (auto clip = clipOf(self)) p.gotoFrame(*clip, clip->currentFrame + 1, true);
        return Value();
    });
    define(clipProto, "prevFrame", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        if (auto clip = clipOf(self)) p.gotoFrame(*clip, std::max(1, clip->currentFrame - 1), true);
        return Value();
    });
    define(clipProto, "loadMovie", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (clip && !args.empty() && p.pendingLoads.size() < 64)
            p.pendingLoads.push_back({clip, p.toString(args[0]), false});
        return Value();
    });
    define(clipProto, "loadVariables", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        if (clip && !args.empty() && p.pendingLoads.size() < 64)
            p.pendingLoads.push_back({clip, p.toString(args[0]), true});
        return Value();
    });
    define(clipProto, "getBytesLoaded",
           [](PlayerImpl&, const Value&, std::vector<Value>&) { return Value::number(1); });
    define(clipProto, "getBytesTotal", [](PlayerImpl&, const Value&, std::vector<Value>&) { return Value::number(1); });
    define(clipProto, "getDepth", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        auto clip = clipOf(self);
        return clip ? Value::number(clip->depth - 16384) : Value();
    });
    define(clipProto, "removeMovieClip", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        auto clip = clipOf(self);
        if (clip && clip->parent() && clip->depth >= 16384) p.removeChild(*clip->parent(), clip->depth);
        return Value();
    });
    define(clipProto, "swapDepths", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        auto clip = clipOf(self);
        Clip* parent = clip ? clip->parent() : nullptr;
        if (!parent || args.empty()) return Value();
        int depth = 0;
        if (auto other = clipOf(args[0])) {
            if (other->parent() != parent) return Value();
            depth = other->depth;
        } else {
            const double n = p.toNumber(args[0]);
            if (std::isnan(n)) return Value();
            depth = static_cast<int>(std::clamp(n, -16384.0, 2130690045.0)) + 16384;
        }
        if (depth == clip->depth) return Value();
        auto self_ = parent->children[clip->depth];
        auto it = parent->children.find(depth);
        std::shared_ptr<Clip> other = it == parent->children.end() ? nullptr : it->second;
        parent->children.erase(clip->depth);
        if (other) {
            other->depth = clip->depth;
            parent->children[other->depth] = other;
        }
        clip->depth = depth;
        parent->children[depth] = self_;
        clip->placeFrame = 0x7FFFFFFF;
        return Value();
    });
    initDisplayBuiltins();
    define(clipProto, "hitTest", [](PlayerImpl&, const Value&, std::vector<Value>&) { return Value::boolean(false); });
}

}  // namespace swf
