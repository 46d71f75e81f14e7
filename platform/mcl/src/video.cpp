#include "internal.h"
#include "media.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace mcl {

namespace {

// Codec of a picture file recognised by its first bytes; NONE for anything
// else (which goes through libavformat).
AVCodecID pictureCodec(const uint8_t* bytes, int size) {
    if (size >= 14 && bytes[0] == 'B' && bytes[1] == 'M') return AV_CODEC_ID_BMP;
    if (size >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return AV_CODEC_ID_MJPEG;
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(bytes, png, 8) == 0) return AV_CODEC_ID_PNG;
    return AV_CODEC_ID_NONE;
}

// Reads a whole file into a padded, reference-counted buffer that a packet
// can hand to a decoder without a copy. False when it cannot be read.
bool readFile(const std::string& file, AVBufferRef*& buffer, int& size) {
    av_buffer_unref(&buffer);
    size = 0;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(f) : -1;
    ok = ok && length >= 0 && length < INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        buffer = av_buffer_alloc(static_cast<size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE);
        ok = buffer && std::fread(buffer->data, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
        if (ok) {
            std::memset(buffer->data + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
            size = static_cast<int>(length);
        }
    }
    std::fclose(f);
    if (!ok) av_buffer_unref(&buffer);
    return ok;
}

// The limited-range formats that the full-range JPEG formats stand for.
AVPixelFormat withoutFullRange(AVPixelFormat format, bool& fullRange) {
    fullRange = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        fullRange = false;
        return format;
    }
}

}  // namespace

VideoReader::VideoReader() {
    packet_ = av_packet_alloc();
    picture_ = av_frame_alloc();
    shown_ = av_frame_alloc();
    ahead_ = av_frame_alloc();
}

VideoReader::~VideoReader() {
    close();
    for (auto& [codec, context] : pictureDecoders_) avcodec_free_context(&context);
    av_packet_free(&packet_);
    av_buffer_unref(&bytes_);
    av_frame_free(&picture_);
    av_frame_free(&shown_);
    av_frame_free(&ahead_);
}

void VideoReader::close() {
    avcodec_free_context(&movieDecoder_);
    avformat_close_input(&format_);
    av_frame_unref(picture_);
    av_frame_unref(shown_);
    av_frame_unref(ahead_);
    picturePending_ = isPicture_ = false;
    haveShown_ = shownUsed_ = aheadValid_ = endOfStream_ = flushed_ = false;
    stream_ = -1;
    slot_ = slotLimit_ = 0;
    startPts_ = lastPts_ = AV_NOPTS_VALUE;
}

int32_t VideoReader::open(const std::string& file, std::string& error) {
    close();
    file_ = file;
    if (!readFile(file, bytes_, size_)) {
        error = "cannot read \"" + file + "\"";
        return MCL_EOPEN;
    }
    const AVCodecID codec = pictureCodec(bytes_->data, size_);
    if (codec != AV_CODEC_ID_NONE) {
        const int32_t status = openPicture(codec, error);
        if (status == MCL_OK) return status;
        // A picture the fast path cannot read may still be one libavformat can.
    }
    av_buffer_unref(&bytes_);
    return openMovie(error);
}

int32_t VideoReader::openPicture(AVCodecID codec, std::string& error) {
    AVCodecContext*& decoder = pictureDecoders_[codec];
    if (!decoder) {
        const AVCodec* found = avcodec_find_decoder(codec);
        decoder = found ? avcodec_alloc_context3(found) : nullptr;
        if (!decoder) {
            error = "no decoder for \"" + file_ + "\"";
            return MCL_EDECODE;
        }
        decoder->thread_count = 1;  // one picture per packet: the frame must come out at once
        if (avcodec_open2(decoder, found, nullptr) < 0) {
            avcodec_free_context(&decoder);
            error = "no decoder for \"" + file_ + "\"";
            return MCL_EDECODE;
        }
    }
    av_packet_unref(packet_);
    packet_->buf = bytes_;  // the packet takes the file's buffer over
    bytes_ = nullptr;
    packet_->data = packet_->buf->data;
    packet_->size = size_;
    int ret = avcodec_send_packet(decoder, packet_);
    av_packet_unref(packet_);
    if (ret >= 0) ret = avcodec_receive_frame(decoder, picture_);
    if (ret < 0) {
        // A failed picture can leave the decoder in any state: start afresh next time.
        avcodec_free_context(&decoder);
        pictureDecoders_.erase(codec);
        error = "cannot decode \"" + file_ + "\": " + avErrorText(ret);
        return MCL_EDECODE;
    }
    isPicture_ = picturePending_ = true;
    return MCL_OK;
}

