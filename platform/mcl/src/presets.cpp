#include "presets.h"

#include "mcl/mcl.h"

namespace mcl {

namespace {

constexpr AVRational kPalRate{25, 1};
constexpr AVRational kNtscRate{30000, 1001};
constexpr AVRational kFourThree{4, 3};
constexpr AVRational kSixteenNine{16, 9};

// Video buffer verifier sizes of the disc standards, in bits.
constexpr int kVcdBuffer = 40 * 1024 * 8;
constexpr int kMpeg2Buffer = 224 * 1024 * 8;

// One preset: its PAL format, and what the NTSC system changes of it.
struct PresetRow {
    int32_t preset;
    OutputFormat pal;
    bool followsTv;   // NTSC runs at 29.97 frames a second (AVI has no TV system)
    int ntscHeight;   // 0: as PAL
    int ntscGopSize;  // 0: as PAL
};

const PresetRow kPresets[] = {
    {MCL_PRESET_NONE,
     {.muxer = "avi",
      .videoEncoder = "mpeg4",
      .audioEncoder = "libmp3lame",
      .frameRate = kPalRate,
      .gopSize = 250,
      .fixedQuality = 3,
      .sampleRate = 44100,
      .audioBitRate = 192000},
     false,
     0,
     0},
    // Constant 1150 kbit/s with the 40 KiB buffer of the standard; one CD
    // sector of 2352 bytes, 75 sectors a second.
    {MCL_PRESET_VCD,
     {.muxer = "vcd",
      .videoEncoder = "mpeg1video",
      .audioEncoder = "mp2",
      .width = 352,
      .height = 288,
      .frameRate = kPalRate,
      .displayAspect = kFourThree,
      .videoBitRate = 1150000,
      .maxRate = 1150000,
      .minRate = 1150000,
      .bufferSize = kVcdBuffer,
      .gopSize = 15,
      .maxBFrames = 2,
      .sampleRate = 44100,
      .audioBitRate = 224000,
      .packetSize = 2324,
      .muxRate = 2352 * 75 * 8,
      .preloadMicroseconds = (36000 + 3 * 1200) * 1000 / 90,
      .alwaysAudio = true},
     true,
     240,
     18},
    // A floor under the rate: a still album would otherwise make a stream too
    // small for the disc's minimum track length. Room in every picture for
    // the scan offsets that SVCD players read.
    {MCL_PRESET_SVCD,
     {.muxer = "svcd",
      .videoEncoder = "mpeg2video",
      .audioEncoder = "mp2",
      .width = 480,
      .height = 576,
      .frameRate = kPalRate,
      .displayAspect = kFourThree,
      .videoBitRate = 2040000,
      .maxRate = 2516000,
      .minRate = 1000000,
      .bufferSize = kMpeg2Buffer,
      .gopSize = 15,
      .maxBFrames = 2,
      .sampleRate = 44100,
      .audioBitRate = 224000,
      .packetSize = 2324,
      .alwaysAudio = true,
      .videoOptions = {{"scan_offset", "1"}}},
     true,
     480,
     18},
    // 1260000 bytes a second at most.
    {MCL_PRESET_DVD,
     {.muxer = "dvd",
      .videoEncoder = "mpeg2video",
      .audioEncoder = "ac3",
      .width = 720,
      .height = 576,
      .frameRate = kPalRate,
      .displayAspect = kFourThree,
      .videoBitRate = 6000000,
      .maxRate = 9000000,
      .bufferSize = kMpeg2Buffer,
      .gopSize = 15,
      .maxBFrames = 2,
      .sampleRate = 48000,
      .audioBitRate = 448000,
      .packetSize = 2048,
      .muxRate = 10080000,
      .alwaysAudio = true},
     true,
     480,
     18},
    {MCL_PRESET_MP4,
     {.muxer = "mp4",
      .videoEncoder = "libx264",
      .audioEncoder = "aac",
      .frameRate = kPalRate,
      .gopSize = 250,
      .maxBFrames = 3,
      .sampleRate = 48000,
      .audioBitRate = 160000,
      .videoOptions = {{"preset", "medium"}, {"crf", "21"}}},
     true,
     0,
     0},
};

}  // namespace

std::optional<OutputFormat> formatFor(int32_t preset, int32_t tv) {
    if (tv != MCL_TV_PAL && tv != MCL_TV_NTSC) return std::nullopt;
    // The wide DVD is the DVD stream on the same pixel grid with wider
    // pixels: the display shape is all that differs.
    if (preset == MCL_PRESET_DVD_WIDE) {
        std::optional<OutputFormat> f = formatFor(MCL_PRESET_DVD, tv);
        if (f) f->displayAspect = kSixteenNine;
        return f;
    }
    for (const PresetRow& row : kPresets) {
        if (row.preset != preset) continue;
        OutputFormat f = row.pal;
        if (tv == MCL_TV_NTSC && row.followsTv) {
            f.frameRate = kNtscRate;
            if (row.ntscHeight > 0) f.height = row.ntscHeight;
            if (row.ntscGopSize > 0) f.gopSize = row.ntscGopSize;
        }
        return f;
    }
    return std::nullopt;
}

}  // namespace mcl
