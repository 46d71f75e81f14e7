/*
 * Packs values into a byte array, either as bit fields through BitWriter (most significant bit
 * first) or as whole little-endian bytes through the free functions. Bit fields fill the current
 * byte from its top bit down, and each full byte moves into bytes_. take() pads the last partial
 * byte with zero bits, hands the bytes out and leaves the writer empty, so it can be reused.
 */
#pragma once
// Bit-level and byte-level writing of SWF records (little-endian bytes,
// most-significant-bit-first bit fields).

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace swfw::detail {

class BitWriter {
public:
    void ub(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) bit((value >> i) & 1u);
    }
    // The value is masked to its low bits, so the two's-complement pattern survives: -5 in 4 bits
    // is written as 1011.
    void sb(int32_t value, int bits) { ub(static_cast<uint32_t>(value) & mask(bits), bits); }
    // 16.16 fixed point, signed.
    void fb(double value, int bits) { sb(toFixed(value), bits); }
    void align() {
        if (used_) {
            bytes_.append(static_cast<char>(current_));
            current_ = 0;
            used_ = 0;
        }
    }
    QByteArray take() {
        align();
        QByteArray out = bytes_;
        bytes_.clear();
        return out;
    }

    // 16.16 conversion with rounding: 1.5 becomes 98304.
    static int32_t toFixed(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }
    static int bitsUnsigned(uint32_t v) {
        int n = 0;
        while (v) {
            ++n;
            v >>= 1;
        }
        return n;
    }
    static int bitsSigned(int32_t v) {
        if (v == 0) return 1;
        // A negative value counts the bits of its complement, plus one for the sign: -5 gives
        // ~(-5) = 4, which is 3 bits, so 4 in all. Zero still takes one bit.
        return bitsUnsigned(static_cast<uint32_t>(v < 0 ? ~v : v)) + 1;
    }

private:
    // Shifting a 32-bit 1 by 32 is undefined, so the full width is handled on its own.
    static uint32_t mask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u); }
    void bit(uint32_t b) {
        current_ = static_cast<uint8_t>(current_ | (b << (7 - used_)));
        if (++used_ == 8) {
            bytes_.append(static_cast<char>(current_));
            current_ = 0;
            used_ = 0;
        }
    }
    QByteArray bytes_;
    uint8_t current_ = 0;
    int used_ = 0;
};

inline void u8(QByteArray& out, unsigned v) { out.append(static_cast<char>(v & 0xFF)); }
inline void u16(QByteArray& out, unsigned v) {
    u8(out, v);
    u8(out, v >> 8);
}
inline void u32(QByteArray& out, uint32_t v) {
    u16(out, v & 0xFFFF);
    u16(out, v >> 16);
}
inline void f64(QByteArray& out, double v) {
    // SWF doubles: the two 32-bit halves swapped, each little-endian.
    uint64_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    u32(out, static_cast<uint32_t>(bits >> 32));
    u32(out, static_cast<uint32_t>(bits));
}
// A UTF-8 string with its terminating zero.
inline void str(QByteArray& out, const QString& s) {
    out.append(s.toUtf8());
    out.append('\0');
}
inline int32_t twips(double pixels) { return static_cast<int32_t>(std::lround(pixels * 20.0)); }

}  // namespace swfw::detail
