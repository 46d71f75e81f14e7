/*
 * Imports the chosen files one at a time. Each file, first copied into the program folder when it
 * lies directly in a root folder, gets a crop row and then a photo row. It is then rendered into
 * the work file numbered after its new row. The window's callbacks run around each step, and every
 * outcome is collected into the returned problems.
 */
#include "photos/importphotos.h"

#include "photos/photoimport.h"
#include "photos/stagepicture.h"

namespace album {

ImportProblems ImportPhotos(AlbumState& state, const QStringList& files, const QString& programFolder,
                            const QColor& background, const PhotoImportSteps& steps) {
    ImportProblems problems;
    int done = 0;
    for (const QString& chosen : files) {
        if (steps.pump) steps.pump();
        const QString path = LiesInRootFolder(chosen) ? RootPhotoCopy(programFolder, chosen) : chosen;
        state.crops.append(CropRowFor(path));
        state.photos.append(PhotoRowFor(path));
        const int row = int(state.photos.size()) - 1;
        if (steps.listed) steps.listed(row, path);
        const NormaliseOutcome outcome =
            NormalisePhoto(state.workDir, path, row + 1, background, PictureShapeFor(state.templatePictureShape));
        problems.add(chosen, outcome);
        if (steps.rendered) steps.rendered(++done);
    }
    if (steps.pump) steps.pump();
    return problems;
}

}  // namespace album
