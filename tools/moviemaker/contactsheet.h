#pragma once
// Contact sheets of the effects designs: a design played with real photos the
// way the album maker plays it (photos imported into a work folder, dealt at
// each request), its frames drawn where each photo stands at rest and around
// every group change, laid out on one picture for a person to look at.

#include "movies.h"
#include "pm/result.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace moviemaker {

struct ContactSheetOptions {
    // The size each frame of a design on the standard stage is drawn at; a
    // wider stage's frames are as much wider.
    QSize frameSize{kStageWidth, kStageHeight};
    int columns = 5;
    // At most this many frames, taken evenly over the pass (0: every one).
    int maxFrames = 0;
    bool changes = true;   // the frames round each group change, besides the photos at rest
    bool captions = true;  // the design's name above, each frame's number and moment over it
};

// Photos imported as the album imports them into a scratch work folder, for
// any number of sheets of designs on one shape of stage: the album as it is
// kept with a template of that stage loaded, its stage pictures in the
// stage's shape (the larger ones made when a sheet asks for them).
struct ContactSheetPhotos {
    std::shared_ptr<QTemporaryDir> folder;
    album::AlbumState album;  // its workDir ends with "/"
    QSize stage;
};
pm::Result<ContactSheetPhotos> ImportContactSheetPhotos(const QStringList& photos,
                                                        const QSize& stage = {kStageWidth, kStageHeight});

// Plays `design` with the imported photos and lays out its frames: every
// photo at rest, and the frames just before, at and after each group change.
// Each frame is labelled with its number.
pm::Result<QImage> RenderContactSheet(const EffectsDesign& design, ContactSheetPhotos& photos,
                                      const ContactSheetOptions& options = {});
// The same, importing `photos` first for the design's stage.
pm::Result<QImage> RenderContactSheet(const EffectsDesign& design, const QStringList& photos,
                                      const ContactSheetOptions& options = {});

}  // namespace moviemaker
