/*
 * Turns a list of pictures or videos and a list of sound files into one encoded output.
 * Conversion::run asks the video-source callback for entries by index, reads each one as 0.04 s
 * frames, composes the frames to the output size and repeats them to fill the output frame rate.
 * It queues the frames on an EncodeWorker, and after each input frame it tops the sound up from an
 * AudioJoiner to where the video ends. The output opens when the first picture arrives; with no
 * picture at all, the sound is written alone. Failures pass through inputFailed (skip or abort) or
 * fatal, and the first failure code is what run returns.
 */
#include "internal.h"
#include "media.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <thread>

namespace mcl {

namespace {

// Encodes and muxes one stream on a thread of its own, so that reading and
// composing the next frame (and the caller's frame callback) overlap with
// encoding the last one, and the sound encoder never holds up the video
// encoder's threads. Frames are handed over whole; the queue is short, so the
// caller waits when the encoder falls behind.
class EncodeWorker {
public:
    // The thread starts in the body, after every member (mutex, queue, status) is initialized, so
    // loop() never sees them half-made.
    EncodeWorker(OutputWriter& output, size_t queueLength) : output_(output), queueLength_(queueLength) {
        thread_ = std::thread([this] { loop(); });
    }
    // Drains the queue and joins; the failure is dropped here, so callers that need it call stop
    // first.
    ~EncodeWorker() {
        std::string ignored;
        stop(ignored);
    }
    EncodeWorker(const EncodeWorker&) = delete;
    EncodeWorker& operator=(const EncodeWorker&) = delete;

    // Queues `frame` for the video (or sound) encoder and takes it over:
    // the caller keeps no reference, so the encoder's thread alone touches
    // it from now on. MCL_OK, or the failure of an earlier frame.
    int32_t push(bool video, AVFrame* frame, std::string& error) {
        AVFrame* copy = frame;
        std::unique_lock lock(mutex_);
        // A null frame means the caller's allocation failed; it becomes a lasting out-of-memory
        // status like any encoder failure.
        if (!copy && status_ == MCL_OK) {
            status_ = MCL_ENOMEM;
            error_ = "out of memory";
        }
        // After the first failure, frames are freed here instead of queued, and every later push
        // returns that same failure.
        if (status_ != MCL_OK) {
            av_frame_free(&copy);
            error = error_;
            return status_;
        }
        // Blocks while the queue is full. This cannot hang after a failure, because loop() still
        // pops and frees items without encoding them.
        spaceFree_.wait(lock, [this] { return queue_.size() < queueLength_; });
        queue_.push_back({video, copy});
        work_.notify_one();
        return MCL_OK;
    }

    // Waits for every queued frame and ends the thread; the first failure.
    int32_t stop(std::string& error) {
        {
            std::lock_guard lock(mutex_);
            // closing_ ends loop() only once the queue is empty, so every frame queued before stop
            // is still handled.
            closing_ = true;
            work_.notify_one();
        }
        // After a first stop the thread is no longer joinable, so the destructor's second stop
        // only copies the status.
        if (thread_.joinable()) thread_.join();
        error = error_;
        return status_;
    }

private:
    struct Item {
        bool video;
        AVFrame* frame;
    };
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            // Reached with an empty queue only when closing_ is set.
            if (queue_.empty()) return;
            Item item = queue_.front();
            queue_.pop_front();
            // Room is signalled before encoding, so the producer can queue the next frame while
            // this one is being encoded.
            spaceFree_.notify_one();
            // The lock is released during encoding so push can run concurrently; once a failure
            // has been recorded, items are only freed.
            const bool failed = status_ != MCL_OK;
            lock.unlock();
            std::string error;
            int32_t status = MCL_OK;
            if (!failed)
                status = item.video ? output_.writeVideo(item.frame, error) : output_.writeAudio(item.frame, error);
            av_frame_free(&item.frame);
            lock.lock();
            // Only the first failure is kept.
            if (status != MCL_OK && status_ == MCL_OK) {
                status_ = status;
                error_ = error;
            }
        }
    }

