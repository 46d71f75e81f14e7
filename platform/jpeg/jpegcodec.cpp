#include "pm/jpegcodec.h"

#include "pm/systemerror.h"

#include <QFile>
#include <QSaveFile>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
// jerror.h needs jpeglib.h before it.
#include <jerror.h>

namespace pm {
namespace {

// libjpeg reports fatal errors through error_exit; we jump back to the caller
// with the library's message instead of letting it call exit().
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool endedEarly = false;  // the source ran out and libjpeg filled in an end
};

void onError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    // Past the memory bound libjpeg asks for a backing store, which this build
    // of it has none of: say what that means for the picture.
    if (info->err->msg_code == JERR_NO_BACKING_STORE) std::strcpy(manager->message, "picture too large");
    else (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void onMessage(j_common_ptr) {}  // warnings are not printed

// Warnings (level -1) and traces pass through here; the one that matters is
// the source running dry, after which libjpeg fills the rest of the picture.
void onEmit(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(info->err)->endedEarly = true;
}

struct CompressState {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// Kept free of C++ objects with destructors between setjmp and longjmp.
bool compress(CompressState& s, const QImage& rgb, int quality) {
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = onError;
    s.err.pub.output_message = onMessage;
    s.err.message[0] = 0;
    if (setjmp(s.err.jump)) {
        jpeg_destroy_compress(&s.cinfo);
        return false;
    }
    jpeg_create_compress(&s.cinfo);
    jpeg_mem_dest(&s.cinfo, &s.buffer, &s.size);
    s.cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    s.cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    s.cinfo.input_components = 3;
    s.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, quality, TRUE);
    jpeg_start_compress(&s.cinfo, TRUE);
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(s.cinfo.next_scanline)));
        jpeg_write_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_compress(&s.cinfo);
    jpeg_destroy_compress(&s.cinfo);
    return true;
}

// Pictures larger than this (after DCT scaling) are refused rather than
// allocated: 200 megapixels, far above any camera photo.
constexpr unsigned long long kMaxPixels = 200ull * 1000 * 1000;

// A progressive JPEG keeps every coefficient of the full-size picture while it
// decodes, whatever the output scale, so a header claiming gigapixels would
// make libjpeg map tens of gigabytes. Its working memory is bounded instead:
// 1 GiB holds the coefficients of a 300-megapixel 4:2:0 photo.
constexpr long kMaxDecoderMemory = 1024L * 1024 * 1024;

struct DecompressState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    int width = 0;
    int height = 0;
};

