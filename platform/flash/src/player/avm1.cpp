// The AVM1 interpreter: the SWF 4 stack machine with the common SWF 5-7
// additions, variable paths and targets, function calls and host requests.

#include "runtime.h"

#include "swf/codes.h"

#include "swf/reader.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// An open with block: `end` is the absolute byte offset at which run closes it, and `object` is
// the entry it pushed onto the activation's scope chain.
struct WithScope {
    size_t end;
    Object* object;
};

// An open try block: `tryEnd` is the absolute offset where the try body ends, and `catchSize` is
// how many bytes run skips when control reaches that offset by falling through.
struct TryScope {
    size_t tryEnd;
    size_t catchSize;
};

// Wraps a double to a signed 32-bit integer: NaN and infinities give 0, the value is truncated
// toward zero and reduced modulo 2^32, negatives are lifted into [0, 2^32), and the result is read
// back as signed. Example: -1.5 truncates to -1, adding 2^32 gives 4294967295, which is -1 as
// int32. Another: 3000000000 stays below 2^32 and comes out as -1294967296.
int32_t toInt32(double d) {
    if (std::isnan(d) || std::isinf(d)) return 0;
    const double m = std::fmod(std::trunc(d), 4294967296.0);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(m < 0 ? m + 4294967296.0 : m)));
}

}  // namespace

// One running block of code: a frame script, a clip event or a function body.
struct Activation {
    // Shared so that functions defined here keep the bytes alive after this block finishes,
    // because defineFunction stores the same pointer.
    std::shared_ptr<const QByteArray> code;
    // Byte offsets into `code`; run clamps `end` to the buffer size before reading.
    size_t start = 0, end = 0;
    std::shared_ptr<Clip> base;    // the timeline the code belongs to
    std::shared_ptr<Clip> target;  // SetTarget changes it
    // False after a SetTarget whose path resolved to nothing. timelineClip then returns null, so
    // frame commands are ignored while variables are still read and written on `base`.
    bool targetValid = true;
    // lookup walks this from the back. With blocks and function locals are pushed here, and run
    // pops everything above the depth it started with on every exit.
    std::vector<Object*> scope;  // outermost first; the timeline is implied below it
    Object* locals = nullptr;    // a function's activation object
    Value self;                  // this
    // Sized to 4 for frame scripts and DefineFunction bodies, and to registerCount (at least 1)
    // for DefineFunction2. Reads past the end give undefined, and writes past the end are dropped.
    std::vector<Value> registers;
    // Points at ownPool once a pool is set. PushConstant with no pool or with an index out of
    // range pushes undefined.
    std::vector<QString>* pool = nullptr;
    std::vector<QString> ownPool;
    // Keeps a function body's ConstantPool from replacing the player's lastConstantPool, which
    // later frame scripts start from.
    bool isFunction = false;
};

// Runs one Activation over the player's shared operand stack p_.stack. The with and try records
// belong to each Interpreter, so a nested call starts with none open.
class Interpreter {
public:
    // Holds references only, so both the player and the activation must outlive the interpreter.
    Interpreter(PlayerImpl& p, Activation& a) : p_(p), a_(a) {}
    // Gives back the value of a Return action, or undefined when the block runs off its end or
    // stops early.
    Value run();

private:
    // One decoded action: its code, a reader over its payload, where the next
    // action starts (jumps move it) and, after Return, the returned value.
    struct Step {
        uint8_t op = 0;
        Reader r;
        // The absolute offset after this action's payload. Jump and If move it, and DefineFunction
        // adds the body size so the body is skipped.
        size_t next = 0;
        // The end of the whole block. Throw jumps here.
        size_t end = 0;
        bool returned = false;
        Value result;
    };
    // The families of actions; each returns false for an action not its own.
    bool stackAndArithmetic(Step& s);
    bool variables(Step& s);
    bool objectsAndFunctions(Step& s);
    bool flow(Step& s);
    bool strings(Step& s);
    bool timelineAndHost(Step& s);

    // An empty stack yields undefined rather than failing, so code that pops more than it pushed
    // keeps running with undefined operands.
    Value pop() {
        if (p_.stack.empty()) return {};
        Value v = std::move(p_.stack.back());
        p_.stack.pop_back();
        return v;
    }
    // At kMaxStack the value is dropped and overflow_ is set. run then stops before the next
    // action.
    void push(Value v) {
        if (p_.stack.size() >= PlayerImpl::kMaxStack) {
            overflow_ = true;
            return;
        }
        p_.stack.push_back(std::move(v));
    }
    // SWF 4 has no boolean type, so comparisons and logic yield 1 or 0 there.
    Value boolResult(bool b) { return p_.version >= 5 ? Value::boolean(b) : Value::number(b ? 1 : 0); }
    // The SetTarget target when there is one, otherwise the timeline the code belongs to.
    Clip* targetClip() { return a_.target ? a_.target.get() : a_.base.get(); }
    // Null while the last SetTarget failed, which turns off timeline commands but not variable
    // access.
    Clip* timelineClip() { return a_.targetValid ? targetClip() : nullptr; }

    Value getVariable(const QString& name);
    void setVariable(const QString& name, const Value& value);
    // Special names first, then the scope chain innermost first, then the target clip, then
    // _global. `*found` reports whether any of these matched.
    Value lookup(const QString& name, bool* found);
    Value special(const QString& name, bool* found);
    Value resolvePath(const QString& path, bool* found);
    // Returns a 1-based frame number, 0 when none is found. It also reports in `on` the clip the
    // frame belongs to, which a "clip:frame" string can change.
    int frameFromValue(Clip& clip, const Value& v, Clip** on);
    void callFrame(const Value& frame);
    Value construct(const Value& ctor, std::vector<Value>& args);
    std::vector<Value> popArgs();
    size_t defineFunction(Reader& r, size_t bodyStart, bool v2);
    void setTarget(const QString& path);

    PlayerImpl& p_;
    Activation& a_;
    bool overflow_ = false;
    std::vector<WithScope> withs_;  // open with blocks, innermost last
    std::vector<TryScope> tries_;   // open try blocks, innermost last
};

// ---- variables ------------------------------------------------------------------

Value Interpreter::special(const QString& name, bool* found) {
    *found = true;
    // Special names exist only from version 5. They are compared lowercased, so "THIS" and "_Root"
    // also match.
    if (p_.version >= 5) {
        const QString lower = name.toLower();
        if (lower == QLatin1String("this")) {
            // Inside a function this is the call's self. Elsewhere it is the target clip's object.
            if (!a_.self.isUndefined()) return a_.self;
            return Value::object(targetClip() ? targetClip()->object : nullptr);
        }
        if (lower == QLatin1String("_root") || lower == QLatin1String("_level0"))
            return Value::object(targetClip() ? targetClip()->root()->object : nullptr);
        if (lower == QLatin1String("_parent")) {
            Clip* parent = targetClip() ? targetClip()->parent() : nullptr;
            // At the root there is no parent: the result is undefined, but `found` stays true, so
            // the name is not looked up as a variable.
            return parent ? Value::object(parent->object) : Value();
        }
        // Below version 6, "_global" falls through to `found` = false and is treated as an
        // ordinary variable name.
        if (lower == QLatin1String("_global") && p_.version >= 6) return Value::object(p_.global);
    }
    *found = false;
    return {};
}

// True when a clip's prototype chain holds the name: movie-clip methods are
// found through the scope chain like the clip's own variables.
static bool inheritsName(const Object* o, const QString& key) {
    // The walk starts at the prototype, because callers check the object's own members themselves.
    // The 64-step guard ends cyclic or very deep chains.
    int guard = 0;
    for (const Object* p = o ? o->proto : nullptr; p && guard < 64; p = p->proto, ++guard)
        if (p->own(key)) return true;
    return false;
}

