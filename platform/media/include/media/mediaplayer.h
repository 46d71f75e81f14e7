#pragma once
// TWindowsMediaPlayer: the audio and video player control the album windows
// embed. Decoding runs on a worker thread; the control itself is used on the
// GUI thread only.
//
// Setting URL opens the file at once: currentMedia().duration is known when
// setURL returns (0 when the file cannot be opened; the error signal then
// says why). With autoStart on (the default), opening starts playback.
//
// A caller that waits for a non-zero duration must also stop waiting on
// MediaError (or when errorString() is not empty): a file that cannot be
// opened keeps the duration 0 for good. Both are settled before setURL
// returns.
//
// Play states: setURL emits Transitioning, then Ready (or MediaError and
// Undefined), then Playing when autoStart is on. At the end of the media the
// player emits MediaEnded, then Stopped, unless a MediaEnded handler already
// set another URL or started playing again; the position then stays at the
// end (so that the position text equals the duration text) until play, stop
// or a new URL. play after the end or after stop starts from the beginning.
//
// Sound goes to the default audio output. Without one (no sound server) the
// player runs silently on its own clock; pictures keep their timing either
// way.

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
        double duration = 0;     // seconds; 0 until a file is open
        QString durationString;  // "MM:SS", whole seconds truncated; "" until open
        // A file cut short: the length its header claims, longer than
        // `duration` (what plays); 0 otherwise.
        double statedDuration = 0;
    };
    Media currentMedia() const;

    // controls.*
    void play();
    void pause();
    void stop();
    // Readies playback at the current position without starting it: the
    // file is opened for playing, its sound decoded ahead and the sound
    // device made ready, so that the next play is heard at once. The play
    // state stays as it is; stop, a new URL or a position change drop what
    // was readied.
    void prepare();
    QString currentPositionString() const;  // "MM:SS"
    double currentPosition() const;         // seconds

    // settings.*
    void setMute(bool mute);
    bool mute() const;
    void setVolume(int volume);  // 0..100, clamped; 100 by default
    int volume() const;
    void setAutoStart(bool autoStart);
    bool autoStart() const;

    // "none": the picture only; "full" (the default): the picture and a bar
    // of transport controls along the bottom, named "transportBar",
    // "playPauseButton", "stopButton", "positionSlider" and "timeLabel"
    // ("MM:SS / MM:SS"). Other values are ignored. The picture keeps its
    // display shape, centred, with black around it.
    void setUiMode(const QString& mode);
    QString uiMode() const;

    int playState() const;

    // Why the current URL could not be opened or played ("name: reason");
    // empty otherwise. Set before MediaError is emitted.
    QString errorString() const;

    // Moves the playback position (seconds, clamped to the media). Playing
    // or paused, the player goes on from there (paused, it shows the
    // picture there); otherwise it sets where the next play starts.
    void setCurrentPosition(double seconds);

    // The current media has a picture stream.
    bool hasVideo() const;

signals:
    void PlayStateChange(int newState);
    // A file that cannot be opened (emitted inside setURL, the state then
    // Undefined) or that fails when playback starts (emitted later, the state
    // then Stopped). The duration stays 0 in the first case.
    void MediaError(const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
