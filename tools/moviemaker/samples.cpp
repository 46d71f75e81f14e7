/*
 * Generates deterministic sample content: landscape pictures drawn from a seed and saved as JPEG
 * files (one stored turned, with an EXIF orientation tag), and songs built from note phrases.
 * SynthesizeSong renders each song to interleaved 16-bit stereo, which is then saved as MP3
 * through FFmpeg or as WAV, with LRC lyrics beside it. Every drawing threads one seed by reference
 * through unit(), so the order of the random draws fixes the picture; moving any call changes
 * everything drawn after it. SongSeconds sets the buffer length that SynthesizeSong fills and
 * fades, so both read the same note lists.
 */
#include "samples.h"

#include "content.h"
#include "pm/gbk.h"
#include "pm/jpegcodec.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace moviemaker {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Shared by the synthesis, the WAV header and the MP3 encoder, so changing it keeps all three in
// step.
constexpr int kSampleRate = 44100;

// A linear congruential step on the caller's seed (unsigned arithmetic wraps at its width). The
// low 8 bits are dropped and 24 bits are kept, so results lie in 0..0xFFFFFF.
unsigned nextRandom(unsigned& seed) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
}

// Dividing by 0xFFFFFF rather than 0x1000000 lets exactly 1.0 occur. That is why the pixel picks
// below scale by width - 1 and height - 1.
double unit(unsigned& seed) { return nextRandom(seed) / static_cast<double>(0xFFFFFF); }

}  // namespace

// ---- photos ------------------------------------------------------------------

