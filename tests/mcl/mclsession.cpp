/*
 * Drives the conversion library the way a caller with two file lists does. A Session registers
 * five free callbacks that reach the live Session through a file-scope pointer, answers each
 * source request from its video or audio list, and logs every progress, frame and error callback
 * as an Event for tests to count and order. Around it sit helpers that run external tools under a
 * timeout: ffmpeg makes tones and movies and decodes outputs to raw grey frames or error lines,
 * and ffprobe gives stream facts as JSON. numberedPicture and pictureNumber write an eight-bit
 * number as bars and read it back. A second Session constructed while one lives takes the pointer
 * from it.
 */
#include "mclsession.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace mcltest {

namespace {

// The callbacks find their Session through this pointer alone; it holds the latest constructed
// Session and is null after that Session's destructor.
Session* current = nullptr;

// A positive length means a name was copied, so the source is pointed at that file; zero, which
// the list gives for an index past the end or below zero, tells the library the list is finished.
// The 4096-byte buffer bounds the path length this can pass on.
void answer(int32_t list, int32_t source, int32_t index) {
    char name[4096];
    if (MclListGetName(list, index, name, sizeof name) > 0) MclSourceSetFile(source, name);
    else MclSourceFinished(source);
}

// The two source callbacks differ only in which list answers them.
void callVideoSource(int32_t source, int32_t index) { answer(current->videoList, source, index); }
void callAudioSource(int32_t source, int32_t index) { answer(current->audioList, source, index); }

// The frame is logged before onFrame runs, so a hook that inspects events sees its own frame
// already recorded; the image handle is passed on, not kept.
void callVideoFrame(int32_t, int32_t image, int32_t frame) {
    current->events.push_back({Event::Frame, 0, frame, 0});
    if (current->onFrame) current->onFrame(image, frame);
}

void callProgress(int32_t, int32_t status, int32_t frame, int32_t sample) {
    current->events.push_back({Event::Progress, status, frame, sample});
}

// With no onError hook the answer is left as the library set it, which the bad-input test expects
// to be skip.
void callError(int32_t, int32_t code, int32_t* answerValue) {
    current->events.push_back({Event::Error, code, 0, 0});
    if (current->onError) current->onError(code, answerValue);
}

}  // namespace

// The callbacks are registered before any list is filled or convert runs; no audio frame callback
// is assigned.
Session::Session() {
    current = this;
    converter = MclCreate();
    videoList = MclListCreate();
    audioList = MclListCreate();
    MclAssignVideoSource(converter, callVideoSource);
    MclAssignVideoFunc(converter, callVideoFrame);
    MclAssignAudioSource(converter, callAudioSource);
    MclAssignProgress(converter, callProgress);
    MclAssignError(converter, callError);
}

// current is cleared only after the handles are freed; the return codes of the free calls are not
// looked at.
Session::~Session() {
    MclListFree(videoList);
    MclListFree(audioList);
    MclFree(converter);
    current = nullptr;
}

// One list entry per repeat, so a still picture added 50 times is 50 frames, two seconds at 25 a
// second. The UTF-8 bytes are held in `name` so the pointer stays valid across the loop.
void Session::addVideo(const QString& file, int times) {
    const QByteArray name = file.toUtf8();
    for (int i = 0; i < times; ++i) MclListAdd(videoList, name.constData(), MCL_KIND_VIDEO, 0, 0);
}

// The temporary UTF-8 array lives to the end of the full expression, which covers the MclListAdd
// call.
void Session::addAudio(const QString& file) { MclListAdd(audioList, file.toUtf8().constData(), MCL_KIND_AUDIO, 0, 0); }

// The preset is set only when one is asked for, and a refusal is recorded as a test failure
// without stopping. Giving the same name for video and audio puts both streams into one file. The
// code from MclConvert is returned unchanged.
int32_t Session::convert(const QString& output, int32_t preset, int32_t tv) {
    if (preset != MCL_PRESET_NONE) {
        EXPECT_EQ(MclSetFormatPreset(converter, preset, tv), MCL_OK);
    }
    MclVideoSetKeepDuration(converter, -1);
    MclVideoSetFileName(converter, output.toUtf8().constData());
    MclAudioSetFileName(converter, output.toUtf8().constData());
    return MclConvert(converter);
}

// Each matching event adds 1, since a bool converts to 0 or 1.
int Session::count(Event::Kind kind) const {
    int n = 0;
    for (const Event& event : events) n += event.kind == kind;
    return n;
}

