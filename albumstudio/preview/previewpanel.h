#pragma once
// The preview area's panels and which one the album calls for.

#include "shell/albumstate.h"

namespace album {

// The seven panels of the preview area.
enum class PreviewPanel {
    Welcome,          // the welcome movie: no valid template
    Browse,           // one photo browsed
    BackgroundVideo,  // the template's video: a valid template, no photos
    Effects,          // the effects movie: a valid template with photos
    Intro,            // the intro movie during a preview
    Outro,            // the outro movie during a preview
    Still,            // the still picture of a preview's first frames
};

// The panel the album state calls for: Welcome without a valid template,
// Effects with a valid template and photos, BackgroundVideo with a valid
// template and no photo.
PreviewPanel ChoosePreviewPanel(const AlbumState& state);

}  // namespace album
