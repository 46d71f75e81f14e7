#pragma once
// TWindowsMediaPlayer: the audio and video player control the album windows
// embed. Decoding runs on a worker thread; the control itself is used on the
// GUI thread only.
//
// Setting URL opens the file at once: currentMedia().duration is known when
// setURL returns (0 when the file cannot be opened; the error signal then
// says why). With autoStart on (the default), opening starts playback.

#include <QString>
#include <QWidget>

#include <memory>

class TWindowsMediaPlayer : public QWidget {
    Q_OBJECT
public:
    // Play states, with the classic numbers.
    enum PlayState {
        Undefined = 0,
        Stopped = 1,
        Paused = 2,
        Playing = 3,
        MediaEnded = 8,
        Transitioning = 9,
        Ready = 10,
    };

    explicit TWindowsMediaPlayer(QWidget* parent = nullptr);
    ~TWindowsMediaPlayer() override;

    void setURL(const QString& path);
    QString URL() const;

    struct Media {
        double duration = 0;      // seconds; 0 until a file is open
        QString durationString;   // "MM:SS", whole seconds truncated; "" until open
    };
    Media currentMedia() const;

    // controls.*
    void play();
    void pause();
    void stop();
    QString currentPositionString() const;  // "MM:SS"
    double currentPosition() const;         // seconds

    // settings.*
    void setMute(bool mute);
    bool mute() const;
    void setVolume(int volume);  // 0..100
    int volume() const;
    void setAutoStart(bool autoStart);
    bool autoStart() const;

    // "none": the picture only; "full": the picture and simple transport
    // controls.
    void setUiMode(const QString& mode);
    QString uiMode() const;

    int playState() const;

signals:
    void PlayStateChange(int newState);
    // A file that cannot be opened or decoded.
    void MediaError(const QString& reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
