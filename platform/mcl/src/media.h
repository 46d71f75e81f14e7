#pragma once
// Reading inputs, composing output frames, encoding and muxing.

#include "presets.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace mcl {

// Reads one video-list entry as frames of 0.04 s. Pictures give one frame;
// videos give a frame for every 0.04 s of their duration (the frame shown at
// that time). Decoders of pictures are kept from one entry to the next, so a
// file rewritten for every entry costs only its read and decode.
class VideoReader {
public:
    VideoReader();
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    // Opens `file`; MCL_OK or MCL_EOPEN/MCL_EDECODE with `error` set.
    int32_t open(const std::string& file, std::string& error);
    // The next frame: 1 with *frame set (valid until the next call or
    // close), 0 at the end of the entry, or a negative code with `error`.
    int32_t next(const AVFrame** frame, std::string& error);
    void close();

private:
    int32_t openPicture(AVCodecID codec, std::string& error);
    int32_t openMovie(std::string& error);
    int32_t decodeMovieFrame(AVFrame* into, std::string& error);

    std::string file_;
    AVBufferRef* bytes_ = nullptr;  // the whole file, while it is read
    int size_ = 0;
    AVPacket* packet_ = nullptr;
    std::map<AVCodecID, AVCodecContext*> pictureDecoders_;
    AVFrame* picture_ = nullptr;
    bool picturePending_ = false;
    bool isPicture_ = false;

    AVFormatContext* format_ = nullptr;
    AVCodecContext* movieDecoder_ = nullptr;
    int stream_ = -1;
    AVRational timeBase_{1, 25};
    int64_t startPts_ = AV_NOPTS_VALUE;
    int64_t lastPts_ = AV_NOPTS_VALUE;
    AVFrame* shown_ = nullptr;
    AVFrame* ahead_ = nullptr;
    bool haveShown_ = false;
    bool shownUsed_ = false;
    bool aheadValid_ = false;
    bool endOfStream_ = false;
    bool flushed_ = false;
    int64_t slot_ = 0;
    int64_t slotLimit_ = 0;
};

// Scales pictures into output frames of a fixed size, keeping their aspect
// and filling the rest with black.
class FrameComposer {
public:
    FrameComposer();
    ~FrameComposer();
    FrameComposer(const FrameComposer&) = delete;
    FrameComposer& operator=(const FrameComposer&) = delete;

    // Output size in pixels (even) and the output's pixel aspect.
    void configure(int width, int height, AVRational sampleAspect);
    // A new output frame made from `source`, owned by the caller; nullptr
    // with `error` on failure.
    AVFrame* compose(const AVFrame* source, std::string& error);

private:
    int width_ = 0;
    int height_ = 0;
    AVRational sampleAspect_{1, 1};
    SwsContext* scaler_ = nullptr;
    AVFrame* fitted_ = nullptr;  // the scaled picture when it leaves bands
    int rect_[4] = {0, 0, 0, 0};
    int sourceKey_[4] = {0, 0, -1, 0};
};

// Where a picture of `sourceWidth` x `sourceHeight` (pixel aspect
// `sourceAspect`) goes in an output of `width` x `height` (pixel aspect
// `outputAspect`): x, y, w, h, all even, centred. A picture that states no
// pixel aspect and is within a tenth of the output's display shape fills it.
void fitRect(int sourceWidth, int sourceHeight, AVRational sourceAspect, int width, int height, AVRational outputAspect,
             int rect[4]);

// Encoders and muxers of one output.
class OutputWriter {
public:
    OutputWriter();
    ~OutputWriter();
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    // Opens the output. `width`/`height` 0 means no video stream; `withAudio`
    // adds a sound stream. `audioPath` empty or equal to `videoPath` puts the
    // sound into the video file. MCL_OK, MCL_EOUTPUT or MCL_EENCODER.
    int32_t open(const OutputFormat& format, const std::string& videoPath, const std::string& audioPath, int width,
                 int height, bool withAudio, std::string& error);
    bool isOpen() const { return opened_; }

    // Encodes `frame` (pts in frames of the output rate). The video and the
    // sound may be written from two threads at once (one thread each).
    int32_t writeVideo(AVFrame* frame, std::string& error);
    // Encodes `frame` (pts in samples); nullptr flushes.
    int32_t writeAudio(AVFrame* frame, std::string& error);
    // Flushes both encoders and writes the trailers. Safe to call once more.
    int32_t finish(std::string& error);

    AVCodecContext* audioEncoder() const { return audioEncoder_; }
    AVRational frameRate() const { return frameRate_; }
    AVRational sampleAspect() const { return sampleAspect_; }

private:
    int32_t drain(AVCodecContext* encoder, AVStream* stream, AVFormatContext* muxer, AVPacket* packet,
                  std::string& error);
    void release();

    AVFormatContext* videoMuxer_ = nullptr;
    AVFormatContext* audioMuxer_ = nullptr;  // the same as videoMuxer_ when shared
    AVCodecContext* videoEncoder_ = nullptr;
    AVCodecContext* audioEncoder_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    AVPacket* videoPacket_ = nullptr;
    AVPacket* audioPacket_ = nullptr;
    std::mutex muxMutex_;  // the streams share a muxer
    AVRational frameRate_{25, 1};
    AVRational sampleAspect_{1, 1};
    bool opened_ = false;
    bool finished_ = false;
};

// Joins the sound of the audio list into one stream in the encoder's
// format. Each entry is asked for when the previous one is used up.
class AudioJoiner {
public:
    using NextFile = std::function<bool(std::string& file)>;
    using Failure = std::function<bool(int32_t code, const std::string& text)>;  // true: go on

    AudioJoiner(NextFile nextFile, Failure failure);
    ~AudioJoiner();
    AudioJoiner(const AudioJoiner&) = delete;
    AudioJoiner& operator=(const AudioJoiner&) = delete;

    // Finds the first entry that can be opened; false when there is none
    // (or the caller asked to stop).
    bool start();
    // Sets the output format (sample rate, channel layout, sample format)
    // and the frame size of the encoder.
    int32_t configure(const AVCodecContext* encoder, std::string& error);
    // Makes the next `count` samples, padded with silence once the list is
    // used up, as a new frame owned by the caller. nullptr after a stop
    // requested through the failure callback.
    AVFrame* read(int count, std::string& error);
    bool stopped() const { return stopped_; }
    // True once the list is used up and every sample has been read.
    bool exhausted() const { return listEnded_ && (!fifo_ || av_audio_fifo_size(fifo_) == 0); }

private:
    bool openEntry(const std::string& file);
    void closeEntry();
    int32_t fill(int count, std::string& error);
    int32_t decodeSome(std::string& error);

    NextFile nextFile_;
    Failure failure_;
    bool listEnded_ = false;
    bool stopped_ = false;

    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    SwrContext* resampler_ = nullptr;
    int stream_ = -1;
    int64_t silenceLeft_ = 0;  // for entries that have no sound: silence of their length
    bool entryOpen_ = false;
    bool decoderFlushed_ = false;

    AVAudioFifo* fifo_ = nullptr;
    AVFrame* decoded_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVSampleFormat sampleFormat_ = AV_SAMPLE_FMT_NONE;
    AVChannelLayout layout_{};
    int sampleRate_ = 0;
    std::vector<uint8_t*> convertPlanes_;
    int convertCapacity_ = 0;
};

}  // namespace mcl