QImage DrawSamplePhoto(int width, int height, unsigned seed) {
    // Each unit(seed) call reads and advances the local seed, so the same width, height and seed
    // always give the same picture. The bump and flower counts are random too, so they shift every
    // draw that follows them.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Upper-sky hue is 190..250 and horizon hue is 20..50. The gradient ends at 65% of the height,
    // and below that the fill pads with skyLow.
    const QColor skyTop = QColor::fromHsv(190 + static_cast<int>(unit(seed) * 60), 150, 230);
    const QColor skyLow = QColor::fromHsv(20 + static_cast<int>(unit(seed) * 30), 90, 250);
    QLinearGradient sky(0, 0, 0, height * 0.65);
    sky.setColorAt(0, skyTop);
    sky.setColorAt(1, skyLow);
    p.fillRect(image.rect(), sky);

    // Sun with a glow.
    const QPointF sun(width * (0.2 + 0.6 * unit(seed)), height * (0.15 + 0.2 * unit(seed)));
    // The radius is 7% of the shorter side, so portrait and landscape pictures get suns of similar
    // size. The glow spans four radii and fades to transparent at its rim.
    const double sunRadius = std::min(width, height) * 0.07;
    QRadialGradient glow(sun, sunRadius * 4);
    glow.setColorAt(0, QColor(255, 250, 220, 230));
    glow.setColorAt(0.25, QColor(255, 230, 160, 140));
    glow.setColorAt(1, QColor(255, 220, 150, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(sun, sunRadius * 4, sunRadius * 4);
    p.setBrush(QColor(255, 248, 225));
    p.drawEllipse(sun, sunRadius, sunRadius);

    // Three layers of hills, farther ones paler.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hill;
        // Layer 0 sits at half the height and each later layer 12% lower. They are painted in
        // order, so nearer hills cover farther ones, with saturation rising and value falling per
        // layer.
        const double base = height * (0.5 + 0.12 * layer);
        hill.moveTo(0, height);
        hill.lineTo(0, base);
        // Gives 3..5 bumps, or 6 only when unit returns exactly 1.0.
        const int bumps = 3 + static_cast<int>(unit(seed) * 3);
        for (int i = 0; i < bumps; ++i) {
            const double x0 = width * i / static_cast<double>(bumps), x1 = width * (i + 1) / static_cast<double>(bumps);
            const double peak = base - height * (0.05 + 0.12 * unit(seed));
            // Each bump is a quadratic curve to x1 with its control point 5..17% of the height
            // above the base. The end point jitters by up to 1.5% either way, so the joins between
            // bumps are uneven.
            hill.quadTo((x0 + x1) / 2, peak, x1, base + height * 0.03 * (unit(seed) - 0.5));
        }
        hill.lineTo(width, height);
        hill.closeSubpath();
        const int hue = 80 + static_cast<int>(unit(seed) * 60);
        p.setBrush(QColor::fromHsv(hue, 90 + 50 * layer, 200 - 45 * layer));
        p.drawPath(hill);
    }

    // Flowers in the foreground.
    const int flowers = 25 + static_cast<int>(unit(seed) * 25);
    for (int i = 0; i < flowers; ++i) {
        // Centres fall between 0.8 and 0.98 of the height, over the nearest hill. Radii are
        // 0.6..1.6% of the shorter side.
        const QPointF c(width * unit(seed), height * (0.8 + 0.18 * unit(seed)));
        const double r = std::min(width, height) * (0.006 + 0.01 * unit(seed));
        p.setBrush(QColor::fromHsv(static_cast<int>(unit(seed) * 360), 180, 250));
        for (int petal = 0; petal < 5; ++petal) {
            // Five petal circles of 0.8 r sit r from the centre at 72-degree steps, and a yellow
            // disc of 0.6 r is drawn over them.
            const double a = petal * 2 * kPi / 5;
            p.drawEllipse(QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a)), r * 0.8, r * 0.8);
        }
        p.setBrush(QColor(255, 220, 60));
        p.drawEllipse(c, r * 0.6, r * 0.6);
    }
    // Fine grain, as a camera's sensor gives.
    for (int i = 0; i < width * height / 60; ++i) {
        // Scaling by width - 1 and height - 1 keeps picks inside the image even when unit returns
        // 1.0. For 1600 x 1200, 32000 picks each shift all three channels by -12..+12, clamped to
        // 0..255, and a pixel may be picked more than once.
        const int x = static_cast<int>(unit(seed) * (width - 1)), y = static_cast<int>(unit(seed) * (height - 1));
        const QRgb px = image.pixel(x, y);
        const int d = static_cast<int>(unit(seed) * 24) - 12;
        image.setPixel(x, y,
                       qRgb(std::clamp(qRed(px) + d, 0, 255), std::clamp(qGreen(px) + d, 0, 255),
                            std::clamp(qBlue(px) + d, 0, 255)));
    }
    return image;
}

pm::Result<QByteArray> JpegWithOrientation6(const QImage& upright) {
    // Orientation 6: the stored picture must be turned a quarter clockwise to
    // stand upright, so it is stored turned a quarter anticlockwise.
    const QImage stored = upright.transformed(QTransform().rotate(-90));
    // The turned image is encoded first; the EXIF segment is spliced into the encoded bytes
    // afterwards.
    auto jpeg = pm::encodeJpeg(stored);
    if (!jpeg) return pm::makeError(jpeg.error());
    // APP1 "Exif" with a little-endian TIFF header and one IFD entry:
    // Orientation (0x0112), SHORT, count 1, value 6.
    QByteArray tiff = QByteArray::fromHex(
        "49492a0008000000"
        "0100"
        "120103000100000006000000"
        "00000000");
    QByteArray app1 = QByteArray("Exif") + QByteArray(2, '\0') + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    // A JPEG segment length counts its own two length bytes but not the marker, hence + 2. It is
    // written high byte first.
    const int length = static_cast<int>(app1.size()) + 2;
    segment.append(static_cast<char>(length >> 8));
    segment.append(static_cast<char>(length & 0xFF));
    segment.append(app1);
    // The segment goes after the first two bytes of the encoder's output, ahead of every segment
    // the encoder wrote.
    QByteArray out = jpeg->left(2) + segment + jpeg->mid(2);
    return out;
}

