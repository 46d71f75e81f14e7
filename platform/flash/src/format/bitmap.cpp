// Bitmap definition tags: DefineBits with the shared JPEG tables,
// DefineBitsJPEG2/3 (JPEG, PNG or GIF data, JPEG3 with a zlib alpha plane) and
// DefineBitsLossless 1/2 (colour-mapped, 15-bit and 32-bit pixels).

#include "format/tagparsers.h"

#include "swf/codes.h"

#include "pm/jpegcodec.h"

#include <QBuffer>
#include <QImageReader>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace swf {

namespace {

// Inflates zlib data into exactly `expected` bytes. Never allocates more than
// that, whatever the stream claims.
pm::Result<QByteArray> inflateExactly(const uint8_t* data, size_t size, size_t expected) {
    // The output has exactly `expected` bytes and inflate writes only there, so a stream that
    // holds more stops at the buffer's end instead of growing it; bytes past `expected` are never
    // read.
    QByteArray out(static_cast<qsizetype>(expected), Qt::Uninitialized);
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) return pm::makeError(QStringLiteral("zlib cannot start"));
    zs.next_in = const_cast<Bytef*>(data);
    // uInt is 32 bits wide, so input longer than UINT32_MAX bytes is cut to that count.
    zs.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(expected);
    // A single Z_FINISH call: Z_OK or Z_BUF_ERROR mean either the buffer filled before the stream
    // ended, which is accepted, or the input ran out, which the length check below catches.
    const int rc = inflate(&zs, Z_FINISH);
    const size_t produced = expected - zs.avail_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR)
        return pm::makeError(QStringLiteral("corrupt zlib data"));
    // A stream that ends early fails here: with expected 12 and 10 bytes inflated, avail_out is 2,
    // produced is 10, and the result is an error.
    if (produced < expected) return pm::makeError(QStringLiteral("zlib data is too short"));
    return out;
}

bool startsWith(const QByteArray& data, const char* magic, int length) {
    return data.size() >= length && std::memcmp(data.constData(), magic, static_cast<size_t>(length)) == 0;
}

// Removes the erroneous header FF D9 FF D8 that some encoders put at the
// start of a JPEG stream (an end-of-image marker before the real start).
QByteArray stripErroneousHeader(QByteArray data) {
    while (startsWith(data, "\xFF\xD9\xFF\xD8", 4)) data.remove(0, 4);
    return data;
}

