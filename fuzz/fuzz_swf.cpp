// Arbitrary bytes as a SWF movie: load it, play 100 frames and paint some
// of them at a small size (painting every frame would spend the time on the
// same shapes again). Nothing may crash, hang or grow without bound.

#include "guiapp.h"
#include "swf/player.h"

#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

// fontconfig, loaded the first time a text is drawn, loses a few bytes of its
// own; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ensureGuiApplication("fuzz_swf");
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    swf::Player player;
    player.setTraceHandler([](const QString&) {});
    // A movie whose scripts run to the frame's action limit costs the same
    // every frame (up to half a second under the sanitizers): after three
    // such frames the limit has been exercised, and playing on would only
    // spend the time, so the run ends there.
    int framesStopped = 0;
    player.setWarningHandler([&](const QString& warning) {
        if (warning.contains(QLatin1String("ran too long"))) ++framesStopped;
    });
    player.setFsCommandHandler([](const QString&, const QString&) {});
    if (!player.loadBytes(bytes)) return 0;
    player.setVariable(QStringLiteral("/:lyric"), QStringLiteral("text"));
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    for (int frame = 0; frame < 100; ++frame) {
        if (frame == 50) player.gotoFrame(1);
        player.tick();
        const bool last = frame == 99 || framesStopped >= 3;
        if (frame == 0 || frame == 1 || frame == 50 || last) {
            QPainter painter(&image);
            player.render(painter, image.rect(), frame % 2 ? swf::Quality::High : swf::Quality::Low);
        }
        if (last) break;
    }
    return 0;
}
