/*
 * Runs one playback of a file on a worker thread: run() opens the file and the chosen decoders,
 * seeks near the start position, and decodeLoop() reads packets, turns pictures into RGB32 images
 * and sound into the output format, and queues both under mutex_. The GUI thread takes pictures
 * with takeFrame() and sound with readSound(), and each take signals room_ to the worker blocked
 * in waitForVideoRoom() or pushSound(). queued_ wakes waitForSound() when sound arrives, is
 * discarded or the run ends. The destructor sets abort_ and joins the worker, which is the only
 * way to stop a run.
 */
#include "session.h"

#include "ffmpegutil.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <limits>

namespace media::detail {

namespace {

// Pictures queued ahead of the clock. The queue may grow to the hard limit
// while the sound queue runs low, so that a file whose sound is stored later
// than its pictures cannot stall the worker with the sound clock waiting.
constexpr size_t kFramesSoft = 6;
// A cap on queued pictures even while sound runs low.
constexpr size_t kFramesHard = 48;
// 192 MiB of image bytes; a 1920x1080 RGB32 picture takes 8294400 bytes, so about 24 such pictures
// reach this cap before the 48-picture cap.
constexpr qint64 kFramesHardBytes = 192LL << 20;
// Ring size: with 44100 Hz, 2 channels and S16 a frame is 4 bytes, so 176400 bytes per second and
// a 352800-byte ring.
constexpr double kSoundQueueSeconds = 2.0;
constexpr double kSoundLowSeconds = 1.0;  // above the device buffer

// Deleters so unique_ptr can own the scaler and resampler; swr_free needs the pointer's address,
// so it is given the copy c.
struct SwsFreer {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrFreer {
    void operator()(SwrContext* c) const { swr_free(&c); }
};

}  // namespace

// Per-run decoding state, created and used only on the worker thread inside run(), so its fields
// need no lock.
struct Decoders {
    FormatPtr ctx;
    Interrupter interrupter;
    int audioIndex = -1;
    int videoIndex = -1;
    CodecPtr audio;
    CodecPtr video;
    std::unique_ptr<SwsContext, SwsFreer> sws;
    std::unique_ptr<SwrContext, SwrFreer> swr;
    // The input parameters the current swr was built for; drainAudio builds a new one when a frame
    // differs from them.
    AVChannelLayout swrInLayout{};
    int swrInRate = 0;
    int swrInFormat = -1;
    std::vector<uint8_t> soundBuf;
    // 0.04 s is 25 pictures per second, used until run() replaces it with the stream's guessed
    // rate.
    double frameStep = 0.04;   // seconds per picture, from the stream's rate
    double nextVideoTime = 0;  // for pictures without a timestamp
    // Zero means unknown; drainVideo then uses the picture's own width / height.
    double videoAspect = 0;
    PacketPtr pkt{av_packet_alloc()};
    FramePtr frame{av_frame_alloc()};

