// Arbitrary bytes as an LRC lyric file, and every caption of the result looked
// up again by its first five characters.

#include "lyrics/lrcparser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<album::LyricLine> timeline = album::ParseLyricBytes(bytes);
    for (const album::LyricLine& row : timeline) {
        const album::LyricLine* found = album::FindLyricLine(timeline, row.timeTag.left(5));
        if (!found) __builtin_trap();  // a row's own prefix always finds a row
    }
    return 0;
}
