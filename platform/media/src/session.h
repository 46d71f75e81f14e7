#pragma once
// One playback run of one file: a worker thread that demuxes and decodes from
// a start position to the end, queuing RGB pictures and resampled sound for
// the GUI thread, which takes them at the time of its playback clock. The
// queues are bounded, so the worker runs only a little ahead of the clock.
// Stopping a run is destroying it: the destructor aborts and joins.

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace media::detail {

struct SoundFormat {
    int sampleRate = 44100;
    int channels = 2;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;  // interleaved
    int bytesPerFrame() const { return channels * av_get_bytes_per_sample(sampleFormat); }
    double bytesPerSecond() const { return double(bytesPerFrame()) * sampleRate; }
};

struct VideoFrame {
    QImage image;       // Format_RGB32, the coded size
    double time = 0;    // seconds from the start of the media
    double aspect = 0;  // display width / height
};

class Session {
public:
    struct Options {
        QString path;
        double startPosition = 0;  // seconds from the start of the media
        double startTime = 0;      // the container's first timestamp, seconds
        bool decodeSound = false;  // false: sound packets are skipped
        SoundFormat sound;         // the output format when decodeSound
    };

    // Starts the worker at once.
    explicit Session(Options options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The newest queued picture whose time is at or before `time`; older ones
    // are dropped. False when none is due.
    bool takeFrame(double time, VideoFrame* out);
    bool hasQueuedFrames() const;

    // Moves up to `max` bytes of queued sound (whole sample frames) to `dst`.
    qint64 readSound(char* dst, qint64 max);
    qint64 queuedSound() const;
    // Blocks until `bytes` of sound are queued, the run has ended (or will
    // queue no sound) or `timeout` has passed, whichever comes first.
    void waitForSound(qint64 bytes, std::chrono::milliseconds timeout);
    // Time of the first sound sample the run queued, NaN until known. The
    // sound is queued without gaps from there on.
    double soundStart() const;
    // From now on sound is decoded but thrown away (the output failed).
    void discardSound();

    // The worker has reached the end of the file and queued everything.
    bool finished() const { return finished_.load(); }
    // Time just after the last picture or sound decoded; valid once finished().
    double endTime() const;
    // Why the run could not start (file gone, unreadable); empty otherwise.
    QString error() const;

private:
    void run();
    void decodeLoop(struct Decoders& d);
    bool waitForVideoRoom();
    bool pushSound(const uint8_t* data, qint64 bytes, double time);
    void noteEnd(double t);

    Options opt_;
    std::atomic<bool> abort_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> discardSound_{false};

    mutable std::mutex mutex_;
    std::condition_variable room_;    // signalled when the GUI takes data
    std::condition_variable queued_;  // signalled when sound is queued or the run ends
    std::deque<VideoFrame> frames_;
    std::vector<char> ring_;  // sound FIFO
    size_t ringHead_ = 0;
    size_t ringSize_ = 0;
    double soundStart_;
    double endTime_ = 0;
    QString error_;

    std::thread thread_;
};

}  // namespace media::detail