    OutputWriter& output_;
    const size_t queueLength_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable spaceFree_;
    std::deque<Item> queue_;
    bool closing_ = false;
    int32_t status_ = MCL_OK;
    std::string error_;
};

// Number of output frames that the first `frames` input frames of 0.04 s
// fill at `rate`: frame i is shown on output frames [n(i), n(i + 1)).
int64_t outputFramesBefore(int64_t frames, AVRational rate) {
    // n(i) = ceil(i * rate.num / (MCL_FRAME_RATE * rate.den)). Taking differences of these
    // rounded-up totals means rounding never builds up drift; at an output of 50/1 with 25 input
    // frames per second, each frame gets 2.
    return av_rescale_rnd(frames, rate.num, int64_t(MCL_FRAME_RATE) * rate.den, AV_ROUND_UP);
}

// Multiplies the samples of `frame`, which starts at sample `first` of the
// output at `rate`, by the gain of the converter's fade-out `fade`.
void applyFadeOut(AVFrame* frame, int64_t first, int rate, int64_t fade) {
    // -1 means no fade. The end sample and the length are unpacked from the high and low words,
    // then rescaled from MCL_SAMPLE_RATE to the output rate.
    if (fade < 0 || rate <= 0) return;
    const int64_t end = av_rescale(fade >> 32, rate, MCL_SAMPLE_RATE);
    const int64_t length = av_rescale(fade & 0xFFFFFFFF, rate, MCL_SAMPLE_RATE);
    // The whole frame ends before the fade begins, so nothing changes.
    if (first + frame->nb_samples <= end - length) return;
    // Gain is 1 before end - length, falls linearly to 0 at end, and is 0 after it; with end 1000
    // and length 100, sample 950 gets 50/100 = 0.5.
    auto gainAt = [&](int i) {
        const int64_t left = end - (first + i);
        if (left <= 0) return 0.0;
        return left >= length ? 1.0 : double(left) / double(length);
    };
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const int channels = frame->ch_layout.nb_channels;
    // Planar audio has one plane per channel with consecutive samples; packed audio has one plane
    // with channels interleaved, so sample i of channel c is at i * channels + c.
    const int planes = planar ? channels : 1;
    const int step = planar ? 1 : channels;
    for (int plane = 0; plane < planes; ++plane) {
        uint8_t* data = frame->extended_data[plane];
        for (int i = 0; i < frame->nb_samples; ++i) {
            const double gain = gainAt(i);
            if (gain >= 1) continue;
            for (int c = 0; c < step; ++c) {
                const int at = i * step + c;
                // The packed format stands for its planar twin too, so one case serves both
                // layouts.
                switch (av_get_packed_sample_fmt(format)) {
                // Unsigned 8-bit samples are centred on 128, so the offset is removed before
                // scaling and added back after.
                case AV_SAMPLE_FMT_U8: {
                    auto* v = data + at;
                    *v = uint8_t(std::lround((int(*v) - 128) * gain) + 128);
                    break;
                }
                case AV_SAMPLE_FMT_S16: {
                    auto* v = reinterpret_cast<int16_t*>(data) + at;
                    *v = int16_t(std::lround(*v * gain));
                    break;
                }
                case AV_SAMPLE_FMT_S32: {
                    auto* v = reinterpret_cast<int32_t*>(data) + at;
                    *v = int32_t(std::llround(*v * gain));
                    break;
                }
                case AV_SAMPLE_FMT_S64: {
                    auto* v = reinterpret_cast<int64_t*>(data) + at;
                    *v = int64_t(std::llround(double(*v) * gain));
                    break;
                }
                case AV_SAMPLE_FMT_FLT:
                    reinterpret_cast<float*>(data)[at] *= float(gain);
                    break;
                case AV_SAMPLE_FMT_DBL:
                    reinterpret_cast<double*>(data)[at] *= gain;
                    break;
                default:
                    break;
                }
            }
        }
    }
}

