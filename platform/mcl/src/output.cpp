/*
 * Encodes pictures and sound into one or two output files with libavcodec and libavformat. open
 * allocates a muxer per file, sets up and opens an encoder for each wanted kind from an
 * OutputFormat, adds a stream per encoder, and only then opens the files and writes their headers.
 * Sound shares the video's muxer unless a distinct sound path is given. writeVideo and writeAudio
 * send a frame to their encoder and drain every ready packet into the muxer under one mutex.
 * finish flushes the encoders with a null frame, writes trailers and closes files; release frees
 * everything and runs on every failure and in the destructor.
 */
#include "internal.h"
#include "media.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

namespace mcl {

namespace {

// A codec that lists no sample formats gets planar float.
AVSampleFormat pickSampleFormat(const AVCodec* codec) {
    if (!codec->sample_fmts) return AV_SAMPLE_FMT_FLTP;
    // The encoder's first choice is its native one.
    return codec->sample_fmts[0];
}

// Returns the wanted rate when the codec lists none or lists it, else the nearest listed one; the
// list ends at 0 and ties keep the earlier rate. Example: wanted 44100 from {48000, 32000}: 3900 <
// 12100, so 48000.
int pickSampleRate(const AVCodec* codec, int wanted) {
    if (!codec->supported_samplerates) return wanted;
    int best = codec->supported_samplerates[0];
    for (const int* rate = codec->supported_samplerates; *rate; ++rate) {
        if (*rate == wanted) return wanted;
        if (std::abs(*rate - wanted) < std::abs(best - wanted)) best = *rate;
    }
    return best;
}

// Allocates the context only, without opening any file; a null formatName lets libavformat choose
// the muxer from the path's extension.
AVFormatContext* openMuxer(const char* formatName, const std::string& path, std::string& error) {
    AVFormatContext* muxer = nullptr;
    int ret = avformat_alloc_output_context2(&muxer, nullptr, formatName, path.c_str());
    if (ret < 0 || !muxer) {
        error = "cannot write \"" + path + "\": " + avErrorText(ret);
        return nullptr;
    }
    return muxer;
}

}  // namespace

// The two packets live as long as the writer and are reused by every drain.
OutputWriter::OutputWriter() {
    videoPacket_ = av_packet_alloc();
    audioPacket_ = av_packet_alloc();
}

OutputWriter::~OutputWriter() {
    release();
    av_packet_free(&videoPacket_);
    av_packet_free(&audioPacket_);
}

void OutputWriter::release() {
    avcodec_free_context(&videoEncoder_);
    avcodec_free_context(&audioEncoder_);
    // When sound shares the video's muxer it is listed as null, so the shared context is freed
    // once.
    for (AVFormatContext* muxer : {audioMuxer_ == videoMuxer_ ? nullptr : audioMuxer_, videoMuxer_}) {
        if (!muxer) continue;
        // avformat_free_context does not close the I/O context, so it is closed first; formats
        // flagged AVFMT_NOFILE do their own I/O.
        if (muxer->pb && !(muxer->oformat->flags & AVFMT_NOFILE)) avio_closep(&muxer->pb);
        avformat_free_context(muxer);
    }
    videoMuxer_ = audioMuxer_ = nullptr;
    videoStream_ = audioStream_ = nullptr;
    // With opened_ false, finish does nothing until the next successful open.
    opened_ = false;
}

int32_t OutputWriter::open(const OutputFormat& format, const std::string& videoPath, const std::string& audioPath,
                           int width, int height, bool withAudio, std::string& error) {
    // Reopening drops every encoder, stream and muxer of an earlier open.
    release();
    finished_ = false;
    // A zero or negative size means a sound-only output.
    const bool withVideo = width > 0 && height > 0;
    // An empty sound path, or one equal to the video path, puts the sound into the video's file.
    const bool separateAudio = withAudio && !audioPath.empty() && audioPath != videoPath;

    // Muxers: the preset's for the video (and shared sound), the one the
    // extension names for a separate sound file.
    if (withVideo || (withAudio && !separateAudio)) {
        videoMuxer_ = openMuxer(format.muxer.c_str(), videoPath, error);
        if (!videoMuxer_) return MCL_EOUTPUT;
    }
    if (separateAudio) {
        audioMuxer_ = openMuxer(nullptr, audioPath, error);
        if (!audioMuxer_) {
            release();
            return MCL_EOUTPUT;
        }
    } else {
        audioMuxer_ = videoMuxer_;
    }

    frameRate_ = format.frameRate;
    if (withVideo) {
        const AVCodec* codec = avcodec_find_encoder_by_name(format.videoEncoder.c_str());
        videoEncoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!videoEncoder_) {
            error = "the video encoder " + format.videoEncoder + " is not available";
            release();
            return MCL_EENCODER;
        }
        AVCodecContext* c = videoEncoder_;
        c->width = width;
        c->height = height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // One time-base tick per frame, so frame pts count frames: 30000/1001 gives 1001/30000.
        c->time_base = av_inv_q(format.frameRate);
        c->framerate = format.frameRate;
        // The pixel shape is the display shape times height over width. Example: 4:3 at 720 x 576
        // gives 2304/2160, reduced to 16/15.
        if (format.displayAspect.num > 0)
            av_reduce(&sampleAspect_.num, &sampleAspect_.den, int64_t(format.displayAspect.num) * height,
                      int64_t(format.displayAspect.den) * width, 1 << 16);
        else sampleAspect_ = {1, 1};
        c->sample_aspect_ratio = sampleAspect_;
        c->gop_size = format.gopSize;
        c->max_b_frames = format.maxBFrames;
        // Constant quantiser: global_quality is in lambda units, so a quality of 3 becomes 3 *
        // FF_QP2LAMBDA.
        if (format.fixedQuality > 0) {
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = FF_QP2LAMBDA * format.fixedQuality;
        }
        // Zero rates and sizes leave the encoder's own defaults.
        if (format.videoBitRate > 0) c->bit_rate = format.videoBitRate;
        if (format.maxRate > 0) c->rc_max_rate = format.maxRate;
        if (format.minRate > 0) c->rc_min_rate = format.minRate;
        if (format.bufferSize > 0) c->rc_buffer_size = format.bufferSize;
        c->thread_count = 0;  // one thread per core, as the command-line tools do
        // For such containers the encoder puts its headers in extradata instead of in the stream.
        if (videoMuxer_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        // Private options go in as a dictionary; entries the encoder does not use are dropped with
        // it.
        for (const auto& [key, value] : format.videoOptions) av_dict_set(&options, key.c_str(), value.c_str(), 0);
        int ret = avcodec_open2(c, codec, &options);
        av_dict_free(&options);
        if (ret < 0) {
            error = "cannot start the video encoder " + format.videoEncoder + ": " + avErrorText(ret);
            release();
            return MCL_EENCODER;
        }
        // Parameters are copied after avcodec_open2, which fills in extradata and the coded side
        // data.
        videoStream_ = avformat_new_stream(videoMuxer_, nullptr);
        if (!videoStream_ || avcodec_parameters_from_context(videoStream_->codecpar, c) < 0) {
            error = "out of memory";
            release();
            return MCL_ENOMEM;
        }
        // The buffer model travels with the stream: program-stream muxers
        // size their buffers from it.
        for (int i = 0; i < c->nb_coded_side_data; ++i) {
            const AVPacketSideData& side = c->coded_side_data[i];
            uint8_t* copy = av_stream_new_side_data(videoStream_, side.type, side.size);
            if (copy) memcpy(copy, side.data, side.size);
        }
        // The muxer may change this time base when it writes the header; drain rescales to
        // whatever it ends up as.
        videoStream_->time_base = c->time_base;
        videoStream_->avg_frame_rate = format.frameRate;
        videoStream_->sample_aspect_ratio = sampleAspect_;
    }

    if (withAudio) {
        const AVCodec* codec = avcodec_find_encoder_by_name(format.audioEncoder.c_str());
        audioEncoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!audioEncoder_) {
            error = "the audio encoder " + format.audioEncoder + " is not available";
            release();
            return MCL_EENCODER;
        }
        AVCodecContext* c = audioEncoder_;
        c->sample_fmt = pickSampleFormat(codec);
        c->sample_rate = pickSampleRate(codec, format.sampleRate);
        // Sound is always encoded as stereo.
        av_channel_layout_default(&c->ch_layout, 2);
        c->bit_rate = format.audioBitRate;
        // Ticks are samples, so audio pts count samples.
        c->time_base = {1, c->sample_rate};
        if (audioMuxer_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int ret = avcodec_open2(c, codec, nullptr);
        if (ret < 0) {
            error = "cannot start the audio encoder " + format.audioEncoder + ": " + avErrorText(ret);
            release();
            return MCL_EENCODER;
        }
        audioStream_ = avformat_new_stream(audioMuxer_, nullptr);
        if (!audioStream_ || avcodec_parameters_from_context(audioStream_->codecpar, c) < 0) {
            error = "out of memory";
            release();
            return MCL_ENOMEM;
        }
        audioStream_->time_base = c->time_base;
    }

    // Video's muxer first, then a separate sound muxer; headers need every stream added, so files
    // are opened only now.
    for (AVFormatContext* muxer : {videoMuxer_, audioMuxer_ == videoMuxer_ ? nullptr : audioMuxer_}) {
        if (!muxer) continue;
        const std::string& path = muxer == videoMuxer_ ? videoPath : audioPath;
        if (!(muxer->oformat->flags & AVFMT_NOFILE)) {
            int ret = avio_open(&muxer->pb, path.c_str(), AVIO_FLAG_WRITE);
            if (ret < 0) {
                error = "cannot write \"" + path + "\": " + avErrorText(ret);
                release();
                return MCL_EOUTPUT;
            }
        }
        AVDictionary* options = nullptr;
        if (muxer == videoMuxer_) {
            // Preset muxer settings go only to the video's muxer; a separate sound file keeps its
            // muxer's defaults.
            if (format.packetSize > 0) muxer->packet_size = format.packetSize;
            // muxrate and preload are private muxer options, so they pass through the dictionary
            // given to avformat_write_header.
            if (format.muxRate > 0) av_dict_set_int(&options, "muxrate", format.muxRate, 0);
            if (format.preloadMicroseconds >= 0) av_dict_set_int(&options, "preload", format.preloadMicroseconds, 0);
            // At most 0.7 s between the muxer's input and output, as the
            // program-stream standards expect.
            muxer->max_delay = 700000;
            // An AVI file times every chunk by its position in its stream. Moving
            // all streams later to make the sound encoder's lead-in samples
            // non-negative would put an empty frame after the first picture and
            // lengthen the video by one frame; the sound keeps its lead-in as
            // the encoder made it.
            if (std::strcmp(muxer->oformat->name, "avi") == 0) muxer->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
        }
        int ret = avformat_write_header(muxer, &options);
        av_dict_free(&options);
        if (ret < 0) {
            error = "cannot write \"" + path + "\": " + avErrorText(ret);
            release();
            return MCL_EOUTPUT;
        }
    }
    // Only a fully opened writer is finished by finish.
    opened_ = true;
    return MCL_OK;
}

// Pulls packets until the encoder wants more input (EAGAIN) or is drained (EOF), both of which
// count as success. Timestamps move from the encoder's to the stream's time base: from 1/25 to
// 1/1000, pts 3 becomes 120.
int32_t OutputWriter::drain(AVCodecContext* encoder, AVStream* stream, AVFormatContext* muxer, AVPacket* packet,
                            std::string& error) {
    for (;;) {
        int ret = avcodec_receive_packet(encoder, packet);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return MCL_OK;
        if (ret < 0) {
            error = std::string("encoding failed: ") + avErrorText(ret);
            return MCL_EENCODER;
        }
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        {
            // Both writers can target the same muxer, whose interleaving queue holds packets of
            // both streams.
            std::lock_guard lock(muxMutex_);
            // The muxer takes the packet's data over and leaves the packet blank, ready for the
            // next receive.
            ret = av_interleaved_write_frame(muxer, packet);
        }
        if (ret < 0) {
            error = std::string("cannot write the output: ") + avErrorText(ret);
            return MCL_EOUTPUT;
        }
    }
}

// Without a video encoder frames are dropped and success is returned; a null frame asks the
// encoder to flush.
int32_t OutputWriter::writeVideo(AVFrame* frame, std::string& error) {
    if (!videoEncoder_) return MCL_OK;
    int ret = avcodec_send_frame(videoEncoder_, frame);
    // EOF here means the encoder was already flushed; what it still holds is drained anyway.
    if (ret < 0 && ret != AVERROR_EOF) {
        error = std::string("encoding failed: ") + avErrorText(ret);
        return MCL_EENCODER;
    }
    return drain(videoEncoder_, videoStream_, videoMuxer_, videoPacket_, error);
}

int32_t OutputWriter::writeAudio(AVFrame* frame, std::string& error) {
    if (!audioEncoder_) return MCL_OK;
    int ret = avcodec_send_frame(audioEncoder_, frame);
    if (ret < 0 && ret != AVERROR_EOF) {
        error = std::string("encoding failed: ") + avErrorText(ret);
        return MCL_EENCODER;
    }
    return drain(audioEncoder_, audioStream_, audioMuxer_, audioPacket_, error);
}

int32_t OutputWriter::finish(std::string& error) {
    // A second call returns at once; only open clears finished_.
    if (!opened_ || finished_) return MCL_OK;
    finished_ = true;
    int32_t status = MCL_OK;
    std::string stepError;
    // Flushing the encoders also writes their last packets: a write that
    // fails there (a full disk) is an output failure, not an encoder's.
    if (videoEncoder_) {
        // The first failure is kept, but every later step still runs so that each file gets its
        // trailer and is closed.
        const int32_t flushed = writeVideo(nullptr, stepError);
        if (flushed != MCL_OK && status == MCL_OK) {
            status = flushed;
            error = stepError;
        }
    }
    if (audioEncoder_) {
        const int32_t flushed = writeAudio(nullptr, stepError);
        if (flushed != MCL_OK && status == MCL_OK) {
            status = flushed;
            error = stepError;
        }
    }
    for (AVFormatContext* muxer : {videoMuxer_, audioMuxer_ == videoMuxer_ ? nullptr : audioMuxer_}) {
        if (!muxer) continue;
        // Writes out the packets still queued for interleaving, then the container's trailer.
        const int ret = av_write_trailer(muxer);
        if (ret < 0 && status == MCL_OK) {
            status = MCL_EOUTPUT;
            error = std::string("cannot finish the output: ") + avErrorText(ret);
        }
        if (muxer->pb && !(muxer->oformat->flags & AVFMT_NOFILE)) {
            if (avio_closep(&muxer->pb) < 0 && status == MCL_OK) {
                status = MCL_EOUTPUT;
                error = "cannot finish the output file";
            }
        }
    }
    return status;
}

}  // namespace mcl