// Example: inside with(clip), the name "_x" matches the clip through propertyIndex before any
// outer scope or the target clip is tried.
Value Interpreter::lookup(const QString& name, bool* found) {
    const Value s = special(name, found);
    if (*found) return s;
    // The normalised key under which own() finds a member. getMember still receives the name as
    // written.
    const QString k = p_.key(name);
    for (auto it = a_.scope.rbegin(); it != a_.scope.rend(); ++it) {
        Object* o = *it;
        if (!o) continue;
        // Clips in the chain also match on property names, child clip names and inherited members,
        // so a with block on a clip exposes all of them. Plain objects match only on their own
        // members.
        if (o->kind == Object::Kind::Clip) {
            bool has = o->own(k) != nullptr;
            auto clip = o->clip.lock();
            if (!has && clip)
                has = PlayerImpl::propertyIndex(name) >= 0 || clip->childByName(name, p_.caseSensitive) ||
                      inheritsName(o, k);
            if (has) {
                *found = true;
                return p_.getMember(Value::object(o), name);
            }
            // A clip that lacks the name does not end the search; outer scopes are tried next.
            continue;
        }
        if (o->own(k)) {
            *found = true;
            return p_.getMember(Value::object(o), name);
        }
    }
    // The target clip is searched after the explicit chain, using the same rules as clip scopes.
    if (Clip* clip = targetClip()) {
        Object* o = clip->object;
        if (o && (o->own(k) || PlayerImpl::propertyIndex(name) >= 0 || clip->childByName(name, p_.caseSensitive) ||
                  inheritsName(o, k))) {
            *found = true;
            return p_.getMember(Value::object(o), name);
        }
    }
    // _global is consulted last and only from version 5. Its own value is returned directly,
    // without going through getMember.
    if (p_.global && p_.version >= 5)
        if (const Value* v = p_.global->own(k)) {
            *found = true;
            return *v;
        }
    *found = false;
    return {};
}

// Three syntaxes are handled. "/a/b:v" gives member v of clip /a/b. A slash path without a colon
// gives the clip object itself. Otherwise the path is split at dots, as in "a.b.c".
Value Interpreter::resolvePath(const QString& path, bool* found) {
    *found = false;
    // lastIndexOf, so that everything after the final colon is the member name.
    const qsizetype colon = path.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        Clip* clip = p_.resolveTarget(targetClip(), path.left(colon));
        // If the clip part does not resolve, `found` stays false and the result is undefined.
        if (!clip || !clip->object) return {};
        *found = true;
        return p_.getMember(Value::object(clip->object), path.mid(colon + 1));
    }
    if (path.contains(QLatin1Char('/'))) {
        Clip* clip = p_.resolveTarget(targetClip(), path);
        if (!clip) return {};
        *found = true;
        return Value::object(clip->object);
    }
    // a.b.c: the first name from the scope chain, the rest as members.
    const QStringList parts = path.split(QLatin1Char('.'));
    Value v;
    bool first = false;
    // A leading dot leaves the path unresolved.
    if (parts[0].isEmpty()) return {};
    v = lookup(parts[0], &first);
    if (!first) {
        // "_levelN" and names of children work even where no variable exists.
        Clip* clip = p_.resolveTarget(targetClip(), parts[0]);
        if (!clip) return {};
        v = Value::object(clip->object);
    }
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].isEmpty()) return {};
        // Inside a dot path, "_parent" and ".." move up one clip. This only works while the
        // current value is a clip object. The check here is case-sensitive, unlike in
        // resolveTarget.
        if (parts[i] == QLatin1String("_parent") || parts[i] == QLatin1String("..")) {
            auto clip = v.isObject() ? v.o->clip.lock() : nullptr;
            if (!clip || !clip->parent()) return {};
            v = Value::object(clip->parent()->object);
            continue;
        }
        // A member that is missing does not stop the walk. `found` becomes true once every segment
        // is non-empty and every parent step succeeded.
        v = p_.getMember(v, parts[i]);
    }
    *found = true;
    return v;
}

// Paths with ':' or '/' always go through resolvePath. Dotted names do so only from version 5, and
// ".." on its own is excluded. Example: in SWF 4, "a.b" is an ordinary variable on the target
// clip.
Value Interpreter::getVariable(const QString& name) {
    bool found = false;
    if (p_.version >= 5 || name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('/'))) {
        if (name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('/')) ||
            (p_.version >= 5 && name.contains(QLatin1Char('.')) && name != QLatin1String("..")))
            return resolvePath(name, &found);
    }
    // SWF 4 reads straight from the target clip, with no scope chain and no _global.
    if (p_.version < 5) {
        // SWF 4 knows no special names: "this" or "_root" are plain variables.
        Clip* clip = targetClip();
        if (!clip || !clip->object) return {};
        return p_.getMember(Value::object(clip->object), name);
    }
    return lookup(name, &found);
}

// Cuts at the last colon, or, from version 5, at the last dot, and the colon wins. Example:
// "_root.x.y" in version 6 has no colon; it cuts at the last dot, resolves "_root.x" with
// resolvePath and sets member "y".
void Interpreter::setVariable(const QString& name, const Value& value) {
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = p_.version >= 5 ? name.lastIndexOf(QLatin1Char('.')) : -1;
    const qsizetype cut = colon >= 0 ? colon : dot;
    // A cut at position 0 (a name such as ".x") is not a path; it falls through and is treated as
    // a plain name.
    if (cut > 0) {
        const QString owner = name.left(cut);
        const QString member = name.mid(cut + 1);
        // Owners after a colon are resolved as clips from the target. If they do not resolve, the
        // write is dropped.
        if (colon >= 0) {
            Clip* clip = p_.resolveTarget(targetClip(), owner);
            if (clip && clip->object) p_.setMember(Value::object(clip->object), member, value);
            return;
        }
        bool found = false;
        const Value object = resolvePath(owner, &found);
        if (found) p_.setMember(object, member, value);
        return;
    }
    // Plain names from version 5: the innermost scope object that already owns the name gets the
    // write. Unlike lookup, clips in the chain match only on their own members here.
    if (p_.version >= 5 && !name.isEmpty()) {
        const QString k = p_.key(name);
        for (auto it = a_.scope.rbegin(); it != a_.scope.rend(); ++it) {
            Object* o = *it;
            if (o && o->kind != Object::Kind::Clip && o->own(k)) {
                p_.setMember(Value::object(o), name, value);
                return;
            }
            if (o && o->kind == Object::Kind::Clip && o->own(k)) {
                p_.setMember(Value::object(o), name, value);
                return;
            }
        }
    }
    // Otherwise the variable lands on the target clip. Even inside a function, a name not yet
    // defined becomes a clip variable unless DefineLocal created it first.
    Clip* clip = targetClip();
    if (clip && clip->object) p_.setMember(Value::object(clip->object), name, value);
}

// Paths are resolved from `base`, not from the current target, so consecutive SetTarget paths do
// not stack. An empty path restores `base`.
void Interpreter::setTarget(const QString& path) {
    if (path.isEmpty()) {
        a_.target = a_.base;
        a_.targetValid = true;
        return;
    }
    Clip* clip = p_.resolveTarget(a_.base.get(), path);
    if (clip) {
        a_.target = clip->shared_from_this();
        a_.targetValid = true;
    } else {
        // Scripts still read variables (from the base), but timeline
        // commands do nothing until the target is set again.
        a_.target = a_.base;
        a_.targetValid = false;
    }
}

// Splits the path at slashes, then splits every segment except ".." at dots. Example: "/a/b.c"
// starts at the root and walks the tokens a, b and c. Empty tokens, for instance from a trailing
// slash, are skipped. Any step that finds nothing fails the whole path.
Clip* PlayerImpl::resolveTarget(Clip* start, const QString& path) {
    if (!start) return nullptr;
    if (path.isEmpty()) return start;
    Clip* c = start;
    QString rest = path;
    if (rest.startsWith(QLatin1Char('/'))) {
        c = start->root();
        rest = rest.mid(1);
    }
    QStringList tokens;
    for (const QString& part : rest.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..")) {
            tokens << part;
            continue;
        }
        tokens << part.split(QLatin1Char('.'));
    }
    int guard = 0;
    for (const QString& token : tokens) {
        // Caps the walk at 256 tokens; longer paths fail.
        if (++guard > 256) return nullptr;
        if (token.isEmpty()) continue;
        // Going up from the root gives null, which fails the path at the check below.
        if (token == QLatin1String("..") || token.compare(QLatin1String("_parent"), Qt::CaseInsensitive) == 0) {
            c = c->parent();
        } else if (token.compare(QLatin1String("_root"), Qt::CaseInsensitive) == 0) {
            c = c->root();
        } else if (token.startsWith(QLatin1String("_level"), Qt::CaseInsensitive)) {
            // Only "_level0" exists; every other level number fails.
            c = token.mid(6) == QLatin1String("0") ? c->root() : nullptr;
        } else if (token == QLatin1String("this")) {
            // stays
        } else {
            // Looks for a child by instance name first. From version 5 it then accepts a variable
            // owned directly by the clip that holds a clip object.
            Clip* child = c->childByName(token, caseSensitive);
            if (!child && c->object && version >= 5) {
                // A variable that holds a clip.
                if (const Value* v = c->object->own(key(token)))
                    if (v->isObject())
                        if (auto held = v->o->clip.lock()) child = held.get();
            }
            c = child;
        }
        if (!c) return nullptr;
    }
    return c;
}

