/*
 * Turns a SWF movie into video. The movie is written into a folder, loaded into the SWF player and
 * stepped frame by frame. Each picture is either handed to a callback or saved as a BMP whose path
 * the conversion library's video-source callback passes on. The library pulls frames and audio
 * through two callbacks that reach the encoding in progress through a file-wide pointer. Packing
 * builds the movie, encodes it to the output file, then appends the movie bytes and a trailer
 * recording the video and movie sizes; while a template renders, its FSCommands request more
 * pictures, copied in rotation from the sample photos.
 */
#include "templatepack.h"

#include "content.h"
#include "mcl/mcl.h"
#include "pm/jpegcodec.h"
#include "shell/workfiles.h"
#include "swf/player.h"
#include "templates/templateformat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace moviemaker {

namespace {

// The conversion library's callbacks carry no user data: the encoding in
// progress is reached through this pointer (one at a time, on one thread).
struct Encoding {
    swf::Player* player = nullptr;
    const RenderJob* job = nullptr;
    // The same path is used for every frame, so each save overwrites the previous frame's picture.
    QString captureFile;
    QString audio;
    bool audioGiven = false;
    int frame = 0;
    // Set by videoSource when a frame cannot be saved; EncodeMovieVideo reports it ahead of the
    // library's result.
    QString error;
};
// Points to EncodeMovieVideo's local Encoding while a conversion runs; both callbacks dereference
// it without a check, so they are meant to be reached only from MclConvert.
Encoding* current = nullptr;

// The job's frames are 0-based and the player's are 1-based, so job frame 0 shows player frame 1;
// the hook runs first so it can change files before the step.
void stepFrame(swf::Player& player, const RenderJob& job, int frame) {
    if (job.beforeFrame) job.beforeFrame(frame);
    player.gotoFrame(frame + 1);
}

// For each index the library asks for, steps to that frame, renders it at the job's size and hands
// over the BMP path; once index reaches job.frames (index 250 of a 250-frame job) the source is
// ended instead.
void videoSource(int32_t source, int32_t index) {
    Encoding& e = *current;
    if (index >= e.job->frames) {
        MclSourceFinished(source);
        return;
    }
    stepFrame(*e.player, *e.job, index);
    const QImage picture = e.player->renderImage(e.job->size, swf::Quality::High);
    // On a failed save the error is kept and the source ended, so no further frames are requested.
    if (!picture.save(e.captureFile, "BMP")) {
        e.error = QStringLiteral("cannot write %1").arg(e.captureFile);
        MclSourceFinished(source);
        return;
    }
    MclSourceSetFile(source, e.captureFile.toUtf8().constData());
}

// Only the first request gets the audio file, and only when one is given; every other request ends
// the source, so the soundtrack is a single file.
void audioSource(int32_t source, int32_t index) {
    Encoding& e = *current;
    if (index == 0 && !e.audio.isEmpty()) MclSourceSetFile(source, e.audio.toUtf8().constData());
    else MclSourceFinished(source);
}

// The movie reads its files from the job folder, so it is written there as movie.swf before
// loading; variables are set before any frame is stepped, FSCommand arguments are dropped, and the
// player is stopped so frames advance only through stepFrame.
pm::Result<std::unique_ptr<swf::Player>> loadForRendering(const RenderJob& job) {
    const QString path = job.folder + QStringLiteral("/movie.swf");
    if (auto status = WriteFileBytes(path, job.swf); !status) return pm::makeError(status.error());
    auto player = std::make_unique<swf::Player>();
    if (auto status = player->loadFile(path); !status) return pm::makeError(status.error());
    for (const auto& [name, value] : job.variables) player->setVariable(name, value);
    if (job.onCommand) {
        // Captured by value, so the player's handler holds its own copy of the callback.
        const auto handler = job.onCommand;
        player->setFsCommandHandler([handler](const QString& command, const QString&) { handler(command); });
    }
    player->stop();
    return player;
}

// Copies stage pictures in turn into "tupian1_stage.jpg" ...
// "tupianN_stage.jpg" of `folder`, the way the album maker deals them.
void dealInto(const QString& folder, const QStringList& photos, int count, int& cursor) {
    // cursor points at the last photo dealt and wraps: with 3 photos and cursor -1, count 4 copies
    // photos 0, 1, 2, 0 into slots 1 to 4 and leaves cursor at 0; with no photos nothing is
    // copied.
    for (int k = 1; k <= count && !photos.isEmpty(); ++k) {
        cursor = (cursor + 1) % static_cast<int>(photos.size());
        const QString target = folder + u'/' + album::workfiles::stagePictureName(k);
        // QFile::copy does not overwrite an existing file, so the earlier stage picture is removed
        // first.
        QFile::remove(target);
        QFile::copy(photos[cursor], target);
    }
}

// Append mode keeps the encoded video at the front, followed by the movie and then the trailer; an
// open failure or a short write returns the file's error string.
pm::Status appendPayload(const QString& output, const QByteArray& movie, const QByteArray& trailer) {
    QFile file(output);
    if (!file.open(QIODevice::Append) || file.write(movie) != movie.size() || file.write(trailer) != trailer.size())
        return pm::makeError(QStringLiteral("cannot write %1: %2").arg(output, file.errorString()));
    return {};
}

}  // namespace

// With frames 0 the sink is never called; no capture file is written on this path.
pm::Status RenderMovie(const RenderJob& job, const std::function<void(int, const QImage&)>& sink) {
    auto player = loadForRendering(job);
    if (!player) return pm::makeError(player.error());
    for (int f = 0; f < job.frames; ++f) {
        stepFrame(**player, job, f);
        sink(f, (*player)->renderImage(job.size, swf::Quality::High));
    }
    return {};
}

