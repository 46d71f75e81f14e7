#include "heifdecode.h"

#include <libheif/heif.h>

#include <memory>

namespace pm::detail {
namespace {

// libheif keeps a reference count of its users; the renderer is one for the
// life of the process.
void ensureLibheif() {
    static const bool ready = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)ready;
}

// Pictures this wide or high are refused before decoding: a 200-megapixel
// photo of any ordinary shape stays below it.
constexpr int kMaxHeifSide = 16384;

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

Error heifError(const char* step, const heif_error& error) {
    if (error.subcode == heif_suberror_Security_limit_exceeded) return makeError(QStringLiteral("图片太大, 无法读取"));
    return makeError(QStringLiteral("HEIC 图片已损坏, 无法读取 (%1: %2)")
                         .arg(QLatin1String(step), QString::fromUtf8(error.message)));
}

}  // namespace

bool looksLikeHeif(const QByteArray& bytes) {
    if (bytes.size() < 12) return false;
    const heif_filetype_result kind = heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                          int(std::min<qsizetype>(bytes.size(), 4096)));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

Result<QImage> decodeHeif(const QByteArray& bytes, qint64 maxPixels) {
    ensureLibheif();
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) return makeError(QStringLiteral("内存不足, 无法读取 HEIC 图片"));
    // The size a file declares (checked below) need not be the size its
    // picture data decodes to, so libheif itself refuses a picture with a
    // side over kMaxHeifSide before allocating it.
    heif_context_set_maximum_image_size_limit(context.get(), kMaxHeifSide);
    // `bytes` outlives the context, so libheif may read it in place.
    heif_error error =
        heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr);
    if (error.code != heif_error_Ok) return heifError("reading", error);

    heif_image_handle* rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    if (error.code != heif_error_Ok) return heifError("primary picture", error);
    std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
    const qint64 storedPixels =
        qint64(heif_image_handle_get_ispe_width(handle.get())) * heif_image_handle_get_ispe_height(handle.get());
    if (storedPixels <= 0) return makeError(QStringLiteral("HEIC 图片里没有像素"));
    if (storedPixels > maxPixels) return makeError(QStringLiteral("图片太大, 无法读取"));

    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) return makeError(QStringLiteral("内存不足, 无法读取 HEIC 图片"));
    options->ignore_transformations = 0;  // apply the stored rotation and mirroring
    options->convert_hdr_to_8bit = 1;     // 10-bit phone pictures come out as 8-bit colour

    heif_image* rawImage = nullptr;
    error =
        heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
    if (error.code != heif_error_Ok) return heifError("decoding", error);
    std::unique_ptr<heif_image, ImageRelease> image(rawImage);

    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4)
        return makeError(QStringLiteral("HEIC 图片里没有像素"));
    // The wrapper borrows libheif's plane; copy() makes the picture our own.
    QImage picture = QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
    if (picture.isNull()) return makeError(QStringLiteral("图片太大, 无法读取"));
    return picture;
}

}  // namespace pm::detail
