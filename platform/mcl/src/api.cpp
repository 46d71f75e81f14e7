// The C interface: handle lookups, argument checks and the error record.

#include "internal.h"
#include "presets.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace mcl {

HandleTable<Converter> converters;
HandleTable<List> lists;
HandleTable<SourceRequest> sources;
HandleTable<Image> images;

namespace {

// This counter lies behind nextHandle. It starts at 0, so the first handle is 1 and 0 stays unused
// as the invalid handle.
std::atomic<int32_t> handleCounter{0};

struct ErrorRecord {
    int32_t code = MCL_OK;
    std::string text;
};
// Being thread_local, each thread sees only its own last failure. The string's buffer stays valid
// until the record is written again on this thread.
thread_local ErrorRecord lastError;

// Records MCL_EINVAL with the given text and returns it, so a check can end with "return
// invalid(...)".
int32_t invalid(const char* what) { return recordError(MCL_EINVAL, what); }

// Recognises BMP, JPEG and PNG files by their first bytes, so these pictures count one frame
// without being opened through libavformat. A file shorter than a signature matches nothing.
// readable reports only whether the file could be opened.
bool isPictureFile(const std::string& file, bool& readable) {
    unsigned char head[8] = {};
    FILE* f = std::fopen(file.c_str(), "rb");
    readable = f != nullptr;
    if (!f) return false;
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return (got >= 2 && head[0] == 'B' && head[1] == 'M') ||
           (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) ||
           (got == 8 && std::memcmp(head, png, 8) == 0);
}

}  // namespace

// Once the counter passes the largest int32_t, its value is no longer positive. The counter is
// then reset, and the next pass yields 1, so 0 and negative values are never returned.
int32_t nextHandle() {
    for (;;) {
        int32_t id = ++handleCounter;
        if (id > 0) return id;
        handleCounter = 0;  // wrapped after two thousand million handles
    }
}

// Returns the code so a caller can record and return in one step. It overwrites any earlier error
// on this thread.
int32_t recordError(int32_t code, const std::string& text) {
    lastError.code = code;
    lastError.text = text;
    return code;
}

void clearError() {
    lastError.code = MCL_OK;
    lastError.text.clear();
}

// Turns a negative libav code into its message. The zeroed buffer keeps the text empty if nothing
// is written.
std::string avErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Finds how much an entry counts toward the list's totals: frames for a video entry, samples for a
// sound entry. On failure the result carries an MCL_E code and a message, and the counts stay at
// their defaults.
ProbeResult probeFile(const std::string& file, int32_t kind) {
    ProbeResult result;
    bool readable = false;
    if (kind == MCL_KIND_VIDEO && isPictureFile(file, readable)) {
        result.frames = 1;
        return result;
    }
    AVFormatContext* format = nullptr;
    int ret = avformat_open_input(&format, file.c_str(), nullptr, nullptr);
    if (ret < 0) {
        // Only a missing file or missing permission counts as MCL_EOPEN; any other open failure is
        // MCL_EDECODE.
        result.status = ret == AVERROR(ENOENT) || ret == AVERROR(EACCES) ? MCL_EOPEN : MCL_EDECODE;
        result.error = "cannot open \"" + file + "\": " + avErrorText(ret);
        return result;
    }
    ret = avformat_find_stream_info(format, nullptr);
    // When the stream info cannot be read, both indexes are -1, so the entry is reported as having
    // no picture or no sound.
    const int video = ret < 0 ? -1 : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = ret < 0 ? -1 : av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Prefers the stream's own duration in its time base, then the container's duration in
    // microseconds, and otherwise gives 0.
    auto seconds = [&](int index) {
        const AVStream* stream = index >= 0 ? format->streams[index] : nullptr;
        if (stream && stream->duration > 0) return stream->duration * av_q2d(stream->time_base);
        return format->duration > 0 ? format->duration / double(AV_TIME_BASE) : 0.0;
    };
    if (kind == MCL_KIND_VIDEO) {
        if (video < 0) {
            result.status = MCL_EDECODE;
            result.error = "no picture in \"" + file + "\"";
        } else if ((format->iformat->flags & AVFMT_NOTIMESTAMPS) || format->streams[video]->nb_frames == 1) {
            result.frames = 1;
        } else {
            // A 2.5 s video gives llround(62.5) = 63 frames, since llround rounds halves away from
            // zero.
            result.frames = std::llround(seconds(video) * MCL_FRAME_RATE);
        }
    } else if (audio >= 0 || video >= 0) {
        // A movie without sound stands for silence of its length.
        result.samples = std::llround(seconds(audio >= 0 ? audio : -1) * MCL_SAMPLE_RATE);
    } else {
        result.status = MCL_EDECODE;
        result.error = "no sound in \"" + file + "\"";
    }
    avformat_close_input(&format);
    return result;
}

}  // namespace mcl

