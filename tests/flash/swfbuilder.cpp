/*
 * Encodes SWF structures as raw bytes for building test movies. BitWriter packs values into bytes
 * highest bit first. rect, matrix, shape records and colour transforms are written through it and
 * padded to a byte boundary, while whole integer fields go through the little-endian u16 and u32.
 * tag wraps a body in a short or long record header, and movie adds the stage rect, rate, frame
 * count and the FWS or CWS header. Actions appends AVM1 bytecode to one buffer, and each call
 * returns the object, so chained calls emit in program order.
 */
#include "swfbuilder.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace swfbuild {

// Writes the low `count` bits of value, highest first, and appends a byte each time 8 bits have
// gathered; bits(5,3) followed by bits(1,5) yields 0b10100001.
void BitWriter::bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        current_ = static_cast<uint8_t>((current_ << 1) | ((value >> i) & 1u));
        if (++used_ == 8) {
            bytes_.append(static_cast<char>(current_));
            current_ = 0;
            used_ = 0;
        }
    }
}

// Masks to `count` bits so a negative value keeps its two's-complement pattern in the field:
// sbits(-1, 3) writes 111.
void BitWriter::sbits(int32_t value, int count) {
    bits(static_cast<uint32_t>(value) & ((count >= 32) ? 0xFFFFFFFFu : ((1u << count) - 1)), count);
}

QByteArray BitWriter::finish() {
    // Pads the partial byte with zero bits; the bytes stay in the writer, so later writes would
    // append after them.
    if (used_ > 0) bits(0, 8 - used_);
    return bytes_;
}

// Smallest n in 1..32 with -2^(n-1) <= value < 2^(n-1): 0 and -1 need 1, 1 needs 2, and 2000 needs
// 12.
int signedBits(int32_t value) {
    int n = 1;
    while (n < 32 && (value < -(1 << (n - 1)) || value >= (1 << (n - 1)))) ++n;
    return n;
}

QByteArray u16(int v) {
    // The value is truncated to 16 bits, so a negative v is written as its two's complement.
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(v), b.data());
    return b;
}

