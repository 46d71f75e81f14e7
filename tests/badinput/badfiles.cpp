/*
 * Builds the bad input files and the shared checks for the bad-input tests. Media comes from
 * external programs run through runTool: ffmpeg makes a two-second tone, which each format caches
 * in a function-local static, and ffmpeg later decodes a made album to check that it plays.
 * Templates are assembled from filler video, a moviemaker effects movie and a templateformat
 * trailer. They are then damaged by truncation, by rewriting the trailer's group count, or by a
 * trailer that overstates the movie size. The rows namespace wraps each maker in a no-argument
 * function.
 */
#include "badfiles.h"

#include "movies.h"
#include "photofixtures.h"
#include "pm/gbk.h"
#include "templates/templateformat.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace badinput {

namespace tf = album::templateformat;

// Waits up to 120 s. A program that never starts also fails the wait, so it too is reported as not
// finishing. On success, `errors` receives whatever the program wrote to stderr.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* errors) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        if (errors) *errors = program.toUtf8() + " did not finish";
        return false;
    }
    if (errors) *errors = process.readAllStandardError();
    // A crash or signal counts as failure even if the exit code reads 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

namespace {

// ffmpeg picks the container from the file extension. If ffmpeg fails, the file cannot be opened
// and the result is empty. The temporary folder is deleted only after its bytes have been read.
QByteArray tone(const char* extension) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.") + QString::fromLatin1(extension));
    runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2",
                                       "-ar", "44100", "-y", path});
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// End frames are cumulative and every group holds two photos. For example, 3 groups of 25 frames
// give end frames 25, 50 and 75, with 75 frames in total.
moviemaker::EffectsMovie effectsMovie(int groups, int framesPerGroup) {
    moviemaker::EffectsDesign design;
    design.name = QStringLiteral("album");
    design.totalFrames = groups * framesPerGroup;
    for (int g = 1; g <= groups; ++g) {
        design.groupPhotoCounts.push_back(2);
        design.groupEndFrames.push_back(g * framesPerGroup);
    }
    return moviemaker::BuildEffectsMovie(design);
}

// The filler that stands before the movie in every template made here; its size goes into the
// trailer.
const QByteArray kVideo(4096, 'v');

}  // namespace

QByteArray toneWav() {
    // Built on the first call only, so ffmpeg runs at most once per format in each process.
    static const QByteArray bytes = tone("wav");
    return bytes;
}

QByteArray toneMp3() {
    static const QByteArray bytes = tone("mp3");
    return bytes;
}

QByteArray corrupted(const QByteArray& good, qsizetype keep) {
    QByteArray bytes = good;
    // The fixed seed gives the same noise on every run, so a failing row can be reproduced. When
    // keep is at least the size, the bytes come back unchanged.
    QRandomGenerator noise(18);
    for (qsizetype i = keep; i < bytes.size(); ++i) bytes[i] = char(noise.bounded(256));
    return bytes;
}

// Integer division rounds down: 1001 bytes at 60 percent keep 600.
QByteArray truncated(const QByteArray& good, int percent) { return good.left(good.size() * percent / 100); }

QByteArray effectsTemplate(int groups, int framesPerGroup) {
    const moviemaker::EffectsMovie movie = effectsMovie(groups, framesPerGroup);
    auto trailer = tf::BuildTemplateTrailer(kVideo.size(), movie.swf.size(), movie.groups);
    // An empty result marks a trailer that could not be built.
    return trailer.ok() ? kVideo + movie.swf + *trailer : QByteArray();
}

QByteArray templateWithPlainNumbers(int groups, int framesPerGroup) {
    QByteArray bytes = effectsTemplate(groups, framesPerGroup);
    const QString key = tf::Names().countSection + u'=';
    const QByteArray coded = pm::toGbk(key + tf::EncodeTemplateNumber(groups));
    const QByteArray plain = pm::toGbk(key + QString::number(groups));
    // The last match is taken because the trailer sits at the end of the file, after the video and
    // movie bytes. Without a match the result is empty.
    const qsizetype at = bytes.lastIndexOf(coded);
    if (at < 0) return {};
    // Blanks keep the trailer at its fixed size.
    return bytes.left(at) + plain + QByteArray(coded.size() - plain.size(), ' ') + bytes.mid(at + coded.size());
}