bool decompress(DecompressState& s, const QByteArray& data, const DecodeOptions& options, QImage* out,
                bool headerOnly) {
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = onError;
    s.err.pub.output_message = onMessage;
    s.err.pub.emit_message = onEmit;
    s.err.message[0] = 0;
    if (setjmp(s.err.jump)) {
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    jpeg_create_decompress(&s.cinfo);
    s.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&s.cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&s.cinfo, TRUE);
    s.width = static_cast<int>(s.cinfo.image_width);
    s.height = static_cast<int>(s.cinfo.image_height);
    if (headerOnly) {
        jpeg_destroy_decompress(&s.cinfo);
        return true;
    }
    if (s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK)
        s.cinfo.out_color_space = JCS_CMYK;
    else s.cinfo.out_color_space = JCS_EXT_BGRX;  // the byte order of QImage::Format_RGB32
    s.cinfo.scale_num = 1;
    s.cinfo.scale_denom = 1;
    if (options.minWidth > 0 && options.minHeight > 0) {
        for (unsigned denom : {8u, 4u, 2u}) {
            if (s.cinfo.image_width / denom >= static_cast<unsigned>(options.minWidth) &&
                s.cinfo.image_height / denom >= static_cast<unsigned>(options.minHeight)) {
                s.cinfo.scale_denom = denom;
                break;
            }
        }
    }
    jpeg_calc_output_dimensions(&s.cinfo);
    if (static_cast<unsigned long long>(s.cinfo.output_width) * s.cinfo.output_height > kMaxPixels) {
        std::strcpy(s.err.message, "picture too large");
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    jpeg_start_decompress(&s.cinfo);
    const bool cmyk = s.cinfo.out_color_space == JCS_CMYK;
    *out =
        QImage(static_cast<int>(s.cinfo.output_width), static_cast<int>(s.cinfo.output_height), QImage::Format_RGB32);
    if (out->isNull()) {
        std::strcpy(s.err.message, "picture too large");
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        uchar* line = out->scanLine(static_cast<int>(s.cinfo.output_scanline));
        JSAMPROW row = line;
        jpeg_read_scanlines(&s.cinfo, &row, 1);
        if (cmyk) {
            // CMYK files marked with an APP14 segment store inverted ink values, which libjpeg hands over as
            // stored: each channel is 255 minus the ink, so R = C' * K' / 255.
            for (JDIMENSION x = 0; x < s.cinfo.output_width; ++x) {
                uchar* p = line + 4 * x;
                const unsigned c = p[0], m = p[1], y = p[2], k = p[3];
                p[2] = static_cast<uchar>(c * k / 255);  // red
                p[1] = static_cast<uchar>(m * k / 255);  // green
                p[0] = static_cast<uchar>(y * k / 255);  // blue
                p[3] = 0xFF;
            }
        }
    }
    jpeg_finish_decompress(&s.cinfo);
    jpeg_destroy_decompress(&s.cinfo);
    return true;
}

// The decoder's complaint in the user's words, its own text in brackets.
QString decodeErrorText(const char* message) {
    const QString detail = QString::fromLocal8Bit(message);
    if (detail == QLatin1String("picture too large")) return QStringLiteral("图片太大, 无法读取 (%1)").arg(detail);
    return QStringLiteral("JPEG 图片已损坏, 无法读取 (%1)").arg(detail);
}

}  // namespace

Result<QByteArray> encodeJpeg(const QImage& image, int quality) {
    if (image.isNull()) return makeError(QStringLiteral("没有可以保存的图片"));
    QImage rgb = image.hasAlphaChannel()
                     ? image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_RGB888)
                     : image.convertToFormat(QImage::Format_RGB888);
    auto state = std::make_unique<CompressState>();
    const bool ok = compress(*state, rgb, quality);
    QByteArray bytes;
    if (ok) bytes = QByteArray(reinterpret_cast<const char*>(state->buffer), static_cast<qsizetype>(state->size));
    std::free(state->buffer);
    if (!ok)
        return makeError(QStringLiteral("无法压缩成 JPEG 图片 (%1)").arg(QString::fromLocal8Bit(state->err.message)));
    return bytes;
}

Status writeJpegFile(const QImage& image, const QString& path, int quality) {
    auto bytes = encodeJpeg(image, quality);
    if (!bytes) return makeError(bytes.error());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return makeError(QStringLiteral("无法写入文件 %1: %2").arg(path, fileErrorText(file)));
    if (file.write(*bytes) != bytes->size() || !file.commit())
        return makeError(QStringLiteral("无法写入文件 %1: %2").arg(path, fileErrorText(file)));
    return Status::success();
}

Result<QImage> decodeJpeg(const QByteArray& data, const DecodeOptions& options, DecodeNotes* notes) {
    if (data.size() < 4) return makeError(QStringLiteral("不是 JPEG 图片"));
    auto state = std::make_unique<DecompressState>();
    QImage image;
    if (!decompress(*state, data, options, &image, false)) return makeError(decodeErrorText(state->err.message));
    if (notes) notes->endedEarly = state->err.endedEarly;
    return image;
}

Result<QImage> decodeJpegFile(const QString& path, const DecodeOptions& options) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("无法读取文件 %1: %2").arg(path, fileErrorText(file)));
    auto image = decodeJpeg(file.readAll(), options);
    if (!image) return makeError(QStringLiteral("%1: %2").arg(path, image.error()));
    return image;
}

Result<QSize> jpegSize(const QByteArray& data) {
    if (data.size() < 4) return makeError(QStringLiteral("不是 JPEG 图片"));
    auto state = std::make_unique<DecompressState>();
    QImage unused;
    if (!decompress(*state, data, {}, &unused, true)) return makeError(decodeErrorText(state->err.message));
    return QSize(state->width, state->height);
}

}  // namespace pm
