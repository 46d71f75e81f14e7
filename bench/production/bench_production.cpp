// Production speed: a 60-second album of 20 photos with one song, made as
// VCD, DVD and MPEG-4 at 352x288, as MPEG-4 at 1408x1152, and as MPEG-4 at
// 1920x1080 (16:9, our 4:3 design between bands) from photos of 4000x3000.
// For each, side by side:
//   (a) our production (the --make command, in this process);
//   (b) the conversion library alone encoding the same frames, read from
//       picture files already in the page cache (the floor: encoding);
//   (c) the ffmpeg tool making a 3-second-per-photo crossfade slideshow of
//       the same photos and song at the same size and codec.
//
// Usage: bench_production [seconds] [photos] [case]   (default 60 20, all
// cases; a case argument runs only the cases whose name contains it, e.g.
// "VCD" or "1408")

#include "mcl/mcl.h"
#include "movies.h"
#include "production/commandline.h"
#include "samples.h"
#include "shell/workfiles.h"
#include "templatepack.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

namespace {

// CPU seconds of this process (all its threads) and of its finished children.
double processCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}
double childrenCpu() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1)) return -1;
    process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

struct Case {
    const char* name;
    const char* format;       // --format
    int clarity;              // --clarity; 0: --size WIDTHxHEIGHT
    int preset;               // for (b)
    QStringList ffmpegCodec;  // for (c)
    int width;
    int height;
    QSize capture;     // the size the production captures at
    bool largePhotos;  // the photos of 4000x3000
};

// The library alone: `frames` picture files in turn, `song` as sound.
QStringList floorFrames;
QString floorSong;
void floorVideoSource(int32_t source, int32_t index) {
    if (index < floorFrames.size()) MclSourceSetFile(source, floorFrames[index].toUtf8().constData());
    else MclSourceFinished(source);
}
void floorAudioSource(int32_t source, int32_t index) {
    if (index == 0) MclSourceSetFile(source, floorSong.toUtf8().constData());
    else MclSourceFinished(source);
}

double floorCpu = 0;
double encodeFloor(const QString& output, int preset, const QSize& frame) {
    const int32_t converter = MclCreate();
    MclAssignVideoSource(converter, floorVideoSource);
    MclAssignAudioSource(converter, floorAudioSource);
    if (preset != MCL_PRESET_NONE) MclSetFormatPreset(converter, preset, MCL_TV_PAL);
    MclVideoSetKeepDuration(converter, 1);
    if (preset == MCL_PRESET_MP4 || preset == MCL_PRESET_NONE)
        MclVideoSetFrameSize(converter, frame.width(), frame.height());
    MclVideoSetFileName(converter, output.toUtf8().constData());
    QElapsedTimer clock;
    clock.start();
    const double cpu = processCpu();
    const int32_t result = MclConvert(converter);
    const double seconds = clock.nsecsElapsed() / 1e9;
    floorCpu = processCpu() - cpu;
    MclFree(converter);
    return result < 0 ? -1 : seconds;
}