int32_t VideoReader::openMovie(std::string& error) {
    int ret = avformat_open_input(&format_, file_.c_str(), nullptr, nullptr);
    if (ret < 0) {
        error = "cannot open \"" + file_ + "\": " + avErrorText(ret);
        return ret == AVERROR(ENOENT) || ret == AVERROR(EACCES) ? MCL_EOPEN : MCL_EDECODE;
    }
    ret = avformat_find_stream_info(format_, nullptr);
    const AVCodec* codec = nullptr;
    if (ret >= 0) ret = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (ret < 0 || !codec) {
        error = "no picture in \"" + file_ + "\"";
        close();
        return MCL_EDECODE;
    }
    stream_ = ret;
    AVStream* stream = format_->streams[stream_];
    movieDecoder_ = avcodec_alloc_context3(codec);
    if (movieDecoder_) movieDecoder_->pkt_timebase = stream->time_base;
    if (!movieDecoder_ || avcodec_parameters_to_context(movieDecoder_, stream->codecpar) < 0 ||
        avcodec_open2(movieDecoder_, codec, nullptr) < 0) {
        error = "cannot decode \"" + file_ + "\"";
        close();
        return MCL_EDECODE;
    }
    timeBase_ = stream->time_base;
    startPts_ = stream->start_time;
    double seconds = 0;
    if (stream->duration > 0) seconds = stream->duration * av_q2d(stream->time_base);
    else if (format_->duration > 0) seconds = format_->duration / double(AV_TIME_BASE);
    // Image formats report no real duration: show what they hold once.
    const bool still = (format_->iformat->flags & AVFMT_NOTIMESTAMPS) || stream->nb_frames == 1;
    slotLimit_ = still ? 0 : static_cast<int64_t>(seconds * MCL_FRAME_RATE + 0.5);
    return MCL_OK;
}

int32_t VideoReader::decodeMovieFrame(AVFrame* into, std::string& error) {
    for (;;) {
        int ret = avcodec_receive_frame(movieDecoder_, into);
        if (ret >= 0) {
            int64_t pts = into->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = lastPts_ == AV_NOPTS_VALUE ? 0 : lastPts_ + av_rescale_q(1, {1, MCL_FRAME_RATE}, timeBase_);
            into->pts = lastPts_ = pts;
            if (startPts_ == AV_NOPTS_VALUE) startPts_ = pts;
            return 1;
        }
        if (ret == AVERROR_EOF) return 0;
        if (ret != AVERROR(EAGAIN)) {
            error = "cannot decode \"" + file_ + "\": " + avErrorText(ret);
            return MCL_EDECODE;
        }
        if (flushed_) return 0;
        ret = av_read_frame(format_, packet_);
        if (ret < 0) {
            flushed_ = true;
            avcodec_send_packet(movieDecoder_, nullptr);
            continue;
        }
        if (packet_->stream_index == stream_) {
            ret = avcodec_send_packet(movieDecoder_, packet_);
            // A damaged packet in the middle of a movie is skipped, as players do.
            (void)ret;
        }
        av_packet_unref(packet_);
    }
}

