// AVM1 values: conversions between strings, numbers, booleans, undefined and
// objects (the rules change with the movie's SWF version), member access on
// objects, arrays and clips, and clip properties.

#include "runtime.h"

#include "swf/codes.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_set>

namespace swf {

// Formats a number as script text. NaN and the infinities are written by name. Whole values below
// 1e15 in magnitude are written as plain integers. Anything else goes through printf with 15
// significant digits, and the exponent is then rewritten, so 1e21 prints as "1e+21".
QString numberToString(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Negative zero compares equal to zero, so it prints as "0", not "-0".
    if (value == 0) return QStringLiteral("0");
    // A whole value this small fits a 64-bit integer exactly, so 123456789012 prints with no
    // fraction or exponent. From 1e15 upward, the %g path below is used instead: 1e20 gives
    // "1e+20".
    if (value == std::trunc(value) && std::fabs(value) < 1e15) return QString::number(static_cast<qint64>(value));
    char buffer[64];
    // %.15g keeps 15 significant digits. So 1/3 prints as "0.333333333333333", and 1.5e-7 prints
    // as "1.5e-07" until the exponent is tidied below.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    QString text = QString::fromLatin1(buffer);
    // "1e+021"/"1e-07" -> "1e+21"/"1e-7"
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        QChar sign = QLatin1Char('+');
        if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) {
            sign = exponent[0];
            exponent.remove(0, 1);
        }
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
        text = mantissa + QLatin1Char('e') + sign + exponent;
    }
    return text;
}

// Parses trimmed script text as a number. Text that fails to parse is 0 before version 5 and NaN
// from version 5 on. From version 6, a 0x or 0X prefix reads hexadecimal, cut to a signed 32-bit
// value, so "0xFFFFFFFF" gives -1. Otherwise only the Infinity words and the decimal shapes of the
// pattern below are accepted, so "12px" is invalid.
double stringToNumber(const QString& text, int version) {
    const double invalid = version >= 5 ? std::nan("") : 0.0;
    QString s = text.trimmed();
    if (s.isEmpty()) return invalid;
    if (version >= 6 && (s.startsWith(QLatin1String("0x")) || s.startsWith(QLatin1String("0X")))) {
        bool ok = false;
        const qlonglong v = s.mid(2).toLongLong(&ok, 16);
        return ok ? static_cast<double>(static_cast<int32_t>(v)) : invalid;
    }
    if (s == QLatin1String("Infinity") || s == QLatin1String("+Infinity")) return INFINITY;
    if (s == QLatin1String("-Infinity")) return -INFINITY;
    // The mantissa needs at least one digit, so "5.", ".5" and "-3e2" match, but "." and "e5" do
    // not. The expression is static, so it is compiled once.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(s).hasMatch()) return invalid;
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? v : invalid;
}

// Undefined and null become 0 before version 7 and NaN from version 7. Booleans become 1 or 0, and
// strings follow stringToNumber at the movie's version. Objects are first reduced by toPrimitive.
double PlayerImpl::toNumber(const Value& v) {
    switch (v.type) {
    case Value::Type::Undefined:
    case Value::Type::Null:
        return version >= 7 ? std::nan("") : 0.0;
    case Value::Type::Bool:
        return v.b ? 1 : 0;
    case Value::Type::Number:
        return v.n;
    case Value::Type::String:
        return stringToNumber(v.s, version);
    case Value::Type::Object: {
        const Value p = toPrimitive(v);
        // toPrimitive returns a clip unchanged, and only a clip comes back still an object.
        // Without this check the recursive call would never end.
        if (p.type == Value::Type::Object) return std::nan("");
        return toNumber(p);
    }
    }
    return 0;
}

bool PlayerImpl::toBoolean(const Value& v) {
    switch (v.type) {
    case Value::Type::Undefined:
    case Value::Type::Null:
        return false;
    case Value::Type::Bool:
        return v.b;
    case Value::Type::Number:
        return v.n != 0 && !std::isnan(v.n);
    case Value::Type::String:
        // From version 7, any non-empty string is true, even "0". Before that, the string's number
        // decides: "0" and "abc" are false, and "1" is true.
        if (version >= 7) return !v.s.isEmpty();
        {
            const double n = stringToNumber(v.s, version);
            return n != 0 && !std::isnan(n);
        }
    case Value::Type::Object:
        return true;
    }
    return false;
}

