/*
 * Records AVM1 actions as a list of ops and turns them into bytes only when finish or body is
 * called. Each builder call appends one op: a fixed action with its payload, a Push holding typed
 * values, a branch naming a label, a marker where a label is bound, or raw bytes that follow a
 * function definition. encode can build a constant pool from the pushed strings, then encodes each
 * op with placeholder branch offsets, measures where each op and label lands, and patches the
 * offsets in. The bytes come out in the order of the calls.
 */
#include "swfwriter/actions.h"

#include "swf/codes.h"

#include "bytes.h"

#include <QHash>
#include <QStringList>

namespace swfw {

namespace code = swf::code;

using namespace detail;

namespace {
// Pseudo-codes for ops that are not actions: a bind marker emits no bytes and only records where
// its label lands, and raw bytes are copied as they are, with no code or length.
constexpr int kBindMarker = -1;
constexpr int kRawBytes = -2;  // bytes that follow an action (a function's body)
}  // namespace

Actions& Actions::op(int code, QByteArray payload) {
    Op o;
    o.code = code;
    o.payload = std::move(payload);
    ops_.push_back(std::move(o));
    return *this;
}

Actions& Actions::op(int code) { return op(code, QByteArray()); }

Actions& Actions::action(int code, const QByteArray& payload) { return op(code, payload); }

// Each single-value push makes its own Push action; the list overload puts all of its values into
// one action.
Actions& Actions::pushValue(PushValue value) {
    Op o;
    o.code = code::kPush;
    o.pushes.push_back(std::move(value));
    ops_.push_back(std::move(o));
    return *this;
}

Actions& Actions::push(const QString& s) { return pushValue(PushString{s}); }
Actions& Actions::push(double d) { return pushValue(d); }
Actions& Actions::push(int i) { return pushValue(i); }
Actions& Actions::push(bool b) { return pushValue(b); }
Actions& Actions::pushNull() { return pushValue(Null{}); }
Actions& Actions::pushUndefined() { return pushValue(Undefined{}); }
Actions& Actions::pushRegister(int r) { return pushValue(Register{r}); }

// C string literals are read as UTF-8 and kept as strings, so they can be pooled like QString
// values.
Actions& Actions::push(std::initializer_list<Value> values) {
    Op o;
    o.code = code::kPush;
    for (const Value& v : values) {
        if (const auto* s = std::get_if<QString>(&v)) o.pushes.emplace_back(PushString{*s});
        else if (const auto* c = std::get_if<const char*>(&v)) o.pushes.emplace_back(PushString{QString::fromUtf8(*c)});
        else if (const auto* d = std::get_if<double>(&v)) o.pushes.emplace_back(*d);
        else if (const auto* i = std::get_if<int>(&v)) o.pushes.emplace_back(*i);
        else if (const auto* b = std::get_if<bool>(&v)) o.pushes.emplace_back(*b);
        else if (std::holds_alternative<Null>(v)) o.pushes.emplace_back(Null{});
        else if (std::holds_alternative<Undefined>(v)) o.pushes.emplace_back(Undefined{});
        else if (const auto* r = std::get_if<Register>(&v)) o.pushes.emplace_back(*r);
        else o.pushes.emplace_back(std::get<Constant>(v));
    }
    ops_.push_back(std::move(o));
    return *this;
}

Actions& Actions::getVariable() { return op(code::kGetVariable); }
Actions& Actions::setVariable() { return op(code::kSetVariable); }
Actions& Actions::getMember() { return op(code::kGetMember); }
Actions& Actions::setMember() { return op(code::kSetMember); }
Actions& Actions::getProperty() { return op(code::kGetProperty); }
Actions& Actions::setProperty() { return op(code::kSetProperty); }
Actions& Actions::callFunction() { return op(code::kCallFunction); }
Actions& Actions::callMethod() { return op(code::kCallMethod); }
Actions& Actions::add2() { return op(code::kAdd2); }
Actions& Actions::subtract() { return op(code::kSubtract); }
Actions& Actions::multiply() { return op(code::kMultiply); }
Actions& Actions::divide() { return op(code::kDivide); }
Actions& Actions::modulo() { return op(code::kModulo); }
Actions& Actions::equals2() { return op(code::kEquals2); }
Actions& Actions::less2() { return op(code::kLess2); }
Actions& Actions::greater() { return op(code::kGreater); }
Actions& Actions::logicalNot() { return op(code::kNot); }
Actions& Actions::stringAdd() { return op(code::kStringAdd); }
Actions& Actions::stringEquals() { return op(code::kStringEquals); }
Actions& Actions::stringExtract() { return op(code::kStringExtract); }
Actions& Actions::toNumber() { return op(code::kToNumber); }
Actions& Actions::toString() { return op(code::kToString); }
Actions& Actions::pop() { return op(code::kPop); }
Actions& Actions::pushDuplicate() { return op(code::kPushDuplicate); }
Actions& Actions::play() { return op(code::kPlay); }
Actions& Actions::stop() { return op(code::kStop); }
Actions& Actions::nextFrame() { return op(code::kNextFrame); }
Actions& Actions::trace() { return op(code::kTrace); }
Actions& Actions::returnValue() { return op(code::kReturn); }

Actions& Actions::storeRegister(int r) {
    QByteArray p;
    u8(p, static_cast<unsigned>(r));
    return op(code::kStoreRegister, p);
}

Actions& Actions::gotoFrame(int frame) {
    QByteArray p;
    u16(p, static_cast<unsigned>(frame));
    return op(code::kGotoFrame, p);
}

Actions& Actions::gotoLabel(const QString& label) {
    QByteArray p;
    str(p, label);
    return op(code::kGoToLabel, p);
}

Actions& Actions::setTarget(const QString& target) {
    QByteArray p;
    str(p, target);
    return op(code::kSetTarget, p);
}

Actions& Actions::getUrl(const QString& url, const QString& target) {
    QByteArray p;
    str(p, url);
    str(p, target);
    return op(code::kGetUrl, p);
}

Actions& Actions::getUrl2(bool loadTarget, bool loadVariables) {
    QByteArray p;
    // The flag byte combines the two GetURL2 bits; loadMovie sets only the target bit, and
    // loadVariables sets both.
    u8(p, (loadVariables ? code::kGetUrl2LoadVariables : 0) | (loadTarget ? code::kGetUrl2LoadTarget : 0));
    return op(code::kGetUrl2, p);
}

Actions& Actions::constantPool(const QStringList& strings) {
    QByteArray p;
    u16(p, static_cast<unsigned>(strings.size()));
    for (const QString& s : strings) str(p, s);
    return op(code::kConstantPool, p);
}

// The body length goes into the DefineFunction payload, and the body is queued as a separate raw
// op right after it, so its bytes count toward the positions that branch offsets are computed
// from.
Actions& Actions::defineFunction(const QString& name, const QStringList& params, const QByteArray& body) {
    QByteArray p;
    str(p, name);
    u16(p, static_cast<unsigned>(params.size()));
    for (const QString& param : params) str(p, param);
    u16(p, static_cast<unsigned>(body.size()));
    op(code::kDefineFunction, p);
    return op(kRawBytes, body);
}

Actions& Actions::defineFunction2(const QString& name, const QStringList& params, int registers, uint16_t flags,
                                  const QByteArray& body) {
    QByteArray p;
    str(p, name);
    u16(p, static_cast<unsigned>(params.size()));
    u8(p, static_cast<unsigned>(registers));
    u16(p, flags);
    // Parameters take registers from 1 in order: params {"a", "b"} get registers 1 and 2, and
    // register 0 is never given to a parameter.
    int reg = 1;
    for (const QString& param : params) {
        u8(p, static_cast<unsigned>(reg++));
        str(p, param);
    }
    u16(p, static_cast<unsigned>(body.size()));
    op(code::kDefineFunction2, p);
    return op(kRawBytes, body);
}

Actions& Actions::fscommand(const QString& command, const QString& arguments) {
    // An fscommand is a GetURL whose URL carries the FSCommand: prefix and whose target carries
    // the arguments.
    return getUrl(QStringLiteral("FSCommand:") + command, arguments);
}

Actions& Actions::loadMovie(const QString& url, const QString& targetClip) {
    // GetURL2 pops the target and then the URL, so the URL is pushed first.
    push(url);
    push(targetClip);
    return getUrl2(true, false);
}

Actions& Actions::loadVariables(const QString& url, const QString& targetClip) {
    push(url);
    push(targetClip);
    return getUrl2(true, true);
}

Actions& Actions::setVar(const QString& name, const QString& value) {
    push(name);
    push(value);
    return setVariable();
}

Actions& Actions::setVar(const QString& name, double value) {
    push(name);
    push(value);
    return setVariable();
}

// Labels are plain indices counted per Actions; labels_ also sizes the position table in encode.
Actions::Label Actions::newLabel() { return Label{labels_++}; }

// Binding emits no bytes, and the marker's place in ops_ decides where the label lands; a label
// bound twice takes the later position.
Actions& Actions::bind(Label label) {
    Op o;
    o.code = kBindMarker;
    o.boundLabel = label.index;
    ops_.push_back(std::move(o));
    return *this;
}

// Branches store only the label index, and encode fills in their two-byte offset.
Actions& Actions::jump(Label label) {
    Op o;
    o.code = code::kJump;
    o.label = label.index;
    ops_.push_back(std::move(o));
    return *this;
}

Actions& Actions::ifTrue(Label label) {
    Op o;
    o.code = code::kIf;
    o.label = label.index;
    ops_.push_back(std::move(o));
    return *this;
}

QByteArray Actions::finish() const {
    // Pooling follows the strings_ setting, and the trailing ActionEnd byte closes the action
    // list.
    QByteArray out = encode(strings_ == Strings::Pooled);
    u8(out, code::kActionEnd);
    return out;
}

// body never pools and adds no end byte, so the result holds only the encoded actions, with their
// strings inline.
QByteArray Actions::body() const { return encode(false); }

QByteArray Actions::encode(bool pooled) const {
    // Pooled: the constant pool holds every pushed string, in order of first
    // use, while the pool's payload fits its 16-bit length.
    QStringList pool;
    QHash<QString, int> poolIndex;
    // Starts at 2 for the pool's count field; each string adds its UTF-8 length plus the
    // terminating zero.
    int poolBytes = 2;
    for (const Op& o : ops_)
        for (const PushValue& v : o.pushes)
            if (const auto* s = std::get_if<PushString>(&v); s && pooled) {
                // A repeated string keeps its first index, so it costs one pool entry.
                if (poolIndex.contains(s->value)) continue;
                const int size = static_cast<int>(s->value.toUtf8().size()) + 1;
                // A string that would overflow the payload length or the count is skipped here and
                // later pushed inline; shorter strings after it may still enter the pool.
                if (poolBytes + size > 0xFFFF || pool.size() >= 0xFFFF) continue;
                poolIndex.insert(s->value, static_cast<int>(pool.size()));
                pool.append(s->value);
                poolBytes += size;
            }

    // Encode every action; jumps get a placeholder offset.
    std::vector<QByteArray> encoded(ops_.size());
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        const Op& o = ops_[i];
        // Bind markers leave an empty entry, so they take no space.
        if (o.code == kBindMarker) continue;
        if (o.code == kRawBytes) {
            encoded[i] = o.payload;
            continue;
        }
        QByteArray payload = o.payload;
        // Push payloads are rebuilt from the typed values, and any payload set on the op is
        // ignored.
        if (o.code == code::kPush) {
            payload.clear();
            for (const PushValue& v : o.pushes) {
                if (const auto* s = std::get_if<PushString>(&v)) {
                    const auto it = poolIndex.constFind(s->value);
                    if (it == poolIndex.cend()) {
                        u8(payload, code::kPushString);
                        str(payload, s->value);
                    } else if (*it < 256) {
                        u8(payload, code::kPushConstant8);
                        u8(payload, static_cast<unsigned>(*it));
                    } else {
                        u8(payload, code::kPushConstant16);
                        u16(payload, static_cast<unsigned>(*it));
                    }
                } else if (const auto* d = std::get_if<double>(&v)) {
                    u8(payload, code::kPushDouble);
                    f64(payload, *d);
                } else if (const auto* n = std::get_if<int>(&v)) {
                    u8(payload, code::kPushInteger);
                    // Integers are written as 32-bit two's complement.
                    u32(payload, static_cast<uint32_t>(*n));
                } else if (const auto* b = std::get_if<bool>(&v)) {
                    u8(payload, code::kPushBoolean);
                    u8(payload, *b ? 1 : 0);
                } else if (std::holds_alternative<Null>(v)) {
                    u8(payload, code::kPushNull);
                } else if (std::holds_alternative<Undefined>(v)) {
                    u8(payload, code::kPushUndefined);
                } else if (const auto* r = std::get_if<Register>(&v)) {
                    u8(payload, code::kPushRegister);
                    u8(payload, static_cast<unsigned>(r->index));
                } else {
                    // An explicit Constant carries an index the caller chose, such as one into a
                    // pool added with constantPool, and is written in the same way as a pooled
                    // string.
                    const int index = std::get<Constant>(v).index;
                    u8(payload, index < 256 ? code::kPushConstant8 : code::kPushConstant16);
                    if (index < 256) u8(payload, static_cast<unsigned>(index));
                    else u16(payload, static_cast<unsigned>(index));
                }
            }
        } else if (o.label >= 0) {
            // A branch gets two zero bytes as a placeholder, so its size of 5 bytes is known
            // before any offset is computed.
            payload = QByteArray(2, '\0');
        }
        QByteArray bytes;
        u8(bytes, static_cast<unsigned>(o.code));
        // Codes below kFirstActionWithLength are written as a single byte and any payload is
        // dropped; the rest carry a 16-bit length and then the payload.
        if (o.code >= code::kFirstActionWithLength) {
            u16(bytes, static_cast<unsigned>(payload.size()));
            bytes.append(payload);
        }
        encoded[i] = bytes;
    }