// Chooses the decoder by magic bytes, with JPEG tried first. It reads the size from the header and
// checks it before decoding, so an oversized picture is refused before its pixels are allocated.
// Every result is premultiplied ARGB32, the same format as the lossless path.
pm::Result<QImage> decodePicture(const QByteArray& data) {
    if (startsWith(data, "\xFF\xD8", 2)) {
        auto size = pm::jpegSize(data);
        if (!size) return pm::makeError(size.error());
        if (static_cast<qint64>(size->width()) * size->height() > kMaxBitmapPixels)
            return pm::makeError(QStringLiteral("picture too large"));
        auto image = pm::decodeJpeg(data);
        if (!image) return pm::makeError(image.error());
        return image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Any data that is not JPEG, PNG or GIF fails here, including empty data.
    const char* format = startsWith(data, "\x89PNG", 4) ? "PNG" : startsWith(data, "GIF8", 4) ? "GIF" : nullptr;
    if (!format) return pm::makeError(QStringLiteral("unknown picture format"));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() > kMaxBitmapPixels)
        return pm::makeError(QStringLiteral("picture too large or unreadable"));
    QImage image = reader.read();
    if (image.isNull()) return pm::makeError(reader.errorString());
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Joins the JPEGTables data (its end marker dropped) and a DefineBits image
// stream (its start marker dropped) into one decodable JPEG.
QByteArray joinJpegTables(QByteArray tables, QByteArray image) {
    // Example: tables FF D8 <tables> FF D9 and image FF D8 <image> FF D9 join as FF D8 <tables>
    // <image> FF D9. Tables shorter than 4 bytes cannot hold both markers, so the image is used
    // alone; this includes a movie that has no JPEGTables tag.
    tables = stripErroneousHeader(tables);
    image = stripErroneousHeader(image);
    if (tables.size() < 4) return image;
    if (tables.endsWith("\xFF\xD9")) tables.chop(2);
    if (startsWith(image, "\xFF\xD8", 2)) image.remove(0, 2);
    return tables + image;
}

pm::Result<QImage> decodeLossless(Reader& in, bool withAlpha) {
    // The header is one format byte, then width and height; the pixel data after it is
    // zlib-compressed to the end of the tag.
    const int format = in.u8();
    const int width = in.u16();
    const int height = in.u16();
    if (in.overflow()) return pm::makeError(QStringLiteral("truncated header"));
    if (width == 0 || height == 0) return pm::makeError(QStringLiteral("empty bitmap"));
    if (static_cast<qint64>(width) * height > kMaxBitmapPixels)
        return pm::makeError(QStringLiteral("bitmap of %1 x %2 is too large").arg(width).arg(height));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return pm::makeError(QStringLiteral("out of memory"));
    if (format == code::kLosslessColorMapped) {
        // The stored byte is the colour count minus one, so 1..256 colours. This is why every
        // pixel byte indexes inside the 256-entry table.
        const int colours = in.u8() + 1;
        if (in.overflow()) return pm::makeError(QStringLiteral("truncated header"));
        // Rows of indices are padded to a multiple of 4 bytes. Example: width 5 gives stride 8, so
        // 16 Lossless colours at height 2 inflate 48 + 16 = 64 bytes.
        const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t(3);
        const size_t tableBytes = static_cast<size_t>(colours) * (withAlpha ? 4 : 3);
        auto raw = inflateExactly(in.current(), in.remaining(), tableBytes + stride * height);
        if (!raw) return pm::makeError(raw.error());
        const auto* bytes = reinterpret_cast<const uint8_t*>(raw->constData());
        QRgb table[256];
        // Entries past the colour count stay 0, so an index beyond the table draws transparent.
        std::fill(std::begin(table), std::end(table), 0u);
        for (int i = 0; i < colours; ++i) {
            const uint8_t* p = bytes + i * (withAlpha ? 4 : 3);
            // Lossless2 colour tables are premultiplied RGBA already.
            table[i] = withAlpha ? qRgba(p[0], p[1], p[2], p[3]) : qRgb(p[0], p[1], p[2]);
        }
        const uint8_t* pixels = bytes + tableBytes;
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const uint8_t* row = pixels + stride * y;
            for (int x = 0; x < width; ++x) line[x] = table[row[x]];
        }
    } else if (format == code::kLosslessRgb15 && !withAlpha) {
        // Two bytes per pixel, rows padded to 4: width 3 gives 6 bytes, padded to 8.
        const size_t stride = (static_cast<size_t>(width) * 2 + 3) & ~size_t(3);
        auto raw = inflateExactly(in.current(), in.remaining(), stride * height);
        if (!raw) return pm::makeError(raw.error());
        const auto* bytes = reinterpret_cast<const uint8_t*>(raw->constData());
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const uint8_t* row = bytes + stride * y;
            for (int x = 0; x < width; ++x) {
                // Big-endian 16 bits; the top bit is ignored, then 5 bits each of red, green and
                // blue.
                const int v = (row[2 * x] << 8) | row[2 * x + 1];
                const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                // Five bits are widened to eight by repeating their top bits: 31 becomes 248|7 =
                // 255 and 16 becomes 128|4 = 132.
                line[x] = qRgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
            }
        }
    } else if (format == code::kLosslessRgb32) {
        // Four bytes per pixel, so rows need no padding. The first byte is alpha in Lossless2 and
        // is ignored in Lossless.
        auto raw = inflateExactly(in.current(), in.remaining(), static_cast<size_t>(width) * height * 4);
        if (!raw) return pm::makeError(raw.error());
        const auto* bytes = reinterpret_cast<const uint8_t*>(raw->constData());
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const uint8_t* row = bytes + static_cast<size_t>(width) * 4 * y;
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = row + 4 * x;
                if (withAlpha) {
                    // Premultiplied ARGB; clamp colour to alpha so a corrupt
                    // pixel cannot overflow when blended.
                    const uint8_t a = p[0];
                    line[x] = qRgba(std::min(p[1], a), std::min(p[2], a), std::min(p[3], a), a);
                } else {
                    line[x] = qRgb(p[1], p[2], p[3]);
                }
            }
        }
    } else {
        return pm::makeError(QStringLiteral("unknown pixel format %1").arg(format));
    }
    return image;
}

