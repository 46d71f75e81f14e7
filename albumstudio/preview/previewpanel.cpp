/*
 * Welcome unless the template is valid; then Effects with photos, BackgroundVideo without.
 */
#include "preview/previewpanel.h"

#include "templates/templateimport.h"

namespace album {

PreviewPanel ChoosePreviewPanel(const AlbumState& state) {
    if (!HasValidTemplate(state)) return PreviewPanel::Welcome;
    return state.photos.isEmpty() ? PreviewPanel::BackgroundVideo : PreviewPanel::Effects;
}

}  // namespace album
