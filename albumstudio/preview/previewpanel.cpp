#include "preview/previewpanel.h"

#include "templates/dealphotos.h"
#include "templates/templateimport.h"

namespace album {

PreviewPanel ChoosePreviewPanel(const AlbumState& state) {
    if (!HasValidTemplate(state)) return PreviewPanel::Welcome;
    return state.photos.isEmpty() ? PreviewPanel::BackgroundVideo : PreviewPanel::Effects;
}

void PreparePreviewStart(AlbumState& state) {
    state.photoCursor = 0;
    DealPhotos(state);
    state.previewFrameCount = QStringLiteral("-1");
}

void ResetAfterPreviewStop(AlbumState& state) {
    state.lyricKey.clear();
    state.lyricClock = QStringLiteral("-1");
    if (HasValidTemplate(state) && !state.photos.isEmpty())
        state.photoCursor = 0;
}

}  // namespace album