double ffmpegCpu = 0;
// ffmpeg's crossfade slideshow: every photo 3 s, 1 s fades.
double ffmpegSlideshow(const QStringList& photos, const QString& song, const Case& c, const QString& output) {
    QStringList arguments = {"-v", "error", "-y"};
    for (const QString& photo : photos)
        arguments << "-loop"
                  << "1"
                  << "-t"
                  << "4"
                  << "-i" << photo;
    arguments << "-i" << song;
    QString graph;
    for (int i = 0; i < photos.size(); ++i)
        graph += QStringLiteral(
                     "[%1]scale=%2:%3:force_original_aspect_ratio=decrease,pad=%2:%3:(ow-iw)/2:(oh-ih)/2,"
                     "setsar=1,fps=25,format=yuv420p[p%1];")
                     .arg(i)
                     .arg(c.width)
                     .arg(c.height);
    QString last = QStringLiteral("[p0]");
    for (int i = 1; i < photos.size(); ++i) {
        const QString next = QStringLiteral("[x%1]").arg(i);
        graph += QStringLiteral("%1[p%2]xfade=transition=fade:duration=1:offset=%3%4;")
                     .arg(last)
                     .arg(i)
                     .arg(i * 3)
                     .arg(next);
        last = next;
    }
    graph.chop(1);
    arguments << "-filter_complex" << graph << "-map" << last << "-map" << QString::number(photos.size()) + ":a"
              << c.ffmpegCodec << "-shortest" << output;
    QElapsedTimer clock;
    clock.start();
    const double cpu = childrenCpu();
    const int exit = runTool("ffmpeg", arguments);
    ffmpegCpu = childrenCpu() - cpu;
    return exit == 0 ? clock.nsecsElapsed() / 1e9 : -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int photoCount = argc > 2 ? std::atoi(argv[2]) : 20;
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("in"));
    QStringList photos;
    for (int i = 0; i < photoCount; ++i) {
        const QString path = dir.filePath(QStringLiteral("in/photo%1.jpg").arg(i + 1));
        moviemaker::DrawSamplePhoto(1600, 1200, unsigned(i + 1)).save(path, "JPEG", 90);
        photos << path;
    }
    // The 16:9 case's photos: as large as a camera's.
    QStringList largePhotos;
    if (only.isEmpty() || QStringLiteral("MP4 1920x1080").contains(only, Qt::CaseInsensitive))
        for (int i = 0; i < photoCount; ++i) {
            const QString path = dir.filePath(QStringLiteral("in/large%1.jpg").arg(i + 1));
            moviemaker::DrawSamplePhoto(4000, 3000, unsigned(i + 1)).save(path, "JPEG", 90);
            largePhotos << path;
        }
    const QString song = dir.filePath("in/song.wav");
    runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=330:duration=%1").arg(seconds), "-ac", "2", song});
    const moviemaker::EffectsDesign design = moviemaker::StandardDesigns().front();
    const QString templateFile = dir.filePath("in/template.avi");
    if (!moviemaker::PackTemplate(design, photos.mid(0, 2), QString(), templateFile)) {
        std::fprintf(stderr, "cannot pack the template\n");
        return 1;
    }
    for (const QString& folder : album::workfiles::subFolders())
        QDir().mkpath(dir.filePath("system/qorvix_1/") + folder);
    QDir().mkpath(dir.filePath("runtime"));
    qputenv("ALBUMSTUDIO_SYSTEM_DIR", dir.filePath("system").toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.filePath("runtime").toUtf8());
    FILE* quiet = std::fopen("/dev/null", "w");

    const QSize standard(352, 288);
    // The 16:9 case encodes as ours does: x264 "medium" at quality 21, AAC at 160 kbit/s.
    const QStringList sameH264 = {"-c:v", "libx264", "-preset", "medium", "-crf", "21",  "-g",    "250", "-bf",
                                  "3",    "-c:a",    "aac",     "-b:a",   "160k", "-ar", "48000", "-f",  "mp4"};
    const Case cases[] = {
        {"VCD 352x288", "vcd", 1, MCL_PRESET_VCD, {"-target", "pal-vcd"}, 352, 288, standard, false},
        {"DVD 352x288", "dvd", 1, MCL_PRESET_DVD, {"-target", "pal-dvd"}, 720, 576, standard, false},
        {"MP4 352x288",
         "mp4",
         1,
         MCL_PRESET_MP4,
         {"-c:v", "libx264", "-c:a", "aac", "-f", "mp4"},
         352,
         288,
         standard,
         false},
        {"MP4 1408x1152",
         "mp4",
         3,
         MCL_PRESET_MP4,
         {"-c:v", "libx264", "-c:a", "aac", "-f", "mp4"},
         1408,
         1152,
         QSize(1408, 1152),
         false},
        {"MP4 1920x1080", "mp4", 0, MCL_PRESET_MP4, sameH264, 1920, 1080, QSize(1320, 1080), true},
    };
    std::printf("%d-second album, %d photos, one song\n", seconds, photoCount);
    // Wall seconds, then CPU seconds (all threads; for (c) the ffmpeg process):
    // on a loaded machine the CPU figures compare the work done.
    std::printf("%-15s %12s %12s %12s %10s %10s %8s %8s %8s\n", "case", "(a) ours s", "(b) floor s", "(c) ffmpeg s",
                "a/b", "a/c", "a cpu", "b cpu", "c cpu");
    for (const Case& c : cases) {
        if (!only.isEmpty() && !QString::fromLatin1(c.name).contains(only, Qt::CaseInsensitive)) continue;
        const QString ours = dir.filePath(QStringLiteral("ours-%1-%2").arg(c.format).arg(c.clarity));
        const QStringList& albumPhotos = c.largePhotos ? largePhotos : photos;
        QStringList arguments = {"--make", ours, "--template", templateFile, "--photos"};
        arguments << albumPhotos << "--music" << song << "--sync"
                  << "music"
                  << "--format" << c.format;
        if (c.clarity > 0) arguments << "--clarity" << QString::number(c.clarity);
        else arguments << "--size" << QStringLiteral("%1x%2").arg(c.width).arg(c.height);
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = processCpu();
        const int status =
            album::production::RunMakeCommand(arguments, album::production::RealConversionLibrary(), quiet, quiet);
        const double a = status == 0 ? clock.nsecsElapsed() / 1e9 : -1;
        const double aCpu = processCpu() - cpuBefore;
        const QString made = ours + (QByteArray(c.format) == "mp4" ? ".mp4" : ".mpg");

        // The same frames as picture files at the capture size, decoded
        // from our output before the clock starts.
        const QSize capture = c.capture;
        const QString framesDir = dir.filePath(QStringLiteral("frames-%1-%2").arg(c.format).arg(c.clarity));
        QDir().mkpath(framesDir);
        // In the 16:9 frame the captures stand in the middle between bands:
        // the frames are cut back to them, as the library gets them.
        const QString fit = c.clarity == 0 ? QStringLiteral("crop") : QStringLiteral("scale");
        runTool("ffmpeg", {"-v", "error", "-i", made, "-vf",
                           QStringLiteral("fps=25,%1=%2:%3").arg(fit).arg(capture.width()).arg(capture.height()),
                           framesDir + "/f%05d.bmp"});
        floorFrames.clear();
        for (const QString& name : QDir(framesDir).entryList({"*.bmp"}, QDir::Files, QDir::Name))
            floorFrames << framesDir + u'/' + name;
        floorSong = song;
        for (const QString& frame : floorFrames) QFile(frame).open(QIODevice::ReadOnly);  // warm the cache
        const double b = encodeFloor(dir.filePath(QStringLiteral("floor-%1-%2").arg(c.format).arg(c.clarity)), c.preset,
                                     QSize(c.width, c.height));
        QDir(framesDir).removeRecursively();

        const QStringList shown = albumPhotos.mid(0, std::max(1, seconds / 3));
        const double cTime = ffmpegSlideshow(shown, song, c,
                                             dir.filePath(QStringLiteral("ffmpeg-%1-%2.%3")
                                                              .arg(c.format)
                                                              .arg(c.clarity)
                                                              .arg(QByteArray(c.format) == "mp4" ? "mp4" : "mpg")));
        std::printf("%-15s %12.2f %12.2f %12.2f %10.2f %10.2f %8.2f %8.2f %8.2f\n", c.name, a, b, cTime,
                    b > 0 ? a / b : 0, cTime > 0 ? a / cTime : 0, aCpu, floorCpu, ffmpegCpu);
        std::fflush(stdout);
    }
    std::fclose(quiet);
    return 0;
}
