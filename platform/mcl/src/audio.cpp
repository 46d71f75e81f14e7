/*
 * Joins the sound of a list's entries, one file after another, into one stream in the encoder's
 * sample format, rate and channel layout. The caller constructs an AudioJoiner with a NextFile
 * callback that yields the next path (false at the list's end) and a Failure callback whose false
 * answer stops the joiner. It then calls configure with the encoder, start to open the first
 * readable entry, and read for each block the encoder takes. read asks fill to call decodeSome one
 * step at a time until the shared FIFO holds enough samples. configure must come before read,
 * since it sets up the FIFO and the target format.
 */
#include "internal.h"
#include "media.h"

#include <algorithm>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace mcl {

// The frame and packet are allocated once and reused for every entry.
AudioJoiner::AudioJoiner(NextFile nextFile, Failure failure)
    : nextFile_(std::move(nextFile)), failure_(std::move(failure)) {
    decoded_ = av_frame_alloc();
    packet_ = av_packet_alloc();
}

AudioJoiner::~AudioJoiner() {
    // Frees the current entry before the shared buffers.
    closeEntry();
    if (fifo_) av_audio_fifo_free(fifo_);
    if (!convertPlanes_.empty()) av_freep(&convertPlanes_[0]);
    av_frame_free(&decoded_);
    av_packet_free(&packet_);
    av_channel_layout_uninit(&layout_);
}

// Resets all per-entry state. The libav free functions accept already-empty pointers, so this may
// be called twice in a row or with no entry open.
void AudioJoiner::closeEntry() {
    swr_free(&resampler_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
    stream_ = -1;
    silenceLeft_ = 0;
    entryOpen_ = false;
    decoderFlushed_ = false;
}

bool AudioJoiner::openEntry(const std::string& file) {
    closeEntry();
    int ret = avformat_open_input(&format_, file.c_str(), nullptr, nullptr);
    if (ret < 0) {
        const bool missing = ret == AVERROR(ENOENT) || ret == AVERROR(EACCES);
        // A false answer from the failure callback means abort rather than skip, and stopped_ ends
        // every further loop.
        if (!failure_(missing ? MCL_EOPEN : MCL_EDECODE, "cannot open \"" + file + "\": " + avErrorText(ret)))
            stopped_ = true;
        return false;
    }
    ret = avformat_find_stream_info(format_, nullptr);
    const AVCodec* codec = nullptr;
    const int best = ret < 0 ? ret : av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (best < 0 || !codec) {
        // A movie without sound (an intro, say) keeps its place in the
        // sound track as silence of its length.
        const bool hasVideo = ret >= 0 && av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0;
        // The duration is stored negative and in microseconds because the output sample rate may
        // not be known yet. decodeSome turns it into samples on first use: 2 s at 48000 Hz gives
        // 96000 samples.
        if (hasVideo && format_->duration > 0) {
            silenceLeft_ = -format_->duration;  // microseconds, turned into samples when used
            avformat_close_input(&format_);
            entryOpen_ = true;
            return true;
        }
        closeEntry();
        if (!failure_(MCL_EDECODE, "no sound in \"" + file + "\"")) stopped_ = true;
        return false;
    }
    stream_ = best;
    decoder_ = avcodec_alloc_context3(codec);
    // The time base is set before opening so the decoder can read packet timestamps.
    if (decoder_) decoder_->pkt_timebase = format_->streams[stream_]->time_base;
    if (!decoder_ || avcodec_parameters_to_context(decoder_, format_->streams[stream_]->codecpar) < 0 ||
        avcodec_open2(decoder_, codec, nullptr) < 0) {
        closeEntry();
        if (!failure_(MCL_EDECODE, "cannot decode the sound of \"" + file + "\"")) stopped_ = true;
        return false;
    }
    entryOpen_ = true;
    return true;
}

// Skips entries that fail to open, after each failure callback allows it. Returns false at the
// list's end or once stopped.
bool AudioJoiner::start() {
    std::string file;
    while (!stopped_) {
        if (!nextFile_(file)) {
            listEnded_ = true;
            return false;
        }
        if (openEntry(file)) return true;
    }
    return false;
}

int32_t AudioJoiner::configure(const AVCodecContext* encoder, std::string& error) {
    sampleFormat_ = encoder->sample_fmt;
    sampleRate_ = encoder->sample_rate;
    av_channel_layout_uninit(&layout_);
    if (av_channel_layout_copy(&layout_, &encoder->ch_layout) < 0) return MCL_ENOMEM;
    // The FIFO starts with room for 4096 samples; av_audio_fifo_write grows it as needed.
    fifo_ = av_audio_fifo_alloc(sampleFormat_, layout_.nb_channels, 4096);
    if (!fifo_) {
        error = "out of memory";
        return MCL_ENOMEM;
    }
    return MCL_OK;
}

// Each call does one step: open the next entry, write one chunk of silence, feed one packet, or
// convert one decoded frame. This lets fill check the end and stop flags between steps.
int32_t AudioJoiner::decodeSome(std::string& error) {
    if (!entryOpen_) {
        std::string file;
        if (stopped_ || !nextFile_(file)) {
            listEnded_ = true;
            return MCL_OK;
        }
        // On failure entryOpen_ stays false, so the next call asks for the following file.
        openEntry(file);
        return MCL_OK;
    }
    if (silenceLeft_ != 0) {
        if (silenceLeft_ < 0) silenceLeft_ = av_rescale(-silenceLeft_, sampleRate_, AV_TIME_BASE);
        // Silence goes out at most 4096 samples per call. 96000 samples take 24 calls, the last
        // writing 1792.
        const int chunk = static_cast<int>(std::min<int64_t>(silenceLeft_, 4096));
        if (chunk > 0) {
            std::vector<uint8_t*> planes(layout_.nb_channels);
            if (av_samples_alloc(planes.data(), nullptr, layout_.nb_channels, chunk, sampleFormat_, 0) < 0)
                return MCL_ENOMEM;
            av_samples_set_silence(planes.data(), 0, chunk, layout_.nb_channels, sampleFormat_);
            av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes.data()), chunk);
            av_freep(&planes[0]);
            silenceLeft_ -= chunk;
        }
        if (silenceLeft_ <= 0) closeEntry();
        return MCL_OK;
    }

    int ret = avcodec_receive_frame(decoder_, decoded_);
    if (ret == AVERROR(EAGAIN)) {
        // After the flush there is nothing more to read, so the entry is done.
        if (decoderFlushed_) {
            closeEntry();
            return MCL_OK;
        }
        ret = av_read_frame(format_, packet_);
        if (ret < 0) {
            decoderFlushed_ = true;
            // The null packet makes the decoder return the frames it still holds.
            avcodec_send_packet(decoder_, nullptr);
        } else {
            if (packet_->stream_index == stream_)
                avcodec_send_packet(decoder_, packet_);  // a damaged packet is skipped
            av_packet_unref(packet_);
        }
        return MCL_OK;
    }
    // A resampler may still hold buffered samples; one last swr_convert with no input drains them
    // before the entry closes.
    const bool atEnd = ret < 0;  // end of the entry, or a decoder that gave up
    if (atEnd && !resampler_) {
        closeEntry();
        return MCL_OK;
    }
    // The resampler is built from the first decoded frame, since only the frame tells its real
    // format. A layout of unspecified order is replaced by the default layout for its channel
    // count.
    if (!resampler_) {
        AVChannelLayout inLayout{};
        if (decoded_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, decoded_->ch_layout.nb_channels);
        else av_channel_layout_copy(&inLayout, &decoded_->ch_layout);
        ret = swr_alloc_set_opts2(&resampler_, &layout_, sampleFormat_, sampleRate_, &inLayout,
                                  static_cast<AVSampleFormat>(decoded_->format), decoded_->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        if (ret < 0 || swr_init(resampler_) < 0) {
            // A sound that cannot be converted is left out.
            av_frame_unref(decoded_);
            closeEntry();
            return MCL_OK;
        }
    }
    const int inCount = atEnd ? 0 : decoded_->nb_samples;
    // This is an upper bound for the output. The conversion buffer only ever grows and is reused
    // across frames and entries.
    const int outCount = swr_get_out_samples(resampler_, inCount);
    if (outCount > convertCapacity_) {
        if (!convertPlanes_.empty()) av_freep(&convertPlanes_[0]);
        convertPlanes_.assign(layout_.nb_channels, nullptr);
        if (av_samples_alloc(convertPlanes_.data(), nullptr, layout_.nb_channels, outCount, sampleFormat_, 0) < 0) {
            convertPlanes_.clear();
            convertCapacity_ = 0;
            error = "out of memory";
            return MCL_ENOMEM;
        }
        convertCapacity_ = outCount;
    }
    const int converted = swr_convert(resampler_, convertPlanes_.data(), outCount,
                                      atEnd ? nullptr : const_cast<const uint8_t**>(decoded_->extended_data), inCount);
    av_frame_unref(decoded_);
    if (converted > 0) av_audio_fifo_write(fifo_, reinterpret_cast<void**>(convertPlanes_.data()), converted);
    if (atEnd) closeEntry();
    return MCL_OK;
}