// The conversion of one MclConvert call.
class Conversion {
public:
    // Callbacks and settings are copied under the converter's mutex, so changes from other threads
    // do not touch a running conversion; the fade-out, by contrast, is read live on every sound
    // frame.
    Conversion(int32_t handle, Converter& converter) : handle_(handle), converter_(converter) {
        std::lock_guard lock(converter.mutex);
        callbacks_ = converter.callbacks;
        settings_ = converter.settings;
    }

    int32_t run();

private:
    // Reports an input failure; true when the conversion goes on.
    bool inputFailed(int32_t code, const std::string& text);
    // Reports a failure that ends the conversion.
    void fatal(int32_t code, const std::string& text);
    bool askSource(MclSourceFunc callback, int32_t index, std::string& file);
    void progress(int32_t status);
    bool openOutput(int width, int height);
    bool writeVideo(AVFrame* frame);  // takes the frame over
    bool writeAudioUntil(int64_t samples, bool last);
    int64_t videoEndSamples() const;
    int32_t countedSamples() const;
    // Stops on its own abort answer or failure, or on an abort requested from another thread.
    bool stopping() const { return stop_ || converter_.abortRequested(); }
    void fadeOut(AVFrame* frame, int64_t first, int rate) const {
        applyFadeOut(frame, first, rate, converter_.fadeOut.load());
    }

    int32_t handle_;
    Converter& converter_;
    Callbacks callbacks_;
    Settings settings_;
    OutputFormat format_;

    VideoReader reader_;
    FrameComposer composer_;
    OutputWriter output_;
    // After output_: they end before the output closes.
    std::unique_ptr<EncodeWorker> videoWorker_;
    std::unique_ptr<EncodeWorker> audioWorker_;
    std::unique_ptr<AudioJoiner> audio_;
    // Set when the audio list gave at least one entry that opened.
    bool haveSound_ = false;

    int64_t frame_ = 0;           // input frames made
    int64_t outputFrames_ = 0;    // frames encoded at the output rate
    int64_t samplesWritten_ = 0;  // samples encoded at the output rate
    int32_t audioIndex_ = 0;
    bool stop_ = false;
    // The first failure code; run returns it ahead of any abort.
    int32_t failure_ = MCL_OK;
};

// Without an error callback the answer stays skip. Only an abort answer stops the run and records
// the code.
bool Conversion::inputFailed(int32_t code, const std::string& text) {
    recordError(code, text);
    int32_t answer = MCL_ANSWER_SKIP;
    if (callbacks_.error) callbacks_.error(handle_, code, &answer);
    if (answer == MCL_ANSWER_ABORT) {
        stop_ = true;
        if (failure_ == MCL_OK) failure_ = code;
        return false;
    }
    return true;
}

// The callback is only informed: whatever it answers, the run stops. After the first failure,
// later ones are neither recorded nor reported.
void Conversion::fatal(int32_t code, const std::string& text) {
    // A failure of the output shows again when the output is finished: it is
    // reported once.
    if (failure_ != MCL_OK) {
        stop_ = true;
        return;
    }
    recordError(code, text);
    int32_t answer = MCL_ANSWER_ABORT;
    if (callbacks_.error) callbacks_.error(handle_, code, &answer);
    stop_ = true;
    if (failure_ == MCL_OK) failure_ = code;
}

bool Conversion::askSource(MclSourceFunc callback, int32_t index, std::string& file) {
    if (!callback) return false;
    auto request = std::make_shared<SourceRequest>();
    // The request sits in the sources table only while the callback runs, so it has to be answered
    // within that call.
    const int32_t id = sources.add(request);
    callback(id, index);
    sources.take(id);
    std::lock_guard lock(request->mutex);
    // No answer, or an answer marked finished, ends the list.
    if (!request->answered || request->finished) return false;
    file = request->file;
    return true;
}

