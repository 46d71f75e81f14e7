#include "media/mediaprobe.h"

#include "ffmpegutil.h"

#include <QFileInfo>

#include <cmath>
#include <vector>

namespace media {
namespace detail {

FormatPtr openInput(const QString& path, Interrupter* interrupter, QString* error) {
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        *error = QStringLiteral("内存不足");
        return nullptr;
    }
    raw->interrupt_callback.callback = &Interrupter::callback;
    raw->interrupt_callback.opaque = interrupter;
    // The URL names a local file: the "file:" prefix keeps a colon in the name
    // from selecting another protocol, and the white list keeps a playlist
    // disguised as a song from reaching anything but local files.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = "file:" + path.toUtf8();
    int rc = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {  // avformat_open_input frees the context on failure
        *error = interrupter->expired() ? QStringLiteral("打开文件超时")
                                        : QStringLiteral("不是能播放的音乐或影片文件 (%1)").arg(avErrorText(rc));
        return nullptr;
    }
    FormatPtr ctx(raw);
    rc = avformat_find_stream_info(ctx.get(), nullptr);
    if (rc < 0) {
        *error = interrupter->expired() ? QStringLiteral("读取文件内容超时")
                                        : QStringLiteral("文件已损坏, 读不出它的内容 (%1)").arg(avErrorText(rc));
        return nullptr;
    }
    return ctx;
}

int bestAudioStream(AVFormatContext* ctx) {
    const int index = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return -1;
    const AVCodecParameters* par = ctx->streams[index]->codecpar;
    if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0) return -1;
    return index;
}

int bestVideoStream(AVFormatContext* ctx) {
    int best = -1;
    int64_t bestArea = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        const int64_t area = int64_t(st->codecpar->width) * st->codecpar->height;
        if (area > bestArea) {
            best = int(i);
            bestArea = area;
        }
    }
    return best;
}

CodecPtr openDecoder(AVFormatContext* ctx, int index, QString* error, int threads) {
    const AVCodecParameters* par = ctx->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        *error = QStringLiteral("不支持这种编码格式 (%1)").arg(QString::fromUtf8(avcodec_get_name(par->codec_id)));
        return nullptr;
    }
    CodecPtr dec(avcodec_alloc_context3(codec));
    if (!dec) {
        *error = QStringLiteral("内存不足");
        return nullptr;
    }
    int rc = avcodec_parameters_to_context(dec.get(), par);
    if (rc >= 0) {
        dec->pkt_timebase = ctx->streams[index]->time_base;
        dec->thread_count = threads;
        rc = avcodec_open2(dec.get(), codec, nullptr);
    }
    if (rc < 0) {
        *error = QStringLiteral("无法解码这种编码格式 (%1: %2)").arg(QString::fromUtf8(codec->name), avErrorText(rc));
        return nullptr;
    }
    return dec;
}

namespace {

// How much shorter than its header's claim a song's packets must end for the
// song to count as cut short; a whole file differs by the encoder's padding,
// a few hundredths of a second.
constexpr double kCutShortMargin = 0.5;

// Length of the used streams by reading every packet: per stream the sum of
// the packet durations, or the span of the timestamps where a packet has no
// duration. Returns 0 when the scan did not reach the end of the file.
double scanLength(AVFormatContext* ctx, const std::vector<int>& streams, const Interrupter& interrupter) {
    struct Span {
        int64_t sum = 0;
        bool sumValid = true;
        int64_t first = AV_NOPTS_VALUE;
        int64_t end = AV_NOPTS_VALUE;
    };
    std::vector<Span> spans(ctx->nb_streams);
    PacketPtr pkt(av_packet_alloc());
    if (!pkt) return 0;
    for (;;) {
        const int rc = av_read_frame(ctx, pkt.get());
        if (rc == AVERROR_EOF) break;
        if (rc < 0) {
            // A read error near the end of a damaged file ends the scan like
            // the end of the file; running out of time discards it.
            if (interrupter.expired()) return 0;
            break;
        }
        Span& s = spans[pkt->stream_index];
        if (pkt->duration > 0) s.sum += pkt->duration;
        else s.sumValid = false;
        if (pkt->pts != AV_NOPTS_VALUE) {
            if (s.first == AV_NOPTS_VALUE || pkt->pts < s.first) s.first = pkt->pts;
            const int64_t end = pkt->pts + std::max<int64_t>(pkt->duration, 0);
            if (s.end == AV_NOPTS_VALUE || end > s.end) s.end = end;
        }
        av_packet_unref(pkt.get());
    }
    double length = 0;
    for (int index : streams) {
        const Span& s = spans[index];
        const double tb = av_q2d(ctx->streams[index]->time_base);
        double len = 0;
        if (s.sumValid && s.sum > 0) len = s.sum * tb;
        else if (s.first != AV_NOPTS_VALUE && s.end != AV_NOPTS_VALUE) len = (s.end - s.first) * tb;
        length = std::max(length, len);
    }
    return length;
}

}  // namespace
}  // namespace detail

