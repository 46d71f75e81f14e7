/*
 * Packs fields most-significant bit first into a byte array: ub, sb and fb append bits, align
 * zero-pads the partial byte, and take returns the bytes and empties the writer. The static
 * helpers give the bit counts that callers pass in.
 */
#pragma once
// Bit fields of SWF records: most-significant bit first, padded to whole
// bytes (shape records, rectangles, matrices, glyph entries).

#include <QByteArray>

#include <cmath>
#include <cstdint>

namespace swfw {

class BitWriter {
public:
    void ub(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) bit((value >> i) & 1u);
    }
    // Masking keeps the low bits of two's complement, so -3 in 4 bits is 1101.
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
        // Adds one sign bit, and ~v folds negatives, so -4 needs 3 bits and 4 needs 4.
        return bitsUnsigned(static_cast<uint32_t>(v < 0 ? ~v : v)) + 1;
    }

private:
    // A shift by 32 is undefined, so 32 or more bits takes the full mask.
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

}  // namespace swfw