int32_t VideoReader::next(const AVFrame** frame, std::string& error) {
    if (isPicture_) {
        if (!picturePending_) return 0;
        picturePending_ = false;
        *frame = picture_;
        return 1;
    }
    if (!format_) return 0;
    if (slotLimit_ > 0 && slot_ >= slotLimit_) {
        // The length stated in the file can fall short of the frames it
        // holds (a length estimated from the timestamps): those frames are
        // shown too, so that a movie is never cut before its end.
        if (!aheadValid_ && !endOfStream_) {
            const int32_t got = decodeMovieFrame(ahead_, error);
            if (got < 0) return got;
            if (got == 0) endOfStream_ = true;
            else aheadValid_ = true;
        }
        if (!aheadValid_) return 0;
    }
    const int64_t base = startPts_ == AV_NOPTS_VALUE ? 0 : startPts_;
    for (;;) {
        if (!aheadValid_) {
            if (endOfStream_) break;
            const int32_t got = decodeMovieFrame(ahead_, error);
            if (got < 0) return got;
            if (got == 0) {
                endOfStream_ = true;
                break;
            }
            aheadValid_ = true;
        }
        const int64_t target =
            (startPts_ == AV_NOPTS_VALUE ? base : startPts_) + av_rescale_q(slot_, {1, MCL_FRAME_RATE}, timeBase_);
        if (haveShown_ && ahead_->pts > target) break;
        std::swap(shown_, ahead_);
        av_frame_unref(ahead_);
        haveShown_ = true;
        shownUsed_ = false;
        aheadValid_ = false;
    }
    if (!haveShown_) {
        error = "no picture in \"" + file_ + "\"";
        return MCL_EDECODE;
    }
    // Without a known length the movie ends with its last frame; with one,
    // the last frame is held until the length is reached.
    if (endOfStream_ && !aheadValid_ && shownUsed_ && slotLimit_ <= 0) return 0;
    shownUsed_ = true;
    ++slot_;
    *frame = shown_;
    return 1;
}

void fitRect(int sourceWidth, int sourceHeight, AVRational sourceAspect, int width, int height, AVRational outputAspect,
             int rect[4]) {
    const bool shapeStated = sourceAspect.num > 0 && sourceAspect.den > 0;
    const double sourceSar = shapeStated ? av_q2d(sourceAspect) : 1.0;
    const double outputSar = outputAspect.num > 0 && outputAspect.den > 0 ? av_q2d(outputAspect) : 1.0;
    const double sourceDisplay = sourceWidth * sourceSar / std::max(1, sourceHeight);
    const double outputDisplay = width * outputSar / std::max(1, height);
    int w = width;
    int h = height;
    // A picture that does not state its pixel shape and comes within a tenth
    // of the frame's display shape is a TV picture stored at a size of its
    // own (the album's 352 x 288 captures are 4:3 pictures with the pixels of
    // that size): it fills the frame. Bands a few pixels wide would only show
    // that the pixel shape was guessed.
    if (!shapeStated && std::abs(sourceDisplay / outputDisplay - 1.0) < 0.1) {
        rect[0] = rect[1] = 0;
        rect[2] = width;
        rect[3] = height;
        return;
    }
    if (sourceDisplay > outputDisplay) h = static_cast<int>(width * outputSar / sourceDisplay + 0.5);
    else w = static_cast<int>(height * sourceDisplay / outputSar + 0.5);
    w = std::clamp(w & ~1, 2, width);
    h = std::clamp(h & ~1, 2, height);
    rect[0] = ((width - w) / 2) & ~1;
    rect[1] = ((height - h) / 2) & ~1;
    rect[2] = w;
    rect[3] = h;
}

FrameComposer::FrameComposer() = default;

FrameComposer::~FrameComposer() {
    sws_freeContext(scaler_);
    av_frame_free(&fitted_);
}

void FrameComposer::configure(int width, int height, AVRational sampleAspect) {
    width_ = width;
    height_ = height;
    sampleAspect_ = sampleAspect;
    sourceKey_[2] = -1;
}

