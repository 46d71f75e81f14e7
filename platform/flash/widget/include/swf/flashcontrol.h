#pragma once
// TShockwaveFlash: the movie control the album windows embed. It loads a SWF
// movie (or a ".jpg" picture, shown as a one-frame movie), plays it at the
// movie's frame rate while Playing is on, loops at the end, draws with quality
// High in scale mode ShowAll, and raises the movie's FSCommands.
//
// Loading a movie starts it playing. Loading the same path again reloads it
// from the file and starts afresh.

#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>

class QPaintDevice;

namespace swf {
class Player;
}

class TShockwaveFlash : public QWidget {
    Q_OBJECT
public:
    explicit TShockwaveFlash(QWidget* parent = nullptr);
    ~TShockwaveFlash() override;

    // set Movie: loads the file at `path` and starts playing it. A file that
    // cannot be loaded leaves the control empty (it shows nothing) and
    // LoadError() says why.
    void setMovie(const QString& path);
    QString Movie() const;
    QString LoadError() const;

    // Frame count of the loaded movie at the control's pace, valid right
    // after loading (0 if none); MovieFrames is the movie's own count.
    int TotalFrames() const;
    int MovieFrames() const;
    // The pace: movie frames per frame of the control (swf::PacedPlayer);
    // 1, the movie's own, until set. It stays set for the movies loaded
    // later. Frame numbers, TotalFrames and the picture follow it.
    void setPace(double rate);
    double Pace() const;
    // The frame shown, 0-based. Writing goes to that frame, rebuilds the
    // display list, runs that frame's actions and repaints, so a movie stepped
    // frame by frame behaves as a playing one.
    int FrameNum() const;
    void setFrameNum(int frame);

    void Play();
    void Stop();
    bool Playing() const;

    // Sets a variable of the movie's root (a path such as "/clip:var" or
    // "_root.clip.var" is honoured); the movie sees it from its next frame on
    // and text fields bound to it show the new value. "" clears.
    void SetVariable(const QString& name, const QString& value);

    // Paints the control's current picture, at the control's own size, into
    // `device` with its top-left corner at `position`.
    void PaintTo(QPaintDevice* device, const QPoint& position = QPoint(0, 0));
    // The current picture at the control's size.
    QImage Grab();

    // The engine behind the control (for tests and tools).
    swf::Player* player() const;

signals:
    // A movie's fscommand() or "FSCommand:" URL: the command and its argument.
    void OnFSCommand(const QString& command, const QString& args);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
