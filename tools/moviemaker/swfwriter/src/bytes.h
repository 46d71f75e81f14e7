#pragma once
// Byte-level writing of SWF records (little-endian), and the bit writer.

#include "swfwriter/bitwriter.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace swfw::detail {

using swfw::BitWriter;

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
