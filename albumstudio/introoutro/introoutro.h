#pragma once
// The album side of the intro movie and the outro template: measuring and
// choosing the intro, importing an outro template into the work folder's two
// outro movie copies, the two outro texts the outro movie reads, and the start
// of the outro in preview and production.
//
// Every operation either succeeds or leaves the album state and the work
// folder's outro files as they were; a refusal carries the message for the
// user, which names the file concerned.

#include "pm/result.h"
#include "shell/albumstate.h"

#include <QImage>
#include <QString>

#include <functional>

namespace album {

// ---- intro -----------------------------------------------------------------

inline const QString kIntroCaption = QStringLiteral("导入片头");

// Measures a media file: its length in seconds (> 0), or an error naming the
// file when it cannot be opened or no length arrives in time.
using DurationProbe = std::function<pm::Result<double>(const QString& path)>;

// How long a wait for a player's duration may last, in milliseconds.
inline constexpr int kDurationWaitMs = 10000;

// The wait for a player that has been given `path`: reads `duration` until it
// is non-zero, running `pump` (which processes window events) between reads.
// Ends with an error naming the file as soon as `error` reports a text (the
// player could not open the file), or after `timeoutMs`.
pm::Result<double> WaitForDuration(const QString& path, const std::function<double()>& duration,
                                   const std::function<QString()>& error, const std::function<void()>& pump,
                                   int timeoutMs = kDurationWaitMs);

// A probe that reads the file with the media library instead of a player,
// for callers without windows.
DurationProbe MediaFileProbe();

// Whole frames of 0.04 s in `seconds`, truncated toward zero.
int FramesInSeconds(double seconds);

// IntroFrames := the whole frames of the intro at `path`, measured by
// `probe`; returns them. On an error nothing changes.
pm::Result<int> MeasureIntro(AlbumState& state, const QString& path, const DurationProbe& probe);

struct IntroImport {
    bool imported = false;
    QString name;  // the intro's name as shown: file name without extension
    double seconds = 0;
    QString message;  // when refused: the message for the user
};

// Makes the movie at `path` the album's intro: measures it (IntroFrames) and
// sets IntroMovie. A movie the probe cannot measure is refused and the intro
// in force (if any) stays.
IntroImport ImportIntro(AlbumState& state, const QString& path, const DurationProbe& probe);

// No intro: IntroMovie empty, IntroFrames 0.
void ClearIntro(AlbumState& state);

// ---- outro -----------------------------------------------------------------

inline const QString kOutroCaption = QStringLiteral("导入片尾模板");
inline const QString kOutroInvalid = QStringLiteral("导入的片尾模板不是有效的,请导入本软件支持的片尾模板!");
inline const QString kOutroTextsCaption = QStringLiteral("修改内容");
inline const QString kNoOutroForTexts = QStringLiteral("没有导入片尾模板!");

// True when the last outro trailer read was ours: the outro dialog then shows
// and edits the outro.
bool HasValidOutro(const AlbumState& state);

struct OutroImport {
    enum class Ending { Imported, Invalid, Failed };
    Ending ending = Ending::Failed;
    QString movie;    // when imported: the movie copy the dialog loads next (full path)
    QString message;  // otherwise: the message for the user
};

// Imports the outro template at `path`:
//  - a trailer that is not ours (Invalid): the marker is recorded and
//    OutroMovie is cleared, so that the dialog, preview and production all
//    see no outro; the movie copies stay;
//  - a file shorter than its 1,000-byte trailer, unreadable, or with unusable
//    numbers (Failed): nothing changes;
//  - a movie copy or text that cannot be written (Failed): the partly written
//    files are erased, nothing else changes and the earlier outro stays;
//  - otherwise (Imported): "pwwj1.swf" and "pwwj2.swf" hold the outro movie,
//    both texts hold the default verse, the marker, start frame and frame
//    count are the trailer's, OutroMovie is `path`, and DialogOutroToggle has
//    moved to the copy named in `movie`.
OutroImport ImportOutro(AlbumState& state, const QString& path);

// No outro: OutroMovie and the marker empty. The work folder's outro files stay.
void ClearOutro(AlbumState& state);

// The verse both outro texts start with: two lines, joined by "\n".
QString DefaultOutroVerse();

// Outro text 1 or 2 ("pwwjj/txt_1.txt", "pwwjj/txt_2.txt"): "txt1=" (or
// "txt2=") followed by the text, its lines separated and ended by CRLF, in
// UTF-8 as the outro movie reads it. The movie reads the file as URL
// variables, so "%", "&" and "+" are written escaped; reading undoes it.
pm::Status WriteOutroText(const QString& workDir, int which, const QString& text);
// The text as written: lines joined by "\n", without the final line break.
pm::Result<QString> ReadOutroText(const QString& workDir, int which);

// Flips `toggle` to the other copy and returns that copy's full path.
QString NextOutroCopy(const QString& workDir, int& toggle);

struct OutroStart {
    QString movie;         // the outro movie copy to load and play (full path); empty without outro
    QString pictureError;  // when the outro picture could not be written (the outro still runs)
};

// The outro start in preview: writes `lastFrame` (the effects movie's last
// picture) as the outro picture "pwwjj/pwtp.jpg" by way of "pwwjj/pwtp.bmp",
// which is then deleted, and moves PreviewOutroToggle to the other copy.
OutroStart StartOutroPlayback(AlbumState& state, const QImage& lastFrame, const std::function<void()>& pump = {});

// The outro start in production: writes the outro picture the same way (the
// BMP stays); with an outro set, moves OutroMovieToggle to the other copy.
OutroStart BeginOutro(AlbumState& state, const QImage& lastFrame, const std::function<void()>& pump = {});

}  // namespace album
