#pragma once
// AVM1 bytecode through a small builder: pushes, the stack operations the
// movies need, labels with forward and backward jumps, and a constant pool
// that finish() builds from every string pushed. Jump offsets are resolved
// in finish(), so labels may be bound before or after the jumps to them.
//
//   swfw::Actions a;
//   a.push("LRC_geci"); a.getVariable();   // value of LRC_geci on the stack
//   auto done = a.newLabel();
//   a.dup(); a.push(""); a.equals2(); a.ifTrue(done);
//   ...
//   a.bind(done);
//   timeline.doAction(a.finish());

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace swfw {

// Clip properties by their AVM1 index (GetProperty / SetProperty).
enum class Property : int {
    X = 0,
    Y = 1,
    XScale = 2,
    YScale = 3,
    CurrentFrame = 4,
    TotalFrames = 5,
    Alpha = 6,
    Visible = 7,
    Width = 8,
    Height = 9,
    Rotation = 10,
    Name = 13,
};

class Actions {
public:
    struct Label {
        int index = -1;
    };

    // Values on the stack. Strings go through the constant pool.
    void push(const QString& s);
    void push(const char* s) { push(QString::fromUtf8(s)); }
    void push(double d);
    void push(int i);
    void push(bool b);
    void pushNull();
    void pushUndefined();
    void pushRegister(int r);

    // Plain actions (one opcode each).
    void getVariable();
    void setVariable();
    void getMember();
    void setMember();
    void getProperty();  // stack: target, index
    void setProperty();  // stack: target, index, value
    void callFunction();
    void callMethod();
    void add2();
    void subtract();
    void multiply();
    void divide();
    void modulo();
    void equals2();
    void less2();
    void greater();
    void logicalNot();
    void stringAdd();
    void stringEquals();
    void stringExtract();  // stack: string, index (1-based), count
    void toNumber();
    void toString();
    void pop();
    void pushDuplicate();
    void storeRegister(int r);
    void play();
    void stop();
    void nextFrame();
    void trace();

    // Frame navigation: frame is 0-based.
    void gotoFrame(int frame);

    // GetURL with constant strings: fscommand ("FSCommand:" + command) and
    // plain links.
    void getUrl(const QString& url, const QString& target);
    // GetURL2 on the stack's url and target. `loadTarget`: the target names a
    // clip (loadMovie / loadVariables into a clip) rather than a window or
    // level; `loadVariables`: read variables instead of a movie.
    void getUrl2(bool loadTarget, bool loadVariables);

    // Conveniences built from the above.
    void fscommand(const QString& command, const QString& arguments = QString());
    void loadMovie(const QString& url, const QString& targetClip);
    void loadVariables(const QString& url, const QString& targetClip);
    // name = value (string or number) on the current timeline or a path.
    void setVar(const QString& name, const QString& value);
    void setVar(const QString& name, double value);

    Label newLabel();
    void bind(Label label);
    void jump(Label label);
    void ifTrue(Label label);  // pops a condition

    // The DoAction body: constant pool, the actions, End.
    QByteArray finish() const;

private:
    struct PushString {
        QString value;
    };
    using PushValue = std::variant<PushString, double, int, bool, std::monostate /*null*/, std::nullptr_t /*undefined*/,
                                   uint8_t /*register*/>;
    struct Op {
        int code = 0;
        QByteArray payload;  // raw payload for codes >= 0x80 without pushes/jumps
        std::vector<PushValue> pushes;
        int label = -1;       // jump/if target
        int boundLabel = -1;  // a label bound at this position (code 0: no action)
    };
    void op(int code, QByteArray payload = {});
    void pushValue(PushValue value);  // one Push action with one value
    std::vector<Op> ops_;
    int labels_ = 0;
};

}  // namespace swfw
