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

namespace moviemaker {

struct ContactSheetOptions {
    // The size each frame of a standard design is drawn at; a design of
    // another stage is drawn as high, in its stage's shape.
    QSize frameSize{kStageWidth, kStageHeight};
    int columns = 5;
};

// Imports `photos` into a scratch work folder, plays `design` there and lays
// out its frames: every photo at rest, and the frames just before, at and
// after each group change. Each frame is labelled with its number.
pm::Result<QImage> RenderContactSheet(const EffectsDesign& design, const QStringList& photos,
                                      const ContactSheetOptions& options = {});

}  // namespace moviemaker
