// Arbitrary bytes as an outro template: its last 1,000 bytes are the trailer.
// A trailer that parses as ours names a movie inside the file, and what the
// outro maker writes for its numbers parses back to the same numbers.

#include "templates/templateformat.h"

#include <cstddef>
#include <cstdint>

using namespace album::templateformat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto info = ParseOutroTrailer(file.right(OutroTrailerBytes), file.size());
    if (!info.ok() || !info->valid()) return 0;
    if (info->movieOffset < 0 || info->movieOffset >= file.size() || info->startFrame < 0 || info->frameCount < 0)
        __builtin_trap();
    const auto rebuilt = BuildOutroTrailer(info->startFrame, info->frameCount, info->movieOffset, info->movieLength);
    if (!rebuilt.ok()) __builtin_trap();
    const auto again = ParseOutroTrailer(*rebuilt, file.size());
    if (!again.ok() || !again->valid() || again->startFrame != info->startFrame ||
        again->frameCount != info->frameCount || again->movieOffset != info->movieOffset ||
        again->movieLength != info->movieLength)
        __builtin_trap();
    return 0;
}
