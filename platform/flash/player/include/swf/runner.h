#pragma once
// Runs a movie headless for a number of frames and collects what it did: the
// trace log, the FSCommands and pictures of the stage after chosen frames.
// The swfrender tool and the conformance tests both use it.

#include "pm/result.h"
#include "swf/render.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace swf {

struct RunOptions {
    QString moviePath;
    int frames = 1;
    QSize size;                                          // empty: the movie's stage size
    std::vector<int> captureFrames;                      // capture the stage after these frames (1-based)
    std::vector<std::pair<QString, QString>> variables;  // set before the first frame
    Quality quality = Quality::High;
    bool logWarnings = true;  // player warnings go into the trace log as "Warning: ..."
};

struct RunResult {
    QString trace;                   // every trace line followed by "\n"
    QStringList fsCommands;          // "command\targs"
    std::map<int, QImage> captures;  // by frame
    int framesRun = 0;
    bool quit = false;  // the movie asked to quit
};

// An error when the movie cannot be loaded.
pm::Result<RunResult> runMovie(const RunOptions& options);

// The stage size in pixels of a movie's frame rectangle (at least 1x1).
QSize stagePixelSize(const Rect& frame);

}  // namespace swf