// Splits a variable path ("/a/b:v", "_root.a.v", "v") into the clip that
// owns the variable, resolved from `start`, and the variable's name.
std::pair<Clip*, QString> PlayerImpl::splitVariablePath(Clip* start, const QString& path) {
    // Examples: "/a/b:v" gives owner "/a/b" and name "v"; "_root.a.v" gives "_root.a" and "v".
    // Dots count here in every version.
    const qsizetype colon = path.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype cut = colon >= 0 ? colon : dot;
    if (cut > 0) return {resolveTarget(start, path.left(cut)), path.mid(cut + 1)};
    // For slash-only paths the owner keeps its trailing slash. Example: "/v" resolves "/", which
    // is the root, with name "v".
    if (path.startsWith(QLatin1Char('/'))) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return {resolveTarget(start, path.left(slash + 1)), path.mid(slash + 1)};
    }
    return {start, path};
}

// `found` is true when the owner has the name as its own member or when getMember gives a defined
// value, so properties and inherited members count. The local flag lets callers pass null for
// `found`.
Value PlayerImpl::getVariablePath(Clip* start, const QString& path, bool* found) {
    bool dummy = false;
    bool* f = found ? found : &dummy;
    *f = false;
    if (!start || !start->object) return {};
    const auto [owner, name] = splitVariablePath(start, path);
    if (!owner || !owner->object || name.isEmpty()) return {};
    const Value v = getMember(Value::object(owner->object), name);
    *f = owner->object->own(key(name)) != nullptr || !v.isUndefined();
    return v;
}

// Writes are dropped when the owner does not resolve or the name is empty.
void PlayerImpl::setVariablePath(Clip* start, const QString& path, const Value& value) {
    if (!start) return;
    const auto [owner, name] = splitVariablePath(start, path);
    if (!owner || !owner->object || name.isEmpty()) return;
    setMember(Value::object(owner->object), name, value);
}

// ---- frames from values -----------------------------------------------------------

int Interpreter::frameFromValue(Clip& clip, const Value& v, Clip** on) {
    *on = &clip;
    // Non-strings convert to numbers. NaN becomes 0, and the clamp to ±1e9 keeps the cast to int
    // defined.
    if (v.type != Value::Type::String) {
        const double n = p_.toNumber(v);
        return std::isnan(n) ? 0 : static_cast<int>(std::clamp(n, -1e9, 1e9));
    }
    QString text = v.s;
    // Example: "/menu:intro" looks for the frame labelled "intro" on clip /menu, resolved from
    // `clip`.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        *on = p_.resolveTarget(&clip, text.left(colon));
        text = text.mid(colon + 1);
        if (!*on) return 0;
    }
    bool ok = false;
    // Numeric text is accepted after trimming, so " 5" is frame 5. Any other text is a label, and
    // labels exist only on sprites.
    const int n = text.trimmed().toInt(&ok);
    if (ok) return n;
    if (!(*on)->isSprite()) return 0;
    return (*on)->timeline->frameOfLabel(text);
}

// Runs the DoAction tags of a single frame on `on` without moving its playhead. The frame must lie
// in 1..frames.size(). The depth check is shared with function calls, so recursion through Call is
// bounded too.
void Interpreter::callFrame(const Value& frameValue) {
    Clip* clip = timelineClip();
    if (!clip || !clip->isSprite()) return;
    Clip* on = nullptr;
    const int frame = frameFromValue(*clip, frameValue, &on);
    if (!on || !on->isSprite() || frame < 1 || frame > static_cast<int>(on->timeline->frames.size())) return;
    if (p_.callDepth >= PlayerImpl::kMaxCallDepth) return;
    ++p_.callDepth;
    for (const ControlTag& tag : on->timeline->frames[static_cast<size_t>(frame - 1)].tags)
        if (tag.kind == ControlTag::Kind::DoAction) p_.runActions(*on, tag.actions);
    --p_.callDepth;
}

// The count is popped first and clamped to [0, 1000], with NaN giving 0. The arguments follow in
// pop order, so args[0] is the value pushed last. A short stack fills the rest with undefined.
std::vector<Value> Interpreter::popArgs() {
    const double n = p_.toNumber(pop());
    const size_t count = std::isnan(n) || n < 0 ? 0 : static_cast<size_t>(std::min(n, 1000.0));
    std::vector<Value> args;
    args.reserve(count);
    for (size_t i = 0; i < count; ++i) args.push_back(pop());
    return args;
}

// Non-objects construct nothing and give undefined.
Value Interpreter::construct(const Value& ctor, std::vector<Value>& args) {
    if (!ctor.isObject()) return {};
    if (ctor.o->kind == Object::Kind::Native) {
        // Built-in constructors build their own object.
        Value self = Value::undefined();
        // Native constructors are called with a null this and build and return their own object;
        // their result is passed back as it is.
        const Value r = ctor.o->native(p_, Value::null(), args);
        if (r.isObject()) return r;
        (void)self;
        return r;
    }
    if (ctor.o->kind != Object::Kind::Function) return {};
    const Value prototype = p_.getMember(ctor, QStringLiteral("prototype"));
    // When the constructor's prototype is not an object, the new object inherits from objectProto.
    Object* object = p_.newObject(Object::Kind::Plain, prototype.isObject() ? prototype.o : p_.objectProto);
    if (!object) return {};
    p_.setMember(Value::object(object), QStringLiteral("constructor"), ctor);
    const Value r = p_.callFunction(ctor, Value::object(object), args);
    // As in ECMAScript, an object returned by the constructor replaces the new object.
    return r.isObject() ? r : Value::object(object);
}

// Reads the name, the parameter count and, for DefineFunction2, a u8 register count and u16 flags.
// Then come the parameters (each preceded by its register for DefineFunction2) and a u16 body
// size. The body is the bytes right after this action; the caller adds the returned size to `next`
// to skip them.
size_t Interpreter::defineFunction(Reader& r, size_t bodyStart, bool v2) {
    auto def = std::make_shared<FunctionDef>();
    def->isFunction2 = v2;
    def->name = r.string(p_.version);
    const int params = r.u16();
    if (v2) {
        def->registerCount = r.u8();
        def->flags = r.u16();
    }
    for (int i = 0; i < params && !r.overflow(); ++i) {
        if (v2) def->paramRegisters.push_back(r.u8());
        def->params.push_back(r.string(p_.version));
    }
    const size_t codeSize = r.u16();
    // On a truncated header, nothing is defined and 0 is returned.
    if (r.overflow()) return 0;
    // The body shares this block's buffer, and its end is clamped to this block's end.
    def->code = a_.code;
    def->start = bodyStart;
    def->end = std::min(bodyStart + codeSize, a_.end);
    // A copy of the pool, so later ConstantPool actions here do not change the function.
    def->constantPool = a_.pool ? *a_.pool : std::vector<QString>{};
    // Captures the current scope chain as a list of the same objects, not copies of them.
    def->scope = a_.scope;
    // The function later runs on the clip that was the target when it was defined; callFunction
    // falls back to the root once that clip is gone.
    def->clip = a_.target ? a_.target : a_.base;
    Object* fn = p_.newObject(Object::Kind::Function, p_.functionProto);
    if (!fn) return codeSize;
    fn->function = def;
    // Each function gets a fresh prototype object whose constructor member points back at the
    // function.
    if (Object* prototype = p_.newObject()) {
        p_.setMember(Value::object(prototype), QStringLiteral("constructor"), Value::object(fn));
        p_.setMember(Value::object(fn), QStringLiteral("prototype"), Value::object(prototype));
    }
    // Anonymous functions are pushed as values. Named ones become locals inside a function, or
    // variables otherwise.
    if (def->name.isEmpty()) push(Value::object(fn));
    else if (a_.locals) p_.setMember(Value::object(a_.locals), def->name, Value::object(fn));
    else setVariable(def->name, Value::object(fn));
    return codeSize;
}

// ---- the loop -------------------------------------------------------------------