    // The copied input layout is released here.
    ~Decoders() { av_channel_layout_uninit(&swrInLayout); }
};

// soundStart_ stays NaN until pushSound() records the time of the first sound.
Session::Session(Options options) : opt_(std::move(options)), soundStart_(std::numeric_limits<double>::quiet_NaN()) {
    if (opt_.decodeSound) {
        const size_t bytes = size_t(opt_.sound.bytesPerSecond() * kSoundQueueSeconds);
        // Rounded down to whole sample frames. Without decodeSound the ring stays empty;
        // pushSound() is reached only when an audio decoder was opened, which needs decodeSound.
        ring_.resize(bytes - bytes % opt_.sound.bytesPerFrame());
    }
    // Started last, after opt_ and ring_ are ready, since run() uses both at once.
    thread_ = std::thread([this] { run(); });
}

// abort_ also ends blocking reads inside libav, because run() points the interrupter at it.
Session::~Session() {
    abort_ = true;
    { std::lock_guard lock(mutex_); }
    // The empty locked block above means the worker is either before its wait test (and will see
    // abort_) or already waiting (and gets this notify).
    room_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool Session::takeFrame(double time, VideoFrame* out) {
    bool taken = false;
    {
        std::lock_guard lock(mutex_);
        while (!frames_.empty() && frames_.front().time <= time) {
            *out = std::move(frames_.front());
            frames_.pop_front();
            taken = true;
        }
    }
    if (taken) room_.notify_all();
    return taken;
}

bool Session::hasQueuedFrames() const {
    std::lock_guard lock(mutex_);
    return !frames_.empty();
}

// n is capped by the queued bytes and rounded down to whole frames; the copy wraps in at most two
// pieces, e.g. ring 352800, head 352000, n 1600 copies 800 bytes, then 800 from index 0.
qint64 Session::readSound(char* dst, qint64 max) {
    qint64 n = 0;
    {
        std::lock_guard lock(mutex_);
        const qint64 frameBytes = opt_.sound.bytesPerFrame();
        n = std::min<qint64>(max, qint64(ringSize_));
        n -= n % frameBytes;
        qint64 done = 0;
        while (done < n) {
            const qint64 chunk = std::min<qint64>(n - done, qint64(ring_.size() - ringHead_));
            std::copy_n(ring_.data() + ringHead_, chunk, dst + done);
            ringHead_ = (ringHead_ + chunk) % ring_.size();
            done += chunk;
        }
        ringSize_ -= size_t(n);
    }
    if (n > 0) room_.notify_all();
    return n;
}

qint64 Session::queuedSound() const {
    std::lock_guard lock(mutex_);
    return qint64(ringSize_);
}

double Session::soundStart() const {
    std::lock_guard lock(mutex_);
    return soundStart_;
}

// Empties the ring and wakes pushSound() (which then drops its data and returns true) and any
// waitForSound() caller.
void Session::discardSound() {
    {
        std::lock_guard lock(mutex_);
        discardSound_ = true;
        ringSize_ = 0;
    }
    room_.notify_all();
    queued_.notify_all();
}

double Session::endTime() const {
    std::lock_guard lock(mutex_);
    return endTime_;
}

QString Session::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// Keeps the largest end seen, as sound and picture ends arrive interleaved and out of order.
void Session::noteEnd(double t) {
    std::lock_guard lock(mutex_);
    if (t > endTime_) endTime_ = t;
}

// Returns false only when the run is aborted, which makes drainVideo stop decoding.
bool Session::waitForVideoRoom() {
    std::unique_lock lock(mutex_);
    const double lowBytes = opt_.sound.bytesPerSecond() * kSoundLowSeconds;
    room_.wait(lock, [&] {
        if (abort_) return true;
        const size_t n = frames_.size();
        if (n < kFramesSoft) return true;
        // The sound clock only moves while sound is queued: let pictures pile
        // up (within limits) rather than starve it.
        const bool soundActive = opt_.decodeSound && !discardSound_;
        qint64 bytes = 0;
        for (const auto& f : frames_) bytes += f.image.sizeInBytes();
        // E.g. 10 pictures queued and half a second of sound left: room is given, so the worker
        // can read on to the sound.
        return soundActive && ringSize_ < lowBytes && n < kFramesHard && bytes < kFramesHardBytes;
    });
    return !abort_;
}

// Writes in pieces no larger than the free space that runs contiguously from the tail: ring 100,
// head 60, size 30 gives tail 90 and a 10-byte piece, then the next piece starts at index 0 with
// 60 bytes of room.
bool Session::pushSound(const uint8_t* data, qint64 bytes, double time) {
    std::unique_lock lock(mutex_);
    if (std::isnan(soundStart_)) soundStart_ = time;
    qint64 done = 0;
    while (done < bytes) {
        room_.wait(lock, [&] { return abort_ || discardSound_ || ringSize_ < ring_.size(); });
        if (abort_) return false;
        // Returning true lets decoding go on for the pictures while the sound is dropped.
        if (discardSound_) return true;
        const size_t tail = (ringHead_ + ringSize_) % ring_.size();
        const qint64 contiguous = qint64(tail >= ringHead_ ? ring_.size() - tail : ringHead_ - tail);
        const qint64 room = std::min<qint64>(contiguous, qint64(ring_.size() - ringSize_));
        const qint64 chunk = std::min(room, bytes - done);
        std::copy_n(data + done, chunk, ring_.data() + tail);
        ringSize_ += size_t(chunk);
        done += chunk;
        queued_.notify_all();
    }
    return true;
}

void Session::waitForSound(qint64 bytes, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    queued_.wait_for(lock, timeout, [&] { return qint64(ringSize_) >= bytes || finished_ || abort_ || discardSound_; });
}

// Worker body; every exit sets finished_ and notifies, so waiters never block past the run.
void Session::run() {
    Decoders d;
    // Lets abort_ interrupt blocking opens and reads inside libav.
    d.interrupter.abort = &abort_;
    QString error;
    d.ctx = openInput(opt_.path, &d.interrupter, &error);
    if (d.ctx) {
        d.videoIndex = bestVideoStream(d.ctx.get());
        if (d.videoIndex >= 0) {
            // A thread count of 0 lets libavcodec choose the number of threads for video.
            d.video = openDecoder(d.ctx.get(), d.videoIndex, &error, 0);
            if (!d.video) d.videoIndex = -1;
        }
        d.audioIndex = bestAudioStream(d.ctx.get());
        if (d.audioIndex >= 0 && opt_.decodeSound) {
            d.audio = openDecoder(d.ctx.get(), d.audioIndex, &error);
            if (!d.audio) d.audioIndex = -1;
        }
        // No usable stream is treated as an open failure, so the error path below reports it.
        if (d.videoIndex < 0 && d.audioIndex < 0) d.ctx.reset();
    }
    if (!d.ctx) {
        std::lock_guard lock(mutex_);
        error_ = error.isEmpty() ? QStringLiteral("文件里没有能播放的声音或画面") : error;
        finished_ = true;
        queued_.notify_all();
        return;
    }
    // Sound was wanted but cannot be decoded: discarding wakes sound waiters and stops
    // waitForVideoRoom() from letting pictures pile up for sound that never comes.
    if (opt_.decodeSound && !d.audio) discardSound();
    if (d.videoIndex >= 0) {
        AVStream* st = d.ctx->streams[d.videoIndex];
        const AVRational rate = av_guess_frame_rate(d.ctx.get(), st, nullptr);
        if (rate.num > 0 && rate.den > 0) d.frameStep = av_q2d(av_inv_q(rate));
        AVRational sar = av_guess_sample_aspect_ratio(d.ctx.get(), st, nullptr);
        if (sar.num <= 0 || sar.den <= 0) sar = AVRational{1, 1};
        if (st->codecpar->height > 0) d.videoAspect = st->codecpar->width * av_q2d(sar) / st->codecpar->height;
    }
    if (opt_.startPosition > 0) {
        // Container timestamps include startTime: startPosition 10 with startTime 1.4 gives
        // 11400000 in AV_TIME_BASE units. A backward seek lands at or before it, and decodeLoop
        // drops what ends before startPosition.
        const int64_t target = int64_t((opt_.startPosition + opt_.startTime) * AV_TIME_BASE);
        // On failure the run reads from the start and skips to the position.
        av_seek_frame(d.ctx.get(), -1, target, AVSEEK_FLAG_BACKWARD);
    }
    decodeLoop(d);
    {
        // Under the lock, so that a waiter between its test and its wait
        // still hears of it.
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    room_.notify_all();
    queued_.notify_all();
}

void Session::decodeLoop(Decoders& d) {
    AVFormatContext* ctx = d.ctx.get();
    const double start = opt_.startTime;
    const double from = opt_.startPosition;

    // Stream timestamp to seconds from the media start, NaN when missing: ts 135000 at 1/90000
    // with start 0.5 gives 1.0.
    auto seconds = [&](int64_t ts, int index) {
        return ts == AV_NOPTS_VALUE ? std::numeric_limits<double>::quiet_NaN()
                                    : ts * av_q2d(ctx->streams[index]->time_base) - start;
    };

    // Converts and queues every picture the video decoder has ready.
    auto drainVideo = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_frame(d.video.get(), d.frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return true;  // a damaged picture: skip it
            AVFrame* f = d.frame.get();
            double t = seconds(f->best_effort_timestamp, d.videoIndex);
            // A picture without a timestamp follows the previous one by one frame step.
            if (std::isnan(t)) t = d.nextVideoTime;
            d.nextVideoTime = t + d.frameStep;
            noteEnd(t + d.frameStep);
            // Pictures that end by the start position were decoded only to reach it: with from 10
            // and step 0.04, t 9.95 is dropped and t 9.97 is kept.
            if (t + d.frameStep <= from || f->width <= 0 || f->height <= 0) {
                av_frame_unref(f);
                continue;
            }
            // The cached call reuses the scaler while size and pixel format stay the same;
            // release() and reset() keep a single owner.
            d.sws.reset(sws_getCachedContext(d.sws.release(), f->width, f->height, AVPixelFormat(f->format), f->width,
                                             f->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
            VideoFrame out;
            out.time = t;
            out.aspect = d.videoAspect > 0 ? d.videoAspect : double(f->width) / f->height;
            out.image = QImage(f->width, f->height, QImage::Format_RGB32);
            if (d.sws && !out.image.isNull()) {
                uint8_t* dst[4] = {out.image.bits(), nullptr, nullptr, nullptr};
                int dstStride[4] = {int(out.image.bytesPerLine()), 0, 0, 0};
                sws_scale(d.sws.get(), f->data, f->linesize, 0, f->height, dst, dstStride);
            }
            av_frame_unref(f);
            // A picture whose conversion could not be set up is dropped.
            if (out.image.isNull() || !d.sws) continue;
            if (!waitForVideoRoom()) return false;
            {
                std::lock_guard lock(mutex_);
                frames_.push_back(std::move(out));
            }
        }
    };

    // Resamples and queues the sound the audio decoder has ready.
    auto drainAudio = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_frame(d.audio.get(), d.frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return true;
            AVFrame* f = d.frame.get();
            if (f->sample_rate <= 0 || f->nb_samples <= 0) {
                av_frame_unref(f);
                continue;
            }
            const double t = seconds(f->best_effort_timestamp, d.audioIndex);
            const double length = double(f->nb_samples) / f->sample_rate;
            if (!std::isnan(t)) noteEnd(t + length);
            // Sound that ends by the start position is dropped; sound without a timestamp is kept.
            if (!std::isnan(t) && t + length <= from) {
                av_frame_unref(f);
                continue;
            }
            // The resampler is rebuilt whenever rate, sample format or channel layout changes
            // mid-stream, e.g. from 44100 to 48000 Hz.
            if (!d.swr || f->sample_rate != d.swrInRate || f->format != d.swrInFormat ||
                av_channel_layout_compare(&f->ch_layout, &d.swrInLayout) != 0) {
                SwrContext* swr = nullptr;
                AVChannelLayout outLayout{};
                av_channel_layout_default(&outLayout, opt_.sound.channels);
                if (swr_alloc_set_opts2(&swr, &outLayout, opt_.sound.sampleFormat, opt_.sound.sampleRate, &f->ch_layout,
                                        AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0 ||
                    swr_init(swr) < 0) {
                    swr_free(&swr);
                    av_frame_unref(f);
                    continue;  // an unusable sound layout: the picture plays on
                }
                d.swr.reset(swr);
                av_channel_layout_uninit(&d.swrInLayout);
                av_channel_layout_copy(&d.swrInLayout, &f->ch_layout);
                d.swrInRate = f->sample_rate;
                d.swrInFormat = f->format;
            }
            // An upper bound on output samples for this input, including what the resampler still
            // holds.
            const int maxOut = swr_get_out_samples(d.swr.get(), f->nb_samples);
            const int frameBytes = opt_.sound.bytesPerFrame();
            d.soundBuf.resize(size_t(std::max(maxOut, 0)) * frameBytes);
            // A single output plane, which suits the packed output format.
            uint8_t* outPlanes[1] = {d.soundBuf.data()};
            const int got = swr_convert(d.swr.get(), outPlanes, maxOut, const_cast<const uint8_t**>(f->extended_data),
                                        f->nb_samples);
            av_frame_unref(f);
            // The first sound after a seek starts exactly at the position.
            qint64 skip = 0;
            double when = std::isnan(t) ? std::max(from, 0.0) : t;
            if (when < from) {
                // Trims output samples before the position: from 10.0, when 9.9 and 44100 Hz skip
                // 4410 frames.
                skip = std::min<qint64>(got, qint64((from - when) * opt_.sound.sampleRate));
                when = from;
            }
            if (got > skip &&
                !pushSound(d.soundBuf.data() + skip * frameBytes, (qint64(got) - skip) * frameBytes, when))
                return false;
        }
    };

    // A null packet flushes the decoder; a rejected packet is skipped, and whatever is ready is
    // drained either way.
    auto decode = [&](AVCodecContext* dec, const AVPacket* pkt, bool isVideo) -> bool {
        const int rc = avcodec_send_packet(dec, pkt);
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) return true;  // damaged packet
        return isVideo ? drainVideo() : drainAudio();
    };

    AVPacket* pkt = d.pkt.get();
    while (!abort_) {
        const int rc = av_read_frame(ctx, pkt);
        if (rc < 0) break;  // end of file, or a read error that ends it early
        bool ok = true;
        if (pkt->stream_index == d.videoIndex) {
            ok = decode(d.video.get(), pkt, true);
        } else if (pkt->stream_index == d.audioIndex) {
            if (d.audio && !discardSound_) {
                ok = decode(d.audio.get(), pkt, false);
            } else if (pkt->pts != AV_NOPTS_VALUE) {
                // Silent playback still ends when the sound does.
                noteEnd(seconds(pkt->pts + std::max<int64_t>(pkt->duration, 0), d.audioIndex));
            }
        }
        av_packet_unref(pkt);
        if (!ok) return;
    }
    if (abort_) return;
    // Flushing with a null packet returns pictures and sound still held in the decoders, pictures
    // first.
    if (d.video && !decode(d.video.get(), nullptr, true)) return;
    if (d.audio && !discardSound_) decode(d.audio.get(), nullptr, false);
}

}  // namespace media::detail
