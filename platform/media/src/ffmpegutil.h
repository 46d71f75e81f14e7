#pragma once
// Small helpers around the FFmpeg C API shared by the probe and the decoder.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <memory>

namespace media::detail {

inline QString avErrorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// Interrupt callback state: blocking reads give up once the deadline passed
// or the abort flag is set. Must outlive the format context that uses it.
struct Interrupter {
    QElapsedTimer clock;
    qint64 limitMs = -1;  // < 0: no deadline
    const std::atomic<bool>* abort = nullptr;

    void arm(qint64 ms) {
        limitMs = ms;
        clock.start();
    }
    void disarm() { limitMs = -1; }
    bool expired() const {
        return (abort && abort->load(std::memory_order_relaxed)) ||
               (limitMs >= 0 && clock.isValid() && clock.elapsed() > limitMs);
    }
    static int callback(void* opaque) { return static_cast<Interrupter*>(opaque)->expired() ? 1 : 0; }
};

struct FormatCloser {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

struct CodecFreer {
    void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;

struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// Opens `path` for reading with `interrupter` as its interrupt callback and
// reads the stream parameters. On failure returns null and sets `error`.
FormatPtr openInput(const QString& path, Interrupter* interrupter, QString* error);

// The stream chosen for sound or picture, -1 for none. Cover art attached to
// an audio file is not a picture stream.
int bestAudioStream(AVFormatContext* ctx);
int bestVideoStream(AVFormatContext* ctx);

// A decoder opened for stream `index`; null (with `error`) when none exists.
// `threads` 0 lets the decoder choose (pictures being played), 1 keeps it on
// the calling thread (a quick check).
CodecPtr openDecoder(AVFormatContext* ctx, int index, QString* error, int threads = 1);

}  // namespace media::detail
