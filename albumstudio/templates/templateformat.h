#pragma once
// The template file and the outro template: their settings trailers, the
// private names and digit alphabet of the template trailer, and the two
// signatures. This is the one module that knows these values; the album maker
// reads with it and the movie maker writes with it.
//
// A template file ("*.avi") is, all at once:
//   - a playable video (the whole file),
//   - the effects movie, a complete SWF, at bytes [movieOffset, movieOffset + movieLength),
//   - a settings trailer: the last 2,000 bytes, GBK INI text.
// An outro template ("*.mpg") is a playable video, the outro movie from byte
// offset "q_s" to the end of the file (the trailer included), and a 1,000-byte
// GBK INI trailer at its end.
//
// Readers return a value or an error and never touch album state: a template
// that fails any check (too short, wrong signature, a number that does not
// decode, no groups, a movie range outside the file) is an error, so that the
// caller can treat it like an invalid template before changing anything.

#include "pm/result.h"
#include "shell/albumstate.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace album::templateformat {

// Size of the template trailer and of the outro trailer, in bytes.
inline constexpr qint64 TrailerBytes = 2000;
inline constexpr qint64 OutroTrailerBytes = 1000;

// The section names, key names and key prefixes of the template trailer. All
// are Chinese (non-ASCII) and kept scrambled in the binary; these return them
// decoded.
struct TrailerNames {
    QString signatureSection;
    QString signatureKey;
    QString movieSection;
    QString movieOffsetKey;
    QString movieLengthKey;
    QString countSection;  // the group count's key is spelled the same
    QString groupSection;
    QString groupFirstPrefix;  // + group index in decimal: the group's first number
    QString groupEndPrefix;    // + index: GroupEndFrame
    QString groupPhotoPrefix;  // + index: GroupPhotoCount
};
const TrailerNames& Names();

// The 42-byte (21 GBK characters) signature that marks a template as one of
// ours. A loaded template is valid exactly when its signature equals this.
const QString& ExpectedSignature();

// The ten GBK double-byte characters that stand for the digits 0 to 9, in
// digit order.
const QString& DigitAlphabet();

// Decodes a trailer number: every character that is one of the alphabet's
// characters becomes its ASCII digit, in order; every other character
// (ASCII digits included) is skipped. The result may be empty.
QString DecodeTemplateNumber(const QString& value);

// Writes a non-negative number in the digit alphabet, most significant digit
// first.
QString EncodeTemplateNumber(qint64 number);

// What a template's trailer says, checked against the file's size.
struct TemplateInfo {
    QString signature;       // equals ExpectedSignature()
    qint64 movieOffset = 0;  // bytes from the start of the file
    qint64 movieLength = 0;  // bytes, at least 1
    QList<GroupRow> groups;  // group 1 first; never empty
    qint64 fileSize = 0;
};

// Reads a trailer (the last TrailerBytes of a file of `fileSize` bytes). The
// signature is compared whole: a value that differs in one byte or carries
// trailing blanks is invalid. Errors: a file shorter than the trailer, a
// missing or different signature, a number that decodes to nothing (or is too
// large), a group count of 0, a movie range that is empty or outside the file.
pm::Result<TemplateInfo> ParseTemplateTrailer(const QByteArray& trailer, qint64 fileSize);

// Reads only the trailer of the file at `path` (no full load) and parses it.
pm::Result<TemplateInfo> ReadTemplateFile(const QString& path);

// The effects movie's bytes, read from the template at `path` by `info`.
pm::Result<QByteArray> ReadEffectsMovie(const QString& path, const TemplateInfo& info);

// What the template maker lays down: the trailer for a movie at `movieOffset`
// of `movieLength` bytes with these groups. Exactly TrailerBytes of GBK INI
// text, padded with blanks; an error when the entries do not fit.
pm::Result<QByteArray> BuildTemplateTrailer(qint64 movieOffset, qint64 movieLength, const QList<GroupRow>& groups);

// Outro trailer names (plain ASCII, fixed by the outro template format).
inline const QString OutroMarkerSection = QStringLiteral("pwyzxx");
inline const QString OutroMarkerKey = QStringLiteral("xx");
inline const QString OutroFramesSection = QStringLiteral("pw_t_p");
inline const QString OutroStartFrameKey = QStringLiteral("t_p");
inline const QString OutroFrameCountKey = QStringLiteral("z_s");
inline const QString OutroMovieSection = QStringLiteral("pw_w_z");
inline const QString OutroMovieOffsetKey = QStringLiteral("q_s");
inline const QString OutroMovieLengthKey = QStringLiteral("j_s");

// The 20 lowercase ASCII letters that mark an outro template as one of ours.
const QString& ExpectedOutroMarker();

// What an outro trailer says. The marker is kept even when it is not ours (the
// dialog records it either way); the numbers are checked only for a valid
// marker.
struct OutroInfo {
    QString marker;
    int startFrame = 0;      // "t_p": where the dialog starts a newly imported outro
    int frameCount = 0;      // "z_s": the dialog's still is frame frameCount - 1
    qint64 movieOffset = 0;  // "q_s": the outro movie runs from here to the end of the file
    qint64 movieLength = 0;  // "j_s": informational
    qint64 fileSize = 0;
    bool valid() const { return marker == ExpectedOutroMarker(); }
};

// Reads an outro trailer (the last OutroTrailerBytes of a file of `fileSize`
// bytes). Errors: a file shorter than the trailer; with a valid marker, a
// number that is not decimal or a movie offset outside the file.
pm::Result<OutroInfo> ParseOutroTrailer(const QByteArray& trailer, qint64 fileSize);
pm::Result<OutroInfo> ReadOutroFile(const QString& path);

// The outro movie's bytes: from `info.movieOffset` to the end of the file.
pm::Result<QByteArray> ReadOutroMovie(const QString& path, const OutroInfo& info);

// The outro trailer the outro maker lays down: exactly OutroTrailerBytes.
pm::Result<QByteArray> BuildOutroTrailer(int startFrame, int frameCount, qint64 movieOffset, qint64 movieLength);

}  // namespace album::templateformat
