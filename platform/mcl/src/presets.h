#pragma once
// Output formats: container, encoders and the numbers each standard fixes.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

namespace mcl {

struct OutputFormat {
    std::string muxer;         // libavformat muxer name
    std::string videoEncoder;  // libavcodec encoder name
    std::string audioEncoder;
    int width = 0;  // 0: the first picture's size
    int height = 0;
    AVRational frameRate{25, 1};
    AVRational displayAspect{0, 1};  // 0: square pixels
    int64_t videoBitRate = 0;
    int64_t maxRate = 0;
    int64_t minRate = 0;
    int bufferSize = 0;  // rc_buffer_size in bits
    int gopSize = 12;
    int maxBFrames = 0;
    int fixedQuality = 0;  // >0: constant quantiser (qscale), no bit rate
    int sampleRate = 44100;
    int64_t audioBitRate = 192000;
    int packetSize = 0;            // muxer pack size in bytes, 0 for the muxer's own
    int muxRate = 0;               // muxer rate in bit/s, 0 for the muxer's own
    int preloadMicroseconds = -1;  // -1: the muxer's own
    bool alwaysAudio = false;      // write a (silent) sound track also without sound inputs
    std::vector<std::pair<std::string, std::string>> videoOptions{};  // private encoder options
};

// The format of a preset and TV system; nullopt for numbers not defined.
std::optional<OutputFormat> formatFor(int32_t preset, int32_t tv);

}  // namespace mcl
