// Array: the Array function and Array.prototype's methods. Arrays stay within
// the script budget's element and slot limits.

#include "builtins.h"

#include <utility>

namespace swf::builtins {

namespace {

// Array(n) with one number argument makes n undefined elements when 0 <= n <= kMaxMembers, and a
// fraction is truncated, so Array(2.5) has 2. A negative, NaN or larger n gives an empty array.
// Any other call makes an array of the arguments themselves: Array("a") is ["a"] and Array(1, 2)
// is [1, 2].
void defineArrayFunction(PlayerImpl& p) {
    define(p, p.global, "Array", [](PlayerImpl& p, const Value&, std::vector<Value>& args) {
        if (args.size() == 1 && args[0].type == Value::Type::Number) {
            const double n = args[0].n;
            std::vector<Value> elements;
            if (n >= 0 && n <= ScriptBudget::kMaxMembers) elements.resize(static_cast<size_t>(n));
            return Value::object(p.newArray(std::move(elements)));
        }
        return Value::object(p.newArray(args));
    });
    // The function just stored is looked up again on the global object so it gets arrayProto as
    // its prototype; if the name is not there, no prototype is set.
    if (const Value* ctor = p.global->own(p.key(QStringLiteral("Array"))))
        p.setMember(*ctor, QStringLiteral("prototype"), Value::object(p.arrayProto));
}

// Each method works on the elements of whatever object it is called on, not only arrays, and
// returns undefined when called on a non-object.
void defineArrayMethods(PlayerImpl& p) {
    Object* proto = p.arrayProto;
    define(p, proto, "push", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (!self.isObject()) return Value();
        auto& e = self.o->elements;
        // The slot budget is charged for every argument before any push; when it is spent nothing
        // is pushed and undefined is returned. Values past kMaxArrayLength are dropped, and the
        // length is still returned.
        if (!p.spendSlots(args.size())) return Value();
        for (const Value& v : args)
            if (e.size() < ScriptBudget::kMaxArrayLength) e.push_back(v);
        return Value::number(static_cast<double>(e.size()));
    });
    define(p, proto, "pop", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (!self.isObject() || self.o->elements.empty()) return Value();
        Value v = self.o->elements.back();
        self.o->elements.pop_back();
        return v;
    });
    define(p, proto, "shift", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (!self.isObject() || self.o->elements.empty()) return Value();
        Value v = self.o->elements.front();
        // Erasing the front moves every later element down one place; an empty array gives
        // undefined and stays as it is.
        self.o->elements.erase(self.o->elements.begin());
        return v;
    });
    define(p, proto, "unshift", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        // Undefined is returned when the slot budget for all the arguments is spent.
        if (!self.isObject() || !p.spendSlots(args.size())) return Value();
        auto& e = self.o->elements;
        // All or nothing: the values go in only if the new length stays below kMaxArrayLength;
        // otherwise the array is unchanged and its old length is returned.
        if (e.size() + args.size() < ScriptBudget::kMaxArrayLength) e.insert(e.begin(), args.begin(), args.end());
        return Value::number(static_cast<double>(e.size()));
    });
    define(p, proto, "join", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (!self.isObject()) return Value();
        // A missing or undefined separator means a comma, so [1, 2].join() is "1,2".
        const QString sep = arg(args, 0).isUndefined() ? QStringLiteral(",") : p.toString(args[0]);
        return Value::string(p.joinElements(self.o->elements, sep));
    });
    define(p, proto, "toString",
           [](PlayerImpl& p, const Value& self, std::vector<Value>&) { return Value::string(p.toString(self)); });
    define(p, proto, "reverse", [](PlayerImpl&, const Value& self, std::vector<Value>&) {
        if (self.isObject()) std::reverse(self.o->elements.begin(), self.o->elements.end());
        return self;
    });
    define(p, proto, "slice", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (!self.isObject()) return Value();
        const auto& e = self.o->elements;
        const double size = static_cast<double>(e.size());
        // sliceIndex makes both bounds whole and in range. With 5 elements, slice(-2) gives from 3
        // and to 5, so elements 3 and 4; a from at or past to gives an empty array.
        const double from = sliceIndex(p, arg(args, 0), size, 0), to = sliceIndex(p, arg(args, 1), size, size);
        std::vector<Value> out;
        for (double i = from; i < to; ++i) out.push_back(e[static_cast<size_t>(i)]);
        return Value::object(p.newArray(std::move(out)));
    });
    define(p, proto, "concat", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (!self.isObject()) return Value();
        // Array arguments are spread one level and anything else is appended as it is. The length
        // check runs after each argument, so later arguments are dropped once the copy passes
        // kMaxArrayLength.
        std::vector<Value> out = self.o->elements;
        for (const Value& v : args) {
            if (v.isObject() && v.o->kind == Object::Kind::Array)
                out.insert(out.end(), v.o->elements.begin(), v.o->elements.end());
            else out.push_back(v);
            if (out.size() > ScriptBudget::kMaxArrayLength) break;
        }
        return Value::object(p.newArray(std::move(out)));
    });
    define(p, proto, "splice", [](PlayerImpl& p, const Value& self, std::vector<Value>& args) {
        if (!self.isObject()) return Value();
        auto& e = self.o->elements;
        const double size = static_cast<double>(e.size());
        // start and count follow sliceIndex's rules, and a missing count means the rest. With 5
        // elements, splice(-2, 10) gives start 3 and count 2, removing elements 3 and 4.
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
        // New items are inserted at start only when the slot budget allows all of them; the
        // removed elements are returned either way.
        if (args.size() > 2 && p.spendSlots(args.size() - 2))
            e.insert(e.begin() + static_cast<qsizetype>(start), args.begin() + 2, args.end());
        return Value::object(p.newArray(std::move(removed)));
    });
    define(p, proto, "sort", [](PlayerImpl& p, const Value& self, std::vector<Value>&) {
        if (!self.isObject()) return Value();
        std::vector<std::pair<QString, Value>> keyed;
        // Elements are ordered by their string forms, stable for equal strings, and no comparator
        // argument is read: [10, 9, 1] sorts as 1, 10, 9.
        for (const Value& v : self.o->elements) keyed.emplace_back(p.toString(v), v);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) self.o->elements[i] = keyed[i].second;
        return self;
    });
}

}  // namespace

void registerArray(PlayerImpl& p) {
    defineArrayFunction(p);
    defineArrayMethods(p);
}

}  // namespace swf::builtins
