// Arbitrary bytes as a photo file: the renderer tells its kind from the
// content (JPEG, HEIF or one of Qt's readers) and draws it into the import's
// box. Nothing may crash, hang or allocate without bound; a picture that
// cannot be decoded is an error value.

#include "pm/photorender.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

namespace {

// Qt's image plugins need an application; it lives until the process ends.
void ensureApplication() {
    static QGuiApplication* app = nullptr;
    if (app || QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_photo";
    static char* argv[] = {name, nullptr};
    app = new QGuiApplication(argc, argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto photo = pm::renderPhotoBytes(bytes, QSize(708, 771));
    if (photo.ok() && (photo->image.width() > 708 || photo->image.height() > 771)) __builtin_trap();
    return 0;
}