int32_t AudioJoiner::fill(int count, std::string& error) {
    // Stops early at the list's end or when stopped, so the FIFO may then hold fewer than count
    // samples.
    while (av_audio_fifo_size(fifo_) < count && !listEnded_ && !stopped_) {
        if (int32_t status = decodeSome(error); status != MCL_OK) return status;
    }
    return MCL_OK;
}

AVFrame* AudioJoiner::read(int count, std::string& error) {
    // Returns nullptr on an error or after a stop. Otherwise it returns a new frame that the
    // caller must free.
    if (fill(count, error) != MCL_OK || stopped_) return nullptr;
    AVFrame* out = av_frame_alloc();
    if (!out) {
        error = "out of memory";
        return nullptr;
    }
    out->format = sampleFormat_;
    out->sample_rate = sampleRate_;
    out->nb_samples = count;
    if (av_channel_layout_copy(&out->ch_layout, &layout_) < 0 || av_frame_get_buffer(out, 0) < 0) {
        av_frame_free(&out);
        error = "out of memory";
        return nullptr;
    }
    const int got = av_audio_fifo_read(fifo_, reinterpret_cast<void**>(out->extended_data), count);
    // A short FIFO at the list's end is padded with silence: with 1000 samples left and count
    // 1152, the last 152 samples are silent.
    if (got < count)
        av_samples_set_silence(out->extended_data, std::max(got, 0), count - std::max(got, 0), layout_.nb_channels,
                               sampleFormat_);
    return out;
}

}  // namespace mcl