using namespace mcl;

namespace {

// Looks up an idle converter for a setter; MCL_EINVAL or MCL_EBUSY on failure.
template <class F>
int32_t withIdleConverter(int32_t handle, F&& change) {
    auto converter = converters.get(handle);
    if (!converter) return invalid("unknown converter");
    // Busy is checked before locking, so a setter called during a conversion fails at once instead
    // of waiting.
    if (converter->converting()) return recordError(MCL_EBUSY, "the converter is converting");
    std::lock_guard lock(converter->mutex);
    change(*converter);
    return MCL_OK;
}

int32_t answerSource(int32_t source, const char* file, bool finished) {
    auto request = sources.get(source);
    if (!request) return invalid("unknown source");
    if (!finished && !file) return invalid("no file name");
    std::lock_guard lock(request->mutex);
    // answered tells the waiting side that the callback replied. A finished answer also clears any
    // file named earlier.
    request->answered = true;
    request->finished = finished;
    request->file = finished ? std::string() : std::string(file);
    return MCL_OK;
}

int64_t sumEntries(int32_t handle, int64_t ListEntry::*field) {
    auto list = lists.get(handle);
    if (!list) return 0;
    std::lock_guard lock(list->mutex);
    int64_t total = 0;
    for (const ListEntry& entry : list->entries) total += entry.*field;
    // The total is clamped to INT32_MAX because the public getters return int32_t.
    return std::min<int64_t>(total, INT32_MAX);
}

}  // namespace