pm::Result<MediaInfo> probeMedia(const QString& path, int openTimeoutMs, int scanTimeoutMs) {
    using namespace detail;
    const QString name = QFileInfo(path).fileName();
    auto fail = [&](const QString& why) { return pm::makeError(QStringLiteral("%1: %2").arg(name, why)); };

    if (path.isEmpty()) return pm::makeError(QStringLiteral("没有给出文件"));
    const QFileInfo fi(path);
    if (!fi.exists()) return fail(QStringLiteral("文件不存在"));
    if (!fi.isFile()) return fail(QStringLiteral("这不是一个普通文件"));
    if (!fi.isReadable()) return fail(QStringLiteral("没有读取这个文件的权限"));
    if (fi.size() == 0) return fail(QStringLiteral("文件是空的"));

    Interrupter interrupter;
    interrupter.arm(openTimeoutMs);
    QString error;
    FormatPtr ctx = openInput(path, &interrupter, &error);
    if (!ctx) return fail(error);

    MediaInfo info;
    info.formatName = QString::fromUtf8(ctx->iformat->name);
    if (ctx->start_time != AV_NOPTS_VALUE) info.startTime = ctx->start_time / double(AV_TIME_BASE);

    std::vector<int> used;
    const int audio = bestAudioStream(ctx.get());
    if (audio >= 0 && openDecoder(ctx.get(), audio, &error)) {
        info.hasAudio = true;
        info.sampleRate = ctx->streams[audio]->codecpar->sample_rate;
        info.channels = ctx->streams[audio]->codecpar->ch_layout.nb_channels;
        used.push_back(audio);
    }
    const int video = bestVideoStream(ctx.get());
    if (video >= 0) {
        const AVStream* st = ctx->streams[video];
        if (st->codecpar->width > 0 && st->codecpar->height > 0 && openDecoder(ctx.get(), video, &error)) {
            info.hasVideo = true;
            info.width = st->codecpar->width;
            info.height = st->codecpar->height;
            AVRational sar = av_guess_sample_aspect_ratio(ctx.get(), const_cast<AVStream*>(st), nullptr);
            if (sar.num <= 0 || sar.den <= 0) sar = AVRational{1, 1};
            info.displayAspect = double(info.width) * av_q2d(sar) / info.height;
            used.push_back(video);
        }
    }
    if (used.empty()) return fail(error.isEmpty() ? QStringLiteral("文件里没有能播放的声音或画面") : error);

    double duration = ctx->duration != AV_NOPTS_VALUE ? ctx->duration / double(AV_TIME_BASE) : 0;
    const bool stated =
        ctx->duration != AV_NOPTS_VALUE && ctx->duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
    // Where the container does not state the length, count the packets,
    // within the time bound: the bit rate guess (an MP3 without a header, a
    // raw stream) is wrong for variable rates, and the timestamp guess (an
    // MPEG program stream) misses the last frames when the final packets
    // carry no timestamp. A song is counted even when its header states a
    // length: a download cut short keeps a header that claims the whole song.
    if (!stated || !info.hasVideo) {
        interrupter.arm(scanTimeoutMs);
        const double scanned = scanLength(ctx.get(), used, interrupter);
        if (scanned > 0 && !stated) {
            duration = scanned;
        } else if (scanned > 0 && scanned < duration - kCutShortMargin) {
            // The stated length of a whole file is kept: it leaves out the
            // encoder's padding, which the packets include.
            info.statedDuration = duration;
            duration = scanned;
        }
    }
    if (!(duration > 0) || !std::isfinite(duration)) return fail(QStringLiteral("文件的长度是零"));
    info.duration = duration;
    return info;
}

QString formatMediaClock(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return QStringLiteral("00:00");
    const qint64 whole = qint64(std::floor(seconds));
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace media
