#pragma once
// A bounds-checked little-endian byte and bit reader over a SWF tag body.
// Reading past the end never touches memory outside the buffer: it returns
// zeros and sets the overflow flag, which parsers check once at the end of a
// record to refuse it.

#include "swf/types.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace swf {

class Reader {
public:
    Reader() = default;
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Reads `bytes` in place: they must outlive the reader, so a temporary
    // is refused.
    explicit Reader(const QByteArray& bytes)
        : data_(reinterpret_cast<const uint8_t*>(bytes.constData())), size_(static_cast<size_t>(bytes.size())) {}
    explicit Reader(QByteArray&&) = delete;

    // Byte-aligned reads (each first drops any partly read byte).
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int16_t s16() { return static_cast<int16_t>(u16()); }
    int32_t s32() { return static_cast<int32_t>(u32()); }
    double fixed8();   // 8.8 fixed point
    double fixed16();  // 16.16 fixed point
    float f32();
    double f64();  // the SWF/AVM1 double: two 32-bit halves, high word first
    // A zero-terminated string, decoded as UTF-8 (version >= 6) or as GBK
    // (earlier versions, the local code page of the movies we play).
    QString string(int swfVersion);
    // A zero-terminated string's raw bytes, without the terminator.
    QByteArray cstring();
    QByteArray bytes(size_t count);
    void skip(size_t count);

    // Bit reads (most significant bit first).
    uint32_t ubits(int count);
    int32_t sbits(int count);
    double fbits(int count);  // signed 16.16 fixed point in `count` bits
    void align() { bitCount_ = 0; }

    // Records.
    Rect rect();
    Matrix matrix();
    // CXFORM (alpha = false) or CXFORMWITHALPHA (alpha = true).
    ColorTransform colorTransform(bool withAlpha);
    Rgba rgb();
    Rgba rgba();

    size_t position() const { return pos_; }
    size_t size() const { return size_; }
    size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    bool atEnd() const { return pos_ >= size_; }
    const uint8_t* current() const { return data_ + (pos_ < size_ ? pos_ : size_); }
    // A reader over the next `count` bytes (fewer if the buffer ends first);
    // this reader skips them.
    Reader sub(size_t count);
    void seek(size_t position) {
        pos_ = position <= size_ ? position : size_;
        bitCount_ = 0;
    }
    // True once any read ran past the end.
    bool overflow() const { return overflow_; }

private:
    bool need(size_t count);
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    uint8_t bitBuffer_ = 0;
    int bitCount_ = 0;
    bool overflow_ = false;
};

}  // namespace swf