const char* tagName(int tagCode) {
    switch (tagCode) {
    case code::kDefineBits:
        return "DefineBits";
    case code::kDefineBitsJpeg2:
        return "DefineBitsJPEG2";
    case code::kDefineBitsJpeg3:
        return "DefineBitsJPEG3";
    case code::kDefineBitsLossless:
        return "DefineBitsLossless";
    default:
        return "DefineBitsLossless2";
    }
}

}  // namespace

// Reads the character id, then decodes the image the tag's way. On success it stores a BitmapDef
// under that id, replacing any character already there.
pm::Status parseBitmapTag(int tagCode, Reader& in, Dictionary& dictionary) {
    const uint16_t id = in.u16();
    if (in.overflow()) return pm::makeError(QStringLiteral("%1: truncated").arg(tagName(tagCode)));
    pm::Result<QImage> image = pm::makeError(QString());
    if (tagCode == code::kDefineBits) {
        // Uses the tables from a JPEGTables tag parsed earlier (parseDrawableDefinition stores
        // them), so that tag must come before the DefineBits tags that need it.
        image = decodePicture(joinJpegTables(dictionary.jpegTables, in.bytes(in.remaining())));
    } else if (tagCode == code::kDefineBitsJpeg2) {
        image = decodePicture(stripErroneousHeader(in.bytes(in.remaining())));
    } else if (tagCode == code::kDefineBitsJpeg3) {
        // The offset is the length of the picture data; checking it against the remaining bytes
        // keeps bytes(alphaOffset) inside the tag.
        const uint32_t alphaOffset = in.u32();
        if (in.overflow() || alphaOffset > in.remaining())
            return pm::makeError(QStringLiteral("%1 %2: bad alpha offset").arg(tagName(tagCode)).arg(id));
        const QByteArray data = stripErroneousHeader(in.bytes(alphaOffset));
        image = decodePicture(data);
        // The alpha plane belongs to JPEG data only; PNG and GIF carry their own.
        if (image && startsWith(data, "\xFF\xD8", 2) && in.remaining() > 0) {
            QImage& picture = *image;
            // The plane holds one byte per pixel, row by row.
            const size_t count = static_cast<size_t>(picture.width()) * picture.height();
            auto alpha = inflateExactly(in.current(), in.remaining(), count);
            if (!alpha)
                return pm::makeError(
                    QStringLiteral("%1 %2: alpha plane: %3").arg(tagName(tagCode)).arg(id).arg(alpha.error()));
            const auto* a = reinterpret_cast<const uint8_t*>(alpha->constData());
            // The colours are straight: scale them by the alpha plane.
            for (int y = 0; y < picture.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x) {
                    const int av = a[static_cast<size_t>(y) * picture.width() + x];
                    const QRgb p = line[x];
                    // Straight colour becomes premultiplied: red 200 at alpha 128 gives 200 * 128
                    // / 255 = 100.
                    line[x] = qRgba(qRed(p) * av / 255, qGreen(p) * av / 255, qBlue(p) * av / 255, av);
                }
            }
        }
    } else {
        image = decodeLossless(in, tagCode == code::kDefineBitsLossless2);
    }
    // The error names the tag and id, for example "DefineBitsJPEG2 7: unknown picture format".
    if (!image) return pm::makeError(QStringLiteral("%1 %2: %3").arg(tagName(tagCode)).arg(id).arg(image.error()));
    auto bitmap = std::make_shared<BitmapDef>();
    bitmap->id = id;
    bitmap->image = std::move(*image);
    dictionary.characters[id] = bitmap;
    return {};
}