    // Positions of actions and labels, then the branch offsets (relative to
    // the end of the branch action).
    std::vector<int> start(ops_.size() + 1, 0);
    std::vector<int> labelAt(static_cast<std::size_t>(labels_), -1);
    int pos = 0;
    // start[i] is the byte offset of op i within the actions, not counting the pool; a label lands
    // at the offset of the op that follows its marker.
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        start[i] = pos;
        if (ops_[i].code == kBindMarker) labelAt[static_cast<std::size_t>(ops_[i].boundLabel)] = pos;
        pos += static_cast<int>(encoded[i].size());
    }
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        if (ops_[i].label < 0) continue;
        const int target = labelAt[static_cast<std::size_t>(ops_[i].label)];
        Q_ASSERT_X(target >= 0, "Actions::finish", "jump to a label never bound");
        // Offsets count from the end of the branch: a jump at 10 to a label at 30 gets 30 - 15 =
        // 15, and a backward jump gets a negative value kept as its low 16 bits. An unbound label
        // in a build without assertions yields offset 0.
        const int offset = (target < 0 ? start[i] + 5 : target) - (start[i] + 5);
        // Bytes 3 and 4 follow the code byte and the length field, and hold the offset
        // little-endian.
        encoded[i][3] = static_cast<char>(offset & 0xFF);
        encoded[i][4] = static_cast<char>((offset >> 8) & 0xFF);
    }

    QByteArray out;
    // The pool goes first; branch offsets are relative, so putting it in front leaves them valid.
    if (!pool.isEmpty()) {
        QByteArray payload;
        u16(payload, static_cast<unsigned>(pool.size()));
        for (const QString& s : pool) str(payload, s);
        u8(out, code::kConstantPool);
        u16(out, static_cast<unsigned>(payload.size()));
        out.append(payload);
    }
    for (const QByteArray& bytes : encoded) out.append(bytes);
    return out;
}

}  // namespace swfw