// Non-objects and clips are returned unchanged. Other objects first try a valueOf member that is a
// script or native function, called with the object as this and no arguments. If that yields no
// usable result, the object's toString text is used instead.
Value PlayerImpl::toPrimitive(const Value& v) {
    if (!v.isObject()) return v;
    Object* o = v.o;
    if (o->kind == Object::Kind::Clip) return v;  // compared by identity, printed as a path
    // A script's own valueOf.
    const Value valueOf = getMember(v, QStringLiteral("valueOf"));
    if (valueOf.isObject() && (valueOf.o->kind == Object::Kind::Function || valueOf.o->kind == Object::Kind::Native)) {
        std::vector<Value> none;
        const Value r = callFunction(valueOf, v, none);
        // If valueOf returns an object, for example the object itself, that result is ignored and
        // the string form is used.
        if (!r.isObject()) return r;
    }
    return Value::string(toString(v));
}

// Undefined prints as empty text before version 7. Booleans print as "1" or "0" before version 5.
// Arrays join their elements with commas, and functions print as "[type Function]". Plain objects
// use a script toString method when it returns a non-object; otherwise they print "[object
// Object]".
QString PlayerImpl::toString(const Value& v) {
    switch (v.type) {
    case Value::Type::Undefined:
        return version >= 7 ? QStringLiteral("undefined") : QString();
    case Value::Type::Null:
        return QStringLiteral("null");
    case Value::Type::Bool:
        if (version < 5) return v.b ? QStringLiteral("1") : QStringLiteral("0");
        return v.b ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Type::Number:
        return numberToString(v.n);
    case Value::Type::String:
        return v.s;
    case Value::Type::Object:
        break;
    }
    Object* o = v.o;
    switch (o->kind) {
    case Object::Kind::Clip: {
        // The object holds only a weak reference to its clip. Once the clip is gone, lock yields
        // nothing and the path is empty.
        auto clip = o->clip.lock();
        return clip ? clip->targetPath() : QString();
    }
    case Object::Kind::Array: {
        // An array that contains itself would recurse through toString forever. callDepth bounds
        // the nesting, and past kMaxCallDepth the inner array prints as empty. The increment and
        // decrement around the join keep the count balanced.
        if (callDepth > kMaxCallDepth) return QString();
        ++callDepth;
        const QString joined = joinElements(o->elements, QStringLiteral(","));
        --callDepth;
        return joined;
    }
    case Object::Kind::Function:
    case Object::Kind::Native:
        return QStringLiteral("[type Function]");
    case Object::Kind::Plain:
        break;
    }
    const Value method = getMember(v, QStringLiteral("toString"));
    // Only script functions are called here, not natives. The depth check stops a toString that
    // converts its own object from recursing without end. A non-object result is converted again,
    // so a returned 5 prints as "5".
    if (method.isObject() && method.o->kind == Object::Kind::Function && callDepth <= kMaxCallDepth) {
        std::vector<Value> none;
        const Value r = callFunction(method, v, none);
        if (!r.isObject()) return toString(r);
    }
    return QStringLiteral("[object Object]");
}

// Creates an object owned by the collector. When the collector is full, the script budget is
// stopped with a message and null is returned, so every caller must check the result. A plain
// object with no prototype given gets objectProto; other kinds with none given get no prototype.
Object* PlayerImpl::newObject(Object::Kind kind, Object* proto) {
    if (collector.full()) {
        budget.stop(QStringLiteral("Too many script objects; the script was stopped."));
        return nullptr;
    }
    auto object = std::make_unique<Object>();
    object->kind = kind;
    object->proto = proto ? proto : (kind == Object::Kind::Plain ? objectProto : nullptr);
    return collector.adopt(std::move(object));
}

void PlayerImpl::collectGarbage() {
    // The global object and the built-in prototypes are always roots, alongside any extra roots
    // and the stack.
    std::vector<Object*> roots{global, objectProto, arrayProto, functionProto, clipProto, stringProto};
    roots.insert(roots.end(), extraRoots.begin(), extraRoots.end());
    const Collector::Census census = collector.collect(roots, stack);
    // The census of what survived resets the budget's counts, so later spending is measured
    // against live data only.
    budget.recount(census.arraySlots, census.liveData);
}