// Builds four 256-entry lookup tables once, then maps each pixel through them. Each pixel is
// unpremultiplied, its colour channels are looked up, its alpha is looked up, and the colours are
// premultiplied again by the new alpha.
QImage applyColorTransform(const QImage& image, const ColorTransform& cx) {
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    // Per channel lookup tables on straight colour values.
    uint8_t r[256], g[256], b[256], a[256];
    auto fill = [](uint8_t* table, double mult, double add) {
        for (int v = 0; v < 256; ++v) {
            // Results are clamped to 0..255 and truncated: rMult 0.5 and rAdd 10 map 200 to 110.
            const double t = v * mult + add;
            table[v] = static_cast<uint8_t>(t <= 0 ? 0 : t >= 255 ? 255 : t);
        }
    };
    fill(r, cx.rMult, cx.rAdd);
    fill(g, cx.gMult, cx.gAdd);
    fill(b, cx.bMult, cx.bAdd);
    fill(a, cx.aMult, cx.aAdd);
    for (int y = 0; y < image.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = src[x];
            const int pa = qAlpha(p);
            int sr, sg, sb;
            // Opaque pixels need no division, and fully transparent ones take colour 0 so nothing
            // divides by zero.
            if (pa == 255) {
                sr = qRed(p), sg = qGreen(p), sb = qBlue(p);
            } else if (pa == 0) {
                sr = sg = sb = 0;
            } else {
                // Example: a premultiplied red of 100 at alpha 128 gives straight red 100 * 255 /
                // 128 = 199.
                sr = qRed(p) * 255 / pa, sg = qGreen(p) * 255 / pa, sb = qBlue(p) * 255 / pa;
            }
            // The new alpha comes from the alpha table, so aAdd can make a transparent pixel
            // visible; its colour is then looked up from 0.
            const int na = a[pa];
            // The min() keeps a pixel whose colour exceeds its alpha from indexing past a table.
            // Continuing the example with an identity transform: r[199] * 128 / 255 = 99.
            dst[x] = qRgba(r[std::min(sr, 255)] * na / 255, g[std::min(sg, 255)] * na / 255,
                           b[std::min(sb, 255)] * na / 255, na);
        }
    }
    return out;
}

// Level 0 is the image itself. Each further level halves the one above, rounding up and never
// below 1, and is built lazily once and then kept. Example: 5x3 gives 3x2, then 2x1, then 1x1.
const QImage& BitmapDef::reduced(int level) const {
    if (level <= 0) return image;
    while (int(reductions_.size()) < level) {
        const QImage& above = reductions_.empty() ? image : reductions_.back();
        // Qt's smooth scaling averages the area each new pixel covers.
        reductions_.push_back(above.scaled(std::max(1, (above.width() + 1) / 2), std::max(1, (above.height() + 1) / 2),
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return reductions_[size_t(level) - 1];
}

bool BitmapDef::opaque() const {
    // opaque_ below 0 means not computed yet; the scan runs once and its answer is kept.
    if (opaque_ < 0) {
        // A null image or one not in premultiplied ARGB32 never counts as opaque.
        bool all = !image.isNull() && image.format() == QImage::Format_ARGB32_Premultiplied;
        for (int y = 0; all && y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(line[x]) != 255) {
                    all = false;
                    // break leaves only the row loop; the outer loop stops because `all` is now
                    // false.
                    break;
                }
        }
        opaque_ = all ? 1 : 0;
    }
    return opaque_ == 1;
}

// Keeps the last four transformed images, most recent first. A hit moves its entry to the front,
// and a miss computes the image, puts it in front and drops the oldest.
QImage BitmapDef::transformed(const ColorTransform& cx) const {
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first == cx) {
            if (it != cache_.begin()) cache_.splice(cache_.begin(), cache_, it);
            return cache_.front().second;
        }
    }
    QImage result = applyColorTransform(image, cx);
    cache_.emplace_front(cx, result);
    constexpr size_t kCachedTransforms = 4;
    while (cache_.size() > kCachedTransforms) cache_.pop_back();
    return result;
}

}  // namespace swf
