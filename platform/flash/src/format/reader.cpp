/*
 * Implements Reader, a bounds-checked little-endian cursor over a byte range, plus small helpers
 * for colour transforms and blend modes. A failed read returns zero or an empty value, sets a
 * sticky overflow flag, and moves the cursor to the end. Callers can therefore read a whole record
 * and check overflow once. Bit fields are read most significant bit first from a one-byte buffer,
 * and every byte-level read drops any leftover bits.
 */
#include "swf/reader.h"

#include "swf/effects.h"

#include "pm/gbk.h"

#include <cmath>
#include <cstring>

namespace swf {

// Each channel is value × mult + add, clamped to 0–255 and truncated, so 200 with mult 1.5 gives
// 300, which is stored as 255.
Rgba ColorTransform::apply(Rgba c) const {
    auto channel = [](double value, double mult, double add) {
        const double v = value * mult + add;
        return static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v);
    };
    return {channel(c.r, rMult, rAdd), channel(c.g, gMult, gAdd), channel(c.b, bMult, bAdd), channel(c.a, aMult, aAdd)};
}

// Bytes inside the range are cast straight to BlendMode, so its enumerator values must match the
// codes; anything outside maps to Normal.
BlendMode blendModeFromByte(int value) {
    return value >= code::kBlendLayer && value <= code::kBlendHardLight ? static_cast<BlendMode>(value)
                                                                        : BlendMode::Normal;
}

// Every byte-level read goes through here, which drops the bit buffer. On a shortfall the cursor
// jumps to the end, so all later reads fail too.
bool Reader::need(size_t count) {
    bitCount_ = 0;
    if (pos_ <= size_ && count <= size_ - pos_) return true;
    overflow_ = true;
    pos_ = size_;
    return false;
}

uint8_t Reader::u8() {
    if (!need(1)) return 0;
    return data_[pos_++];
}

// Little-endian, so the bytes 0x34 0x12 give 0x1234.
uint16_t Reader::u16() {
    if (!need(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t Reader::u32() {
    if (!need(4)) return 0;
    const uint32_t v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
                       (static_cast<uint32_t>(data_[pos_ + 2]) << 16) | (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
}

// 8.8 fixed point, so 384 becomes 1.5; fixed16 is 16.16 in the same way.
double Reader::fixed8() { return s16() / 256.0; }
double Reader::fixed16() { return s32() / 65536.0; }

float Reader::f32() {
    const uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The high 32-bit word is read first, then the low word.
double Reader::f64() {
    const uint64_t high = u32();
    const uint64_t low = u32();
    const uint64_t bits = (high << 32) | low;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Stops at the terminator or at the end. Without a terminator, the bytes up to the end are still
// returned, but overflow is set.
QByteArray Reader::cstring() {
    bitCount_ = 0;
    const size_t start = pos_;
    while (pos_ < size_ && data_[pos_] != 0) ++pos_;
    QByteArray out(reinterpret_cast<const char*>(data_ + start), static_cast<qsizetype>(pos_ - start));
    if (pos_ < size_) ++pos_;  // the terminator
    else overflow_ = true;
    return out;
}

// Version 6 and later decode UTF-8; earlier movies go through the GBK decoder.
QString Reader::string(int swfVersion) {
    const QByteArray raw = cstring();
    return swfVersion >= 6 ? QString::fromUtf8(raw) : pm::fromGbk(raw);
}

QByteArray Reader::bytes(size_t count) {
    if (!need(count)) return {};
    QByteArray out(reinterpret_cast<const char*>(data_ + pos_), static_cast<qsizetype>(count));
    pos_ += count;
    return out;
}

void Reader::skip(size_t count) {
    if (need(count)) pos_ += count;
}

// Bits are taken from the most significant end of each byte; running out sets overflow and returns
// 0.
uint32_t Reader::ubits(int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
        if (bitCount_ == 0) {
            if (pos_ >= size_) {
                overflow_ = true;
                return 0;
            }
            bitBuffer_ = data_[pos_++];
            bitCount_ = 8;
        }
        --bitCount_;
        v = (v << 1) | ((bitBuffer_ >> bitCount_) & 1u);
    }
    return v;
}

int32_t Reader::sbits(int count) {
    if (count <= 0) return 0;
    const uint32_t v = ubits(count);
    if (count >= 32) return static_cast<int32_t>(v);
    const uint32_t sign = 1u << (count - 1);
    // Sign-extends a `count`-bit field: with 3 bits, 0b110 gives (6 ^ 4) − 4 = −2.
    return static_cast<int32_t>((v ^ sign) - sign);
}

double Reader::fbits(int count) { return sbits(count) / 65536.0; }

Rect Reader::rect() {
    align();
    const int n = static_cast<int>(ubits(5));
    Rect r;
    r.xMin = sbits(n);
    r.xMax = sbits(n);
    r.yMin = sbits(n);
    r.yMax = sbits(n);
    align();
    return r;
}

Matrix Reader::matrix() {
    align();
    Matrix m;
    if (ubits(1)) {
        const int n = static_cast<int>(ubits(5));
        m.a = fbits(n);
        m.d = fbits(n);
    }
    if (ubits(1)) {
        const int n = static_cast<int>(ubits(5));
        m.b = fbits(n);
        m.c = fbits(n);
    }
    // The translation is always present and stays in whole units, not fixed point.
    const int n = static_cast<int>(ubits(5));
    m.tx = sbits(n);
    m.ty = sbits(n);
    align();
    return m;
}

ColorTransform Reader::colorTransform(bool withAlpha) {
    align();
    ColorTransform t;
    const bool hasAdd = ubits(1);
    const bool hasMult = ubits(1);
    const int n = static_cast<int>(ubits(4));
    if (hasMult) {
        // Multipliers are 8.8 fixed point, with 256 meaning 1.0; add terms are used as they are.
        t.rMult = sbits(n) / 256.0;
        t.gMult = sbits(n) / 256.0;
        t.bMult = sbits(n) / 256.0;
        if (withAlpha) t.aMult = sbits(n) / 256.0;
    }
    if (hasAdd) {
        t.rAdd = sbits(n);
        t.gAdd = sbits(n);
        t.bAdd = sbits(n);
        if (withAlpha) t.aAdd = sbits(n);
    }
    align();
    return t;
}

Rgba Reader::rgb() {
    Rgba c;
    c.r = u8();
    c.g = u8();
    c.b = u8();
    return c;
}

Rgba Reader::rgba() {
    Rgba c = rgb();
    c.a = u8();
    return c;
}

// The parent moves past the sub-range. If fewer than `count` bytes remain, the sub-reader gets
// what is there and the parent is flagged, while the sub-reader itself starts without overflow.
Reader Reader::sub(size_t count) {
    bitCount_ = 0;
    const size_t available = remaining();
    const size_t n = count < available ? count : available;
    if (n < count) overflow_ = true;
    Reader r(data_ + pos_, n);
    pos_ += n;
    return r;
}

}  // namespace swf