Value Interpreter::run() {
    // Fetches, decodes and dispatches one action at a time, until the end of the block, ActionEnd,
    // Return, stack overflow or the script budget stops it.
    const auto* bytes = reinterpret_cast<const uint8_t*>(a_.code->constData());
    const size_t total = static_cast<size_t>(a_.code->size());
    const size_t end = std::min(a_.end, total);
    size_t pc = a_.start;
    auto& withs = withs_;
    auto& tries = tries_;
    // The scope depth on entry. With blocks above it are unwound on every way out.
    const size_t baseScope = a_.scope.size();

    while (pc < end) {
        if (overflow_ || p_.budget.exceeded) break;
        // Closes the with blocks whose end has been reached, innermost first, dropping their scope
        // entries.
        while (!withs.empty() && pc >= withs.back().end) {
            withs.pop_back();
            if (a_.scope.size() > baseScope) a_.scope.pop_back();
        }
        // When pc arrives exactly at tryEnd, the catch block is skipped. Example: a try body of 20
        // bytes after an action ending at 110 gives tryEnd 130; with catchSize 8, pc moves to 138.
        // A jump past tryEnd only drops the record.
        while (!tries.empty() && pc >= tries.back().tryEnd) {
            // Leaving a try block normally skips its catch block.
            const TryScope t = tries.back();
            tries.pop_back();
            if (pc == t.tryEnd) pc += t.catchSize;
        }
        if (pc >= end) break;
        const uint8_t op = bytes[pc];
        if (op == code::kActionEnd) break;
        size_t length = 0;
        size_t bodyStart = pc + 1;
        // Codes at or above kFirstActionWithLength carry a little-endian u16 payload length; lower
        // codes are one byte long. A length running past the end is cut to fit.
        if (op >= code::kFirstActionWithLength) {
            // A length header that is itself cut off ends the block.
            if (pc + 3 > end) break;
            length = bytes[pc + 1] | (bytes[pc + 2] << 8);
            bodyStart = pc + 3;
            if (bodyStart + length > end) length = end - bodyStart;
        }
        // A long action (a constant pool, a push of many values) counts as
        // one action for every 16 bytes of its body, so that a loop over one
        // cannot do thousands of actions' work for each one counted.
        if (!p_.budget.countActions(1 + static_cast<int>(length / 16))) break;
        // The Reader sees only this payload, so a family that reads too far gets an overflow
        // rather than the next action's bytes.
        Step s{op, Reader(bytes + bodyStart, length), bodyStart + length, end, false, {}};
        // Each family handles its own actions; an action outside the subset
        // is skipped.
        (void)(stackAndArithmetic(s) || variables(s) || objectsAndFunctions(s) || flow(s) || strings(s) ||
               timelineAndHost(s));
        // Return unwinds any with scopes before handing back the value.
        if (s.returned) {
            while (a_.scope.size() > baseScope) a_.scope.pop_back();
            return s.result;
        }
        size_t next = s.next;
        // Every action other than Jump and If must move forward, so a malformed `next` steps to pc
        // + 1. Backward jumps are allowed, and only the action budget ends a loop.
        if (next <= pc && op != code::kJump && op != code::kIf) next = pc + 1;
        pc = next;
    }
    while (a_.scope.size() > baseScope) a_.scope.pop_back();
    return {};
}

// ---- the action families ----------------------------------------------------------

// The stack, arithmetic, comparison, logic, bit operations and conversions.
bool Interpreter::stackAndArithmetic(Step& s) {
    [[maybe_unused]] const uint8_t op = s.op;
    [[maybe_unused]] Reader& r = s.r;
    [[maybe_unused]] size_t& next = s.next;
    [[maybe_unused]] const size_t end = s.end;
    switch (op) {
    // The payload is a run of typed values, each a type byte followed by its data, read until the
    // payload is used up.
    case code::kPush: {
        while (!r.atEnd() && !r.overflow()) {
            const int type = r.u8();
            switch (type) {
            case code::kPushString:
                push(Value::string(r.string(p_.version)));
                break;
            // The 32-bit float is widened to a double.
            case code::kPushFloat:
                push(Value::number(r.f32()));
                break;
            case code::kPushNull:
                push(Value::null());
                break;
            case code::kPushUndefined:
                push(Value());
                break;
            case code::kPushRegister: {
                const size_t reg = r.u8();
                // An index outside the activation's registers pushes undefined.
                push(reg < a_.registers.size() ? a_.registers[reg] : Value());
                break;
            }
            case code::kPushBoolean:
                push(Value::boolean(r.u8() != 0));
                break;
            case code::kPushDouble:
                push(Value::number(r.f64()));
                break;
            case code::kPushInteger:
                push(Value::number(r.s32()));
                break;
            case code::kPushConstant8:
            case code::kPushConstant16: {
                const size_t index = type == code::kPushConstant8 ? r.u8() : r.u16();
                push(a_.pool && index < a_.pool->size() ? Value::string((*a_.pool)[index]) : Value());
                break;
            }
            default:
                // An unknown type byte has no known width, so the rest of the payload is skipped.
                r.seek(r.size());
                break;
            }
        }
        break;
    }
    case code::kPop:
        pop();
        break;
    case code::kAdd:
    case code::kSubtract:
    case code::kMultiply:
    case code::kDivide: {
        // The top of the stack is the right-hand operand. Example: push 10, push 4, then Subtract
        // gives 6.
        const double b = p_.toNumber(pop());
        const double a = p_.toNumber(pop());
        double v = 0;
        if (op == code::kAdd) v = a + b;
        else if (op == code::kSubtract) v = a - b;
        else if (op == code::kMultiply) v = a * b;
        else {
            // Only SWF 4 turns division by zero into the string "#ERROR#"; from version 5, IEEE
            // division gives an infinity or NaN.
            if (b == 0 && p_.version < 5) {
                push(Value::string(QStringLiteral("#ERROR#")));
                break;
            }
            v = a / b;
        }
        push(Value::number(v));
        break;
    }
    // SWF 4 equality compares both operands as numbers, whatever their types.
    case code::kEquals: {
        const double b = p_.toNumber(pop());
        const double a = p_.toNumber(pop());
        push(boolResult(a == b));
        break;
    }
    case code::kLess: {
        const double b = p_.toNumber(pop());
        const double a = p_.toNumber(pop());
        // From version 5 a NaN operand yields undefined instead of false.
        if (p_.version >= 5 && (std::isnan(a) || std::isnan(b))) push(Value());
        else push(boolResult(a < b));
        break;
    }
    case code::kAnd: {
        const bool b = p_.toBoolean(pop());
        const bool a = p_.toBoolean(pop());
        push(boolResult(a && b));
        break;
    }
    case code::kOr: {
        const bool b = p_.toBoolean(pop());
        const bool a = p_.toBoolean(pop());
        push(boolResult(a || b));
        break;
    }
    case code::kNot:
        push(boolResult(!p_.toBoolean(pop())));
        break;
    case code::kToInteger: {
        const double v = p_.toNumber(pop());
        push(Value::number(std::isnan(v) ? 0 : std::trunc(v)));
        break;
    }
    case code::kRandomNumber: {
        const double max = p_.toNumber(pop());
        // Pushes an integer in [0, max). A max of zero or less, or NaN, gives 0.
        const int m = std::isnan(max) ? 0 : static_cast<int>(std::clamp(max, 0.0, 2147483647.0));
        push(Value::number(m > 0 ? QRandomGenerator::global()->bounded(m) : 0));
        break;
    }
    case code::kGetTime:
        // Milliseconds since the player's startTime.
        push(Value::number(static_cast<double>(QDateTime::currentMSecsSinceEpoch() - p_.startTime)));
        break;
    case code::kModulo: {
        const double b = p_.toNumber(pop());
        const double a = p_.toNumber(pop());
        // std::fmod keeps the sign of the left operand, and a zero divisor gives NaN.
        push(Value::number(std::fmod(a, b)));
        break;
    }
    case code::kTypeOf: {
        const Value v = pop();
        QString type;
        switch (v.type) {
        case Value::Type::Undefined:
            type = QStringLiteral("undefined");
            break;
        case Value::Type::Null:
            type = QStringLiteral("null");
            break;
        case Value::Type::Bool:
            type = QStringLiteral("boolean");
            break;
        case Value::Type::Number:
            type = QStringLiteral("number");
            break;
        case Value::Type::String:
            type = QStringLiteral("string");
            break;
        case Value::Type::Object:
            // Script functions and native functions both report "function"; clip objects report
            // "movieclip".
            if (v.o->kind == Object::Kind::Clip) type = QStringLiteral("movieclip");
            else if (v.o->kind == Object::Kind::Function || v.o->kind == Object::Kind::Native)
                type = QStringLiteral("function");
            else type = QStringLiteral("object");
            break;
        }
        push(Value::string(type));
        break;
    }
    // If either primitive is a string, both are joined as strings; otherwise they are added as
    // numbers. Example: "ab" + 1 gives "ab1". A join over kMaxStringLength, or one the budget
    // refuses, pushes the left operand unchanged.
    case code::kAdd2: {
        const Value b = p_.toPrimitive(pop());
        const Value a = p_.toPrimitive(pop());
        if (a.type == Value::Type::String || b.type == Value::Type::String) {
            const QString sa = p_.toString(a), sb = p_.toString(b);
            const bool fits = sa.size() + sb.size() <= ScriptBudget::kMaxStringLength &&
                              p_.spend(static_cast<size_t>(sa.size() + sb.size()));
            push(Value::string(fits ? sa + sb : sa));
        } else {
            push(Value::number(p_.toNumber(a) + p_.toNumber(b)));
        }
        break;
    }
    case code::kLess2:
    case code::kGreater: {
        Value b = p_.toPrimitive(pop());
        Value a = p_.toPrimitive(pop());
        // Greater is computed as b < a by swapping the operands.
        if (op == code::kGreater) std::swap(a, b);
        if (a.type == Value::Type::String && b.type == Value::Type::String) {
            // Two strings are compared with QString's operator<, which orders by UTF-16 code
            // units.
            push(Value::boolean(a.s < b.s));
        } else {
            const double x = p_.toNumber(a), y = p_.toNumber(b);
            // A NaN operand yields undefined, for Less2 and for Greater alike.
            if (std::isnan(x) || std::isnan(y)) push(Value());
            else push(Value::boolean(x < y));
        }
        break;
    }
    case code::kEquals2:
    case code::kStrictEquals: {
        Value b = pop();
        Value a = pop();
        // Compares two values of the same type. Undefined and null always match their own kind.
        auto same = [&](const Value& x, const Value& y) {
            switch (x.type) {
            case Value::Type::Undefined:
            case Value::Type::Null:
                return true;
            case Value::Type::Bool:
                return x.b == y.b;
            case Value::Type::Number:
                return x.n == y.n;
            case Value::Type::String:
                return x.s == y.s;
            case Value::Type::Object:
                return x.o == y.o;
            }
            return false;
        };
        if (op == code::kStrictEquals) {
            push(Value::boolean(a.type == b.type && same(a, b)));
            break;
        }
        bool result = false;
        // Converts the operands one step at a time, up to 4 steps. Example: true == "1" turns true
        // into 1, then the string into the number 1, and the types now match, giving true.
        for (int guard = 0; guard < 4; ++guard) {
            if (a.type == b.type) {
                result = same(a, b);
                break;
            }
            // null and undefined equal each other and nothing else.
            if (a.isNullish() && b.isNullish()) {
                result = true;
                break;
            }
            if (a.isNullish() || b.isNullish()) break;
            if (a.type == Value::Type::Bool) a = Value::number(a.b ? 1 : 0);
            else if (b.type == Value::Type::Bool) b = Value::number(b.b ? 1 : 0);
            else if (a.type == Value::Type::Number && b.type == Value::Type::String) b = Value::number(p_.toNumber(b));
            else if (a.type == Value::Type::String && b.type == Value::Type::Number) a = Value::number(p_.toNumber(a));
            else if (a.type == Value::Type::Object && b.type != Value::Type::Object) {
                a = p_.toPrimitive(a);
                // An object whose primitive is still an object is unequal to any non-object.
                if (a.type == Value::Type::Object) break;
            } else if (b.type == Value::Type::Object && a.type != Value::Type::Object) {
                b = p_.toPrimitive(b);
                if (b.type == Value::Type::Object) break;
            } else break;
        }
        push(Value::boolean(result));
        break;
    }
    case code::kToNumber:
        push(Value::number(p_.toNumber(pop())));
        break;
    case code::kToString:
        push(Value::string(p_.toString(pop())));
        break;
    case code::kPushDuplicate: {
        // On an empty stack this duplicates undefined.
        const Value v = p_.stack.empty() ? Value() : p_.stack.back();
        push(v);
        break;
    }
    case code::kStackSwap: {
        Value a = pop();
        Value b = pop();
        // The old top is pushed first, so it ends up second.
        push(a);
        push(b);
        break;
    }
    case code::kIncrement:
        push(Value::number(p_.toNumber(pop()) + 1));
        break;
    case code::kDecrement:
        push(Value::number(p_.toNumber(pop()) - 1));
        break;
    case code::kBitAnd:
    case code::kBitOr:
    case code::kBitXor:
    case code::kBitLShift:
    case code::kBitRShift:
    // Both operands go through toInt32, and shift counts use only their low 5 bits. Example: 1 <<
    // 33 shifts by 1, giving 2. URShift yields an unsigned result, so -1 >>> 0 gives 4294967295.
    case code::kBitURShift: {  // bit operations
        const double bn = p_.toNumber(pop());
        const double an = p_.toNumber(pop());
        const int32_t a = toInt32(an), b = toInt32(bn);
        double v = 0;
        switch (op) {
        case code::kBitAnd:
            v = a & b;
            break;
        case code::kBitOr:
            v = a | b;
            break;
        case code::kBitXor:
            v = a ^ b;
            break;
        case code::kBitLShift:
            v = static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31));
            break;
        case code::kBitRShift:
            v = a >> (b & 31);
            break;
        case code::kBitURShift:
            v = static_cast<uint32_t>(a) >> (b & 31);
            break;
        }
        push(Value::number(v));
        break;
    }
    default:
        return false;
    }
    return true;
}

