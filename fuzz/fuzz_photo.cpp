// Arbitrary bytes as a photo file: the renderer tells its kind from the
// content (JPEG, HEIF or one of Qt's readers) and draws it into the import's
// box. Nothing may crash, hang or allocate without bound; a picture that
// cannot be decoded is an error value.

#include "guiapp.h"
#include "pm/photorender.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ensureGuiApplication("fuzz_photo");
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto photo = pm::renderPhotoBytes(bytes, QSize(708, 771));
    if (photo.ok() && (photo->image.width() > 708 || photo->image.height() > 771)) __builtin_trap();
    return 0;
}
