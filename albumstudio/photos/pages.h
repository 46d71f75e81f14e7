#pragma once
// The page strip: seven photos a page, page p shows photos 7p + 1 ... 7p + 7.
// Pure arithmetic and the file work of the browse commands; the main window
// loads the movies these functions name.

#include "shell/albumstate.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace album {

inline constexpr int kSlotsPerPage = 7;

// The page the slot commands act on: the page index, brought back to the last
// page when the index lies past it after the last-page message.
int EffectivePage(int photoCount, int pageIndex);

struct PageTurn {
    int pageIndex = 0;
    bool refresh = false;  // reload the strip for the new page
    QString message;       // shown with caption "浏览照片" when not empty
};

// "下一页" and "上一页" on an album of `photoCount` photos (at least one).
PageTurn NextPage(int photoCount, int pageIndex);
PageTurn PreviousPage(int photoCount, int pageIndex);

// What each slot 1 ... 7 of page `pageIndex` shows: the photo's work file
// when it exists, else the empty-slot movie. Full paths.
struct SlotMovie {
    QString path;
    bool isPhoto = false;
};
QList<SlotMovie> StripMovies(const QString& workDir, int pageIndex);

// Copies photo 1 to the short-lived reload file, so that a slot can be pointed
// at another file first and load its photo afresh. Returns its full path.
QString PrepareStripReload(const QString& workDir);
void FinishStripReload(const QString& workDir);

// Flips the browse movie copy ("zpjj1" <-> "zpjj2") and copies photo `n` to the
// browsed picture (a missing photo leaves the earlier copy). Returns the full
// path of the browse movie to load.
QString PrepareBrowse(AlbumState& state, int n);

// The number N of a browse or effects movie's picture request "tupian=N",
// N = 1 ... 15; nothing for any other command.
std::optional<int> PictureRequest(const QString& command);

}  // namespace album
