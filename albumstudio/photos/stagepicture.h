#pragma once
// The stage pictures: each album photo shaped like the stage our effects
// movies show it on (photosizes.h). The whole framed area is drawn fitted and
// centred; where it leaves room, a blurred, darkened copy of the same area,
// enlarged to cover the picture, fills it, so that no band is ever white or
// black.

#include "pm/result.h"
#include "shell/workfiles.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

namespace album {

// How a photo is framed: with no frame, the whole photo; else the frame is a
// rectangle of size `frame` (its own coordinates) in which the upright photo
// lies fitted and centred in `box`, as the crop table keeps it.
struct PhotoFraming {
    QSize frame;  // empty: the whole photo
    QRect box;
    friend bool operator==(const PhotoFraming&, const PhotoFraming&) = default;
};

// The frame's place on a picture of size `picture`: fitted and centred (the
// frame may have another shape than the picture).
QRectF FrameOnPicture(const PhotoFraming& framing, const QSize& picture);

// Where the upright photo of size `photo` lies on a picture of size `picture`
// for `framing`, in picture pixels (may reach beyond the picture).
QRectF FramedPhotoRect(const QSize& photo, const PhotoFraming& framing, const QSize& picture);

// The sizes of the stage pictures of a shape: the stage's own, the standard
// picture's and the large one's.
struct StagePictureSizes {
    QSize stage;
    QSize standard;
    QSize high;
};
StagePictureSizes StageSizesOf(workfiles::PictureShape shape);

// The shape of stage pictures a template shows whose pictures have the shape
// `templateShape` (AlbumState::templatePictureShape): the wide ones for a
// stage wider than 3:2, else the standard ones (also for none).
workfiles::PictureShape PictureShapeFor(const QSize& templateShape);

// The size of the stage picture of `detail` and `shape` for a photo of
// `photo` pixels: the standard size, or the high size made smaller where the
// photo has fewer pixels than the high size would show (never below the
// standard size).
QSize StagePictureSize(const QSize& photo, const PhotoFraming& framing, workfiles::PictureDetail detail,
                       workfiles::PictureShape shape = workfiles::PictureShape::Standard);

// Draws the stage picture of `upright` for `framing` at `size`.
QImage ComposeStagePicture(const QImage& upright, const PhotoFraming& framing, const QSize& size);

// Writes the pictures of album photo `n` into `workDir`: `albumPicture` as its
// album picture ("zpyjj/zpyjj" + n + ".jpg") and the stage pictures of
// `shape` of `upright` for `framing`: the standard one, and the large one
// when `detail` is High. Every other stage picture of photo `n` (the other
// shape's, the large one when not written) is removed: they showed what the
// photo showed before, and are made again from the photo when needed. Each
// is written beside its target and all replace their targets only once every
// one was written: on an error the files already there stay as they were.
pm::Status WritePhotoPictures(const QString& workDir, int n, const QImage& albumPicture, const QImage& upright,
                              const PhotoFraming& framing, workfiles::PictureDetail detail,
                              workfiles::PictureShape shape = workfiles::PictureShape::Standard);

// Writes only the stage picture of `detail` and `shape` of album photo `n`.
pm::Status WriteStagePicture(const QString& workDir, int n, const QImage& upright, const PhotoFraming& framing,
                             workfiles::PictureDetail detail, workfiles::PictureShape shape);

// The album picture (468 x 531 on `background`) of a framing on another
// shape than the album picture's: the stage picture of that framing, fitted
// and centred, so that the album picture shows the same area.
QImage AlbumPictureOfStageFraming(const QImage& upright, const PhotoFraming& framing, const QColor& background);

}  // namespace album
