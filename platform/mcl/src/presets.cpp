#include "presets.h"

#include "mcl/mcl.h"

namespace mcl {

namespace {

constexpr AVRational kPalRate{25, 1};
constexpr AVRational kNtscRate{30000, 1001};
constexpr AVRational kFourThree{4, 3};

// Video buffer verifier sizes of the disc standards, in bits.
constexpr int kVcdBuffer = 40 * 1024 * 8;
constexpr int kMpeg2Buffer = 224 * 1024 * 8;

}  // namespace

std::optional<OutputFormat> formatFor(int32_t preset, int32_t tv)
{
    if (tv != MCL_TV_PAL && tv != MCL_TV_NTSC)
        return std::nullopt;
    const bool pal = tv == MCL_TV_PAL;
    OutputFormat f;
    switch (preset) {
    case MCL_PRESET_NONE:
        f.muxer = "avi";
        f.videoEncoder = "mpeg4";
        f.audioEncoder = "libmp3lame";
        f.frameRate = kPalRate;  // the AVI format has no TV system
        f.fixedQuality = 3;
        f.gopSize = 250;
        f.sampleRate = 44100;
        f.audioBitRate = 192000;
        return f;
    case MCL_PRESET_VCD:
        f.muxer = "vcd";
        f.videoEncoder = "mpeg1video";
        f.audioEncoder = "mp2";
        f.width = 352;
        f.height = pal ? 288 : 240;
        f.frameRate = pal ? kPalRate : kNtscRate;
        f.displayAspect = kFourThree;
        // Constant 1150 kbit/s with the 40 KiB buffer of the standard.
        f.videoBitRate = f.maxRate = f.minRate = 1150000;
        f.bufferSize = kVcdBuffer;
        f.gopSize = pal ? 15 : 18;
        f.maxBFrames = 2;
        f.sampleRate = 44100;
        f.audioBitRate = 224000;
        f.packetSize = 2324;
        f.muxRate = 2352 * 75 * 8;  // one CD sector of 2352 bytes, 75 sectors a second
        f.preloadMicroseconds = (36000 + 3 * 1200) * 1000 / 90;
        f.alwaysAudio = true;
        return f;
    case MCL_PRESET_SVCD:
        f.muxer = "svcd";
        f.videoEncoder = "mpeg2video";
        f.audioEncoder = "mp2";
        f.width = 480;
        f.height = pal ? 576 : 480;
        f.frameRate = pal ? kPalRate : kNtscRate;
        f.displayAspect = kFourThree;
        f.videoBitRate = 2040000;
        f.maxRate = 2516000;
        // A floor under the rate: a still album would otherwise make a
        // stream too small for the disc's minimum track length.
        f.minRate = 1000000;
        f.bufferSize = kMpeg2Buffer;
        f.gopSize = pal ? 15 : 18;
        f.maxBFrames = 2;
        f.sampleRate = 44100;
        f.audioBitRate = 224000;
        f.packetSize = 2324;
        f.alwaysAudio = true;
        // Room in every picture for the scan offsets that SVCD players read.
        f.videoOptions = {{"scan_offset", "1"}};
        return f;
    case MCL_PRESET_DVD:
        f.muxer = "dvd";
        f.videoEncoder = "mpeg2video";
        f.audioEncoder = "ac3";
        f.width = 720;
        f.height = pal ? 576 : 480;
        f.frameRate = pal ? kPalRate : kNtscRate;
        f.displayAspect = kFourThree;
        f.videoBitRate = 6000000;
        f.maxRate = 9000000;
        f.bufferSize = kMpeg2Buffer;
        f.gopSize = pal ? 15 : 18;
        f.maxBFrames = 2;
        f.sampleRate = 48000;
        f.audioBitRate = 448000;
        f.packetSize = 2048;
        f.muxRate = 10080000;  // 1260000 bytes a second
        f.alwaysAudio = true;
        return f;
    case MCL_PRESET_MP4:
        f.muxer = "mp4";
        f.videoEncoder = "libx264";
        f.audioEncoder = "aac";
        f.frameRate = pal ? kPalRate : kNtscRate;
        f.gopSize = 250;
        f.maxBFrames = 3;
        f.sampleRate = 48000;
        f.audioBitRate = 160000;
        f.videoOptions = {{"preset", "medium"}, {"crf", "21"}};
        return f;
    default:
        return std::nullopt;
    }
}

}  // namespace mcl