// Null and undefined elements become empty parts, so [1, undefined, 3] joins as "1,,3". Each part
// is charged at its length plus one. The join stops early, returning what it has built so far,
// when the text would pass kMaxStringLength or the budget refuses the charge.
QString PlayerImpl::joinElements(const std::vector<Value>& elements, const QString& separator) {
    QString out;
    for (size_t i = 0; i < elements.size(); ++i) {
        const QString part = elements[i].isNullish() ? QString() : toString(elements[i]);
        if (out.size() + part.size() + separator.size() > ScriptBudget::kMaxStringLength ||
            !spend(static_cast<size_t>(part.size()) + 1))
            break;
        if (i > 0) out += separator;
        out += part;
    }
    return out;
}

Object* PlayerImpl::newArray(std::vector<Value> elements) {
    // Slots are charged before the object is made. If either step fails, null is returned.
    if (!spendSlots(elements.size())) return nullptr;
    Object* a = newObject(Object::Kind::Array, arrayProto);
    if (a) a->elements = std::move(elements);
    return a;
}

Object* PlayerImpl::newNative(NativeFunction fn) {
    Object* f = newObject(Object::Kind::Native, functionProto);
    // If allocation failed, the function is dropped and null is returned.
    if (f) f->native = std::move(fn);
    return f;
}

namespace {

// Reads a member name as an array index. "3" and "0" are indices. "03" is rejected by the
// leading-zero rule, so it stays a named member distinct from "3".
bool arrayIndex(const QString& name, size_t& index) {
    bool ok = false;
    const qulonglong v = name.toULongLong(&ok);
    if (!ok || name.isEmpty() || (name.size() > 1 && name.startsWith(QLatin1Char('0')))) return false;
    index = static_cast<size_t>(v);
    return true;
}

constexpr size_t kMaxArrayLength = ScriptBudget::kMaxArrayLength;

const EditTextDef* textField(const Clip& clip) {
    // Yields the edit-text definition only when the clip shows a dictionary character of that
    // kind. For other clips, text and htmlText are ordinary members.
    if (clip.ownCharacter || !clip.character || clip.character->kind() != CharacterKind::EditText) return nullptr;
    return static_cast<const EditTextDef*>(clip.character);
}

bool isTextProperty(const QString& name) { return name == QLatin1String("text") || name == QLatin1String("htmlText"); }

}  // namespace

QString PlayerImpl::fieldText(const Clip& clip, const EditTextDef& field) {
    // An unbound field shows text a script has set, or else the definition's initial text.
    if (field.variableName.isEmpty()) return clip.text.value_or(field.initialText);
    Clip* owner = clip.parent();
    if (!owner) return {};
    // A bound field shows its variable, looked up from the parent clip. With no parent, or an
    // undefined variable, the text is empty.
    const Value v = getVariablePath(owner, field.variableName);
    return v.isUndefined() ? QString() : toString(v);
}

