/*
 * Turns a chosen output format and name into a launch: the format table, the extension rule, the
 * readiness checks, the frame counts behind the progress bar and length line, and the claim on the
 * output name. OutputReservation creates the ".part" file beside the chosen path and holds an
 * exclusive flock on it, which Reserve and OutputNameTaken test. The claim ends with Commit, which
 * renames the file, or with Discard or the destructor, which delete it. PrepareLaunch changes the
 * album state before reserving, so a refusal leaves those changes in place.
 */
#include "production/launch.h"

#include "music/synclength.h"
#include "photos/crop.h"
#include "pm/systemerror.h"
#include "shell/clock.h"
#include "templates/dealphotos.h"
#include "templates/templateformat.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace album::production {
namespace {

// The order matches the buttons. FormatCommands hands out this array, so callers index it from 0
// to kFormatCommandCount-1.
const FormatCommand kCommands[kFormatCommandCount] = {
    {QStringLiteral("AVI"), QStringLiteral(".avi")},  {QStringLiteral("VCD"), QStringLiteral(".mpg")},
    {QStringLiteral("SVCD"), QStringLiteral(".mpg")}, {QStringLiteral("DVD"), QStringLiteral(".mpg")},
    {QStringLiteral("MP4"), QStringLiteral(".mp4")},
};

bool nameExists(const QString& path) {
    const QFileInfo info(path);
    // QFileInfo::exists follows symbolic links, so a link pointing at nothing would look free;
    // isSymLink makes such a link count as taken too.
    return info.exists() || info.isSymLink();
}

}  // namespace

const FormatCommand* FormatCommands() { return kCommands; }

const FormatCommand* FormatCommandFor(const QString& format) {
    for (const FormatCommand& command : kCommands)
        if (command.format == format) return &command;
    return nullptr;
}

QString OutputPathWithExtension(const QString& chosen, const QString& extension) {
    // With no '/', lastIndexOf gives -1 and the whole string is the file name. Example:
    // "/v.1/album" becomes "/v.1/album.avi" because only "album" is checked, while "clip.old" and
    // ".hidden" are kept as they are.
    const QString fileName = chosen.mid(chosen.lastIndexOf(u'/') + 1);
    if (fileName.contains(u'.')) return chosen;
    return chosen + extension;
}

QString UnfinishedOutputPath(const QString& outputPath) { return outputPath + QStringLiteral(".part"); }

UserMessage NoTemplateMessage() { return {QStringLiteral("没有导入模板."), QStringLiteral("导入模板")}; }
UserMessage NoPhotosMessage() { return {QStringLiteral("没有导入照片."), QStringLiteral("导入照片")}; }
UserMessage FileExistsMessage() { return {QStringLiteral("文件已存在! 不能完成操作."), QStringLiteral("文件已存在")}; }

std::optional<UserMessage> CheckAlbumReady(const AlbumState& state) {
    if (!state.hasValidTemplate(templateformat::ExpectedSignature())) return NoTemplateMessage();
    if (state.photos.isEmpty()) return NoPhotosMessage();
    return std::nullopt;
}

long long MusicFrames(double musicSeconds) {
    // Example: 2.5 s gives 62.5, truncated to 62. NaN, infinities and quotients outside about
    // ±9e18 fail the range test and give 0.
    const double frames = std::trunc(musicSeconds / 0.04);
    if (!(frames > -9.0e18 && frames < 9.0e18)) return 0;
    return static_cast<long long>(frames);
}

long long ProgressMaximum(const AlbumState& state, int effectsFrames, int outroFrames) {
    long long main;
    // Trace: photo-length mode with effectFrames 500 gives 500, and music-length mode with 2.5 s
    // gives 62. Any other mode takes the effects timing's passFrames minus one. An outro of 100
    // frames then adds 99.
    if (state.syncMode == SyncPhotoLength) main = state.effectFrames;
    else if (state.syncMode == SyncMusicLength) main = MusicFrames(state.musicSeconds);
    else main = EffectsTimingOf(state, effectsFrames).passFrames - 1LL;
    if (!state.outroMovie.isEmpty()) main += outroFrames - 1LL;
    return main;
}

long long WholeAlbumFrames(const AlbumState& state, bool withTemplate, int effectsFrames, int outroFrames) {
    // Negative counts are clamped to 0 before adding. With introFrames 50, no template gives 50,
    // and so does a ProgressMaximum of -1.
    const long long intro = std::max(0, state.introFrames);
    if (!withTemplate) return intro;
    return intro + std::max(0LL, ProgressMaximum(state, effectsFrames, outroFrames));
}