QByteArray u32(uint32_t v) {
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

QByteArray cstr(const QString& s) { return s.toUtf8() + QByteArray(1, '\0'); }

QByteArray rect(int xMin, int xMax, int yMin, int yMax) {
    // All four fields share the widest needed width, stored in 5 bits; rect(0,2000,0,2000) uses
    // n=12, 53 bits, padded to 7 bytes.
    int n = std::max({signedBits(xMin), signedBits(xMax), signedBits(yMin), signedBits(yMax)});
    BitWriter w;
    w.bits(static_cast<uint32_t>(n), 5);
    w.sbits(xMin, n);
    w.sbits(xMax, n);
    w.sbits(yMin, n);
    w.sbits(yMax, n);
    return w.finish();
}

QByteArray matrix(double scaleX, double scaleY, int tx, int ty) {
    BitWriter w;
    // Scales are 16.16 fixed point (0.5 becomes 32768), and the whole scale block is left out when
    // both are 1; the translation block is always written.
    const bool scaled = scaleX != 1 || scaleY != 1;
    w.bits(scaled ? 1 : 0, 1);
    if (scaled) {
        const int32_t sx = static_cast<int32_t>(std::lround(scaleX * 65536));
        const int32_t sy = static_cast<int32_t>(std::lround(scaleY * 65536));
        const int n = std::max(signedBits(sx), signedBits(sy));
        w.bits(static_cast<uint32_t>(n), 5);
        w.sbits(sx, n);
        w.sbits(sy, n);
    }
    w.bits(0, 1);  // no rotation
    const int n = std::max(signedBits(tx), signedBits(ty));
    w.bits(static_cast<uint32_t>(n), 5);
    w.sbits(tx, n);
    w.sbits(ty, n);
    return w.finish();
}

QByteArray tag(int code, const QByteArray& body) {
    // A body under 63 bytes puts its length in the low 6 bits; 63 marks a long header with a
    // 32-bit length. showFrame() gives bytes 40 00.
    if (body.size() < 63) return u16((code << 6) | static_cast<int>(body.size())) + body;
    return u16((code << 6) | 63) + u32(static_cast<uint32_t>(body.size())) + body;
}

QByteArray showFrame() { return tag(1, {}); }
QByteArray end() { return tag(0, {}); }
QByteArray setBackground(uint8_t r, uint8_t g, uint8_t b) {
    QByteArray body;
    body.append(static_cast<char>(r)).append(static_cast<char>(g)).append(static_cast<char>(b));
    return tag(9, body);
}
QByteArray doAction(const QByteArray& actions) { return tag(12, actions); }
QByteArray frameLabel(const QString& label) { return tag(43, cstr(label)); }
QByteArray removeObject2(int depth) { return tag(28, u16(depth)); }
// 0x08 is the FileAttributes bit that marks ActionScript 3.
QByteArray fileAttributes(bool as3) { return tag(69, u32(as3 ? 0x08 : 0)); }
QByteArray defineSprite(int id, const QByteArray& tags) {
    int frames = 0;
    // Count ShowFrame tags only roughly: the player ignores the declared count.
    (void)frames;
    // The sprite's frame count is always written as 1, whatever tags holds.
    return tag(39, u16(id) + u16(1) + tags);
}

QByteArray defineRect(int id, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    QByteArray body = u16(id) + rect(0, w, 0, h);
    body.append('\x01');  // one fill style
    body.append('\x00');  // solid
    body.append(static_cast<char>(r)).append(static_cast<char>(g)).append(static_cast<char>(b));
    body.append('\x00');  // no line styles
    body.append('\x10');  // 1 fill bit, 0 line bits
    BitWriter bits;
    bits.bits(0b000101, 6);  // style change: fill style 1, move to
    // Move deltas are 1 bit wide, both 0: the path starts at the origin.
    bits.bits(1, 5);
    bits.sbits(0, 1);
    bits.sbits(0, 1);
    bits.bits(1, 1);  // fill style 1 = 1
    // Each edge is straight with the general-line flag; the width is stored as n-2 in 4 bits, with
    // a minimum of 2, so dx=2000 uses n=12 and stores 10.
    auto line = [&](int dx, int dy) {
        const int n = std::max({signedBits(dx), signedBits(dy), 2});
        bits.bits(1, 1);  // edge
        bits.bits(1, 1);  // straight
        bits.bits(static_cast<uint32_t>(n - 2), 4);
        bits.bits(1, 1);  // general line
        bits.sbits(dx, n);
        bits.sbits(dy, n);
    };
    // The four edges add up to zero, so the outline closes back at the origin.
    line(w, 0);
    line(0, h);
    line(-w, 0);
    line(0, -h);
    // Six zero bits form a non-edge record with no flags set, which ends the shape.
    bits.bits(0, 6);  // end
    body += bits.finish();
    return tag(2, body);
}

QByteArray defineEditText(int id, int w, int h, const QString& variable, const QString& initialText) {
    QByteArray body = u16(id) + rect(0, w, 0, h);
    uint8_t f1 = 0x08 | 0x04;  // read only, text colour
    // HasText is set only when there is initial text, and the text is then written after the
    // variable name.
    if (!initialText.isEmpty()) f1 |= 0x80;
    body.append(static_cast<char>(f1));
    body.append('\x00');
    body.append(QByteArray("\x00\x00\x00\xff", 4));  // black
    body += cstr(variable);
    if (!initialText.isEmpty()) body += cstr(initialText);
    return tag(37, body);
}

QByteArray placeObject2(const Place& p, int swfVersion) {
    // Each optional field raises its flag bit and is then written in the same order; a characterId
    // or clipDepth of 0 counts as absent.
    uint8_t flags = 0;
    if (p.move) flags |= 0x01;
    if (p.characterId) flags |= 0x02;
    if (p.matrix) flags |= 0x04;
    if (p.colorTransform) flags |= 0x08;
    if (!p.name.isEmpty()) flags |= 0x20;
    if (p.clipDepth) flags |= 0x40;
    if (!p.clipActions.empty()) flags |= 0x80;
    QByteArray body(1, static_cast<char>(flags));
    body += u16(p.depth);
    if (p.characterId) body += u16(p.characterId);
    if (p.matrix) body += *p.matrix;
    if (p.colorTransform) {
        const auto& c = *p.colorTransform;
        // Add and mult terms are both present, and they share one width taken from the widest of
        // the eight values, stored in 4 bits.
        int n = 1;
        for (int v : c) n = std::max(n, signedBits(v));
        BitWriter w;
        w.bits(1, 1);  // add
        w.bits(1, 1);  // mult
        w.bits(static_cast<uint32_t>(n), 4);
        for (int v : c) w.sbits(v, n);
        body += w.finish();
    }
    if (!p.name.isEmpty()) body += cstr(p.name);
    if (p.clipDepth) body += u16(p.clipDepth);
    if (!p.clipActions.empty()) {
        // Event fields are 32-bit from version 6 and 16-bit before. The list is a reserved zero,
        // the union of all events, each record with its flags, a u32 code length and the code, and
        // finally a zero flags field.
        const bool wide = swfVersion >= 6;
        auto flagsField = [&](uint32_t v) { return wide ? u32(v) : u16(static_cast<int>(v)); };
        uint32_t all = 0;
        for (const auto& [events, code] : p.clipActions) all |= events;
        body += u16(0) + flagsField(all);
        for (const auto& [events, code] : p.clipActions)
            body += flagsField(events) + u32(static_cast<uint32_t>(code.size())) + code;
        body += flagsField(0);
    }
    return tag(26, body);
}

QByteArray movie(const QByteArray& tags, int version, int widthPx, int heightPx, int frames, bool compressed,
                 double rate) {
    // Pixels become twips (×20), and the rate is 8.8 fixed point, so 25 becomes 6400.
    QByteArray body = rect(0, widthPx * 20, 0, heightPx * 20);
    body += u16(static_cast<int>(std::lround(rate * 256)));
    body += u16(frames);
    body += tags;
    // The length counts the 8-byte header plus the uncompressed body, even when the body is
    // compressed.
    const uint32_t length = static_cast<uint32_t>(body.size() + 8);
    QByteArray header = compressed ? QByteArray("CWS") : QByteArray("FWS");
    header.append(static_cast<char>(version));
    header += u32(length);
    if (!compressed) return header + body;
    // The buffer is sized by compressBound, then shrunk to the size compress reports.
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    QByteArray packed(static_cast<qsizetype>(size), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.constData()),
             static_cast<uLong>(body.size()));
    packed.resize(static_cast<qsizetype>(size));
    return header + packed;
}