// Strings answer length and members of stringProto. Arrays answer length and canonical indices.
// Live clips check, in this order: numbered properties, version-8 display properties, field text,
// own members, children by name, then _parent and _root from version 5. So an own member hides a
// child of the same name. Everything else falls back to the prototype chain.
Value PlayerImpl::getMember(const Value& object, const QString& name) {
    if (object.type == Value::Type::String) {
        // Counts UTF-16 code units of the text.
        if (name == QLatin1String("length")) return Value::number(object.s.size());
        if (stringProto)
            if (const Value* v = stringProto->own(key(name))) return *v;
        return {};
    }
    if (!object.isObject()) return {};
    Object* o = object.o;
    const QString k = key(name);
    if (o->kind == Object::Kind::Array) {
        if (name == QLatin1String("length")) return Value::number(static_cast<double>(o->elements.size()));
        size_t index = 0;
        // An index past the end reads as undefined without searching prototypes. Names such as
        // "03" go on to the member lookup below.
        if (arrayIndex(name, index)) return index < o->elements.size() ? o->elements[index] : Value();
    }
    if (o->kind == Object::Kind::Clip) {
        // A removed clip cannot be locked, so its object answers only from its own members and its
        // prototypes.
        if (auto clip = o->clip.lock()) {
            const int property = propertyIndex(name);
            if (property >= 0) return getClipProperty(*clip, property);
            if (Value display; version >= 8 && getDisplayProperty(*clip, name, display)) return display;
            if (const EditTextDef* field = textField(*clip); field && isTextProperty(name))
                return Value::string(fieldText(*clip, *field));
            if (const Value* v = o->own(k)) return *v;
            // caseSensitive decides whether child names must match in case.
            if (Clip* child = clip->childByName(name, caseSensitive)) return Value::object(child->object);
            if (version >= 5 && name.compare(QLatin1String("_parent"), Qt::CaseInsensitive) == 0)
                return clip->parent() ? Value::object(clip->parent()->object) : Value();
            if (version >= 5 && name.compare(QLatin1String("_root"), Qt::CaseInsensitive) == 0)
                return Value::object(clip->root()->object);
        }
    }
    if (name == QLatin1String("__proto__")) return Value::object(o->proto);
    // The walk stops after 64 links, so a prototype cycle made through __proto__ ends in undefined
    // rather than an endless loop.
    int guard = 0;
    for (Object* p = o; p && guard < 64; p = p->proto, ++guard)
        if (const Value* v = p->own(k)) return *v;
    return {};
}

// Writes to non-objects are dropped. Arrays handle length and index writes themselves. Live clips
// route numbered properties, version-8 display properties and field text. __proto__ replaces the
// prototype. Any other name becomes an own member, and new ones are recorded in insertion order
// and charged to the budget.
void PlayerImpl::setMember(const Value& object, const QString& name, const Value& value) {
    if (!object.isObject()) return;
    Object* o = object.o;
    if (o->kind == Object::Kind::Array) {
        size_t index = 0;
        if (name == QLatin1String("length")) {
            const double n = toNumber(value);
            // Setting length shrinks the array for free. Growing it charges slots for the new
            // elements, so length 10 on a 3-element array spends 7. A fractional length is cut, so
            // 2.7 gives 2. NaN, negative and over-limit lengths are ignored.
            if (n >= 0 && n <= kMaxArrayLength &&
                (n <= static_cast<double>(o->elements.size()) ||
                 spendSlots(static_cast<size_t>(n) - o->elements.size())))
                o->elements.resize(static_cast<size_t>(n));
            return;
        }
        if (arrayIndex(name, index)) {
            // Writing index 5 on an empty array grows it to 6 elements and charges 6 slots.
            // Indices at or past kMaxArrayLength are dropped.
            if (index >= kMaxArrayLength) return;
            if (index >= o->elements.size()) {
                if (!spendSlots(index + 1 - o->elements.size())) return;
                o->elements.resize(index + 1);
            }
            o->elements[index] = value;
            return;
        }
    }
    if (o->kind == Object::Kind::Clip) {
        if (auto clip = o->clip.lock()) {
            const int property = propertyIndex(name);
            if (property >= 0) {
                setClipProperty(*clip, property, value);
                return;
            }
            if (version >= 8 && setDisplayProperty(*clip, name, value)) return;
            if (const EditTextDef* field = textField(*clip); field && isTextProperty(name)) {
                // A bound field shows its variable: writing the text writes the variable.
                if (!field->variableName.isEmpty() && clip->parent())
                    setVariablePath(clip->parent(), field->variableName, Value::string(toString(value)));
                else clip->text = toString(value);
                return;
            }
        }
    }
    if (name == QLatin1String("__proto__")) {
        // A non-object clears the prototype, so lookups then stop at the object itself.
        o->proto = value.isObject() ? value.o : nullptr;
        return;
    }
    const QString k = key(name);
    auto it = o->props.find(k);
    if (it == o->props.end()) {
        // A new member is refused when the object already holds kMaxMembers, or when the budget
        // cannot pay kVariableCost plus the name length. The write is then lost. Overwriting an
        // existing member costs nothing.
        if (o->props.size() >= size_t(ScriptBudget::kMaxMembers) ||
            !spend(ScriptBudget::kVariableCost + static_cast<size_t>(name.size())))
            return;
        // order keeps the spelling first used, while props is keyed by key(name).
        o->order.push_back(name);
        o->props.emplace(k, value);
    } else {
        it->second = value;
    }
}

