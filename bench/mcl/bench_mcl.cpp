// Conversion speed: a 60-second album (one capture file rewritten for each of
// its 1,500 frames, plus a 60-second MP3) made with each preset, against the
// ffmpeg command-line tool encoding the same frames from an image sequence
// with the same settings. Prints seconds of video made per second of wall
// time for both.
//
// usage: bench_mcl [seconds [repeats [preset]]]   (default 60 seconds, best of
// 3 runs each, since the machine may be shared; every preset)

#include "mcl/mcl.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// 352 x 288 frames; the frame index is taken modulo 50 to pick a picture.
constexpr int kWidth = 352;
constexpr int kHeight = 288;
constexpr int kDistinctFrames = 50;  // the frames cycle through this many pictures

// Shared with the plain-function callbacks, which take only integers: the lists and pictures must
// be set before MclConvert runs.
QString captureFile;
std::vector<QByteArray> pictures;  // BMP files in memory
int32_t videoList = 0;
int32_t audioList = 0;

// A positive return is taken as the entry's name, written into the buffer, and passed to the
// source; anything else, such as an index past the list's end, ends the source.
void answer(int32_t list, int32_t source, int32_t index) {
    char name[4096];
    if (MclListGetName(list, index, name, sizeof name) > 0) MclSourceSetFile(source, name);
    else MclSourceFinished(source);
}
// Both callbacks read videoList and audioList when they are called, so the lists made for the
// current run are the ones answered.
void onVideoSource(int32_t source, int32_t index) { answer(videoList, source, index); }
void onAudioSource(int32_t source, int32_t index) { answer(audioList, source, index); }

