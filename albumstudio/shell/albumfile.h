#pragma once
// Album files ("*.pmalbum"): everything the user chose for an album, kept
// between runs, and the album rebuilt from them.
//
// The file is UTF-8 JSON (docs/albumfile.md describes every field). An album
// file names its sources, it holds none of them: the template, every photo in
// its order with its crop-table row, the songs with their lyric files, the
// lyric style, the sync mode, the intro, the outro with both texts, and the
// output settings. Each source is stored twice, relative to the album file's
// folder and absolute; reading takes the relative one when that file exists,
// else the absolute one, so a folder holding an album file and its photos can
// be moved or copied elsewhere.
//
// Reading checks everything before anything changes: a file that is not an
// album file, is cut short or damaged, holds values out of range, or comes
// from a newer version of the format is an error with a message for the user.
//
// Saving writes a temporary file beside the target and renames it over the
// target, so the album file is either the old one or the new one, never half
// written. The recovery file (RecoveryFilePath) holds the album being edited
// between saves, in the same format, so that a crash loses nothing.

#include "music/musiclist.h"
#include "photos/crop.h"
#include "pm/result.h"
#include "shell/albumstate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace album {

// The chooser filter of album files and their extension.
inline const QString kAlbumFileFilter = QStringLiteral("相册文件 (*.pmalbum)|*.pmalbum");
inline const QString kAlbumFileExtension = QStringLiteral(".pmalbum");
// The format's name in the file and the newest version this program reads
// and writes.
inline const QString kAlbumFileFormat = QStringLiteral("pelmaro-album");
inline constexpr int kAlbumFileVersion = 1;
// A larger file is no album file of ours (tens of thousands of photos take a
// few megabytes).
inline constexpr qint64 kAlbumFileMaxBytes = 32 * 1024 * 1024;

// The caption of every message about album files.
inline const QString kAlbumFileCaption = QStringLiteral("相册文件");

// What an album file holds, with every path absolute.
struct AlbumDocument {
    struct Photo {
        QString source;
        CropRow crop;  // name and source path are the photo's own
        bool operator==(const Photo& other) const {
            return source == other.source && crop.state == other.crop.state && crop.x == other.crop.x &&
                   crop.y == other.crop.y && crop.width == other.crop.width && crop.height == other.crop.height;
        }
    };
    struct Song {
        QString path;
        QString lyrics;  // the song's LRC file; empty: none
        bool operator==(const Song&) const = default;
    };

    QString templateFile;  // empty: no template
    QList<Photo> photos;
    QList<Song> songs;
    LyricStyle lyricStyle;
    QString syncMode = SyncTemplateLength;
    QString pace = PaceTemplate;  // how long each photo stays
    QString intro;                // empty: none
    QString outro;                // empty: none
    QString outroText1;
    QString outroText2;
    QString title;     // the album's title; empty: none
    QString subtitle;  // its second line; empty: none
    QString tvStandard = QStringLiteral("PAL");
    QString pictureClarity = ClarityStandard;
    QString discAspect = AspectStandard;
    QString outputFormat;  // the last output made ("AVI", "VCD", "SVCD", "DVD", "MP4"); empty: none yet
    // In a recovery file only: the album file the album was last saved as or
    // opened from (empty: never saved).
    QString albumFile;

    bool operator==(const AlbumDocument& other) const;
};

// The document of the album in `state`: its choices, with the outro texts
// read from the work folder (the default verse where a text cannot be read).
AlbumDocument DocumentOfAlbum(const AlbumState& state);

// The file's bytes for `document`, saved as `albumPath` (which makes the
// relative paths). With `forRecovery` the albumFile field is written too.
QByteArray WriteAlbumDocument(const AlbumDocument& document, const QString& albumPath, bool forRecovery = false);

// Reads the bytes of the album file `albumPath` (which resolves the relative
// paths). An error says what is wrong in a sentence for the user.
pm::Result<AlbumDocument> ReadAlbumDocument(const QByteArray& bytes, const QString& albumPath);

// Reads the file at `path`; the error names it.
pm::Result<AlbumDocument> LoadAlbumFile(const QString& path);

// Writes `document` to `path` through a temporary file renamed over it; on an
// error (a full disk, a folder that cannot be written) the file at `path`
// stays as it was and the error names it.
pm::Status SaveAlbumFile(const QString& path, const AlbumDocument& document, bool forRecovery = false);

// `path` with the album file extension added when it has none.
QString WithAlbumFileExtension(const QString& path);

// The name the window's title shows for the album file `path`: its file name
// without extension, "未命名相册" for none.
QString AlbumTitleName(const QString& path);

// --- rebuilding -------------------------------------------------------------

// What the rebuild needs from its caller; every member may be empty.
struct RebuildSteps {
    // Runs between the steps (a window processes its events there).
    std::function<void()> pump;
    // Measures the songs after they were added (AnalyseMusic). Empty: the
    // media probe measures them.
    std::function<MusicAnalysis(AlbumState&)> analyseMusic;
    // The program's folder, for copies of photos that lie in a root folder.
    QString programFolder;
};

struct RebuildReport {
    // Sources that are gone, in the album's order.
    QStringList missing;
    // Sources that are there but could not be used, each "path: why".
    QStringList unusable;
    // A work file could not be written: the album is incomplete.
    QString failure;
    // The sync mode stored could not be applied (music mode without songs):
    // the album lasts one pass of the template.
    bool syncModeDropped = false;

    bool complete() const { return missing.isEmpty() && unusable.isEmpty() && failure.isEmpty(); }
    // The one message naming every missing and unusable source; "" when none.
    QString message() const;
};

// Cleans the work folder, sets `state` to its start values and builds the
// album of `document` through the operations the windows use: the photos
// with their crop rows, the template, the songs with their lyrics and style,
// the intro, the outro with its texts, the sync mode and the output settings.
// A source that is gone or cannot be used is left out and named in the
// report; the rest of the album is built. The sync mode is stored, its
// length is the caller's to compute (it needs the effects movie's frames).
RebuildReport RebuildAlbum(AlbumState& state, const AlbumDocument& document, const RebuildSteps& steps = {});

// --- recovery -----------------------------------------------------------------

// The recovery file: "recovery.pmalbum" in the program's folder of the user's
// state folder ($XDG_STATE_HOME, else ~/.local/state), outside the work
// folder so that start-up's cleaning never touches it.
QString RecoveryFilePath();
// Writes the album being edited (with the album file it belongs to) to the
// recovery file, through a temporary file and a rename.
pm::Status WriteRecoveryFile(const AlbumDocument& document);
// True when a recovery file is there to offer.
bool HasRecoveryFile();
// Removes it (a normal close, or the user declined it).
void RemoveRecoveryFile();

// The texts of the window's album commands.
inline const QString kRestoreQuestion = QStringLiteral("恢复上次未保存的相册");
inline const QString kUnsavedQuestion = QStringLiteral("相册 \"%1\" 有尚未保存的修改. 要先保存吗?");
inline const QString kUntitledAlbum = QStringLiteral("未命名相册");

}  // namespace album
