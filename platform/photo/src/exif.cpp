/*
 * Reads a JPEG's EXIF orientation by walking its marker segments to the first APP1 Exif segment
 * and finding tag 0x0112 in IFD0 of the TIFF block inside it, and applies an orientation to a
 * picture. Any malformed, truncated or unexpected byte ends the search with 1, upright.
 */
#include "pm/photorender.h"

#include <QTransform>

#include <cstring>

namespace pm {
namespace {

// Reads a 16- or 32-bit number of the TIFF block in its byte order.
struct TiffReader {
    const unsigned char* data;
    qsizetype size;
    bool littleEndian;

    // Written as length <= size - offset so that offset + length cannot overflow.
    bool has(qsizetype offset, qsizetype length) const {
        return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
    }
    // No bounds check: callers confirm the bytes with has() first, and the header reads rely on
    // size being at least 8.
    unsigned u16(qsizetype offset) const {
        return littleEndian ? data[offset] | (data[offset + 1] << 8) : (data[offset] << 8) | data[offset + 1];
    }
    quint32 u32(qsizetype offset) const {
        const quint32 a = data[offset], b = data[offset + 1], c = data[offset + 2], d = data[offset + 3];
        return littleEndian ? a | (b << 8) | (c << 16) | (d << 24) : (a << 24) | (b << 16) | (c << 8) | d;
    }
};

// The orientation entry of IFD0 in a TIFF block, or 1.
int orientationInTiff(const unsigned char* tiff, qsizetype size) {
    // The TIFF header is eight bytes: byte order II or MM, the number 42, and the offset of IFD0
    // from the start of the block.
    if (size < 8) return 1;
    TiffReader reader{tiff, size, false};
    if (tiff[0] == 'I' && tiff[1] == 'I') reader.littleEndian = true;
    else if (!(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    if (reader.u16(2) != 42) return 1;
    const quint32 ifd = reader.u32(4);
    if (!reader.has(ifd, 2)) return 1;
    const unsigned count = reader.u16(ifd);
    for (unsigned i = 0; i < count; ++i) {
        // Each entry is 12 bytes after the two-byte count: tag, type, count, then a four-byte
        // value field whose first two bytes hold a SHORT.
        const qsizetype entry = ifd + 2 + 12 * qsizetype(i);
        if (!reader.has(entry, 12)) return 1;
        if (reader.u16(entry) != 0x0112) continue;
        const unsigned type = reader.u16(entry + 2);
        if (type != 3) return 1;  // SHORT
        const unsigned value = reader.u16(entry + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

}  // namespace

int exifOrientation(const QByteArray& jpegBytes) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpegBytes.constData());
    const qsizetype size = jpegBytes.size();
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 1;
    qsizetype pos = 2;
    // Walk the marker segments before the image data; Exif lives in APP1.
    while (pos + 4 <= size) {
        if (bytes[pos] != 0xFF) return 1;
        const unsigned marker = bytes[pos + 1];
        // 0xFF fill bytes may pad before a marker; skipping one lets the next byte be read as the
        // marker.
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;  // image data: no Exif before it
        const qsizetype length = (bytes[pos + 2] << 8) | bytes[pos + 3];
        // The length covers its own two bytes but not the marker: a length of 16 means 14 body
        // bytes at pos + 4 and the next marker at pos + 18.
        if (length < 2 || pos + 2 + length > size) return 1;
        const qsizetype body = pos + 4;
        const qsizetype bodySize = length - 2;
        if (marker == 0xE1 && bodySize >= 6 && std::memcmp(bytes + body, "Exif\0\0", 6) == 0)
            return orientationInTiff(bytes + body + 6, bodySize - 6);
        pos += 2 + length;
    }
    return 1;
}

// Orientation 3 is a half turn done as both mirrors; 5 and 7 add a horizontal mirror to a quarter
// turn. Other values return the picture as stored.
QImage applyExifOrientation(const QImage& stored, int orientation) {
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.mirrored(true, true);
    case 4:
        return stored.mirrored(false, true);
    case 5:
        return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return stored.transformed(QTransform().rotate(90));
    case 7:
        return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return stored.transformed(QTransform().rotate(270));
    default:
        return stored;
    }
}

}  // namespace pm