// The album program rewrites the capture file inside the frame callback.
void onVideoFrame(int32_t, int32_t, int32_t frame) {
    // Writes picture (frame + 1) mod 50; frame 49 writes pictures[0]. runLibrary writes
    // pictures[0] before converting, so the file holds a picture before the first frame.
    QFile file(captureFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(pictures[(frame + 1) % kDistinctFrames]);
}

// Prints the library's error string; the arguments are ignored.
void onError(int32_t, int32_t, int32_t*) { std::fprintf(stderr, "error: %s\n", MclGetErrorStr()); }

// The hue moves 7 degrees and the ellipse 6 px per n. The picture is kept as BMP bytes because
// both inputs are files written from these bytes.
QByteArray picture(int n) {
    // Moving shapes on a gradient: content that costs the encoders real work.
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kWidth, kHeight);
    gradient.setColorAt(0, QColor::fromHsv((n * 7) % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv((n * 7 + 180) % 360, 200, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(20 + n * 6, 144), 40, 60);
    painter.drawText(20, 30, QString("frame %1").arg(n));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// name is matched against the third argument; MCL_PRESET_NONE means no preset is set; extension
// names both output files.
struct Preset {
    const char* name;
    int32_t preset;
    const char* extension;
    QStringList ffmpegArguments;  // the same settings for the command-line tool
};

// stderr goes to the console. The wait has no timeout, and a nonzero exit counts as failure.
bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps a platform the caller set, else offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    // The ffmpeg input below is read with -framerate 25.
    const int frames = seconds * MCL_FRAME_RATE;
    const int repeats = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    // Upper-cased so "dvd" matches "DVD"; empty runs every preset.
    const QString only = argc > 3 ? QString(argv[3]).toUpper() : QString();
    QTemporaryDir dir;
    captureFile = dir.filePath("lswj.bmp");
    for (int n = 0; n < kDistinctFrames; ++n) pictures.push_back(picture(n));
    // The image sequence for the command-line tool: the same pictures.
    QDir().mkpath(dir.filePath("seq"));
    // Names are zero-padded to five digits to match "%05d": n = 7 gives seq/00007.bmp.
    for (int n = 0; n < frames; ++n) {
        QFile file(dir.filePath(QString("seq/%1.bmp").arg(n, 5, 10, QChar('0'))));
        file.open(QIODevice::WriteOnly);
        file.write(pictures[n % kDistinctFrames]);
    }
    const QString song = dir.filePath("song.mp3");
    // A lavfi sine tone of the album's length is the song for both tools; if it can't be made, the
    // program stops.
    if (!run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                        QString("sine=frequency=330:duration=%1").arg(seconds), "-ac", "2", "-b:a", "192k", song}))
        return 1;

    // A 352 x 288 capture is a 4:3 picture: it fills each disc frame, as the library makes it.
    const std::vector<Preset> presets = {
        {"VCD",
         MCL_PRESET_VCD,
         "mpg",
         {"-c:v",     "mpeg1video", "-vf",         "setsar=12/11", "-b:v",     "1150k",   "-maxrate",    "1150k",
          "-minrate", "1150k",      "-bufsize",    "327680",       "-g",       "15",      "-bf",         "2",
          "-c:a",     "mp2",        "-b:a",        "224k",         "-ar",      "44100",   "-ac",         "2",
          "-f",       "vcd",        "-packetsize", "2324",         "-muxrate", "1411200", "-muxpreload", "0.44"}},
        {"SVCD", MCL_PRESET_SVCD, "mpg", {"-c:v",         "mpeg2video", "-vf",      "scale=480:576,setsar=8/5",
                                          "-b:v",         "2040k",      "-maxrate", "2516k",
                                          "-minrate",     "1000k",      "-bufsize", "1835008",
                                          "-g",           "15",         "-bf",      "2",
                                          "-scan_offset", "1",          "-c:a",     "mp2",
                                          "-b:a",         "224k",       "-ar",      "44100",
                                          "-ac",          "2",          "-f",       "svcd",
                                          "-packetsize",  "2324"}},
        {"DVD", MCL_PRESET_DVD, "mpg", {"-c:v",        "mpeg2video", "-vf",      "scale=720:576,setsar=16/15",
                                        "-b:v",        "6000k",      "-maxrate", "9000k",
                                        "-bufsize",    "1835008",    "-g",       "15",
                                        "-bf",         "2",          "-c:a",     "ac3",
                                        "-b:a",        "448k",       "-ar",      "48000",
                                        "-ac",         "2",          "-f",       "dvd",
                                        "-packetsize", "2048",       "-muxrate", "10080000"}},
        {"MP4", MCL_PRESET_MP4, "mp4", {"-c:v", "libx264", "-preset", "medium",   "-crf",    "21",   "-g",
                                        "250",  "-bf",     "3",       "-pix_fmt", "yuv420p", "-c:a", "aac",
                                        "-b:a", "160k",    "-ar",     "48000",    "-ac",     "2"}},
        {"AVI",
         MCL_PRESET_NONE,
         "avi",
         {"-c:v", "mpeg4", "-q:v", "3", "-g", "250", "-bf", "0", "-pix_fmt", "yuv420p", "-c:a", "libmp3lame", "-b:a",
          "192k", "-ar", "44100", "-ac", "2"}},
    };

    std::printf(
        "Seconds of video made per second of wall time (best of %d runs), %d s album of %dx%d frames.\n"
        "'library' and 'ffmpeg' read the same image sequence; 'capture file' is the library\n"
        "driven as the album program drives it, the file rewritten in every frame callback.\n",
        repeats, seconds, kWidth, kHeight);
    // ratio is the ffmpeg time over the library's sequence time.
    std::printf("%-6s %10s %10s %14s %8s\n", "preset", "library", "ffmpeg", "capture file", "ratio");
    for (const Preset& p : presets) {
        // Skips every preset but the one named, when one is named.
        if (!only.isEmpty() && only != p.name) continue;
        // The library, on the image sequence (the ffmpeg tool's very input) and
        // driven as the album program drives it (one capture file rewritten
        // inside the frame callback).
        double sequenceTime = 1e30, captureTime = 1e30, toolTime = 1e30;
        // Once false, the attempts stop and the preset's row is skipped.
        bool ok = true;
        // true lists each sequence file once; false lists the capture file for every frame, and
        // onVideoFrame rewrites it.
        auto runLibrary = [&](bool sequence) {
            {
                // Reset to pictures[0] because a capture run leaves the file holding the last
                // picture it wrote.
                QFile file(captureFile);
                file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                file.write(pictures[0]);
            }
            // A fresh converter and lists for each run; the globals are reassigned so the
            // callbacks answer from these lists.
            const int32_t converter = MclCreate();
            videoList = MclListCreate();
            audioList = MclListCreate();
            MclAssignVideoSource(converter, onVideoSource);
            MclAssignAudioSource(converter, onAudioSource);
            // The frame callback is assigned only when the capture file is used.
            if (!sequence) MclAssignVideoFunc(converter, onVideoFrame);
            MclAssignError(converter, onError);
            QElapsedTimer timer;
            // Times list building, preset setup and conversion, but not the reset of the capture
            // file.
            timer.start();
            for (int n = 0; n < frames; ++n) {
                const QString file =
                    sequence ? dir.filePath(QString("seq/%1.bmp").arg(n, 5, 10, QChar('0'))) : captureFile;
                MclListAdd(videoList, file.toUtf8().constData(), MCL_KIND_VIDEO, 0, 0);
            }
            MclListAdd(audioList, song.toUtf8().constData(), MCL_KIND_AUDIO, 0, 0);
            // The AVI row sets no preset, so the library keeps its own settings.
            if (p.preset != MCL_PRESET_NONE) MclSetFormatPreset(converter, p.preset, MCL_TV_PAL);
            const QString libraryOut = dir.filePath(QString("library.") + p.extension);
            // The same name for video and audio: one output file.
            MclVideoSetFileName(converter, libraryOut.toUtf8().constData());
            MclAudioSetFileName(converter, libraryOut.toUtf8().constData());
            const int32_t result = MclConvert(converter);
            // Measured before the lists and converter are freed.
            const double total = timer.nsecsElapsed() / 1e9;
            MclListFree(videoList);
            MclListFree(audioList);
            MclFree(converter);
            // The time is still returned; the attempt in progress finishes, and the loop check on
            // ok then ends the attempts.
            if (result != MCL_OK) {
                std::fprintf(stderr, "%s: conversion failed (%d)\n", p.name, result);
                ok = false;
            }
            return total;
        };
        // Best of the repeats: the minimum of each time.
        for (int attempt = 0; attempt < repeats && ok; ++attempt) {
            sequenceTime = std::min(sequenceTime, runLibrary(true));
            captureTime = std::min(captureTime, runLibrary(false));
            QElapsedTimer timer;
            // The command-line tool on the image sequence.
            QStringList arguments = {"-v", "error", "-y", "-framerate", "25", "-i", dir.filePath("seq/%05d.bmp"),
                                     "-i", song};
            // -t cuts the output to the album's seconds.
            arguments << p.ffmpegArguments << "-t" << QString::number(seconds)
                      << dir.filePath(QString("ffmpeg.") + p.extension);
            timer.restart();
            if (!run("ffmpeg", arguments)) {
                ok = false;
                break;
            }
            toolTime = std::min(toolTime, timer.nsecsElapsed() / 1e9);
        }
        if (!ok) continue;
        // Each column is seconds / time. A 60 s album made in 20 s prints 3.00; ffmpeg at 30 s
        // against the library at 20 s gives a ratio of 1.50.
        std::printf("%-6s %10.2f %10.2f %14.2f %8.2f\n", p.name, seconds / sequenceTime, seconds / toolTime,
                    seconds / captureTime, toolTime / sequenceTime);
        // Flushed so that each row appears as its preset finishes, even when the output is piped.
        std::fflush(stdout);
    }
    return 0;
}
