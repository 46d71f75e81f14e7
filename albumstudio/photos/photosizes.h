#pragma once
// The sizes of the album's pictures, in pixels: the one place they are
// written, for the photo import, the crop editor and the movie maker, whose
// movies are laid out for them.

#include <QPoint>
#include <QSize>

namespace album {

// Every album picture ("zpyjj/zpyjjN.jpg", "zhzp/tupianN.jpg") is a canvas of
// this size.
inline constexpr QSize kPhotoCanvas{468, 531};
// An imported photo is fitted into this box, centred on the canvas.
inline constexpr QSize kPhotoBox{708, 771};
// The image box's place on the canvas: (468 div 2 - 708 div 2, 531 div 2 - 771 div 2).
inline constexpr QPoint kPhotoBoxOffset{kPhotoCanvas.width() / 2 - kPhotoBox.width() / 2,
                                        kPhotoCanvas.height() / 2 - kPhotoBox.height() / 2};

// The stage of our effects movies, and so the shape of the stage pictures
// they show: beside each album picture, the whole photo fitted on a picture
// of this shape, the space around it filled with a soft, darkened copy of the
// photo. They come in two sizes, each 9/8 of the output it serves, so that
// the designs' gentle zooms never enlarge them: one for the preview and the
// standard output (352 x 288), one for the larger outputs (up to 1408 x 1152).
inline constexpr QSize kStageShape{352, 288};
inline constexpr QSize kStagePictureSize{396, 324};
inline constexpr QSize kStagePictureHdSize{1584, 1296};
// The wide designs' 16:9 stage, as high as the standard one, and its stage
// pictures, likewise 9/8 of the outputs they serve (up to 1920 x 1080).
inline constexpr QSize kWideStageShape{512, 288};
inline constexpr QSize kWidePictureSize{576, 324};
inline constexpr QSize kWidePictureHdSize{2160, 1215};
// A crop framed on the stage's shape is kept in these coordinates: those of
// the largest output, so that rounding stays below a pixel at every size.
inline constexpr QSize kStageFrameSpace{1408, 1152};

// The crop movie's stage: the shown photo is stretched to it, and the crop
// editor's photo control shows the stage whole, keeping its shape.
inline constexpr QSize kCropMovieStage{1252, 1416};

}  // namespace album