// The trailer declares a movie 50 times larger than the bytes actually written, so the declared
// movie runs past the end of the file.
QByteArray templateWithMovieOutsideTheFile(int groups, int framesPerGroup) {
    const moviemaker::EffectsMovie movie = effectsMovie(groups, framesPerGroup);
    auto trailer = tf::BuildTemplateTrailer(kVideo.size(), movie.swf.size() * 50, movie.groups);
    return trailer.ok() ? kVideo + movie.swf + *trailer : QByteArray();
}

QByteArray lyricWithOddBrackets() {
    return "[ti:odd]]\n[[00:00.50]]double\n[00:01.00 never closed\n00:01.50]never opened\n[00:02.xx]letters\n"
           "[]\n[00:02.50][first line\n][00:03.00]]\n[99:99.99]far\n";
}

QByteArray lyricWithInvalidBytes() {
    QByteArray bytes = QByteArray::fromHex("fffe005b0030");  // a UTF-16 mark, then half a tag
    bytes += "\n[00:00.50]" + QByteArray::fromHex("8130ffff80") + "\n";
    bytes += "[00:01." + QByteArray::fromHex("a1a1") + "]" + QByteArray::fromHex("fefefe0a000000");
    bytes += "[00:02.00]" + QByteArray::fromHex("c0af0a");
    return bytes;
}

// A zero exit alone is not enough: any error line that ffmpeg prints while decoding to the null
// output also fails the check.
bool playableToTheEnd(const QString& file, QString* errors) {
    QByteArray err;
    const bool ok = runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "null", "-"}, &err);
    if (errors) *errors = QString::fromLocal8Bit(err);
    return ok && err.trimmed().isEmpty();
}

// Keys are the paths after `folder`, so they begin with a slash. Hidden files and sub-folders are
// included, and a file that cannot be opened still appears, with the hash of no bytes.
QMap<QString, QByteArray> folderDigest(const QString& folder) {
    QMap<QString, QByteArray> digest;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        if (file.open(QIODevice::ReadOnly)) hash.addData(&file);
        digest.insert(path.mid(folder.size()), hash.result());
    }
    return digest;
}

QString mountTmpfs(const QString& folder, int kilobytes, bool readOnly) {
    QByteArray err;
    // For 256 KiB and read-only, the options read "size=256k,mode=0777,ro". Mode 0777 lets any
    // user write to a writable mount.
    const QString options = QStringLiteral("size=%1k,mode=0777%2").arg(kilobytes).arg(readOnly ? ",ro" : "");
    if (!runTool(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "tmpfs", folder}, &err))
        return QStringLiteral("cannot mount a %1 KiB tmpfs on %2 (mounting needs root): %3")
            .arg(kilobytes)
            .arg(folder, QString::fromLocal8Bit(err).trimmed());
    return {};
}

// A failed unmount is ignored.
void unmount(const QString& folder) { runTool(QStringLiteral("umount"), {folder}); }

namespace rows {
QByteArray goodJpeg() { return albumtest::twoColourJpeg(QSize(320, 240), Qt::red, Qt::blue); }
// Only the first eighth of the JPEG is kept; the rest is noise.
QByteArray corruptJpeg() { return corrupted(goodJpeg(), goodJpeg().size() / 8); }
QByteArray empty() { return {}; }
QByteArray wavBytes() { return toneWav(); }
// Only the first 12 bytes of each tone survive.
QByteArray corruptMp3() { return corrupted(toneMp3(), 12); }
QByteArray corruptWav() { return corrupted(toneWav(), 12); }
// Keeps 60% of a three-group template, so the file's end, where the trailer was appended, is gone.
QByteArray truncatedTemplate() { return truncated(effectsTemplate(3, 25), 60); }
QByteArray plainNumbers() { return templateWithPlainNumbers(3, 25); }
QByteArray movieOutside() { return templateWithMovieOutsideTheFile(3, 25); }
QByteArray oddBrackets() { return lyricWithOddBrackets(); }
QByteArray invalidBytes() { return lyricWithInvalidBytes(); }
QByteArray shortOutro() { return QByteArray(999, 'x'); }
}  // namespace rows

}  // namespace badinput
