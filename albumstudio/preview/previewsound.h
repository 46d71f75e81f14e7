#pragma once
// The album's sound track during a preview: the songs of the music list one
// after the other (looping when the photo part outlasts them), kept in step
// with the preview's frame count. The window tells it where the photo part
// stands at every frame step; the sound is moved there when it has drifted,
// so a slow frame does not let picture and sound part.

#include <QList>
#include <QObject>
#include <QStringList>

class QWidget;
class TWindowsMediaPlayer;

class PreviewSoundTrack : public QObject {
    Q_OBJECT
public:
    // How far the sound may be from the picture before it is moved.
    static constexpr double kMaxDriftSeconds = 0.08;

    // Makes its own hidden player on `parent`.
    explicit PreviewSoundTrack(QWidget* parent);

    // The songs of the next photo part, in order; nothing plays yet. Songs
    // that cannot be measured are left out.
    void begin(const QStringList& songs);
    // The photo part stands at `seconds`: the song and position that belong
    // there play (the first call starts the sound).
    void follow(double seconds);
    // Silence until the next begin.
    void stop();

    bool playing() const;
    // How often the sound was moved to the picture since begin, and the
    // largest distance seen between them (seconds), for the figures.
    int corrections() const { return corrections_; }
    double largestDrift() const { return largestDrift_; }
    TWindowsMediaPlayer* player() const { return player_; }

private:
    TWindowsMediaPlayer* player_ = nullptr;
    QStringList songs_;
    QList<double> lengths_;
    double total_ = 0;
    int current_ = -1;
    int corrections_ = 0;
    double largestDrift_ = 0;
};