// Variables, locals, registers, deletion and the constant pool.
bool Interpreter::variables(Step& s) {
    [[maybe_unused]] const uint8_t op = s.op;
    [[maybe_unused]] Reader& r = s.r;
    [[maybe_unused]] size_t& next = s.next;
    [[maybe_unused]] const size_t end = s.end;
    switch (op) {
    case code::kGetVariable:
        // The name is popped from the stack and may be a path.
        push(getVariable(p_.toString(pop())));
        break;
    case code::kSetVariable: {
        // The value is on top and the name is below it.
        Value value = pop();
        setVariable(p_.toString(pop()), value);
        break;
    }
    // Reads a u16 count and then strings until that count or the end of the payload, whichever
    // comes first. The pool replaces the current one for the rest of this activation.
    case code::kConstantPool: {
        const int count = r.u16();
        std::vector<QString> pool;
        pool.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count && !r.atEnd(); ++i) pool.push_back(r.string(p_.version));
        a_.ownPool = std::move(pool);
        a_.pool = &a_.ownPool;
        // Frame scripts leave their pool for later runActions calls to start with.
        if (!a_.isFunction) p_.lastConstantPool = a_.ownPool;
        break;
    }
    // Copies the top of the stack into the register without popping it.
    case code::kStoreRegister: {
        const size_t reg = r.u8();
        const Value v = p_.stack.empty() ? Value() : p_.stack.back();
        if (reg < a_.registers.size()) a_.registers[reg] = v;
        break;
    }
    case code::kDefineLocal: {
        Value value = pop();
        const QString name = p_.toString(pop());
        // Outside a function there is no locals object, so this becomes an ordinary variable
        // write.
        if (a_.locals) p_.setMember(Value::object(a_.locals), name, value);
        else setVariable(name, value);
        break;
    }
    case code::kDefineLocal2: {
        const QString name = p_.toString(pop());
        Object* o = a_.locals ? a_.locals : (targetClip() ? targetClip()->object : nullptr);
        // Declares the name with an undefined value, leaving any existing value untouched. Outside
        // a function it is declared on the target clip.
        if (o && !o->own(p_.key(name))) p_.setMember(Value::object(o), name, Value());
        break;
    }
    case code::kDelete: {
        // The name is on top and the object is below it. The pushed result reports whether
        // deleteProperty removed anything.
        const QString name = p_.toString(pop());
        const Value object = pop();
        bool deleted = false;
        if (object.isObject()) deleted = p_.deleteProperty(object.o, name);
        push(boolResult(deleted));
        break;
    }
    case code::kDelete2: {
        const QString name = p_.toString(pop());
        bool deleted = false;
        const QString k = p_.key(name);
        // Tries the scope chain innermost first and stops at the first deletion. The target clip
        // is tried last.
        for (auto it = a_.scope.rbegin(); it != a_.scope.rend() && !deleted; ++it)
            if (*it) deleted = p_.deleteProperty(*it, name);
        if (!deleted && targetClip() && targetClip()->object) deleted = p_.deleteProperty(targetClip()->object, name);
        (void)k;
        push(boolResult(deleted));
        break;
    }
    default:
        return false;
    }
    return true;
}

