#pragma once
// AVM1 bytecode through a small builder: pushes, the stack operations the
// movies need, any other action by its code, functions, labels with forward
// and backward jumps, and a constant pool that finish() builds from every
// string pushed (or strings inline, Strings::Inline). Jump offsets are
// resolved in finish(), so labels may be bound before or after the jumps to
// them. Every call returns the builder, so calls chain.
//
//   swfw::Actions a;
//   a.push("LRC_geci"); a.getVariable();   // value of LRC_geci on the stack
//   auto done = a.newLabel();
//   a.pushDuplicate().push("").equals2().ifTrue(done);
//   ...
//   a.bind(done);
//   timeline.doAction(a.finish());

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "swf/codes.h"

#include <cstdint>
#include <initializer_list>
#include <variant>
#include <vector>

namespace swfw {

// Clip properties by their AVM1 index (GetProperty / SetProperty).
enum class Property : int {
    X = swf::code::kPropertyX,
    Y = swf::code::kPropertyY,
    XScale = swf::code::kPropertyXScale,
    YScale = swf::code::kPropertyYScale,
    CurrentFrame = swf::code::kPropertyCurrentFrame,
    TotalFrames = swf::code::kPropertyTotalFrames,
    Alpha = swf::code::kPropertyAlpha,
    Visible = swf::code::kPropertyVisible,
    Width = swf::code::kPropertyWidth,
    Height = swf::code::kPropertyHeight,
    Rotation = swf::code::kPropertyRotation,
    Name = swf::code::kPropertyName,
};

class Actions {
public:
    struct Label {
        int index = -1;
    };

    // How pushed strings are written. Pooled: finish() puts every pushed
    // string into one constant pool and pushes its index. Inline: each push
    // carries its text (as SWF 4 reads it), and a pool, if any, is the one the
    // code declares with constantPool().
    enum class Strings { Pooled, Inline };

    // Values of a push with several values.
    struct Null {};
    struct Undefined {};
    struct Register {
        int index;
    };
    struct Constant {  // an entry of the pool declared with constantPool()
        int index;
    };
    using Value = std::variant<QString, const char*, double, int, bool, Null, Undefined, Register, Constant>;

    explicit Actions(Strings strings = Strings::Pooled) : strings_(strings) {}

    // Values on the stack, one Push action each.
    Actions& push(const QString& s);
    Actions& push(const char* s) { return push(QString::fromUtf8(s)); }
    Actions& push(double d);
    Actions& push(int i);
    Actions& push(bool b);
    Actions& pushNull();
    Actions& pushUndefined();
    Actions& pushRegister(int r);
    // Several values in one Push action, the first pushed first.
    Actions& push(std::initializer_list<Value> values);

    // Plain actions (one opcode each).
    Actions& getVariable();
    Actions& setVariable();
    Actions& getMember();
    Actions& setMember();
    Actions& getProperty();  // stack: target, index
    Actions& setProperty();  // stack: target, index, value
    Actions& callFunction();
    Actions& callMethod();
    Actions& add2();
    Actions& subtract();
    Actions& multiply();
    Actions& divide();
    Actions& modulo();
    Actions& equals2();
    Actions& less2();
    Actions& greater();
    Actions& logicalNot();
    Actions& stringAdd();
    Actions& stringEquals();
    Actions& stringExtract();  // stack: string, index (1-based), count
    Actions& toNumber();
    Actions& toString();
    Actions& pop();
    Actions& pushDuplicate();
    Actions& storeRegister(int r);
    Actions& play();
    Actions& stop();
    Actions& nextFrame();
    Actions& trace();
    Actions& returnValue();
    // Any action without a payload, by its code (swf::code::Action), also one
    // no player knows.
    Actions& op(int code);
    // Any action with a length field and `payload` as its body, written as
    // given (also a malformed one).
    Actions& action(int code, const QByteArray& payload);

    // Frame navigation: frame is 0-based.
    Actions& gotoFrame(int frame);
    Actions& gotoLabel(const QString& label);
    // Where the following timeline actions go ("" the clip of the code).
    Actions& setTarget(const QString& target);

    // GetURL with constant strings: fscommand ("FSCommand:" + command) and
    // plain links.
    Actions& getUrl(const QString& url, const QString& target);
    // GetURL2 on the stack's url and target. `loadTarget`: the target names a
    // clip (loadMovie / loadVariables into a clip) rather than a window or
    // level; `loadVariables`: read variables instead of a movie.
    Actions& getUrl2(bool loadTarget, bool loadVariables);

    // A constant pool of the code's own (with Strings::Inline), for pushes of
    // Constant values.
    Actions& constantPool(const QStringList& strings);

    // Functions: the body is another Actions' body(). DefineFunction2 keeps
    // its parameters in registers 1..n of `registers`, with `flags` (the
    // preload and suppress bits) as given.
    Actions& defineFunction(const QString& name, const QStringList& params, const QByteArray& body);
    Actions& defineFunction2(const QString& name, const QStringList& params, int registers, uint16_t flags,
                             const QByteArray& body);

    // Conveniences built from the above.
    Actions& fscommand(const QString& command, const QString& arguments = QString());
    Actions& loadMovie(const QString& url, const QString& targetClip);
    Actions& loadVariables(const QString& url, const QString& targetClip);
    // name = value (string or number) on the current timeline or a path.
    Actions& setVar(const QString& name, const QString& value);
    Actions& setVar(const QString& name, double value);

    Label newLabel();
    Actions& bind(Label label);
    Actions& jump(Label label);
    Actions& ifTrue(Label label);  // pops a condition

    // The DoAction body: constant pool, the actions, End.
    QByteArray finish() const;
    // The actions alone, strings inline, without a pool or End: the body of
    // a function.
    QByteArray body() const;

private:
    struct PushString {
        QString value;
    };
    using PushValue = std::variant<PushString, double, int, bool, Null, Undefined, Register, Constant>;
    struct Op {
        int code = 0;
        QByteArray payload;  // raw payload for codes >= 0x80 without pushes/jumps
        std::vector<PushValue> pushes;
        int label = -1;       // jump/if target
        int boundLabel = -1;  // a label bound at this position (code 0: no action)
    };
    Actions& op(int code, QByteArray payload);
    Actions& pushValue(PushValue value);  // one Push action with one value
    QByteArray encode(bool pooled) const;
    Strings strings_;
    std::vector<Op> ops_;
    int labels_ = 0;
};

}  // namespace swfw