QString AlbumLengthLine(long long albumFrames, double musicSeconds) {
    return QStringLiteral("相册长度 %1  音乐长度 %2")
        .arg(FramesToClock(albumFrames).joined(), SecondsToClock(musicSeconds).joined());
}

OutputReservation::OutputReservation(QString outputPath, QString unfinishedPath, int lockFd)
    : outputPath_(std::move(outputPath)), unfinishedPath_(std::move(unfinishedPath)), lockFd_(lockFd) {}

// Unless Commit set settled_, destruction discards, so dropping a reservation on any path deletes
// its unfinished file.
OutputReservation::~OutputReservation() {
    if (!settled_) Discard();
}

pm::Result<std::unique_ptr<OutputReservation>> OutputReservation::Reserve(const QString& outputPath) {
    if (nameExists(outputPath)) return pm::makeError(FileExistsMessage().text);
    const QString unfinished = UnfinishedOutputPath(outputPath);
    const QByteArray native = QFile::encodeName(unfinished);
    // O_CREAT reuses a ".part" left by a crashed run. O_CLOEXEC keeps child processes from
    // inheriting the descriptor, and with it the lock.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        return pm::makeError(QStringLiteral("不能在此保存文件 %1: %2.").arg(outputPath, pm::systemErrorText(error)));
    }
    // A flock lock belongs to the open file and goes away when its last descriptor closes, so only
    // a living holder makes this fail. That run's file is then left alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Another run is writing this file now.
        ::close(fd);
        return pm::makeError(FileExistsMessage().text);
    }
    // Ours now. What a crashed run left under this name is started afresh;
    // the name itself may have appeared meanwhile.
    if (nameExists(outputPath)) {
        ::unlink(native.constData());
        ::close(fd);
        return pm::makeError(FileExistsMessage().text);
    }
    // Truncating only after the lock and the second check empties whatever a crashed run wrote.
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::unlink(native.constData());
        ::close(fd);
        return pm::makeError(QStringLiteral("不能在此保存文件 %1: %2.").arg(outputPath, pm::systemErrorText(error)));
    }
    return std::unique_ptr<OutputReservation>(new OutputReservation(outputPath, unfinished, fd));
}

void OutputReservation::release() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

pm::Status OutputReservation::Commit() {
    if (settled_) return {};
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(unfinishedPath_, outputPath_)) {
        // The finished file stays where it is; the error says where.
        settled_ = true;
        release();
        return pm::makeError(
            QStringLiteral("视频已做成, 但不能命名为 %1; 它保存在 %2.").arg(outputPath_, unfinishedPath_));
    }
    settled_ = true;
    release();
    return {};
}

void OutputReservation::Discard() {
    // Only a reservation still holding its lock deletes the file, so Discard after Commit, or a
    // second Discard, removes nothing.
    if (lockFd_ >= 0) QFile::remove(unfinishedPath_);
    release();
}

bool OutputNameTaken(const QString& outputPath) {
    if (nameExists(outputPath)) return true;
    const QByteArray native = QFile::encodeName(UnfinishedOutputPath(outputPath));
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The shared non-blocking lock fails only while another open file holds the exclusive one,
    // even within this process. A file left by a crashed run gets the lock and counts as free.
    const bool live = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return live;
}

LaunchOutcome PrepareLaunch(AlbumState& state, const FormatCommand& command, const QString& chosenName,
                            int effectsFrames, int outroFrames, const std::function<void()>& pump) {
    LaunchOutcome outcome;
    state.outputFormat = command.format;
    state.photoCursor = 0;
    // Outputs above the standard size show the large stage pictures; those
    // and the pictures of the loaded template's shape are made from the
    // photos the first time one is needed.
    const workfiles::PictureDetail detail = PictureDetailFor(state.pictureClarity);
    EnsureStagePictures(state, detail, pump);
    DealPhotos(state, detail);
    const QString outputPath = OutputPathWithExtension(chosenName, command.extension);
    outcome.plan.outputPath = outputPath;
    auto reservation = OutputReservation::Reserve(outputPath);
    if (!reservation) {
        // Matching the error text tells a taken name apart from other failures. Those keep their
        // system text and get a caption of their own.
        if (reservation.error() == FileExistsMessage().text) outcome.refusal = FileExistsMessage();
        else outcome.refusal = UserMessage{reservation.error(), QStringLiteral("保存位置")};
        return outcome;
    }
    outcome.plan.reservation = std::move(*reservation);
    outcome.plan.progressMaximum = ProgressMaximum(state, effectsFrames, outroFrames);
    return outcome;
}

}  // namespace album::production
