#pragma once
// Bad input files for the bad-input tables: broken, empty and misnamed
// photos and songs, broken templates and outros, odd lyric files; and the
// checks every row shares (a made album is playable to the end, a folder's
// files before and after).

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace badinput {

// Runs a command line tool; true when it ended with status 0.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* errors = nullptr);

// A two-second tone as WAV or MP3 (made by the ffmpeg command).
QByteArray toneWav();
QByteArray toneMp3();

// `good` with everything after its first `keep` bytes overwritten by noise:
// the start reads, the rest does not.
QByteArray corrupted(const QByteArray& good, qsizetype keep);
// The first `percent` of `good`.
QByteArray truncated(const QByteArray& good, int percent);

// A template laid out as the template packer writes one: a video, then an
// effects movie of `groups` groups of two pictures, `framesPerGroup` frames
// each, then the trailer.
QByteArray effectsTemplate(int groups, int framesPerGroup);
// The same template with its group count written in ordinary digits instead
// of the template's number code.
QByteArray templateWithPlainNumbers(int groups, int framesPerGroup);
// The same template whose trailer puts the movie past the end of the file.
QByteArray templateWithMovieOutsideTheFile(int groups, int framesPerGroup);

// A lyric file whose brackets do not pair up, and one full of bytes that are
// no text in any encoding the program reads.
QByteArray lyricWithOddBrackets();
QByteArray lyricWithInvalidBytes();

// True when ffmpeg decodes `file` to the end without an error.
bool playableToTheEnd(const QString& file, QString* errors = nullptr);

// Every file under `folder` (relative path -> SHA-1 of its bytes).
QMap<QString, QByteArray> folderDigest(const QString& folder);

// Mounts a tmpfs of `kilobytes` KiB (read-only when asked) on `folder`; the
// reason it could not, or "" when mounted.
QString mountTmpfs(const QString& folder, int kilobytes, bool readOnly);
void unmount(const QString& folder);

// The files of the bad-input tables' rows, one maker each (a row holds a
// plain function pointer).
namespace rows {
QByteArray goodJpeg();
QByteArray corruptJpeg();
QByteArray empty();
QByteArray wavBytes();
QByteArray corruptMp3();
QByteArray corruptWav();
QByteArray truncatedTemplate();
QByteArray plainNumbers();
QByteArray movieOutside();
QByteArray oddBrackets();
QByteArray invalidBytes();
QByteArray shortOutro();  // shorter than an outro's trailer
}  // namespace rows

}  // namespace badinput