bool PlayerImpl::deleteProperty(Object* o, const QString& name) {
    const QString k = key(name);
    // Array elements and clip properties are not stored in props, so deleting them returns false,
    // as does a null object.
    if (!o || o->props.erase(k) == 0) return false;
    // Every order entry with the same key is removed, whatever its spelling.
    o->order.erase(std::remove_if(o->order.begin(), o->order.end(), [&](const QString& n) { return key(n) == k; }),
                   o->order.end());
    return true;
}

// ---- clip properties ----------------------------------------------------------

int PlayerImpl::propertyIndex(const QString& name) {
    // Each name's position is its property index, which getClipProperty and setClipProperty switch
    // on. The static_assert checks only the count, so the order must be kept in step by hand.
    static const char* const names[] = {
        "_x",          "_y",     "_xscale",      "_yscale",    "_currentframe", "_totalframes",  "_alpha",
        "_visible",    "_width", "_height",      "_rotation",  "_target",       "_framesloaded", "_name",
        "_droptarget", "_url",   "_highquality", "_focusrect", "_soundbuftime", "_quality",      "_xmouse",
        "_ymouse"};
    static_assert(std::size(names) == code::kPropertyYMouse + 1, "the names in the order of the property indices");
    // Names without a leading underscore skip the loop. Matching ignores case, so "_X" and "_x"
    // both give 0.
    if (!name.startsWith(QLatin1Char('_'))) return -1;
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {

// Column lengths give the scale regardless of rotation: a = b = 0.7071 gives scale 1.
double scaleX(const Matrix& m) { return std::sqrt(m.a * m.a + m.b * m.b); }
double scaleY(const Matrix& m) { return std::sqrt(m.c * m.c + m.d * m.d); }
double rotation(const Matrix& m) { return std::atan2(m.b, m.a); }
// With no skew, this equals rotation(m): for a = cos r and c = -sin r, both give r.
double rotationY(const Matrix& m) { return std::atan2(-m.c, m.d); }

}  // namespace

Value PlayerImpl::getClipProperty(Clip& clip, int index) {
    // Before version 5, booleans are numbers.
    auto boolean = [&](bool b) { return version >= 5 ? Value::boolean(b) : Value::number(b ? 1 : 0); };
    switch (index) {
    case code::kPropertyX:
        // Positions are stored 20 times larger: tx 200 reads as _x 10.
        return Value::number(clip.matrix.tx / 20.0);
    case code::kPropertyY:
        return Value::number(clip.matrix.ty / 20.0);
    case code::kPropertyXScale:
        // Scales are percentages: a = 0.5 reads as 50.
        return Value::number(scaleX(clip.matrix) * 100);
    case code::kPropertyYScale:
        return Value::number(scaleY(clip.matrix) * 100);
    case code::kPropertyCurrentFrame:
        // A sprite before its first frame reads frame 1. Non-sprite clips report a single frame.
        return Value::number(clip.isSprite() ? std::max(clip.currentFrame, 1) : 1);
    case code::kPropertyTotalFrames:
        return Value::number(clip.isSprite() ? clip.timeline->totalFrames() : 1);
    case code::kPropertyAlpha:
        return Value::number(clip.colorTransform.aMult * 100);
    case code::kPropertyVisible:
        return boolean(clip.visible);
    case code::kPropertyWidth:
    case code::kPropertyHeight: {
        // The root is measured through its built node tree, other clips through clipBounds.
        Rect r = clip.isRoot ? nodeBounds(buildNode(clip)) : clipBounds(clip);
        if (r.isEmpty() && r.xMax <= r.xMin && r.yMax <= r.yMin) return Value::number(0);
        // A box from xMin 0 to xMax 400 gives _width 20.
        return Value::number(index == code::kPropertyWidth ? (r.xMax - r.xMin) / 20.0 : (r.yMax - r.yMin) / 20.0);
    }
    case code::kPropertyRotation: {
        // atan2 yields -180 to 180 degrees, so a clip turned 270 degrees reads -90.
        double deg = rotation(clip.matrix) * 180.0 / M_PI;
        return Value::number(deg);
    }
    case code::kPropertyTarget:
        return Value::string(clip.slashPath());
    case code::kPropertyFramesLoaded:
        // Every frame counts as loaded.
        return Value::number(clip.isSprite() ? clip.timeline->totalFrames() : 1);
    case code::kPropertyName:
        return Value::string(clip.isRoot ? QString() : clip.name);
    case code::kPropertyDropTarget:
        return Value::string(QString());
    case code::kPropertyUrl:
        return Value::string(QString());
    case code::kPropertyHighQuality:
        return Value::number(1);
    case code::kPropertyFocusRect:
        return Value::number(1);
    case code::kPropertySoundBufTime:
        return Value::number(5);
    case code::kPropertyQuality:
        return Value::string(QStringLiteral("HIGH"));
    case code::kPropertyXMouse:
    case code::kPropertyYMouse:
        return Value::number(0);
    default:
        return {};
    }
}

// The value is converted to a number first. NaN and the infinities leave numeric properties
// unchanged. Positions are stored rounded: _x 10.03 gives 200.6, stored as 201. Scale writes keep
// rotation, and rotation writes keep both scales.
void PlayerImpl::setClipProperty(Clip& clip, int index, const Value& value) {
    const double n = toNumber(value);
    const bool valid = !std::isnan(n) && !std::isinf(n);
    Matrix& m = clip.matrix;
    switch (index) {
    case code::kPropertyX:
        if (valid) m.tx = std::round(n * 20);
        break;
    case code::kPropertyY:
        if (valid) m.ty = std::round(n * 20);
        break;
    case code::kPropertyXScale:
        if (valid) {
            const double r = rotation(m);
            // Rebuilds the x column at the new length along its current angle. So at 45 degrees,
            // _xscale 200 gives a = b = 1.414.
            m.a = n / 100 * std::cos(r);
            m.b = n / 100 * std::sin(r);
        }
        break;
    case code::kPropertyYScale:
        if (valid) {
            const double r = rotationY(m);
            // The y column is rebuilt along its own angle, so any skew between the axes is kept.
            m.c = -n / 100 * std::sin(r);
            m.d = n / 100 * std::cos(r);
        }
        break;
    case code::kPropertyAlpha:
        // _alpha 50 stores 0.5. Values outside 0 to 100 are stored as given.
        if (valid) clip.colorTransform.aMult = n / 100;
        break;
    case code::kPropertyVisible:
        // A boolean sets visibility directly. Any other value shows the clip only when its number
        // is finite and non-zero, so "0" and NaN hide it.
        clip.visible = value.type == Value::Type::Bool ? value.b : (valid && n != 0);
        break;
    case code::kPropertyWidth:
    case code::kPropertyHeight:
        // The matching column is scaled by new over current: setting a 50-pixel-wide clip to 100
        // doubles a and b. A clip with no current size has no base for the ratio and is left
        // unchanged.
        if (valid && n >= 0) {
            const Rect r = clipBounds(clip);
            const double current = index == code::kPropertyWidth ? (r.xMax - r.xMin) / 20.0 : (r.yMax - r.yMin) / 20.0;
            if (current > 0) {
                const double k = n / current;
                if (index == code::kPropertyWidth) {
                    m.a *= k;
                    m.b *= k;
                } else {
                    m.c *= k;
                    m.d *= k;
                }
            }
        }
        break;
    case code::kPropertyRotation:
        if (valid) {
            // Both scales are read before a through d are overwritten, so they survive the
            // rotation. Any skew is lost.
            const double r = std::fmod(n, 360.0) * M_PI / 180.0;
            const double sx = scaleX(m), sy = scaleY(m);
            m.a = sx * std::cos(r);
            m.b = sx * std::sin(r);
            m.c = -sy * std::sin(r);
            m.d = sy * std::cos(r);
        }
        break;
    case code::kPropertyName:
        // The root keeps its name.
        if (!clip.isRoot) clip.name = toString(value);
        break;
    default:
        break;  // read-only or global
    }
}

}  // namespace swf