AVFrame* FrameComposer::compose(const AVFrame* source, std::string& error) {
    bool fullRange = false;
    const AVPixelFormat sourceFormat = withoutFullRange(static_cast<AVPixelFormat>(source->format), fullRange);
    const int key[4] = {source->width, source->height, sourceFormat,
                        source->sample_aspect_ratio.num * 65536 + source->sample_aspect_ratio.den};
    const bool sameSource = std::equal(key, key + 4, sourceKey_);

    // Every output frame is a new one, handed over whole to the encoder's
    // thread; nothing the encoder may still read is written again.
    AVFrame* out = av_frame_alloc();
    if (!out) {
        error = "out of memory";
        return nullptr;
    }
    out->format = AV_PIX_FMT_YUV420P;
    out->width = width_;
    out->height = height_;
    out->sample_aspect_ratio = sampleAspect_;
    if (av_frame_get_buffer(out, 0) < 0) {
        av_frame_free(&out);
        error = "out of memory";
        return nullptr;
    }
    if (!sameSource) {
        fitRect(source->width, source->height, source->sample_aspect_ratio, width_, height_, sampleAspect_, rect_);
        SwsContext* scaler = sws_getCachedContext(scaler_, source->width, source->height, sourceFormat, rect_[2],
                                                  rect_[3], AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler) {
            error = std::string("cannot convert pictures of format ") +
                    (av_get_pix_fmt_name(sourceFormat) ? av_get_pix_fmt_name(sourceFormat) : "?");
            sws_freeContext(scaler_);
            scaler_ = nullptr;
            sourceKey_[2] = -1;
            av_frame_free(&out);
            return nullptr;
        }
        scaler_ = scaler;
        if (fullRange) {
            int *inverse = nullptr, *table = nullptr, srcRange = 0, dstRange = 0, brightness = 0, contrast = 0,
                saturation = 0;
            if (sws_getColorspaceDetails(scaler_, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                         &saturation) >= 0)
                sws_setColorspaceDetails(scaler_, inverse, 1, table, 0, brightness, contrast, saturation);
        }
        std::copy(key, key + 4, sourceKey_);
    }
    if (rect_[2] < width_ || rect_[3] < height_) {
        // Black in limited-range YUV.
        for (int y = 0; y < height_; ++y) std::memset(out->data[0] + y * out->linesize[0], 16, width_);
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < height_ / 2; ++y)
                std::memset(out->data[plane] + y * out->linesize[plane], 128, width_ / 2);
    }
    if (rect_[2] == width_ && rect_[3] == height_) {
        sws_scale(scaler_, source->data, source->linesize, 0, source->height, out->data, out->linesize);
        return out;
    }
    // The scaler writes whole blocks of pixels and may run past the end of a
    // row narrower than the frame: the picture is scaled into a frame of its
    // own size and copied into place, so the bands stay black.
    if (!fitted_ || fitted_->width != rect_[2] || fitted_->height != rect_[3]) {
        av_frame_free(&fitted_);
        fitted_ = av_frame_alloc();
        if (fitted_) {
            fitted_->format = AV_PIX_FMT_YUV420P;
            fitted_->width = rect_[2];
            fitted_->height = rect_[3];
        }
        if (!fitted_ || av_frame_get_buffer(fitted_, 0) < 0) {
            av_frame_free(&fitted_);
            av_frame_free(&out);
            error = "out of memory";
            return nullptr;
        }
    }
    sws_scale(scaler_, source->data, source->linesize, 0, source->height, fitted_->data, fitted_->linesize);
    uint8_t* dst[4] = {out->data[0] + rect_[1] * out->linesize[0] + rect_[0],
                       out->data[1] + (rect_[1] / 2) * out->linesize[1] + rect_[0] / 2,
                       out->data[2] + (rect_[1] / 2) * out->linesize[2] + rect_[0] / 2, nullptr};
    av_image_copy(dst, out->linesize, const_cast<const uint8_t**>(fitted_->data), fitted_->linesize, AV_PIX_FMT_YUV420P,
                  rect_[2], rect_[3]);
    return out;
}

}  // namespace mcl
