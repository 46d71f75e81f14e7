// mcl-convert: fills the conversion library's two input lists from the
// command line, runs one conversion and prints its progress.

#include "mcl/mcl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The callbacks receive only ids and an index, so the lists and totals they need are kept here.
// main sets them before the conversion starts.
int32_t videoList = 0;
int32_t audioList = 0;
int32_t totalFrames = 0;
int32_t totalSamples = 0;

// Asks for the index-th file name with a 4096-byte buffer. When the library reports a larger
// needed size, the buffer grows to it and the call is repeated. A positive result gives the source
// its file; anything else marks the source finished.
void answerSource(int32_t list, int32_t source, int32_t index) {
    std::vector<char> name(4096);
    int32_t needed = MclListGetName(list, index, name.data(), static_cast<int32_t>(name.size()));
    if (needed > static_cast<int32_t>(name.size())) {
        name.resize(needed);
        needed = MclListGetName(list, index, name.data(), needed);
    }
    if (needed > 0) MclSourceSetFile(source, name.data());
    else MclSourceFinished(source);
}

// The two callbacks differ only in the list they read, so an index counts entries in the order
// they were added to that list.
void onVideoSource(int32_t source, int32_t index) { answerSource(videoList, source, index); }
void onAudioSource(int32_t source, int32_t index) { answerSource(audioList, source, index); }

std::string timeText(double seconds) {
    char text[MCL_TIME_STR_SIZE];
    MclMakeTimeStr(seconds, text, sizeof text);
    return text;
}

// Every status line is flushed at once, so progress appears even when stdout is a pipe.
void onProgress(int32_t converter, int32_t status, int32_t frame, int32_t sample) {
    switch (status) {
    case MCL_STATUS_DONE:
        std::printf("Processing time: %s\n", timeText(MclGetElapsedTime(converter)).c_str());
        break;
    case MCL_STATUS_PREPARING:
        std::printf("Preparing conversion...\n");
        break;
    case MCL_STATUS_FRAME:
        std::printf("Frame: %d, Sample: %d, Time Left: %s\n", frame, sample,
                    timeText(MclGetRemainingTime(converter, totalFrames, totalSamples)).c_str());
        break;
    default:
        std::printf("Unrecognized status code\n");
        break;
    }
    std::fflush(stdout);
}

// Every reported error gets the same answer, MCL_ANSWER_SKIP, and the library's error text is
// printed to stderr.
void onError(int32_t, int32_t, int32_t* answer) {
    *answer = MCL_ANSWER_SKIP;
    std::fprintf(stderr, "mcl-convert: %s\n", MclGetErrorStr());
}

// Exit status 2 tells usage errors apart from a failed conversion, which exits with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: mcl-convert --preset vcd|svcd|dvd|dvd-wide|mp4|avi --tv pal|ntsc\n"
                 "                   [--video FILE]... [--video-repeat FILE:N]... [--audio FILE]...\n"
                 "                   -o OUT\n");
    return 2;
}

// Stands for one file from the command line. repeat adds it that many times to its list, and audio
// picks the audio list instead of the video one.
struct Entry {
    std::string file;
    long repeat = 1;
    bool audio = false;
};

}  // namespace

int main(int argc, char** argv) {
    int32_t preset = MCL_PRESET_NONE;
    int32_t tv = MCL_TV_PAL;
    std::string output;
    std::vector<Entry> entries;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Every option takes a value, so an option in last place is a usage error; arguments are
        // consumed in pairs.
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (option == "--preset") {
            // "avi" maps to MCL_PRESET_NONE, for which MclSetFormatPreset is skipped further down.
            if (value == "vcd") preset = MCL_PRESET_VCD;
            else if (value == "svcd") preset = MCL_PRESET_SVCD;
            else if (value == "dvd") preset = MCL_PRESET_DVD;
            else if (value == "dvd-wide") preset = MCL_PRESET_DVD_WIDE;
            else if (value == "mp4") preset = MCL_PRESET_MP4;
            else if (value == "avi") preset = MCL_PRESET_NONE;
            else return usage();
        } else if (option == "--tv") {
            if (value == "pal") tv = MCL_TV_PAL;
            else if (value == "ntsc") tv = MCL_TV_NTSC;
            else return usage();
        } else if (option == "--video") {
            entries.push_back({value, 1, false});
        } else if (option == "--video-repeat") {
            // The last colon splits, so "a:b.mpg:3" means a:b.mpg three times. The count must be a
            // whole number from 1 to 10000000 with nothing after it. With no colon, or nothing
            // after it, the count is 0 and the option is rejected.
            const size_t colon = value.rfind(':');
            char* end = nullptr;
            const long count = colon == std::string::npos ? 0 : std::strtol(value.c_str() + colon + 1, &end, 10);
            if (count <= 0 || count > 10000000 || !end || *end) return usage();
            entries.push_back({value.substr(0, colon), count, false});
        } else if (option == "--audio") {
            entries.push_back({value, 1, true});
        } else if (option == "-o") {
            output = value;
        } else {
            return usage();
        }
    }
    if (output.empty()) return usage();

    const int32_t converter = MclCreate();
    MclAssignVideoSource(converter, onVideoSource);
    MclAssignAudioSource(converter, onAudioSource);
    MclAssignProgress(converter, onProgress);
    MclAssignError(converter, onError);
    videoList = MclListCreate();
    audioList = MclListCreate();
    // Repeats become separate list entries, so the totals count every copy.
    for (const Entry& entry : entries)
        for (long n = 0; n < entry.repeat; ++n)
            MclListAdd(entry.audio ? audioList : videoList, entry.file.c_str(),
                       entry.audio ? MCL_KIND_AUDIO : MCL_KIND_VIDEO, 0, 0);
    // The totals are taken once, before the conversion, and feed both this printout and the
    // remaining-time estimates.
    totalFrames = MclListGetFrameCount(videoList);
    totalSamples = MclListGetSampleCount(audioList);
    std::printf("Total frames:  %d\nTotal samples: %d\n", totalFrames, totalSamples);
    if (preset != MCL_PRESET_NONE) MclSetFormatPreset(converter, preset, tv);
    MclVideoSetKeepDuration(converter, 1);
    MclVideoSetFileName(converter, output.c_str());
    // Video and audio are given the same output file name.
    MclAudioSetFileName(converter, output.c_str());

    int status = 0;
    // With both totals zero, no conversion runs and the exit status is 1.
    if (totalFrames > 0 || totalSamples > 0) {
        std::printf("Starting conversion...\n");
        const int32_t result = MclConvert(converter);
        if (MclGetError() != 0) std::printf("%s\n", MclGetErrorStr());
        std::printf("Conversion ended.\n");
        // Only a negative result fails the program; an error text on its own is printed but leaves
        // the status at 0.
        status = result < 0 ? 1 : 0;
    } else {
        std::printf("Nothing to convert.\n");
        status = 1;
    }
    // Both lists and the converter are freed on every path once they have been created.
    MclListFree(videoList);
    MclListFree(audioList);
    MclFree(converter);
    return status;
}