pm::Result<QStringList> WriteSamplePhotos(const QString& folder) {
    // Fixed seeds give identical files on every run. The sizes cover 4:3, 3:4, 16:9, square, about
    // 3:2 and a tall portrait.
    const struct {
        const char* name;
        int width, height;
        unsigned seed;
    } photos[] = {
        {"春游.jpg", 1600, 1200, 11}, {"山间.jpg", 1200, 1600, 23}, {"海边.jpg", 1920, 1080, 37},
        {"花园.jpg", 1000, 1000, 41}, {"日落.jpg", 2048, 1365, 53}, {"小路.jpg", 900, 1400, 67},
    };
    QStringList written;
    for (const auto& photo : photos) {
        auto bytes = pm::encodeJpeg(DrawSamplePhoto(photo.width, photo.height, photo.seed));
        // The first failure returns the error; files already written stay on disk.
        if (!bytes) return pm::makeError(bytes.error());
        const QString name = QString::fromUtf8(photo.name);
        if (auto status = WriteFileBytes(folder + QLatin1Char('/') + name, *bytes); !status)
            return pm::makeError(status.error());
        written << name;
    }
    // Upright a portrait 1200 x 1600, stored as 1600 x 1200 with orientation 6.
    auto rotated = JpegWithOrientation6(DrawSamplePhoto(1200, 1600, 79));
    if (!rotated) return pm::makeError(rotated.error());
    const QString name = QStringLiteral("竖拍.jpg");
    if (auto status = WriteFileBytes(folder + QLatin1Char('/') + name, *rotated); !status)
        return pm::makeError(status.error());
    written << name;
    return written;
}

// ---- songs ------------------------------------------------------------------

namespace {

// A phrase of notes given as (midi, beats) pairs, laid end to end from `start`.
void phrase(std::vector<Note>& notes, double& beat, std::initializer_list<std::pair<int, double>> items) {
    // Each (midi, length) becomes a note at the running beat, and beat advances by its length, so
    // the next call continues where this phrase ended. Entries with midi 0 are kept as notes that
    // synthesis skips.
    for (const auto& [midi, length] : items) {
        notes.push_back({beat, length, midi});
        beat += length;
    }
}

std::vector<Note> bassLine(double beats, std::initializer_list<int> roots) {
    std::vector<Note> bass;
    const std::vector<int> chords(roots);
    // One bass note every two beats, each 1.8 beats long so notes don't run together, with the
    // root changing every four beats. With roots {48, 43, 45, 41}, beats 0 and 2 play 48, beats 4
    // and 6 play 43, and beat 16 returns to 48. `roots` must be non-empty for the modulo.
    for (double b = 0; b < beats; b += 2) {
        const int root = chords[static_cast<std::size_t>(b / 4) % chords.size()];
        bass.push_back({b, 1.8, root});
    }
    return bass;
}

}  // namespace