// Video and audio are given the same output file, and the library's error string is read before
// the converter is freed.
pm::Status EncodeMovieVideo(const RenderJob& job, const QString& output, int preset, const QString& audio) {
    auto player = loadForRendering(job);
    if (!player) return pm::makeError(player.error());
    Encoding e;
    e.player = player->get();
    e.job = &job;
    e.captureFile = job.folder + QStringLiteral("/capture.bmp");
    e.audio = audio;
    current = &e;

    const int32_t converter = MclCreate();
    if (!converter) return pm::makeError(QStringLiteral("the conversion library is out of memory"));
    MclAssignVideoSource(converter, videoSource);
    MclAssignAudioSource(converter, audioSource);
    // With MCL_PRESET_NONE no preset is set; any other preset is applied with the PAL television
    // standard.
    if (preset != MCL_PRESET_NONE) MclSetFormatPreset(converter, preset, MCL_TV_PAL);
    MclVideoSetKeepDuration(converter, 1);
    QFile::remove(output);
    // Kept in a named array so the pointer passed to both file-name calls stays valid until
    // MclConvert runs.
    const QByteArray file = output.toUtf8();
    MclVideoSetFileName(converter, file.constData());
    MclAudioSetFileName(converter, file.constData());
    const int32_t result = MclConvert(converter);
    const QString libraryError = QString::fromUtf8(MclGetErrorStr());
    MclFree(converter);
    current = nullptr;
    // A capture error from videoSource is reported first; otherwise a negative result becomes an
    // error carrying the library's message.
    if (!e.error.isEmpty()) return pm::makeError(e.error);
    if (result < 0) return pm::makeError(QStringLiteral("cannot encode %1: %2").arg(output, libraryError));
    return {};
}

pm::Status PackTemplate(const EffectsDesign& design, const QStringList& samplePhotos, const QString& audio,
                        const QString& output) {
    const EffectsMovie movie = BuildEffectsMovie(design);
    QTemporaryDir scratch;
    if (!scratch.isValid()) return pm::makeError(QStringLiteral("cannot create a scratch folder"));

    RenderJob job;
    job.swf = movie.swf;
    job.folder = scratch.path();
    job.frames = design.totalFrames;
    job.size = QSize(design.stageWidth, design.stageHeight);
    // Starting at -1 makes the first deal begin at photo 0; onCommand shares the cursor, so later
    // requests continue the rotation.
    int cursor = -1;
    const int firstGroup = design.groupPhotoCounts.front();
    // The first group's pictures are in place before loading, so the opening frames find them.
    dealInto(job.folder, samplePhotos, firstGroup, cursor);
    // Captures locals by reference, so it must only run while EncodeMovieVideo below is running.
    job.onCommand = [&](const QString& command) {
        if (!command.startsWith(PictureRequestPrefix)) return;
        bool ok = false;
        const int count = command.mid(PictureRequestPrefix.size()).toInt(&ok);
        // A command is the prefix followed by a count, so prefix plus "6" deals 6 pictures into
        // slots 1 to 6; a non-numeric count or one outside 1 to 15 is ignored.
        if (ok && count >= 1 && count <= 15) dealInto(job.folder, samplePhotos, count, cursor);
    };
    job.variables = {{QStringLiteral("LRC_geci"), QString()}};

    if (!QDir().mkpath(QFileInfo(output).absolutePath()))
        return pm::makeError(QStringLiteral("cannot create the folder of %1").arg(output));
    if (auto status = EncodeMovieVideo(job, output, MCL_PRESET_NONE, audio); !status) return status;

    // The trailer records the encoded video's byte size, so the size is taken after encoding and
    // before anything is appended.
    const qint64 videoSize = QFileInfo(output).size();
    auto trailer = album::templateformat::BuildTemplateTrailer(videoSize, movie.swf.size(), movie.groups);
    if (!trailer) return pm::makeError(trailer.error());
    return appendPayload(output, movie.swf, *trailer);
}

// The background and two key=value text files with CRLF line endings are placed in the scratch
// folder for the movie to read; encoding uses the VCD preset and no audio.
pm::Status PackOutro(const OutroDesign& design, const QImage& background, const QString& output) {
    const QByteArray swf = BuildOutroMovie(design);
    QTemporaryDir scratch;
    if (!scratch.isValid()) return pm::makeError(QStringLiteral("cannot create a scratch folder"));
    if (auto status = pm::writeJpegFile(background, scratch.filePath(QStringLiteral("pwtp.jpg"))); !status)
        return status;
    const QString verse = QStringLiteral("感谢观看\n愿美好时光常在");
    if (auto status =
            WriteFileBytes(scratch.filePath(QStringLiteral("txt_1.txt")), ("txt1=" + verse + "\r\n").toUtf8());
        !status)
        return status;
    if (auto status = WriteFileBytes(scratch.filePath(QStringLiteral("txt_2.txt")),
                                     QStringLiteral("txt2=制作：Pelmaro 电子相册\r\n").toUtf8());
        !status)
        return status;

    RenderJob job;
    job.swf = swf;
    job.folder = scratch.path();
    // size is left unset, so the outro renders at RenderJob's default stage size.
    job.frames = design.totalFrames;
    if (!QDir().mkpath(QFileInfo(output).absolutePath()))
        return pm::makeError(QStringLiteral("cannot create the folder of %1").arg(output));
    if (auto status = EncodeMovieVideo(job, output, MCL_PRESET_VCD, QString()); !status) return status;

    const qint64 videoSize = QFileInfo(output).size();
    auto trailer = album::templateformat::BuildOutroTrailer(1, design.totalFrames, videoSize, swf.size());
    if (!trailer) return pm::makeError(trailer.error());
    return appendPayload(output, swf, *trailer);
}

}  // namespace moviemaker