// Environment entries are NAME=VALUE strings laid over the system environment: section('=', 0, 0)
// takes the text before the first '=', and section('=', 1) everything after it, so a value may
// itself contain '='.
ToolResult runTool(const QString& program, const QStringList& arguments, const QString& workDir,
                   const QStringList& environment) {
    QProcess process;
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& pair : environment) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        process.setProcessEnvironment(env);
    }
    if (!workDir.isEmpty()) process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    ToolResult result;
    // After 120 seconds the test is marked failed and the process is killed and reaped; exitCode
    // stays -1 and no output is read.
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash also gives -1, so it is never mistaken for a clean exit code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The width is split into eight bars of width / 8 pixels, bit 0 leftmost. At 320 wide the bars are
// 40 pixels, so 0x5A (binary 01011010) lights bars 1, 3, 4 and 6 white and leaves the rest black.
QImage numberedPicture(int value, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    const int bar = size.width() / 8;
    for (int bit = 0; bit < 8; ++bit) {
        const QRgb colour = (value >> bit) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        for (int y = 0; y < size.height(); ++y)
            for (int x = bit * bar; x < (bit + 1) * bar; ++x) image.setPixel(x, y, colour);
    }
    return image;
}

// Reads one byte per bar, at the middle row and the middle column of the bar, and counts it as 1
// above 128. For 320 x 240, bar 3 is read at index 120 * 320 + 140. `grey` must hold width *
// height bytes, one per pixel, as decodeGrey gives.
int pictureNumber(const QByteArray& grey, int width, int height) {
    const int bar = width / 8;
    int value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const auto level = static_cast<unsigned char>(grey[(height / 2) * width + bit * bar + bar / 2]);
        if (level > 128) value |= 1 << bit;
    }
    return value;
}

// A 440 Hz sine made stereo by -ac 2, overwriting any file by -y. ASSERT_EQ returns only from this
// helper: the calling test is marked failed but carries on.
void makeTone(const QString& file, double seconds) {
    const ToolResult r = runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            QString("sine=frequency=440:duration=%1").arg(seconds), "-ac", "2", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// testsrc at 25 frames a second, so 2.0 seconds give the 50 frames the list test counts.
void makeMovie(const QString& file, double seconds) {
    const ToolResult r = runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                                            "-t", QString::number(seconds), "-c:v", "mpeg1video", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// If ffprobe fails or prints nothing parseable, the result is an empty object, and later lookups
// give empty values instead of stopping.
QJsonObject probe(const QString& file) {
    const ToolResult r =
        runTool("ffprobe", {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", file});
    return QJsonDocument::fromJson(r.out).object();
}

// An empty object when no stream has that codec_type; the separate-sound test relies on this to
// show a file has no audio.
QJsonObject firstStream(const QJsonObject& probed, const QString& type) {
    for (const QJsonValue& stream : probed["streams"].toArray())
        if (stream.toObject()["codec_type"].toString() == type) return stream.toObject();
    return {};
}

// Passthrough keeps every decoded picture without duplicating or dropping any to a rate. Scaling
// to a fixed size makes each frame exactly width * height grey bytes, and any short tail left at
// the end of the output is dropped.
std::vector<QByteArray> decodeGrey(const QString& file, int width, int height) {
    const ToolResult r =
        runTool("ffmpeg", {"-v", "error", "-i", file, "-an", "-fps_mode", "passthrough", "-vf",
                           QString("scale=%1:%2").arg(width).arg(height), "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    std::vector<QByteArray> frames;
    const int size = width * height;
    for (qsizetype at = 0; at + size <= r.out.size(); at += size) frames.push_back(r.out.mid(at, size));
    return frames;
}

QByteArray decodeErrors(const QString& file) {
    const ToolResult r = runTool("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
    // Reading AC-3 sound back from an MPEG program stream, the decoder's own
    // demuxer gives a packet the time of the one before it about every 4.3 s
    // and then complains about it; a DVD file made by the ffmpeg tool itself
    // shows the same lines at the same times, so they say nothing of ours.
    QByteArray errors;
    // The known line is set aside only for .mpg and .vob names; every other non-empty line is
    // kept.
    const bool programStream = file.endsWith(".mpg", Qt::CaseInsensitive) || file.endsWith(".vob", Qt::CaseInsensitive);
    for (const QByteArray& line : r.err.split('\n')) {
        if (line.isEmpty()) continue;
        if (programStream && line.contains("non monotonically increasing dts to muxer in stream")) continue;
        errors += line + '\n';
    }
    // A nonzero exit appends its code after the lines, so the result is empty only when ffmpeg
    // printed nothing and also exited 0.
    return r.exitCode == 0 ? errors : errors + "exit code " + QByteArray::number(r.exitCode);
}

}  // namespace mcltest