std::vector<SongDesign> StandardSongs() {
    std::vector<SongDesign> songs;
    {
        SongDesign s;
        s.name = QStringLiteral("春天的旋律");
        s.mp3 = true;
        s.tempo = 100;
        // The melody starts at beat 4, after a one-bar lead-in. Four 8-beat phrases played twice
        // end it at beat 68, and the bass runs to 72, with its last note ending at 71.8.
        double b = 4;
        for (int round = 0; round < 2; ++round) {
            phrase(s.melody, b, {{64, 1}, {67, 1}, {69, 1}, {72, 1}, {69, 1}, {67, 1}, {64, 2}});
            phrase(s.melody, b, {{62, 1}, {64, 1}, {67, 1}, {64, 1}, {62, 1}, {60, 1}, {62, 2}});
            phrase(s.melody, b, {{64, 1}, {67, 1}, {69, 1}, {72, 1}, {74, 1}, {72, 1}, {69, 2}});
            phrase(s.melody, b, {{67, 1}, {64, 1}, {62, 1}, {64, 1}, {60, 4}});
        }
        s.bass = bassLine(b + 4, {48, 43, 45, 41});
        const QStringList lines{QStringLiteral("春风吹过小小的山岗"), QStringLiteral("花儿开满回家的路旁"),
                                QStringLiteral("我把笑容装进相框"),   QStringLiteral("留住这一季的阳光"),
                                QStringLiteral("白云飘在蓝蓝的天上"), QStringLiteral("小河唱着轻轻的歌谣"),
                                QStringLiteral("翻开相册慢慢回望"),   QStringLiteral("每一页都是好时光")};
        // Eight lines start at beats 4, 12, …, 60, one per phrase of the first round only.
        for (int i = 0; i < lines.size(); ++i) s.lyrics.push_back({4 + 8.0 * i, lines[i]});
        s.lyricsInGbk = false;
        songs.push_back(s);
    }
    {
        SongDesign s;
        s.name = QStringLiteral("晚风");
        s.mp3 = true;
        s.tempo = 80;
        double b = 4;
        for (int round = 0; round < 2; ++round) {
            // The midi 0 entries are two-beat rests; they still advance the beat, keeping each
            // phrase eight beats long.
            phrase(s.melody, b, {{69, 1.5}, {67, 0.5}, {64, 1}, {62, 1}, {64, 2}, {0, 2}});
            phrase(s.melody, b, {{60, 1}, {62, 1}, {64, 1}, {67, 1}, {69, 2}, {0, 2}});
            phrase(s.melody, b, {{72, 1.5}, {69, 0.5}, {67, 1}, {64, 1}, {67, 2}, {0, 2}});
            phrase(s.melody, b, {{64, 1}, {62, 1}, {60, 1}, {62, 1}, {57, 4}});
        }
        s.bass = bassLine(b + 4, {45, 41, 48, 43});
        const QStringList lines{QStringLiteral("晚风轻轻吹过窗台"), QStringLiteral("灯火一盏一盏亮起来"),
                                QStringLiteral("你在照片里微笑"),   QStringLiteral("像月光一样温柔"),
                                QStringLiteral("走过长长的街道"),   QStringLiteral("听见熟悉的歌声"),
                                QStringLiteral("把思念写成旋律"),   QStringLiteral("唱给远方的你")};
        for (int i = 0; i < lines.size(); ++i) s.lyrics.push_back({4 + 8.0 * i, lines[i]});
        // Two songs write GBK lyrics and the first writes UTF-8, so both encodings are produced.
        s.lyricsInGbk = true;
        songs.push_back(s);
    }
    {
        SongDesign s;
        s.name = QStringLiteral("小夜曲");
        // The only song written as WAV; WriteSongsAndLyrics picks the format from this flag.
        s.mp3 = false;
        s.tempo = 90;
        double b = 4;
        for (int round = 0; round < 2; ++round) {
            phrase(s.melody, b, {{67, 1}, {72, 1}, {71, 1}, {72, 1}, {74, 2}, {72, 2}});
            phrase(s.melody, b, {{69, 1}, {71, 1}, {72, 1}, {69, 1}, {67, 4}});
            phrase(s.melody, b, {{65, 1}, {67, 1}, {69, 1}, {71, 1}, {72, 2}, {71, 2}});
            phrase(s.melody, b, {{69, 1}, {67, 1}, {65, 1}, {64, 1}, {60, 4}});
        }
        s.bass = bassLine(b + 4, {48, 45, 41, 43});
        const QStringList lines{QStringLiteral("星星悄悄眨着眼睛"), QStringLiteral("夜色温柔地铺满天"),
                                QStringLiteral("一张张旧照片里"),   QStringLiteral("藏着说不完的故事"),
                                QStringLiteral("轻轻唱一首小夜曲"), QStringLiteral("愿你今夜有好梦"),
                                QStringLiteral("明天醒来的时候"),   QStringLiteral("阳光依旧在身边")};
        for (int i = 0; i < lines.size(); ++i) s.lyrics.push_back({4 + 8.0 * i, lines[i]});
        s.lyricsInGbk = true;
        songs.push_back(s);
    }
    return songs;
}

