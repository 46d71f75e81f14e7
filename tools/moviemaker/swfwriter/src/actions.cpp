#include "swfwriter/actions.h"

#include "swf/codes.h"

#include "bitwriter.h"

#include <QHash>
#include <QStringList>

namespace swfw {

namespace code = swf::code;

using namespace detail;

namespace {
constexpr int kBindMarker = -1;
}

void Actions::op(int code, QByteArray payload) {
    Op o;
    o.code = code;
    o.payload = std::move(payload);
    ops_.push_back(std::move(o));
}

void Actions::pushValue(PushValue value) {
    Op o;
    o.code = code::kPush;
    o.pushes.push_back(std::move(value));
    ops_.push_back(std::move(o));
}

void Actions::push(const QString& s) { pushValue(PushString{s}); }
void Actions::push(double d) { pushValue(d); }
void Actions::push(int i) { pushValue(i); }
void Actions::push(bool b) { pushValue(b); }
void Actions::pushNull() { pushValue(std::monostate{}); }
void Actions::pushUndefined() { pushValue(nullptr); }
void Actions::pushRegister(int r) { pushValue(static_cast<uint8_t>(r)); }

void Actions::getVariable() { op(code::kGetVariable); }
void Actions::setVariable() { op(code::kSetVariable); }
void Actions::getMember() { op(code::kGetMember); }
void Actions::setMember() { op(code::kSetMember); }
void Actions::getProperty() { op(code::kGetProperty); }
void Actions::setProperty() { op(code::kSetProperty); }
void Actions::callFunction() { op(code::kCallFunction); }
void Actions::callMethod() { op(code::kCallMethod); }
void Actions::add2() { op(code::kAdd2); }
void Actions::subtract() { op(code::kSubtract); }
void Actions::multiply() { op(code::kMultiply); }
void Actions::divide() { op(code::kDivide); }
void Actions::modulo() { op(code::kModulo); }
void Actions::equals2() { op(code::kEquals2); }
void Actions::less2() { op(code::kLess2); }
void Actions::greater() { op(code::kGreater); }
void Actions::logicalNot() { op(code::kNot); }
void Actions::stringAdd() { op(code::kStringAdd); }
void Actions::stringEquals() { op(code::kStringEquals); }
void Actions::stringExtract() { op(code::kStringExtract); }
void Actions::toNumber() { op(code::kToNumber); }
void Actions::toString() { op(code::kToString); }
void Actions::pop() { op(code::kPop); }
void Actions::pushDuplicate() { op(code::kPushDuplicate); }
void Actions::play() { op(code::kPlay); }
void Actions::stop() { op(code::kStop); }
void Actions::nextFrame() { op(code::kNextFrame); }
void Actions::trace() { op(code::kTrace); }

void Actions::storeRegister(int r) {
    QByteArray p;
    u8(p, static_cast<unsigned>(r));
    op(code::kStoreRegister, p);
}

void Actions::gotoFrame(int frame) {
    QByteArray p;
    u16(p, static_cast<unsigned>(frame));
    op(code::kGotoFrame, p);
}

void Actions::getUrl(const QString& url, const QString& target) {
    QByteArray p;
    str(p, url);
    str(p, target);
    op(code::kGetUrl, p);
}

void Actions::getUrl2(bool loadTarget, bool loadVariables) {
    // Flash players read the flags as: bit 7 load variables, bit 6 the target
    // is a clip, bits 1-0 the send method (here 0: none).
    QByteArray p;
    u8(p, (loadVariables ? 0x80 : 0) | (loadTarget ? 0x40 : 0));
    op(code::kGetUrl2, p);
}

void Actions::fscommand(const QString& command, const QString& arguments) {
    getUrl(QStringLiteral("FSCommand:") + command, arguments);
}

void Actions::loadMovie(const QString& url, const QString& targetClip) {
    push(url);
    push(targetClip);
    getUrl2(true, false);
}

void Actions::loadVariables(const QString& url, const QString& targetClip) {
    push(url);
    push(targetClip);
    getUrl2(true, true);
}

void Actions::setVar(const QString& name, const QString& value) {
    push(name);
    push(value);
    setVariable();
}

void Actions::setVar(const QString& name, double value) {
    push(name);
    push(value);
    setVariable();
}

Actions::Label Actions::newLabel() { return Label{labels_++}; }

void Actions::bind(Label label) {
    Op o;
    o.code = kBindMarker;
    o.boundLabel = label.index;
    ops_.push_back(std::move(o));
}

void Actions::jump(Label label) {
    Op o;
    o.code = code::kJump;
    o.label = label.index;
    ops_.push_back(std::move(o));
}

void Actions::ifTrue(Label label) {
    Op o;
    o.code = code::kIf;
    o.label = label.index;
    ops_.push_back(std::move(o));
}

QByteArray Actions::finish() const {
    // The constant pool: every pushed string, in order of first use, while the
    // pool's payload fits its 16-bit length.
    QStringList pool;
    QHash<QString, int> poolIndex;
    int poolBytes = 2;
    for (const Op& o : ops_)
        for (const PushValue& v : o.pushes)
            if (const auto* s = std::get_if<PushString>(&v)) {
                if (poolIndex.contains(s->value)) continue;
                const int size = static_cast<int>(s->value.toUtf8().size()) + 1;
                if (poolBytes + size > 0xFFFF || pool.size() >= 0xFFFF) continue;
                poolIndex.insert(s->value, static_cast<int>(pool.size()));
                pool.append(s->value);
                poolBytes += size;
            }

    // Encode every action; jumps get a placeholder offset.
    std::vector<QByteArray> encoded(ops_.size());
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        const Op& o = ops_[i];
        if (o.code == kBindMarker) continue;
        QByteArray payload = o.payload;
        if (o.code == code::kPush) {
            payload.clear();
            for (const PushValue& v : o.pushes) {
                if (const auto* s = std::get_if<PushString>(&v)) {
                    const auto it = poolIndex.constFind(s->value);
                    if (it == poolIndex.cend()) {
                        u8(payload, 0);
                        str(payload, s->value);
                    } else if (*it < 256) {
                        u8(payload, 8);
                        u8(payload, static_cast<unsigned>(*it));
                    } else {
                        u8(payload, 9);
                        u16(payload, static_cast<unsigned>(*it));
                    }
                } else if (const auto* d = std::get_if<double>(&v)) {
                    u8(payload, 6);
                    f64(payload, *d);
                } else if (const auto* n = std::get_if<int>(&v)) {
                    u8(payload, 7);
                    u32(payload, static_cast<uint32_t>(*n));
                } else if (const auto* b = std::get_if<bool>(&v)) {
                    u8(payload, 5);
                    u8(payload, *b ? 1 : 0);
                } else if (std::holds_alternative<std::monostate>(v)) {
                    u8(payload, 2);
                } else if (std::holds_alternative<std::nullptr_t>(v)) {
                    u8(payload, 3);
                } else {
                    u8(payload, 4);
                    u8(payload, std::get<uint8_t>(v));
                }
            }
        } else if (o.label >= 0) {
            payload = QByteArray(2, '\0');
        }
        QByteArray bytes;
        u8(bytes, static_cast<unsigned>(o.code));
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
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        start[i] = pos;
        if (ops_[i].code == kBindMarker) labelAt[static_cast<std::size_t>(ops_[i].boundLabel)] = pos;
        pos += static_cast<int>(encoded[i].size());
    }
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        if (ops_[i].label < 0) continue;
        const int target = labelAt[static_cast<std::size_t>(ops_[i].label)];
        Q_ASSERT_X(target >= 0, "Actions::finish", "jump to a label never bound");
        const int offset = (target < 0 ? start[i] + 5 : target) - (start[i] + 5);
        encoded[i][3] = static_cast<char>(offset & 0xFF);
        encoded[i][4] = static_cast<char>((offset >> 8) & 0xFF);
    }

    QByteArray out;
    if (!pool.isEmpty()) {
        QByteArray payload;
        u16(payload, static_cast<unsigned>(pool.size()));
        for (const QString& s : pool) str(payload, s);
        u8(out, code::kConstantPool);
        u16(out, static_cast<unsigned>(payload.size()));
        out.append(payload);
    }
    for (const QByteArray& bytes : encoded) out.append(bytes);
    u8(out, 0);  // End
    return out;
}

}  // namespace swfw