// ---- AVM1 ------------------------------------------------------------------

Actions& Actions::action(uint8_t code, const QByteArray& payload) {
    bytes_.append(static_cast<char>(code));
    // Codes from 0x80 up carry a u16 length and the payload; for lower codes the payload is
    // ignored.
    if (code >= 0x80) bytes_ += u16(static_cast<int>(payload.size())) + payload;
    return *this;
}

Actions& Actions::op(uint8_t code) { return action(code, {}); }

// Every value goes into one Push action, each with a type byte: 0 string, 6 double, 7 int, 5 bool,
// 2 null, 3 undefined, 4 register, 8 constant index.
Actions& Actions::push(std::initializer_list<PushValue> values) {
    QByteArray payload;
    for (const PushValue& v : values) {
        if (const auto* s = std::get_if<QString>(&v)) payload += QByteArray(1, '\0') + cstr(*s);
        else if (const auto* c = std::get_if<const char*>(&v))
            payload += QByteArray(1, '\0') + cstr(QString::fromUtf8(*c));
        else if (const auto* d = std::get_if<double>(&v)) {
            uint64_t bits;
            std::memcpy(&bits, d, 8);
            // A double is written as its high 32 bits, then its low 32 bits, each little-endian:
            // 1.0 becomes 00 00 F0 3F 00 00 00 00.
            payload +=
                QByteArray(1, '\x06') + u32(static_cast<uint32_t>(bits >> 32)) + u32(static_cast<uint32_t>(bits));
        } else if (const auto* i = std::get_if<int>(&v))
            payload += QByteArray(1, '\x07') + u32(static_cast<uint32_t>(*i));
        else if (const auto* b = std::get_if<bool>(&v))
            payload += QByteArray(1, '\x05') + QByteArray(1, *b ? '\x01' : '\x00');
        else if (std::holds_alternative<Null>(v)) payload += QByteArray(1, '\x02');
        else if (std::holds_alternative<Undefined>(v)) payload += QByteArray(1, '\x03');
        else if (const auto* r = std::get_if<Reg>(&v))
            payload += QByteArray(1, '\x04') + QByteArray(1, static_cast<char>(r->index));
        else if (const auto* k = std::get_if<Const>(&v))
            payload += QByteArray(1, '\x08') + QByteArray(1, static_cast<char>(k->index));
    }
    return action(0x96, payload);
}

Actions& Actions::gotoFrame(int frame0) { return action(0x81, u16(frame0)); }
Actions& Actions::gotoLabel(const QString& label) { return action(0x8C, cstr(label)); }
Actions& Actions::getUrl(const QString& url, const QString& target) { return action(0x83, cstr(url) + cstr(target)); }
Actions& Actions::getUrl2(int flags) { return action(0x9A, QByteArray(1, static_cast<char>(flags))); }
Actions& Actions::setTarget(const QString& target) { return action(0x8B, cstr(target)); }
Actions& Actions::constantPool(std::initializer_list<QString> strings) {
    QByteArray payload = u16(static_cast<int>(strings.size()));
    for (const QString& s : strings) payload += cstr(s);
    return action(0x88, payload);
}
Actions& Actions::storeRegister(int index) { return action(0x87, QByteArray(1, static_cast<char>(index))); }
// Offsets are written as given; the assembler computes no jump targets.
Actions& Actions::jump(int16_t offset) { return action(0x99, u16(offset)); }
Actions& Actions::ifTrue(int16_t offset) { return action(0x9D, u16(offset)); }

Actions& Actions::defineFunction(const QString& name, std::initializer_list<QString> params, const QByteArray& body) {
    QByteArray payload = cstr(name) + u16(static_cast<int>(params.size()));
    for (const QString& p : params) payload += cstr(p);
    payload += u16(static_cast<int>(body.size()));
    // The payload ends with the body's size, and the body is appended after the action, outside
    // its length field.
    action(0x9B, payload);
    bytes_ += body;
    return *this;
}

Actions& Actions::defineFunction2(const QString& name, std::initializer_list<QString> params, int registers,
                                  uint16_t flags, const QByteArray& body) {
    QByteArray payload = cstr(name) + u16(static_cast<int>(params.size()));
    payload.append(static_cast<char>(registers));
    payload += u16(flags);
    int reg = 1;
    // Parameters are bound to registers 1, 2 and so on in order, each register number taking one
    // byte.
    for (const QString& p : params) payload += QByteArray(1, static_cast<char>(reg++)) + cstr(p);
    payload += u16(static_cast<int>(body.size()));
    action(0x8E, payload);
    bytes_ += body;
    return *this;
}

}  // namespace swfbuild