double SongSeconds(const SongDesign& song) {
    double end = 0;
    for (const Note& n : song.melody) end = std::max(end, n.beat + n.length);
    for (const Note& n : song.bass) end = std::max(end, n.beat + n.length);
    // Two beats are added past the latest note end for decay. The first song ends at beat 71.8, so
    // (71.8 + 2) * 60 / 100 = 44.28 seconds.
    return (end + 2) * 60.0 / song.tempo;
}

std::vector<int16_t> SynthesizeSong(const SongDesign& song) {
    const double seconds = SongSeconds(song);
    const std::size_t frames = static_cast<std::size_t>(seconds * kSampleRate);
    std::vector<double> left(frames, 0.0), right(frames, 0.0);
    const double beatSeconds = 60.0 / song.tempo;
    const auto addNote = [&](const Note& n, double volume, double pan, double brightness) {
        // Rests, meaning midi 0 or below, add nothing.
        if (n.midi <= 0) return;
        // Equal temperament with midi 69 at 440 Hz; midi 60 gives about 261.6 Hz.
        const double freq = 440.0 * std::pow(2.0, (n.midi - 69) / 12.0);
        const std::size_t start = static_cast<std::size_t>(n.beat * beatSeconds * kSampleRate);
        // Each note sounds 0.3 s past its written length, so its decay overlaps the next note. The
        // start + i < frames check below cuts anything past the buffer.
        const std::size_t length = static_cast<std::size_t>((n.length * beatSeconds + 0.3) * kSampleRate);
        for (std::size_t i = 0; i < length && start + i < frames; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            // Plucked-string envelope: quick attack, exponential decay.
            const double envelope = std::min(1.0, t / 0.01) * std::exp(-t * 2.2);
            const double phase = 2 * kPi * freq * t;
            // The fundamental is mixed with second and third harmonics at half and a quarter of
            // `brightness`. The bass's 0.3 sounds duller than the melody's 0.8.
            const double v =
                (std::sin(phase) + brightness * 0.5 * std::sin(2 * phase) + brightness * 0.25 * std::sin(3 * phase)) *
                envelope * volume;
            // Pan splits each note between the channels: the melody at 0.45 goes 55% left, and the
            // bass at 0.6 leans right.
            left[start + i] += v * (1 - pan);
            right[start + i] += v * pan;
        }
    };
    for (const Note& n : song.melody) addNote(n, 0.32, 0.45, 0.8);
    for (const Note& n : song.bass) addNote(n, 0.28, 0.6, 0.3);
    std::vector<int16_t> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // A linear fade over the last 22050 frames, half a second, brings the end to silence;
        // earlier frames keep a factor of 1.
        const double fade = std::min(1.0, (frames - i) / (0.5 * kSampleRate));
        // Overlapping notes sum, so the mix is clamped to -1..1 before scaling to 30000, which is
        // under the int16 limit.
        out[2 * i] = static_cast<int16_t>(std::clamp(left[i] * fade, -1.0, 1.0) * 30000);
        out[2 * i + 1] = static_cast<int16_t>(std::clamp(right[i] * fade, -1.0, 1.0) * 30000);
    }
    return out;
}

QByteArray EncodeWav(const std::vector<int16_t>& samples) {
    QByteArray out;
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&](uint16_t v) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>(v >> 8));
    };
    // Two bytes per sample. The RIFF size, 36 + data, counts everything after its own eight bytes.
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.append("RIFF");
    u32(36 + dataBytes);
    out.append("WAVEfmt ");
    u32(16);
    u16(1);  // PCM
    u16(2);
    u32(kSampleRate);
    // The byte rate is 4 bytes per frame (2 channels of 2 bytes), and the block align below is the
    // same 4.
    u32(kSampleRate * 4);
    u16(4);
    u16(16);
    out.append("data");
    u32(dataBytes);
    // Each sample is written low byte first; the cast to uint16_t keeps its two's-complement bits.
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));
    return out;
}