// Rescales from the encoder's rate to MCL_SAMPLE_RATE units; 0 when there is no sound stream.
int32_t Conversion::countedSamples() const {
    const AVCodecContext* encoder = output_.audioEncoder();
    if (!encoder) return 0;
    return static_cast<int32_t>(av_rescale(samplesWritten_, MCL_SAMPLE_RATE, encoder->sample_rate));
}

void Conversion::progress(int32_t status) {
    if (callbacks_.progress) callbacks_.progress(handle_, status, static_cast<int32_t>(frame_), countedSamples());
}

// Sample position, at the encoder's rate, where the frames encoded so far end: at 25/1 and 48000
// Hz, 50 frames give 96000. The audio encoder must exist.
int64_t Conversion::videoEndSamples() const {
    const AVCodecContext* encoder = output_.audioEncoder();
    const AVRational rate = output_.frameRate();
    return av_rescale(outputFrames_, int64_t(encoder->sample_rate) * rate.den, rate.num);
}

bool Conversion::openOutput(int width, int height) {
    std::string error;
    // Sound goes in when the audio list opened, or when the preset always wants it and there is
    // video.
    const bool withSound = haveSound_ || (format_.alwaysAudio && width > 0);
    const int32_t status =
        output_.open(format_, settings_.videoFile, settings_.audioFile, width, height, withSound, error);
    if (status != MCL_OK) {
        fatal(status, error);
        return false;
    }
    // The preset wants sound but no audio list opened: a joiner whose next-file function always
    // fails yields only silence.
    if (withSound && !audio_) {
        // Silence only: a joiner over an empty list.
        audio_ = std::make_unique<AudioJoiner>([](std::string&) { return false; },
                                               [](int32_t, const std::string&) { return true; });
    }
    if (withSound) {
        const int32_t configured = audio_->configure(output_.audioEncoder(), error);
        if (configured != MCL_OK) {
            fatal(configured, error);
            return false;
        }
    }
    // The composer and the video worker exist only with a video stream; a sound-only output skips
    // both.
    if (width > 0) composer_.configure(width, height, output_.sampleAspect());
    // A few frames of video; sound in frames of about 20 ms, a quarter of a
    // second of it.
    if (width > 0) videoWorker_ = std::make_unique<EncodeWorker>(output_, 6);
    if (withSound) audioWorker_ = std::make_unique<EncodeWorker>(output_, 12);
    return true;
}

// Takes `frame` over.
bool Conversion::writeVideo(AVFrame* frame) {
    // The frame is consumed even on failure, because push frees it.
    std::string error;
    const int32_t status = videoWorker_->push(true, frame, error);
    if (status != MCL_OK) {
        fatal(status, error);
        return false;
    }
    return true;
}

// Writes whole encoder frames while they fit below `samples`, and leaves the remainder for a later
// call unless `last`. With frame size 1024 and samples 1920, one frame is written and 896 samples
// wait.
bool Conversion::writeAudioUntil(int64_t samples, bool last) {
    AVCodecContext* encoder = output_.audioEncoder();
    if (!encoder) return true;
    const bool variable = encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    // A frame size of 0 lets the encoder take any size; the sound is then fed in chunks of 1024.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    std::string error;
    while (samplesWritten_ < samples) {
        int count = frameSize;
        if (samplesWritten_ + frameSize > samples) {
            if (!last) break;
            // The last frame: exact where the encoder allows it, otherwise
            // padded with silence to a whole frame.
            if (variable || !encoder->frame_size) count = static_cast<int>(samples - samplesWritten_);
        }
        AVFrame* frame = audio_->read(count, error);
        if (!frame) {
            // A stop asked for through the failure callback is an abort, not a new failure.
            if (audio_->stopped()) {
                stop_ = true;
                return false;
            }
            fatal(MCL_ENOMEM, error.empty() ? "out of memory" : error);
            return false;
        }
        // pts counts samples at the encoder's rate.
        frame->pts = samplesWritten_;
        // The fade is applied before the push, since after it only the worker touches the frame.
        fadeOut(frame, samplesWritten_, encoder->sample_rate);
        const int32_t status = audioWorker_->push(false, frame, error);
        if (status != MCL_OK) {
            fatal(status, error);
            return false;
        }
        const int64_t first = samplesWritten_;
        samplesWritten_ += count;
        converter_.samplesDone = countedSamples();
        if (callbacks_.audioFrame) {
            // Start and length are both in MCL_SAMPLE_RATE units. The length is a difference of
            // rescaled positions, so consecutive calls tile without gaps.
            const int32_t from = static_cast<int32_t>(av_rescale(first, MCL_SAMPLE_RATE, encoder->sample_rate));
            callbacks_.audioFrame(handle_, from, countedSamples() - from);
        }
    }
    return true;
}

