// Arbitrary bytes as an album file. A file that reads satisfies every rule
// the reader promises, and writing it back reads as the same album; a file
// that does not read says why.

#include "lyrics/lyricstyle.h"
#include "shell/albumfile.h"

#include <cstddef>
#include <cstdint>

using namespace album;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A folder that does not exist: every relative path falls back the same way.
    const QString albumPath = QStringLiteral("/nonexistent-album-folder/album.pmalbum");
    const auto read = ReadAlbumDocument(bytes, albumPath);
    if (!read.ok()) {
        if (read.error().isEmpty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    const AlbumDocument& document = *read;
    for (const AlbumDocument::Photo& photo : document.photos)
        if (photo.source.isEmpty() || photo.crop.width.toInt() <= 0 || photo.crop.height.toInt() <= 0) __builtin_trap();
    for (const AlbumDocument::Song& song : document.songs)
        if (song.path.isEmpty()) __builtin_trap();
    if (document.syncMode != SyncTemplateLength && document.syncMode != SyncPhotoLength &&
        document.syncMode != SyncMusicLength)
        __builtin_trap();
    if (document.tvStandard != QLatin1String("PAL") && document.tvStandard != QLatin1String("NTSC")) __builtin_trap();
    const LyricStyleChoices style = ChoicesOfLyricStyle(document.lyricStyle);
    if (!style.alignment || style.colorItem < 0 || style.sizeItem < 0) __builtin_trap();

    const auto again = ReadAlbumDocument(WriteAlbumDocument(document, albumPath, true), albumPath);
    if (!again.ok() || !(*again == document)) __builtin_trap();
    return 0;
}