pm::Status WriteMp3(const std::vector<int16_t>& samples, const QString& path) {
    // The encoder is found by name, so an FFmpeg build without it fails here before any file is
    // created.
    const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
    if (!codec) return pm::makeError(QStringLiteral("FFmpeg has no libmp3lame encoder"));
    const QByteArray file = path.toUtf8();

    AVFormatContext* format = nullptr;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    QString error;
    // Records a failing step with FFmpeg's text for its code. Every call site then leaves the
    // work, so one message is kept.
    const auto fail = [&](const QString& what, int code) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        error = QStringLiteral("%1 for %2: %3").arg(what, path, QString::fromUtf8(text));
    };

    // The do/while(false) lets each failure break out to the one cleanup below, which frees
    // whatever was set up before the break.
    do {
        int rc = avformat_alloc_output_context2(&format, nullptr, "mp3", file.constData());
        if (rc < 0 || !format) {
            fail(QStringLiteral("cannot set up the MP3 file"), rc);
            break;
        }
        AVStream* stream = avformat_new_stream(format, nullptr);
        context = avcodec_alloc_context3(codec);
        if (!stream || !context) {
            error = QStringLiteral("out of memory");
            break;
        }
        context->sample_rate = kSampleRate;
        // Planar 16-bit means one buffer per channel, so the interleaved input is split into
        // data[0] and data[1] below.
        context->sample_fmt = AV_SAMPLE_FMT_S16P;
        av_channel_layout_default(&context->ch_layout, 2);
        context->bit_rate = 160000;
        // A time base of one sample makes each frame's pts the index of its first sample.
        context->time_base = AVRational{1, kSampleRate};
        if ((rc = avcodec_open2(context, codec, nullptr)) < 0) {
            fail(QStringLiteral("cannot open the MP3 encoder"), rc);
            break;
        }
        // Copied only after avcodec_open2, once the opened encoder has filled in fields such as
        // frame_size.
        avcodec_parameters_from_context(stream->codecpar, context);
        stream->time_base = context->time_base;
        if ((rc = avio_open(&format->pb, file.constData(), AVIO_FLAG_WRITE)) < 0) {
            fail(QStringLiteral("cannot create"), rc);
            break;
        }
        if ((rc = avformat_write_header(format, nullptr)) < 0) {
            fail(QStringLiteral("cannot write the header"), rc);
            break;
        }

        frame = av_frame_alloc();
        packet = av_packet_alloc();
        // Uses 1152, the MP3 frame length, when the encoder reports no frame size.
        const int frameSize = context->frame_size > 0 ? context->frame_size : 1152;
        const std::size_t total = samples.size() / 2;
        // Takes every packet the encoder has ready, rescales it to the stream's time base and
        // writes it. EAGAIN (needs more input) and EOF (flushed) count as success.
        const auto drain = [&]() -> int {
            int r;
            while ((r = avcodec_receive_packet(context, packet)) == 0) {
                av_packet_rescale_ts(packet, context->time_base, stream->time_base);
                packet->stream_index = stream->index;
                if ((r = av_interleaved_write_frame(format, packet)) < 0) return r;
            }
            return (r == AVERROR(EAGAIN) || r == AVERROR_EOF) ? 0 : r;
        };
        // The last chunk may be short: 10000 frames in 1152-frame chunks gives eight full chunks
        // and one of 784.
        for (std::size_t at = 0; at < total && error.isEmpty(); at += static_cast<std::size_t>(frameSize)) {
            const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(frameSize), total - at));
            frame->nb_samples = count;
            frame->format = context->sample_fmt;
            frame->sample_rate = kSampleRate;
            av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
            // A new buffer is taken each round because av_frame_unref below releases the previous
            // one.
            if ((rc = av_frame_get_buffer(frame, 0)) < 0) {
                fail(QStringLiteral("out of memory"), rc);
                break;
            }
            auto* l = reinterpret_cast<int16_t*>(frame->data[0]);
            auto* r = reinterpret_cast<int16_t*>(frame->data[1]);
            for (int i = 0; i < count; ++i) {
                l[i] = samples[2 * (at + static_cast<std::size_t>(i))];
                r[i] = samples[2 * (at + static_cast<std::size_t>(i)) + 1];
            }
            frame->pts = static_cast<int64_t>(at);
            if ((rc = avcodec_send_frame(context, frame)) < 0 || (rc = drain()) < 0)
                fail(QStringLiteral("cannot encode"), rc);
            av_frame_unref(frame);
        }
        if (!error.isEmpty()) break;
        // Sending null flushes the encoder, and the drain writes the packets it was still holding.
        if ((rc = avcodec_send_frame(context, nullptr)) < 0 || (rc = drain()) < 0) {
            fail(QStringLiteral("cannot encode"), rc);
            break;
        }
        // Reached only after a clean flush.
        if ((rc = av_write_trailer(format)) < 0) fail(QStringLiteral("cannot finish"), rc);
    } while (false);

    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // The file is closed only if avio_open set pb; the format context is freed whenever it was
    // allocated.
    if (format) {
        if (format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }
    if (!error.isEmpty()) return pm::makeError(error);
    return {};
}

