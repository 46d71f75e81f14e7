#pragma once
// Packing template files and outro templates.
//
// A template is a playable AVI video (the effects movie played with sample
// photos, rendered by our SWF engine and encoded by the conversion library
// without a preset), then the effects movie, then the 2,000-byte trailer. An
// outro template is a playable MPEG video (the outro movie played with a
// sample picture and texts, VCD preset), then the outro movie, then the
// 1,000-byte trailer. Players read the video and ignore the bytes after it.

#include "movies.h"
#include "pm/result.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace moviemaker {

// Where a movie is played for rendering: a folder that holds the movie as
// "movie.swf" and the files it reads. `onCommand` answers the movie's
// FSCommands (it may rewrite files of the folder); `beforeFrame` runs before
// each frame is stepped (0-based frame number).
struct RenderJob {
    QByteArray swf;
    QString folder;
    int frames = 0;
    QSize size{kStageWidth, kStageHeight};
    std::vector<std::pair<QString, QString>> variables;  // set before the first frame
    std::function<void(const QString& command)> onCommand;
    std::function<void(int frame)> beforeFrame;
};

// Plays the movie frame by frame and hands every picture to `sink` (0-based
// frame number). An error when the movie cannot be loaded.
pm::Status RenderMovie(const RenderJob& job, const std::function<void(int, const QImage&)>& sink);

// Renders `job` and encodes it to `output` with the conversion library
// (`preset` an MCL_PRESET_* value, PAL), with `audio` (may be empty) as the
// sound track.
pm::Status EncodeMovieVideo(const RenderJob& job, const QString& output, int preset, const QString& audio);

// Builds the template file of `design` at `output`: renders its effects movie
// with `samplePhotos` (JPEG files, dealt in turn as the album maker deals
// photos) in a scratch folder, encodes the AVI video, appends the movie and
// the trailer. `audio` may be empty.
pm::Status PackTemplate(const EffectsDesign& design, const QStringList& samplePhotos, const QString& audio,
                        const QString& output);

// Builds the outro template of `design` at `output`, rendered over
// `background` with two sample texts.
pm::Status PackOutro(const OutroDesign& design, const QImage& background, const QString& output);

}  // namespace moviemaker