int32_t Conversion::run() {
    // Everything is checked before any callback is called.
    const auto format = formatFor(settings_.preset, settings_.tv);
    if (!format) return recordError(MCL_EINVAL, "unknown format preset");
    format_ = *format;
    if (settings_.videoFile.empty() && settings_.audioFile.empty())
        return recordError(MCL_EINVAL, "no output file name");
    if (!callbacks_.videoSource && !callbacks_.audioSource)
        return recordError(MCL_ENOINPUT, "no source callbacks assigned");
    // A sound-only job still needs a path for the output.
    if (settings_.videoFile.empty()) settings_.videoFile = settings_.audioFile;

    progress(MCL_STATUS_PREPARING);

    // Each entry request takes the next audio index; none are asked for after a stop.
    if (callbacks_.audioSource) {
        audio_ = std::make_unique<AudioJoiner>(
            [this](std::string& file) { return !stopping() && askSource(callbacks_.audioSource, audioIndex_++, file); },
            [this](int32_t code, const std::string& text) { return inputFailed(code, text); });
        // With no openable entry the joiner is dropped, and the output gets sound only when the
        // preset demands it.
        haveSound_ = audio_->start();
        if (!haveSound_) audio_.reset();
    }

    std::string error;
    for (int32_t index = 0; !stopping(); ++index) {
        std::string file;
        if (!askSource(callbacks_.videoSource, index, file)) break;
        int32_t status = reader_.open(file, error);
        // A skip answer moves on to the next entry; an abort sets stop_, which ends the loop.
        if (status != MCL_OK) {
            inputFailed(status, error);
            continue;
        }
        while (!stopping()) {
            const AVFrame* source = nullptr;
            status = reader_.next(&source, error);
            // 0 is the end of this entry.
            if (status == 0) break;
            if (status < 0) {
                inputFailed(status, error);
                break;
            }
            if (!output_.isOpen()) {
                // The preset's size, else the size asked for, else the first picture's.
                int width = std::max(2, source->width & ~1), height = std::max(2, source->height & ~1);
                if (format_.width > 0) width = format_.width, height = format_.height;
                else if (settings_.frameWidth > 0) width = settings_.frameWidth, height = settings_.frameHeight;
                // openOutput has called fatal, so stop_ also ends the outer loop.
                if (!openOutput(width, height)) break;
            }
            AVFrame* made = composer_.compose(source, error);
            if (!made) {
                inputFailed(MCL_EDECODE, "\"" + file + "\": " + error);
                break;
            }
            progress(MCL_STATUS_FRAME);
            // The frame is only lent through a handle for the duration of the callback; it stays
            // owned here.
            if (callbacks_.videoFrame) {
                auto image = std::make_shared<Image>();
                image->frame = made;
                const int32_t id = images.add(image);
                callbacks_.videoFrame(handle_, id, static_cast<int32_t>(frame_));
                images.take(id);
            }
            // With 25 input frames per second at 24/1, n(24) = ceil(576/25) = 24 and n(25) = 24,
            // so frame 24 gets no copy and is just freed below.
            const int64_t copies = settings_.keepDuration ? outputFramesBefore(frame_ + 1, output_.frameRate()) -
                                                                outputFramesBefore(frame_, output_.frameRate())
                                                          : 1;
            // Repeats share the picture; each copy carries its own time.
            for (int64_t copy = 0; copy < copies && !stop_; ++copy) {
                // Every copy but the last is a clone sharing the picture; the last hands over
                // `made` itself.
                AVFrame* encoded = copy + 1 < copies ? av_frame_clone(made) : made;
                if (!encoded) {
                    fatal(MCL_ENOMEM, "out of memory");
                    break;
                }
                // Nulled so the free below skips a frame the worker now owns.
                if (encoded == made) made = nullptr;
                encoded->pts = outputFrames_++;
                // A failure goes through fatal, which sets stop_ and ends this loop.
                writeVideo(encoded);
            }
            av_frame_free(&made);
            ++frame_;
            converter_.framesDone = frame_;
            // Keeps the sound level with the video after every input frame; remainders shorter
            // than a frame wait for the next call.
            if (!stop_ && output_.audioEncoder()) writeAudioUntil(videoEndSamples(), false);
        }
        reader_.close();
    }

    // Not reached after a failure, so a failed open is not followed by an audio-only output.
    if (!output_.isOpen() && failure_ == MCL_OK && haveSound_) {
        // No pictures at all: the sound alone, as long as it is.
        if (openOutput(0, 0)) {
            // Each pass writes exactly one frame, because the target is the written count plus one
            // frame size.
            while (!stopping() && !audio_->exhausted()) {
                const int frameSize =
                    output_.audioEncoder()->frame_size > 0 ? output_.audioEncoder()->frame_size : 1024;
                if (!writeAudioUntil(samplesWritten_ + frameSize, true)) break;
            }
        }
    } else if (output_.isOpen() && output_.audioEncoder() && failure_ == MCL_OK) {
        // The sound ends with the pictures: cut, or padded with silence.
        writeAudioUntil(videoEndSamples(), true);
    }

    // Workers are stopped before finish, so every queued frame is encoded before the encoders are
    // flushed. A failure that push already reported is not reported again.
    for (std::unique_ptr<EncodeWorker>* worker : {&videoWorker_, &audioWorker_}) {
        if (!*worker) continue;
        const int32_t status = (*worker)->stop(error);
        if (status != MCL_OK) fatal(status, error);
        worker->reset();
    }
    if (output_.isOpen()) {
        const int32_t status = output_.finish(error);
        if (status != MCL_OK) fatal(status, error);
    } else if (failure_ == MCL_OK && !converter_.abortRequested()) {
        // No output ever opened, there was no other failure and no abort, so no input could be
        // read.
        fatal(MCL_ENOINPUT, "nothing to convert: no input could be read");
    }

    progress(MCL_STATUS_DONE);
    // A failure outranks an abort.
    if (failure_ != MCL_OK) return failure_;
    return converter_.abortRequested() ? MCL_ABORTED : MCL_OK;
}

}  // namespace

// Read from other threads through elapsed(), hence the lock.
void Converter::startClock() {
    std::lock_guard lock(clockMutex_);
    started_ = std::chrono::steady_clock::now();
    clockRunning_ = true;
    everStarted_ = true;
}

// Freezes the elapsed time so elapsed() keeps returning it after the run.
void Converter::stopClock() {
    std::lock_guard lock(clockMutex_);
    if (clockRunning_)
        finishedElapsed_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    clockRunning_ = false;
}

double Converter::elapsed() const {
    std::lock_guard lock(clockMutex_);
    if (!everStarted_) return 0.0;
    if (!clockRunning_) return finishedElapsed_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

int32_t runConversion(int32_t handle, Converter& converter) {
    converter.framesDone = 0;
    converter.samplesDone = 0;
    converter.startClock();
    int32_t result;
    {
        // Scoped so the conversion's workers, readers and writer are destroyed before the clock
        // stops; the timed span includes that teardown.
        Conversion conversion(handle, converter);
        result = conversion.run();
    }
    converter.stopClock();
    return result;
}

}  // namespace mcl
