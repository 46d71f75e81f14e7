#pragma once
// swf::Player: the engine that plays one movie without any widget. It owns
// the loaded movie, the display list of the root and of every sprite, and the
// AVM1 interpreter. The TShockwaveFlash control, the swfrender tool and the
// tests all drive it.
//
// A freshly loaded player shows nothing: the first tick() runs frame 1.

#include "pm/result.h"
#include "swf/movie.h"
#include "swf/render.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>

#include <functional>
#include <memory>

namespace swf {

class PlayerImpl;

class Player {
public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Loads a movie; `baseFolder` is where loadMovie and loadVariables read
    // their files (the movie's own folder). Replaces any earlier movie.
    pm::Status loadFile(const QString& path);
    pm::Status loadBytes(const QByteArray& bytes, const QString& baseFolder = QString());
    void loadMovie(std::shared_ptr<Movie> movie, const QString& baseFolder = QString());
    void unload();
    bool isLoaded() const;
    const Movie* movie() const;

    // One frame at the movie's rate: every clip runs its next frame (the root
    // only while playing), then the queued scripts run.
    void tick();
    // The root's frame shown, 1-based (0 before the first tick).
    int currentFrame() const;
    int totalFrames() const;
    // Goes to a 1-based frame of the root (clamped to the movie), rebuilds the
    // display list and runs the frame's scripts. Going to the frame after the
    // current one is a full step: the sprites advance too, as when playing.
    void gotoFrame(int frame);
    void play();
    void stop();
    bool isPlaying() const;

    // Variables by path ("name", "/clip:name", "_root.clip.name"), relative to
    // the root. setVariable stores text; getVariable gives the text form of
    // the value ("" for an undefined one).
    void setVariable(const QString& path, const QString& value);
    QString getVariable(const QString& path) const;

    // Draws the stage with ShowAll into `target` of the painter's device.
    void render(QPainter& painter, const QRect& target, Quality quality) const;
    QImage renderImage(const QSize& size, Quality quality) const;
    // The display list as the renderer sees it.
    RenderNode renderTree() const;
    Stage stage() const;

    // Callbacks: trace() output (one call per trace, the text as traced with
    // CR turned into LF), FSCommands (command without the "FSCommand:" prefix,
    // argument), and player warnings (such as a refused PlaceObject).
    void setTraceHandler(std::function<void(const QString&)> handler);
    void setFsCommandHandler(std::function<void(const QString&, const QString&)> handler);
    void setWarningHandler(std::function<void(const QString&)> handler);
    // True once the movie asked to quit (fscommand "quit"); its current
    // script block finishes, nothing after it runs.
    bool quitRequested() const;

private:
    std::unique_ptr<PlayerImpl> impl_;
};

}  // namespace swf