// Objects and functions: members, calls, construction, enumeration,
// inheritance and function definitions.
bool Interpreter::objectsAndFunctions(Step& s) {
    [[maybe_unused]] const uint8_t op = s.op;
    [[maybe_unused]] Reader& r = s.r;
    [[maybe_unused]] size_t& next = s.next;
    [[maybe_unused]] const size_t end = s.end;
    switch (op) {
    case code::kCallFunction: {
        // The name is looked up as a variable, so paths work. this is the target clip's object.
        const QString name = p_.toString(pop());
        std::vector<Value> args = popArgs();
        const Value fn = getVariable(name);
        Value self = Value::object(targetClip() ? targetClip()->object : nullptr);
        push(p_.callFunction(fn, self, args));
        break;
    }
    case code::kCallMethod: {
        // The name is on top, then the object, then the argument count.
        const Value nameValue = pop();
        const Value object = pop();
        std::vector<Value> args = popArgs();
        const QString name = nameValue.isUndefined() ? QString() : p_.toString(nameValue);
        // An empty or undefined name calls the object itself as a function, with an undefined
        // this.
        if (name.isEmpty()) {
            push(p_.callFunction(object, Value(), args));
        } else {
            const Value method = p_.getMember(object, name);
            push(p_.callFunction(method, object, args));
        }
        break;
    }
    case code::kNewObject: {
        const QString name = p_.toString(pop());
        std::vector<Value> args = popArgs();
        push(construct(getVariable(name), args));
        break;
    }
    case code::kNewMethod: {
        const Value nameValue = pop();
        const Value object = pop();
        std::vector<Value> args = popArgs();
        const QString name = nameValue.isUndefined() ? QString() : p_.toString(nameValue);
        push(construct(name.isEmpty() ? object : p_.getMember(object, name), args));
        break;
    }
    case code::kInitArray: {
        // The first value popped becomes element 0.
        std::vector<Value> elements = popArgs();
        push(Value::object(p_.newArray(std::move(elements))));
        break;
    }
    case code::kInitObject: {
        const double n = p_.toNumber(pop());
        // The count is clamped to kMaxMembers. Each pair pops the value first and then its name.
        const int count = std::isnan(n) || n < 0 ? 0 : static_cast<int>(std::min(n, double(ScriptBudget::kMaxMembers)));
        Object* o = p_.newObject();
        for (int i = 0; i < count; ++i) {
            Value value = pop();
            const QString name = p_.toString(pop());
            if (o) p_.setMember(Value::object(o), name, value);
        }
        push(Value::object(o));
        break;
    }
    case code::kEnumerate:
    case code::kEnumerate2: {
        Value object = pop();
        // Enumerate pops a variable name; Enumerate2 pops the object itself.
        if (op == code::kEnumerate) object = getVariable(p_.toString(object));
        // Null is pushed first as the end marker that the loop pops down to. Then come array
        // indexes, own named members in insertion order, and the clip's child names. Prototype
        // members are not listed.
        push(Value::null());
        if (object.isObject()) {
            Object* o = object.o;
            if (o->kind == Object::Kind::Array)
                for (size_t i = 0; i < o->elements.size() && i < size_t(ScriptBudget::kMaxMembers); ++i)
                    push(Value::string(QString::number(i)));
            for (const QString& name : o->order)
                if (o->own(p_.key(name))) push(Value::string(name));
            if (auto clip = o->clip.lock())
                for (const auto& [d, child] : clip->children) push(Value::string(child->name));
        }
        break;
    }
    case code::kGetMember: {
        // The name is on top and the object is below it.
        const Value name = pop();
        const Value object = pop();
        push(p_.getMember(object, p_.toString(name)));
        break;
    }
    case code::kSetMember: {
        Value value = pop();
        const Value name = pop();
        const Value object = pop();
        p_.setMember(object, p_.toString(name), value);
        break;
    }
    case code::kDefineFunction:
    case code::kDefineFunction2:
        // Example: with `next` at 300 and a body of 40 bytes, execution continues at 340.
        next += defineFunction(r, next, op == code::kDefineFunction2);  // the body follows this action
        break;
    case code::kInstanceOf: {
        const Value ctor = pop();
        const Value object = pop();
        bool result = false;
        if (object.isObject() && ctor.isObject()) {
            const Value prototype = p_.getMember(ctor, QStringLiteral("prototype"));
            int guard = 0;
            // Walks from the object's prototype, at most 64 steps, looking for the constructor's
            // prototype. A non-object prototype never matches.
            for (Object* o = object.o->proto; o && guard < 64; o = o->proto, ++guard)
                if (prototype.isObject() && o == prototype.o) {
                    result = true;
                    break;
                }
        }
        push(Value::boolean(result));
        break;
    }
    case code::kExtends: {
        const Value superclass = pop();
        const Value subclass = pop();
        if (subclass.isObject() && superclass.isObject()) {
            // The subclass gets a fresh prototype inheriting from the superclass prototype, with
            // constructor set to the superclass. The superclass is not called.
            Object* prototype = p_.newObject(Object::Kind::Plain, nullptr);
            if (prototype) {
                const Value superPrototype = p_.getMember(superclass, QStringLiteral("prototype"));
                prototype->proto = superPrototype.isObject() ? superPrototype.o : nullptr;
                p_.setMember(Value::object(prototype), QStringLiteral("constructor"), superclass);
                p_.setMember(subclass, QStringLiteral("prototype"), Value::object(prototype));
            }
        }
        break;
    }
    case code::kCastOp: {
        // Pops the object, discards the constructor below it and pushes the object back unchecked.
        const Value object = pop();
        pop();
        push(object);
        break;
    }
    case code::kImplementsOp: {
        // Discards the constructor, the interface count and up to 1000 interfaces.
        pop();
        const Value n = pop();
        const double count = p_.toNumber(n);
        for (int i = 0; i < (std::isnan(count) ? 0 : std::min(static_cast<int>(count), 1000)); ++i) pop();
        break;
    }
    default:
        return false;
    }
    return true;
}

// Control flow: jumps, branches, with, try, throw and return.
bool Interpreter::flow(Step& s) {
    [[maybe_unused]] const uint8_t op = s.op;
    [[maybe_unused]] Reader& r = s.r;
    [[maybe_unused]] size_t& next = s.next;
    [[maybe_unused]] const size_t end = s.end;
    auto& withs = withs_;
    auto& tries = tries_;
    switch (op) {
    case code::kJump: {
        const int16_t offset = r.s16();
        // The signed offset is relative to the start of the next action. Example: `next` 200 with
        // offset -50 goes to 150.
        next = static_cast<size_t>(static_cast<int64_t>(next) + offset);
        break;
    }
    case code::kIf: {
        const int16_t offset = r.s16();
        // Pops the condition and branches only when it is true.
        if (p_.toBoolean(pop())) next = static_cast<size_t>(static_cast<int64_t>(next) + offset);
        break;
    }
    case code::kReturn: {
        s.result = pop();
        s.returned = true;
        break;
    }
    case code::kWith: {
        // `size` counts the bytes of the block that follows. At most 16 blocks nest; a non-object
        // or a 17th block runs without changing the scope.
        const size_t size = r.u16();
        const Value object = pop();
        if (object.isObject() && withs.size() < 16) {
            withs.push_back({next + size, object.o});
            a_.scope.push_back(object.o);
        }
        break;
    }
    case code::kTry: {
        const int flags = r.u8();
        const size_t trySize = r.u16();
        const size_t catchSize = r.u16();
        r.u16();  // finally size
        (void)flags;
        // Only where the try body ends and the catch size are kept. The try body itself runs
        // inline.
        tries.push_back({next + trySize, catchSize});
        break;
    }
    case code::kThrow:  // no handler support; the block ends
        // The thrown value is discarded.
        pop();
        next = end;
        break;
    default:
        return false;
    }
    return true;
}