QString LyricText(const SongDesign& song) {
    const double beatSeconds = 60.0 / song.tempo;
    QString text = QStringLiteral("[ti:%1]\r\n[by:Pelmaro]\r\n").arg(song.name);
    for (const auto& [beat, line] : song.lyrics) {
        const double t = beat * beatSeconds;
        // Beat 12 at tempo 100 is 7.2 s, written as [00:07.20]: two-digit minutes and a
        // zero-padded five-character seconds field. Rows end in CRLF.
        const int minutes = static_cast<int>(t / 60);
        const double seconds = t - minutes * 60;
        text += QStringLiteral("[%1:%2]%3\r\n")
                    .arg(minutes, 2, 10, QLatin1Char('0'))
                    .arg(seconds, 5, 'f', 2, QLatin1Char('0'))
                    .arg(line);
    }
    return text;
}

pm::Status WriteSongsAndLyrics(const QString& songsFolder, const QString& lyricsFolder) {
    // Songs are written one at a time in StandardSongs order. The first failure returns, and files
    // already written stay.
    for (const SongDesign& song : StandardSongs()) {
        const std::vector<int16_t> samples = SynthesizeSong(song);
        if (song.mp3) {
            // The folder is made before FFmpeg opens the MP3 output directly by path.
            if (!QDir().mkpath(songsFolder)) return pm::makeError(QStringLiteral("cannot create %1").arg(songsFolder));
            if (auto status = WriteMp3(samples, songsFolder + QLatin1Char('/') + song.name + QStringLiteral(".mp3"));
                !status)
                return status;
        } else if (auto status = WriteFileBytes(songsFolder + QLatin1Char('/') + song.name + QStringLiteral(".wav"),
                                                EncodeWav(samples));
                   !status) {
            return status;
        }
        const QString lyric = LyricText(song);
        // The lyric text is the same either way; only its bytes change with the song's flag.
        const QByteArray bytes = song.lyricsInGbk ? pm::toGbk(lyric) : lyric.toUtf8();
        if (auto status = WriteFileBytes(lyricsFolder + QLatin1Char('/') + song.name + QStringLiteral(".lrc"), bytes);
            !status)
            return status;
    }
    return {};
}

}  // namespace moviemaker
