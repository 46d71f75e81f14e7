#pragma once
// The album made from the command line, on the same code as the windows:
//
//   Pelmaro2012 --make OUT --template T --photos P... [--music M...]
//       [--sync template|photos|music] [--format avi|vcd|svcd|dvd|mp4]
//       [--tv pal|ntsc] [--clarity 1|2|3 | --size 1280x720|1920x1080]
//       [--aspect 4:3|16:9] [--intro MOVIE]
//       [--outro OUTRO.mpg [--outro-text1 TEXT] [--outro-text2 TEXT]]
//   Pelmaro2012 --save-album FILE --template T --photos P... [the same options]
//   Pelmaro2012 --make OUT --album FILE [any of the options above]
//
// --save-album builds the album as --make would and writes it as an album
// file instead of making a video. --album makes the video of a saved album;
// every option given replaces what the album holds for it (--photos the
// photos, --music the songs and their lyrics, --lyrics the songs' lyrics).
// A source of the album that is gone is named on one line and left out.
//
// The album is built in the real work folder (which start-up cleans, as the
// window does), the production runs headless and a one-line progress bar
// with the time left goes to the standard error. Any error ends the program
// with a one-line reason and a non-zero status. Ctrl-C stops the production
// and keeps the shorter, playable file under the chosen name; a termination
// signal stops it and keeps nothing under that name.

#include "pm/result.h"
#include "production/conversionlibrary.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace album::production {

// Exit statuses of the command.
inline constexpr int kExitMade = 0;
inline constexpr int kExitFailed = 1;     // the album could not be made
inline constexpr int kExitUsage = 2;      // the command line is wrong
inline constexpr int kExitStopped = 130;  // Ctrl-C: the shorter album is kept

struct MakeOptions {
    QString output;
    QString templateFile;
    QStringList photos;
    QStringList music;
    QStringList lyrics;                         // lyric file k goes with song k
    QString sync = QStringLiteral("template");  // template, photos or music
    QString pace;                               // a pace value (shell/albumstate.h); empty: the template's own timing
    QString format;                             // avi, vcd, svcd, dvd, mp4; empty: from the output's extension
    QString tv = QStringLiteral("pal");
    int clarity = 1;
    QString size;                            // "1280x720" or "1920x1080" (MPEG-4 and AVI): in place of the clarity
    QString aspect = QStringLiteral("4:3");  // of a DVD: "4:3" or "16:9"
    QString intro;                           // an intro movie, played before the photos
    QString outro;                           // an outro template
    // The outro's two texts; unset: the default verse. A text may span lines.
    std::optional<QString> outroText1;
    std::optional<QString> outroText2;
    // The album's title and second line, shown over the first photos and on
    // the closing card; unset: none (or what the album file holds).
    std::optional<QString> title;
    std::optional<QString> subtitle;
    QString saveAlbum;  // --save-album: the album file to write
    QString album;      // --album: the album file to make
    QStringList given;  // the options given, in order
};

// Lets only Qt's critical messages reach the standard error, so that the
// command's output stays one progress line and one result line.
void KeepQtWarningsOffTheTerminal();

// True when the arguments (without the program name) ask for a command of
// the command line: --make, --save-album or --album.
bool IsMakeCommand(const QStringList& arguments);

// Reads the arguments (without the program name). Errors name the option.
// The outro's texts need an outro; more lyric files than songs are an error
// (with --album these are checked against the album once it is read).
// --size and --clarity are one choice; --size is for MPEG-4 and AVI and
// --aspect 16:9 for DVD, checked once the format is known.
pm::Result<MakeOptions> ParseMakeOptions(const QStringList& arguments);

// The output format of `options`: --format, else by the output's extension
// (".avi" AVI, ".mp4"/".m4v" MPEG-4, ".mpg"/".mpeg" VCD), else `fallback`
// (the album's last format with --album), else MPEG-4.
QString MakeOutputFormat(const MakeOptions& options, const QString& fallback = QString());

// Runs the command. Progress and the one-line reason go to `errors`, the
// result line to `output`. Returns the exit status.
int RunMakeCommand(const QStringList& arguments, ConversionLibrary& library, FILE* output, FILE* errors);

}  // namespace album::production