// Strings: comparison, length, extraction, concatenation and character codes.
bool Interpreter::strings(Step& s) {
    [[maybe_unused]] const uint8_t op = s.op;
    [[maybe_unused]] Reader& r = s.r;
    [[maybe_unused]] size_t& next = s.next;
    [[maybe_unused]] const size_t end = s.end;
    switch (op) {
    case code::kStringEquals: {
        const QString b = p_.toString(pop());
        const QString a = p_.toString(pop());
        push(boolResult(a == b));
        break;
    }
    case code::kStringLength:
    case code::kMbStringLength:
        // Counts UTF-16 code units, for the plain and multibyte forms alike.
        push(Value::number(p_.toString(pop()).size()));
        break;
    case code::kStringExtract:
    case code::kMbStringExtract: {
        // Pops the count, then the 1-based index, then the string. Example: "hello", 2, 3 gives
        // "ell". An index of 1 or less starts at the beginning, and a negative count takes the
        // rest.
        const double count = p_.toNumber(pop());
        const double index = p_.toNumber(pop());
        const QString s = p_.toString(pop());
        const qsizetype from = std::isnan(index) ? 0 : static_cast<qsizetype>(std::clamp(index - 1, 0.0, 1e9));
        const qsizetype n = std::isnan(count) || count < 0 ? s.size() : static_cast<qsizetype>(std::min(count, 1e9));
        push(Value::string(s.mid(from, n)));
        break;
    }
    case code::kStringLess: {
        const QString b = p_.toString(pop());
        const QString a = p_.toString(pop());
        push(boolResult(a < b));
        break;
    }
    case code::kStringGreater: {
        const QString b = p_.toString(pop());
        const QString a = p_.toString(pop());
        push(boolResult(a > b));
        break;
    }
    case code::kStringAdd: {
        const QString b = p_.toString(pop());
        const QString a = p_.toString(pop());
        // Like Add2, a join over the limit or refused by the budget leaves the left string on the
        // stack.
        if (a.size() + b.size() > ScriptBudget::kMaxStringLength ||
            !p_.spend(static_cast<size_t>(a.size() + b.size()))) {
            push(Value::string(a));
            break;
        }
        push(Value::string(a + b));
        break;
    }
    case code::kCharToAscii:
    case code::kMbCharToAscii: {
        const QString s = p_.toString(pop());
        // Uses the first UTF-16 code unit; an empty string gives 0.
        push(Value::number(s.isEmpty() ? 0 : s[0].unicode()));
        break;
    }
    case code::kAsciiToChar:
    case code::kMbAsciiToChar: {
        const double v = p_.toNumber(pop());
        // Keeps the low 16 bits of the integer. Example: 65601 & 0xFFFF is 65, giving "A".
        push(Value::string(QString(QChar(static_cast<char16_t>(std::isnan(v) ? 0 : toInt32(v) & 0xFFFF)))));
        break;
    }
    default:
        return false;
    }
    return true;
}

// Timelines and the host: frame control, targets, clip properties, duplicating
// and removing clips, dragging, trace and getURL.
bool Interpreter::timelineAndHost(Step& s) {
    [[maybe_unused]] const uint8_t op = s.op;
    [[maybe_unused]] Reader& r = s.r;
    [[maybe_unused]] size_t& next = s.next;
    [[maybe_unused]] const size_t end = s.end;
    switch (op) {
    case code::kNextFrame:
        // Bounds past the last frame are left to gotoFrame. PreviousFrame stops at frame 1.
        if (Clip* c = timelineClip()) p_.gotoFrame(*c, c->currentFrame + 1, true);
        break;
    case code::kPreviousFrame:
        if (Clip* c = timelineClip()) p_.gotoFrame(*c, std::max(1, c->currentFrame - 1), true);
        break;
    case code::kPlay:
        if (Clip* c = timelineClip()) c->playing = true;
        break;
    case code::kStop:
        if (Clip* c = timelineClip()) c->playing = false;
        break;
    case code::kToggleQuality:
    case code::kStopSounds:
        break;
    case code::kGotoFrame: {
        // The payload frame is 0-based, so 0 goes to frame 1.
        const int frame = r.u16();
        if (Clip* c = timelineClip()) p_.gotoFrame(*c, frame + 1, true);
        break;
    }
    case code::kGetUrl: {
        const QString url = r.string(p_.version);
        // The URL and the window or target strings both come from the payload; getUrl sees no
        // flags.
        const QString target = r.string(p_.version);
        p_.getUrl(targetClip(), url, target, 0);
        break;
    }
    case code::kWaitForFrame:  // every frame is loaded
    case code::kWaitForFrame2:
        if (op == code::kWaitForFrame2) pop();
        break;
    case code::kSetTarget:
        setTarget(r.string(p_.version));
        break;
    case code::kGoToLabel: {
        const QString label = r.string(p_.version);
        if (Clip* c = timelineClip())
            if (c->isSprite()) {
                const int frame = c->timeline->frameOfLabel(label);
                // A label the sprite does not have changes nothing.
                if (frame > 0) p_.gotoFrame(*c, frame, true);
            }
        break;
    }
    case code::kSetTarget2: {
        const Value t = pop();
        if (t.isObject()) {
            if (auto clip = t.o->clip.lock()) {
                // A clip object becomes the target directly, without any path lookup.
                a_.target = clip;
                a_.targetValid = true;
            } else {
                setTarget(QStringLiteral("\x01"));
            }
        } else {
            setTarget(p_.toString(t));
        }
        break;
    }
    case code::kGetProperty: {
        const double index = p_.toNumber(pop());
        const Value t = pop();
        Clip* clip = nullptr;
        // Object targets use their clip, and strings resolve from the current target.
        if (t.isObject()) clip = t.o->clip.lock().get();
        else clip = p_.resolveTarget(targetClip(), p_.toString(t));
        const int i = std::isnan(index) ? -1 : static_cast<int>(index);
        // Indexes 16 to 21 fall back to the current target when the given target does not resolve.
        if (i >= 16 && i <= 21) clip = clip ? clip : targetClip();
        // A NaN or negative index, or no clip, gives undefined.
        push(clip && i >= 0 ? p_.getClipProperty(*clip, i) : Value());
        break;
    }
    case code::kSetProperty: {
        // Pops the value, then the index, then the target.
        const Value value = pop();
        const double index = p_.toNumber(pop());
        const Value t = pop();
        Clip* clip = nullptr;
        if (t.isObject()) clip = t.o->clip.lock().get();
        else clip = p_.resolveTarget(targetClip(), p_.toString(t));
        if (clip && !std::isnan(index)) p_.setClipProperty(*clip, static_cast<int>(index), value);
        break;
    }
    case code::kCloneSprite: {  // duplicateMovieClip
        // Pops the depth, then the new name, then the source clip.
        const double depth = p_.toNumber(pop());
        const QString name = p_.toString(pop());
        const Value source = pop();
        Clip* clip =
            source.isObject() ? source.o->clip.lock().get() : p_.resolveTarget(targetClip(), p_.toString(source));
        Clip* parent = clip ? clip->parent() : nullptr;
        if (clip && parent && clip->character && !std::isnan(depth)) {
            PlaceRecord place;
            // Script depths are shifted up by 16384 after clamping. Example: depth 0 is placed at
            // 16384, and depth -16384 at 0.
            place.depth = static_cast<int>(std::clamp(depth, -16384.0, 2130690045.0)) + 16384;
            place.characterId = clip->character->id;
            place.matrix = clip->matrix;
            place.colorTransform = clip->colorTransform;
            place.name = name;
            // Whatever already sits at that depth is removed first.
            p_.removeChild(*parent, place.depth);
            if (auto copy = p_.instantiate(*parent, place, parent->currentFrame)) {
                copy->placeFrame = 0x7FFFFFFF;  // made by a script: gotos leave it alone
                // The copy shares the source's character, matrix, color transform and clip
                // actions.
                copy->clipActions = clip->clipActions;
            }
        }
        break;
    }
    case code::kRemoveSprite: {  // removeMovieClip
        const Value t = pop();
        Clip* clip = t.isObject() ? t.o->clip.lock().get() : p_.resolveTarget(targetClip(), p_.toString(t));
        // Only clips at depth 16384 or above, the range CloneSprite uses, can be removed.
        if (clip && clip->parent() && clip->depth >= 16384) p_.removeChild(*clip->parent(), clip->depth);
        break;
    }
    case code::kTrace: {
        const Value v = pop();
        // Undefined is printed as the word "undefined".
        p_.trace(v.isUndefined() ? QStringLiteral("undefined") : p_.toString(v));
        break;
    }
    case code::kStartDrag: {
        // Two values are popped, then a flag; when the flag is true, four more are discarded. No
        // drag is started.
        pop();
        pop();
        if (p_.toBoolean(pop()))
            for (int i = 0; i < 4; ++i) pop();
        break;
    }
    case code::kEndDrag:
        break;
    case code::kCall:
        callFrame(pop());
        break;
    case code::kGetUrl2: {
        const int flags = r.u8();
        // The target is on top and the URL is below it.
        const QString target = p_.toString(pop());
        const QString url = p_.toString(pop());
        p_.getUrl(targetClip(), url, target, flags);
        break;
    }
    case code::kGotoFrame2: {
        const int flags = r.u8();
        // The u16 scene bias is present only when the flag is set.
        const int bias = (flags & code::kGotoFrame2SceneBias) ? r.u16() : 0;
        const Value frame = pop();
        Clip* clip = timelineClip();
        if (!clip) break;
        Clip* on = nullptr;
        int f = frameFromValue(*clip, frame, &on);
        if (on && f > 0) {
            // Example: bias 10 and frame 5 go to frame 15. A blank string frame is not biased.
            if (frame.type != Value::Type::String || !frame.s.trimmed().isEmpty()) f += bias;
            // Without the play flag, gotoFrame is asked to stop; with it, the clip is also set
            // playing.
            p_.gotoFrame(*on, f, !(flags & code::kGotoFrame2Play));
            if (flags & code::kGotoFrame2Play) on->playing = true;
        }
        break;
    }
    case code::kTargetPath: {
        const Value v = pop();
        auto clip = v.isObject() ? v.o->clip.lock() : nullptr;
        // A value that is not a clip gives undefined.
        push(clip ? Value::string(clip->targetPath()) : Value());
        break;
    }
    default:
        return false;
    }
    return true;
}

