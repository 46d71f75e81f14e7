/*
 * Runs a movie without a window for a fixed number of frames and returns its trace output,
 * fsCommand calls and rendered pictures. The player's trace, warning and fsCommand handlers write
 * straight into the RunResult being built. The movie is then loaded and the given variables are
 * set. Each frame is ticked in turn, and a picture is taken on requested frames. The loop stops
 * early when the movie asks to quit.
 */
#include "swf/runner.h"

#include "swf/player.h"

#include <algorithm>
#include <cmath>

namespace swf {

// Frame bounds are in twips (20 per pixel), rounded and clamped to 1..8192 pixels; a 0..11000 twip
// width gives 550.
QSize stagePixelSize(const Rect& frame) {
    const double w = std::round((frame.xMax - frame.xMin) / 20.0);
    const double h = std::round((frame.yMax - frame.yMin) / 20.0);
    return QSize(static_cast<int>(std::clamp(w, 1.0, 8192.0)), static_cast<int>(std::clamp(h, 1.0, 8192.0)));
}

pm::Result<RunResult> runMovie(const RunOptions& options) {
    RunResult result;
    Player player;
    // The handlers capture `result` by reference, so everything the player reports lands in the
    // value returned at the end.
    player.setTraceHandler([&](const QString& text) {
        result.trace += text;
        result.trace += QLatin1Char('\n');
    });
    player.setWarningHandler([&](const QString& text) {
        if (options.logWarnings) result.trace += QStringLiteral("Warning: ") + text + QLatin1Char('\n');
    });
    player.setFsCommandHandler(
        [&](const QString& command, const QString& args) { result.fsCommands << command + QLatin1Char('\t') + args; });
    const pm::Status loaded = player.loadFile(options.moviePath);
    if (!loaded) return pm::makeError(loaded.error());
    for (const auto& [name, value] : options.variables) player.setVariable(name, value);

    // An empty requested size falls back to the movie's own stage size.
    const QSize size = options.size.isEmpty() ? stagePixelSize(player.movie()->frameSize) : options.size;
    auto capture = [&](int frame) { result.captures[frame] = player.renderImage(size, options.quality); };
    // Frames count from 1; with `frames` at 0 or below nothing ticks and every capture shows the
    // state right after loading.
    for (int frame = 1; frame <= options.frames; ++frame) {
        player.tick();
        result.framesRun = frame;
        if (std::find(options.captureFrames.begin(), options.captureFrames.end(), frame) != options.captureFrames.end())
            capture(frame);
        // Quit is checked after the capture, so the frame that quit is still pictured.
        if (player.quitRequested()) {
            result.quit = true;
            break;
        }
    }
    // Captures asked for after a quit show the last picture.
    for (int frame : options.captureFrames)
        if (!result.captures.count(frame)) capture(frame);
    return result;
}

}  // namespace swf
