#pragma once
// The crop editor's geometry and file work, free of widgets.
//
// The crop table's "x" and "y" are the position of the photo control's
// top-left corner relative to the top-left corner of the stored picture, which
// is the crop frame's inside. The editor places the control at frame + (x, y)
// on its stage, stores (control - frame) when saving, and re-renders a photo
// by painting the control at (x, y) into a picture of the frame's size, so the
// photo shown in the frame is always the photo written.

#include "photos/photosizes.h"
#include "pm/result.h"
#include "shell/albumstate.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace album {

// Where the control lies relative to the stored picture after a clear: the
// picture is the control's centre.
inline constexpr QPoint kCropClearedOffset{kCropClearedPicture.width() / 2 - kCropClearedControl.width() / 2,
                                           kCropClearedPicture.height() / 2 - kCropClearedControl.height() / 2};

// The crop frame on a stage of `stage` size: 160 x 181 grown by one in both
// directions while the height is below stage height - 20, then shrunk while
// the width exceeds stage width - 20, centred. Its height is always width + 21.
QRect CropFrame(const QSize& stage);

struct SliderRange {
    int minimum = 0;
    int maximum = 0;
};

// The range of the left-right (or up-down) slider for a control extent
// `control` on a stage extent `stage`.
SliderRange PanRange(int control, int stage);

// "zpjj1" when `current` is anything but "zpjj1", else "zpjj2".
QString FlipCropMovieName(const QString& current);

// The crop table's placement of row `row` (defaults of photo import when the
// texts are not numbers).
struct CropPlacement {
    QPoint offset;  // relative to the stored picture's top-left
    QSize size;     // the photo control's size
};
CropPlacement PlacementOf(const AlbumState& state, int row);

// Writes a placement into crop-table row `row`; nothing for a row outside.
void StorePlacement(AlbumState& state, int row, const CropPlacement& placement);

// Puts the source photo of photo-list row `row` where the crop movie shows
// it, "jjzp/zpjj.jpg": a ".bmp" source is converted to JPEG, anything else
// copied. An error when the row does not exist or the source cannot be read.
pm::Status PrepareCropPhoto(const AlbumState& state, int row);

}  // namespace album
