#pragma once
// A tiny byte-level SWF writer for tests: tags, sprites, placements, a solid
// rectangle shape, bound edit texts and an AVM1 assembler.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

namespace swfbuild {

class BitWriter {
public:
    void bits(uint32_t value, int count);
    void sbits(int32_t value, int count);
    QByteArray finish();  // pads the last byte

private:
    QByteArray bytes_;
    uint8_t current_ = 0;
    int used_ = 0;
};

// Bits needed for a signed value.
int signedBits(int32_t value);

QByteArray u16(int v);
QByteArray u32(uint32_t v);
QByteArray cstr(const QString& s);                                // UTF-8, zero-terminated
QByteArray rect(int xMin, int xMax, int yMin, int yMax);          // twips
QByteArray matrix(double scaleX, double scaleY, int tx, int ty);  // tx/ty in twips

QByteArray tag(int code, const QByteArray& body);
QByteArray showFrame();
QByteArray end();
QByteArray setBackground(uint8_t r, uint8_t g, uint8_t b);
QByteArray doAction(const QByteArray& actions);
QByteArray frameLabel(const QString& label);
QByteArray removeObject2(int depth);
QByteArray fileAttributes(bool as3);
QByteArray defineSprite(int id, const QByteArray& tags);  // tags should end with showFrame()/end()
// A solid rectangle from (0,0) to (w,h) twips.
QByteArray defineRect(int id, int w, int h, uint8_t r, uint8_t g, uint8_t b);
// A DefineEditText bound to `variable`, with optional first text.
QByteArray defineEditText(int id, int w, int h, const QString& variable, const QString& initialText = QString());

struct Place {
    int depth = 1;
    int characterId = 0;  // 0: none
    bool move = false;
    std::optional<QByteArray> matrix;  // from matrix()
    QString name;
    int clipDepth = 0;
    // CXFORMWITHALPHA multipliers (x256) and additions; empty: none
    std::optional<std::array<int, 8>> colorTransform;
    // clip actions: (event flags, actions)
    std::vector<std::pair<uint32_t, QByteArray>> clipActions;
};
QByteArray placeObject2(const Place& place, int swfVersion = 10);
// A plain placement of a character at a depth.
inline Place at(int depth, int characterId) {
    Place p;
    p.depth = depth;
    p.characterId = characterId;
    return p;
}

// The whole file. `compressed` writes CWS.
QByteArray movie(const QByteArray& tags, int version = 10, int widthPx = 100, int heightPx = 100, int frames = 1,
                 bool compressed = false, double rate = 25);

// ---- AVM1 ----------------------------------------------------------------

struct Null {};
struct Undefined {};
struct Reg {
    int index;
};
struct Const {
    int index;
};
using PushValue = std::variant<QString, const char*, double, int, bool, Null, Undefined, Reg, Const>;

class Actions {
public:
    Actions& op(uint8_t code);
    Actions& push(std::initializer_list<PushValue> values);
    Actions& trace() { return op(0x26); }
    Actions& getVariable() { return op(0x1C); }
    Actions& setVariable() { return op(0x1D); }
    Actions& play() { return op(0x06); }
    Actions& stop() { return op(0x07); }
    Actions& gotoFrame(int frame0);
    Actions& gotoLabel(const QString& label);
    Actions& getUrl(const QString& url, const QString& target);
    Actions& getUrl2(int flags);
    Actions& setTarget(const QString& target);
    Actions& constantPool(std::initializer_list<QString> strings);
    Actions& storeRegister(int index);
    Actions& jump(int16_t offset);
    Actions& ifTrue(int16_t offset);
    Actions& defineFunction(const QString& name, std::initializer_list<QString> params, const QByteArray& body);
    // DefineFunction2 with `registers` registers, parameters in registers 1..n.
    Actions& defineFunction2(const QString& name, std::initializer_list<QString> params, int registers, uint16_t flags,
                             const QByteArray& body);
    // The code so far, with no End action (for function bodies).
    QByteArray body() const { return bytes_; }
    // The code with its End action.
    QByteArray code() const { return bytes_ + QByteArray(1, '\0'); }
    // Traces a string.
    Actions& say(const QString& text) { return push({text}).trace(); }
    // Any action with a length field and `payload` as its body.
    Actions& action(uint8_t code, const QByteArray& payload);

private:
    QByteArray bytes_;
};

}  // namespace swfbuild