extern "C" {

int32_t MclCreate(void) {
    try {
        // On bad_alloc the function returns 0, which is never a valid handle.
        return converters.add(std::make_shared<Converter>());
    } catch (const std::bad_alloc&) {
        recordError(MCL_ENOMEM, "out of memory");
        return 0;
    }
}

int32_t MclFree(int32_t converter) {
    auto object = converters.get(converter);
    if (!object) return invalid("unknown converter");
    if (object->converting()) return recordError(MCL_EBUSY, "the converter is converting");
    converters.take(converter);
    return MCL_OK;
}

int32_t MclAssignVideoSource(int32_t converter, MclSourceFunc callback) {
    return withIdleConverter(converter, [&](Converter& c) { c.callbacks.videoSource = callback; });
}

int32_t MclAssignVideoFunc(int32_t converter, MclVideoFunc callback) {
    return withIdleConverter(converter, [&](Converter& c) { c.callbacks.videoFrame = callback; });
}

int32_t MclAssignAudioSource(int32_t converter, MclSourceFunc callback) {
    return withIdleConverter(converter, [&](Converter& c) { c.callbacks.audioSource = callback; });
}

int32_t MclAssignAudioFunc(int32_t converter, MclAudioFunc callback) {
    return withIdleConverter(converter, [&](Converter& c) { c.callbacks.audioFrame = callback; });
}

int32_t MclAssignProgress(int32_t converter, MclProgressFunc callback) {
    return withIdleConverter(converter, [&](Converter& c) { c.callbacks.progress = callback; });
}

int32_t MclAssignError(int32_t converter, MclErrorFunc callback) {
    return withIdleConverter(converter, [&](Converter& c) { c.callbacks.error = callback; });
}

int32_t MclListCreate(void) {
    try {
        return lists.add(std::make_shared<List>());
    } catch (const std::bad_alloc&) {
        recordError(MCL_ENOMEM, "out of memory");
        return 0;
    }
}

int32_t MclListFree(int32_t list) { return lists.take(list) ? MCL_OK : invalid("unknown list"); }

// The entry is appended even when probing fails. In that case the failure code is returned instead
// of the index, and the entry counts nothing.
int32_t MclListAdd(int32_t handle, const char* file, int32_t kind, int32_t reserved1, int32_t reserved2) {
    auto list = lists.get(handle);
    if (!list) return invalid("unknown list");
    if (!file || (kind != MCL_KIND_VIDEO && kind != MCL_KIND_AUDIO) || reserved1 != 0 || reserved2 != 0)
        return invalid("bad list entry");
    ListEntry entry;
    entry.file = file;
    entry.kind = kind;

    // A file named again unchanged (the capture file of every frame) is not
    // probed again.
    struct stat info {};
    // stat runs outside the lock. A missing file never matches the cached entry.
    const bool exists = ::stat(file, &info) == 0;
    ProbeResult probe;
    bool cached = false;
    {
        std::lock_guard lock(list->mutex);
        if (exists && !list->entries.empty()) {
            const ListEntry& last = list->entries.back();
            // The cached counts are reused only when the last entry names the same file and kind,
            // its size and modification time in nanoseconds are unchanged, and its probe
            // succeeded.
            if (last.file == entry.file && last.kind == kind && list->lastSize == info.st_size &&
                list->lastChange == info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec &&
                list->lastStatus == MCL_OK) {
                entry.frames = last.frames;
                entry.samples = last.samples;
                cached = true;
            }
        }
    }
    // Probing reads the file without holding the list's lock, so other calls on this list are not
    // held up by the file reading.
    if (!cached) {
        probe = probeFile(entry.file, kind);
        entry.frames = probe.frames;
        entry.samples = probe.samples;
    }
    std::lock_guard lock(list->mutex);
    if (!cached) {
        list->lastStatus = probe.status;
        // -1 marks a file that stat could not find.
        list->lastSize = exists ? info.st_size : -1;
        list->lastChange = exists ? info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec : -1;
    }
    list->entries.push_back(std::move(entry));
    // The index is taken after the push under the same lock, since other threads may have added
    // entries while this one probed.
    const auto index = static_cast<int32_t>(list->entries.size() - 1);
    // A cached entry never returns an error, because only successful probes are reused.
    if (!cached && probe.status != MCL_OK) return recordError(probe.status, probe.error);
    return index;
}

int32_t MclListGetFrameCount(int32_t list) { return static_cast<int32_t>(sumEntries(list, &ListEntry::frames)); }

int32_t MclListGetSampleCount(int32_t list) { return static_cast<int32_t>(sumEntries(list, &ListEntry::samples)); }

int32_t MclListGetName(int32_t handle, int32_t index, char* buffer, int32_t size) {
    auto list = lists.get(handle);
    if (!list) return 0;
    std::lock_guard lock(list->mutex);
    if (index < 0 || static_cast<size_t>(index) >= list->entries.size()) return 0;
    const std::string& name = list->entries[index].file;
    // For "a.png", needed is 6. With a size of 5 the buffer gets an empty string and 6 is still
    // returned. A null buffer or a size of 0 only reports the size.
    const auto needed = static_cast<int32_t>(name.size() + 1);
    if (buffer && size > 0) {
        if (needed <= size) std::memcpy(buffer, name.c_str(), name.size() + 1);
        else buffer[0] = '\0';
    }
    return needed;
}

int32_t MclSourceSetFile(int32_t source, const char* file) { return answerSource(source, file, false); }

int32_t MclSourceFinished(int32_t source) { return answerSource(source, nullptr, true); }

int32_t MclSetFormatPreset(int32_t converter, int32_t preset, int32_t tv) {
    // The preset is checked first, but an unknown handle still gets its own message.
    if (!formatFor(preset, tv)) {
        if (!converters.get(converter)) return invalid("unknown converter");
        return invalid("unknown preset or TV system");
    }
    return withIdleConverter(converter, [&](Converter& c) {
        c.settings.preset = preset;
        c.settings.tv = tv;
    });
}

int32_t MclVideoSetKeepDuration(int32_t converter, int32_t keep) {
    return withIdleConverter(converter, [&](Converter& c) { c.settings.keepDuration = keep != 0; });
}

int32_t MclVideoSetFrameSize(int32_t converter, int32_t width, int32_t height) {
    const bool none = width == 0 && height == 0;
    const auto usable = [](int32_t side) { return side >= 2 && side <= 8192 && side % 2 == 0; };
    // Only 0 x 0 means no size. 640 x 480 is accepted, while 641 x 480 and 0 x 480 are rejected.
    if (!none && !(usable(width) && usable(height))) return invalid("frame size out of range");
    return withIdleConverter(converter, [&](Converter& c) {
        c.settings.frameWidth = width;
        c.settings.frameHeight = height;
    });
}

int32_t MclVideoSetFileName(int32_t converter, const char* file) {
    if (!file) return invalid("no file name");
    return withIdleConverter(converter, [&](Converter& c) { c.settings.videoFile = file; });
}

int32_t MclAudioSetFileName(int32_t converter, const char* file) {
    // A null name is stored as empty, which sends the sound into the video file.
    return withIdleConverter(converter, [&](Converter& c) { c.settings.audioFile = file ? file : ""; });
}

// There is no idle check, so the fade may change during a conversion.
int32_t MclAudioSetFadeOut(int32_t converter, int32_t end_sample, int32_t length) {
    auto c = converters.get(converter);
    if (!c) return invalid("unknown converter");
    if (end_sample >= 0 && length < 0) return invalid("negative fade length");
    // End and length are packed into one 64-bit value, end in the high half and length in the low
    // half: 441000 and 44100 give (441000 << 32) | 44100. -1 means no fade.
    c->fadeOut = end_sample < 0 ? -1 : (int64_t(end_sample) << 32) | uint32_t(length);
    return MCL_OK;
}

int32_t MclConvert(int32_t handle) {
    auto converter = converters.get(handle);
    if (!converter) return invalid("unknown converter");
    // An abort from another thread counts from here on.
    if (!converter->tryStart()) return recordError(MCL_EBUSY, "the converter is converting");
    // The error is cleared only once the start is granted, so an MCL_EBUSY refusal stays recorded.
    clearError();
    // Encoders report their statistics at FFmpeg's default level; a program
    // that has not chosen a level of its own gets warnings and errors only.
    if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_WARNING);
    int32_t result;
    try {
        result = runConversion(handle, *converter);
    } catch (const std::bad_alloc&) {
        result = recordError(MCL_ENOMEM, "out of memory");
    }
    // end runs after success and after running out of memory alike, so the converter becomes idle
    // again for MclFree and the setters.
    converter->end();
    return result;
}

