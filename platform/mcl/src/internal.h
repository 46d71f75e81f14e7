#pragma once
// Objects behind the 32-bit handles of the C interface, and the error record.

#include "mcl/mcl.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

namespace mcl {

// Every handle of every kind comes from one counter, so that a handle of one
// kind is never a valid handle of another.
int32_t nextHandle();

// A table of live objects of one kind. Lookups hand out shared pointers, so
// an object freed by one call stays alive for a call that is still using it.
template <class T>
class HandleTable {
public:
    int32_t add(std::shared_ptr<T> object) {
        const int32_t id = nextHandle();
        std::lock_guard lock(mutex_);
        objects_[id] = std::move(object);
        return id;
    }
    std::shared_ptr<T> get(int32_t id) {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(id);
        return it == objects_.end() ? nullptr : it->second;
    }
    std::shared_ptr<T> take(int32_t id) {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(id);
        if (it == objects_.end()) return nullptr;
        auto object = std::move(it->second);
        objects_.erase(it);
        return object;
    }

private:
    std::mutex mutex_;
    std::unordered_map<int32_t, std::shared_ptr<T>> objects_;
};

// Records the last error of the calling thread and returns `code`.
int32_t recordError(int32_t code, const std::string& text);
void clearError();

// One entry of an input list with what probing found.
struct ListEntry {
    std::string file;
    int32_t kind = 0;
    int64_t frames = 0;   // frames of 0.04 s
    int64_t samples = 0;  // samples of 1/44100 s
};

struct List {
    std::mutex mutex;
    std::vector<ListEntry> entries;
    // Size, change time (ns) and probe status of the last file added.
    int64_t lastSize = -1;
    int64_t lastChange = -1;
    int32_t lastStatus = MCL_OK;
};

// Length of a file as MclListAdd counts it.
struct ProbeResult {
    int32_t status = MCL_OK;
    std::string error;
    int64_t frames = 0;
    int64_t samples = 0;
};
ProbeResult probeFile(const std::string& file, int32_t kind);

// The answer to one source callback.
struct SourceRequest {
    std::mutex mutex;
    bool answered = false;
    bool finished = false;
    std::string file;
};

// An output frame lent to the frame callback.
struct Image {
    const AVFrame* frame = nullptr;
};

struct Callbacks {
    MclSourceFunc videoSource = nullptr;
    MclVideoFunc videoFrame = nullptr;
    MclSourceFunc audioSource = nullptr;
    MclAudioFunc audioFrame = nullptr;
    MclProgressFunc progress = nullptr;
    MclErrorFunc error = nullptr;
};

struct Settings {
    int32_t preset = MCL_PRESET_NONE;
    int32_t tv = MCL_TV_PAL;
    bool keepDuration = true;
    // The output pictures' size where the preset sets none; 0: the first picture's.
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    std::string videoFile;
    std::string audioFile;
};

struct Converter {
    std::mutex mutex;  // guards callbacks and settings against changes from other threads
    Callbacks callbacks;
    Settings settings;

    // Whether a conversion runs and whether it was asked to stop, in one word,
    // so that starting, aborting from another thread and ending cannot
    // interleave: an abort counts exactly when it reaches a running
    // conversion, and never outlives it.
    static constexpr uint32_t kConverting = 1;
    static constexpr uint32_t kAbortRequested = 2;
    std::atomic<uint32_t> runState{0};
    bool converting() const { return runState.load() & kConverting; }
    bool abortRequested() const { return runState.load() & kAbortRequested; }
    // Marks an idle converter as converting; false when a conversion runs.
    bool tryStart() {
        uint32_t idle = 0;
        return runState.compare_exchange_strong(idle, kConverting);
    }
    // Asks the running conversion to stop; nothing when none runs.
    void requestAbort() {
        uint32_t state = runState.load();
        while ((state & kConverting) && !runState.compare_exchange_weak(state, state | kAbortRequested)) {}
    }
    void end() { runState.store(0); }

    // The sound's fade-out, set from any thread, also while converting: its
    // end sample in the high word and its length in the low one; -1 for
    // none (MCL_SAMPLE_RATE units).
    std::atomic<int64_t> fadeOut{-1};

    // Work done, for the time estimates.
    std::atomic<int64_t> framesDone{0};
    std::atomic<int64_t> samplesDone{0};

    // The conversion's clock, read from any thread.
    void startClock();
    void stopClock();
    // Seconds of the running conversion, or of the last one; 0 before any.
    double elapsed() const;

private:
    mutable std::mutex clockMutex_;
    bool clockRunning_ = false;
    bool everStarted_ = false;
    std::chrono::steady_clock::time_point started_{};
    double finishedElapsed_ = 0.0;
};

extern HandleTable<Converter> converters;
extern HandleTable<List> lists;
extern HandleTable<SourceRequest> sources;
extern HandleTable<Image> images;

// Runs one conversion; the converter is marked as converting by the caller.
int32_t runConversion(int32_t handle, Converter& converter);

// Text of an FFmpeg error code.
std::string avErrorText(int code);

}  // namespace mcl
