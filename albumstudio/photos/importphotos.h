#pragma once
// The album side of photo import: the chosen files become rows of the photo
// list and the crop table, and each is rendered into its work file.

#include "photos/photoimport.h"
#include "shell/albumstate.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

namespace album {

// What the import window does between the steps of an import. Every member may
// be empty.
struct PhotoImportSteps {
    // Runs before each photo and once at the end (the window processes its
    // pending events, so it stays alive during a long import).
    std::function<void()> pump;
    // The rows of photo `row` (0-based) were appended; `path` is the file being
    // rendered (a copy in the program's "Photo" folder for a photo from a root
    // folder).
    std::function<void(int row, const QString& path)> listed;
    // `done` photos of this import are rendered.
    std::function<void(int done)> rendered;
};

// Appends one photo-list row and one crop-table row per file, in the given
// order, and renders each photo into "zpyjj/zpyjj" + n + ".jpg" with n its row
// number. A photo directly in a root folder is first copied into
// `programFolder` + "/Photo". Returns the files (as chosen) that could not be
// read as photos or whose work file could not be written (each of them still
// has its rows and the generic picture, so rows and work files stay aligned),
// and those that were cut short (the part read is stored).
ImportProblems ImportPhotos(AlbumState& state, const QStringList& files, const QString& programFolder,
                            const QColor& background, const PhotoImportSteps& steps = {});

}  // namespace album