int32_t MclAbort(int32_t handle) {
    auto converter = converters.get(handle);
    if (!converter) return invalid("unknown converter");
    converter->requestAbort();
    return MCL_OK;
}

int32_t MclGetError(void) { return lastError.code; }

const char* MclGetErrorStr(void) { return lastError.text.c_str(); }

double MclGetElapsedTime(int32_t handle) {
    auto converter = converters.get(handle);
    return converter ? converter->elapsed() : 0.0;
}

double MclGetRemainingTime(int32_t handle, int32_t totalFrames, int32_t totalSamples) {
    auto converter = converters.get(handle);
    // An idle converter estimates nothing, even after a finished run.
    if (!converter || !converter->converting()) return 0.0;
    const double elapsed = converter->elapsed();
    // Progress as the share of the frames made, or of the sound when there
    // are no frames to count.
    double done = 0;
    if (totalFrames > 0) done = double(converter->framesDone) / totalFrames;
    else if (totalSamples > 0) done = double(converter->samplesDone) / totalSamples;
    if (done <= 0) return 0.0;
    // After 30 s with 250 of 1000 frames made, done is 0.25, and 30 / 0.25 - 30 gives 90 s. done
    // is capped at 1, so work beyond the totals gives 0.
    return std::max(0.0, elapsed / std::min(done, 1.0) - elapsed);
}

int32_t MclMakeTimeStr(double seconds, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return invalid("no buffer");
    if (!(seconds > 0))  // also NaN
        seconds = 0;
    // The cap keeps the conversion to long long in range. 3725.9 s becomes 3725, then "01:02:05".
    const auto whole = static_cast<long long>(std::min(seconds, 1e12));
    char text[40];
    const int length =
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, (whole / 60) % 60, whole % 60);
    // "01:02:05" has length 8 and needs a size of at least 9 for the terminator.
    if (length < 0 || length >= size) {
        buffer[0] = '\0';
        return invalid("buffer too small");
    }
    std::memcpy(buffer, text, length + 1);
    return length;
}

}  // extern "C"