// ---- entry points -------------------------------------------------------------------

void PlayerImpl::runActions(Clip& clip, const std::shared_ptr<const QByteArray>& code) {
    // Does nothing once the budget is spent or calls nest to kMaxCallDepth.
    if (!code || budget.exceeded) return;
    if (callDepth >= kMaxCallDepth) return;
    ++callDepth;
    Activation act;
    act.code = code;
    act.start = 0;
    act.end = static_cast<size_t>(code->size());
    // shared_from_this requires the clip to be owned by a shared_ptr.
    act.base = clip.shared_from_this();
    act.target = act.base;
    // Frame scripts get 4 registers and start from the pool the last frame script left.
    act.registers.resize(4);
    act.ownPool = lastConstantPool;
    act.pool = &act.ownPool;
    Interpreter(*this, act).run();
    --callDepth;
}

Value PlayerImpl::callFunction(const Value& function, const Value& self, std::vector<Value>& args) {
    // Non-objects give undefined.
    if (!function.isObject()) return {};
    Object* fn = function.o;
    if (callDepth >= kMaxCallDepth || budget.exceeded) {
        // The warning is given only when depth, not the budget, stopped the call.
        if (!budget.exceeded) warn(QStringLiteral("Script functions nest too deep; the call was skipped."));
        return {};
    }
    if (fn->kind == Object::Kind::Native) {
        // Natives count toward the call depth while they run.
        ++callDepth;
        Value r = fn->native(*this, self, args);
        --callDepth;
        return r;
    }
    if (fn->kind != Object::Kind::Function || !fn->function) return {};
    const FunctionDef& def = *fn->function;
    auto clip = def.clip.lock();
    // A function whose clip is gone runs on the root.
    if (!clip) clip = root;
    if (!clip) return {};

    ++callDepth;
    Activation act;
    act.code = def.code;
    act.start = def.start;
    act.end = def.end;
    act.isFunction = true;
    act.base = clip;
    act.target = clip;
    act.scope = def.scope;
    act.ownPool = def.constantPool;
    act.pool = &act.ownPool;
    act.self = self;
    // A fresh locals object without a prototype, pushed innermost on the captured scope chain.
    Object* locals = newObject(Object::Kind::Plain, nullptr);
    if (!locals) {
        --callDepth;
        return {};
    }
    act.locals = locals;
    act.scope.push_back(locals);
    // A null or undefined self makes the clip's object this.
    const Value thisValue = self.isUndefined() || self.type == Value::Type::Null ? Value::object(clip->object) : self;
    Object* arguments = newArray(args);
    if (def.isFunction2) {
        // Preloaded values fill consecutive registers from 1, in this order: this, arguments,
        // super, root, parent, global, each only when its flag is set. Example: with only the this
        // and root flags, this goes to r1 and root to r2.
        act.registers.resize(static_cast<size_t>(std::max(def.registerCount, 1)));
        size_t reg = 1;
        auto preload = [&](uint16_t bit, const Value& v) {
            if ((def.flags & bit) && reg < act.registers.size()) act.registers[reg++] = v;
        };
        preload(code::kPreloadThis, thisValue);
        preload(code::kPreloadArguments, Value::object(arguments));
        if (def.flags & code::kPreloadSuper) {
            const Value proto =
                thisValue.isObject() && thisValue.o->proto ? Value::object(thisValue.o->proto->proto) : Value();
            preload(code::kPreloadSuper, getMember(proto, QStringLiteral("constructor")));
        }
        preload(code::kPreloadRoot, Value::object(clip->root()->object));
        preload(code::kPreloadParent, clip->parent() ? Value::object(clip->parent()->object) : Value());
        preload(code::kPreloadGlobal, Value::object(global));
        if (!(def.flags & code::kSuppressThis)) setMember(Value::object(locals), QStringLiteral("this"), thisValue);
        if (!(def.flags & code::kSuppressArguments))
            setMember(Value::object(locals), QStringLiteral("arguments"), Value::object(arguments));
        for (size_t i = 0; i < def.params.size(); ++i) {
            const Value v = i < args.size() ? args[i] : Value();
            const int r = i < def.paramRegisters.size() ? def.paramRegisters[i] : 0;
            // A parameter bound to a register that exists goes there; the rest become locals.
            if (r > 0 && static_cast<size_t>(r) < act.registers.size()) act.registers[static_cast<size_t>(r)] = v;
            else setMember(Value::object(locals), def.params[i], v);
        }
    } else {
        // DefineFunction bodies always get an arguments local, and their parameters are always
        // locals.
        act.registers.resize(4);
        setMember(Value::object(locals), QStringLiteral("arguments"), Value::object(arguments));
        for (size_t i = 0; i < def.params.size(); ++i)
            setMember(Value::object(locals), def.params[i], i < args.size() ? args[i] : Value());
    }
    // Self becomes the resolved this, which the special name "this" then returns.
    act.self = thisValue;
    Value result = Interpreter(*this, act).run();
    --callDepth;
    return result;
}

void PlayerImpl::trace(const QString& text) {
    QString line = text;
    // "\r\n" is replaced before lone "\r", so "a\r\nb" becomes "a\n\nb" and "a\rb" becomes "a\nb".
    line.replace(QLatin1String("\r\n"), QLatin1String("\n\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (onTrace) onTrace(line);
}

void PlayerImpl::warn(const QString& text) {
    if (onWarning) onWarning(text);
}

void PlayerImpl::fsCommand(const QString& command, const QString& args) {
    // "quit" in any case sets both quit flags; the host callback is called for every command.
    if (command.compare(QLatin1String("quit"), Qt::CaseInsensitive) == 0) {
        quit = true;
        quitPending = true;
    }
    if (onFsCommand) onFsCommand(command, args);
}

void PlayerImpl::getUrl(Clip* base, const QString& url, const QString& target, int flags) {
    static const QLatin1String prefix("fscommand:");
    // Example: "FSCommand:quit" calls fsCommand("quit", target); the target string serves as the
    // arguments.
    if (url.startsWith(prefix, Qt::CaseInsensitive)) {
        fsCommand(url.mid(prefix.size()), target);
        return;
    }
    if (!base) return;
    Clip* clip = nullptr;
    const bool loadVariables = flags & code::kGetUrl2LoadVariables;
    // Targets resolve as clips only with the load-target flag, or when they start with "_level",
    // "/" or "_root".
    if ((flags & code::kGetUrl2LoadTarget) || target.startsWith(QLatin1String("_level"), Qt::CaseInsensitive) ||
        target.startsWith(QLatin1Char('/')) || target.startsWith(QLatin1String("_root"))) {
        clip = resolveTarget(base, target);
    }
    if (!clip) {
        // Loading variables with an empty target goes into the calling clip; any other unresolved
        // target gets a warning.
        if (loadVariables && target.isEmpty()) clip = base;
        else {
            warn(QStringLiteral("Opening \"%1\" in a browser is not supported.").arg(url));
            return;
        }
    }
    if (url.isEmpty()) return;
    // Loads beyond kMaxPendingLoads are dropped. The clip is held weakly, so a clip removed before
    // its load is not kept alive.
    if (pendingLoads.size() < ScriptBudget::kMaxPendingLoads)
        pendingLoads.push_back({clip->weak_from_this(), url, loadVariables});
}

}  // namespace swf
