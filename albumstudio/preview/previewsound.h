#pragma once
// The album's sound track during a preview: the songs of the music list one
// after the other (looping when the photo part outlasts them), kept in step
// with the preview's frame count. The window tells it where the photo part
// stands at every frame step.
//
// The sound is readied before it is needed, so that it is heard at once: the
// first song before the photo part's first frame, each next song a little
// before the one playing ends (two players take turns). When the sound runs
// ahead of a late picture it waits for it (a short pause, the usual case:
// the picture can only fall behind); when it falls behind it is moved to the
// picture.

#include "preview/previewsteps.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QWidget;
class TWindowsMediaPlayer;

class PreviewSoundTrack : public QObject {
    Q_OBJECT
public:
    // How far the sound may run ahead of the picture before it waits, and
    // fall behind before it is moved (when it stays behind: see
    // album::SoundLagJudge). A move restarts the sound device, which itself
    // costs a few hundredths of a second.
    static constexpr double kMaxAheadSeconds = 0.02;
    static constexpr double kMaxBehindSeconds = album::SoundLagJudge::kMaxBehindSeconds;
    // How long before a song's end the next one is readied.
    static constexpr double kReadyNextSeconds = 1.5;

    // Makes its own two hidden players on `parent`.
    explicit PreviewSoundTrack(QWidget* parent);

    // The songs of the next photo part, in order; the first is readied at
    // its start, nothing is heard yet. Songs that cannot be measured are left
    // out.
    void begin(const QStringList& songs);
    // The photo part stands at `seconds`: the song and position that belong
    // there play (the first call starts the sound).
    void follow(double seconds);
    // Silence until the next begin.
    void stop();

    bool playing() const;

    // Sound against picture since begin, for the figures: the distance
    // (sound position minus the picture's time, seconds) at each frame step
    // while the sound played.
    struct DriftFigures {
        int steps = 0;
        double largest = 0;  // the largest distance either way
        double sum = 0;      // of the distances either way
        int waits = 0;       // pauses for a late picture
        int moves = 0;       // moves to a picture the sound fell behind
        double mean() const { return steps ? sum / steps : 0.0; }
    };
    const DriftFigures& figures() const { return figures_; }
    int corrections() const { return figures_.waits + figures_.moves; }
    double largestDrift() const { return figures_.largest; }
    // The player of the song heard now.
    TWindowsMediaPlayer* player() const { return players_[active_]; }

private:
    // Opens `song` in player `which` and readies it at `at` seconds.
    void ready(int which, int song, double at);
    void note(double drift);
    void moveTo(TWindowsMediaPlayer* player, double at);

    TWindowsMediaPlayer* players_[2] = {nullptr, nullptr};
    int loaded_[2] = {-1, -1};     // the song readied or playing in each player
    int active_ = 0;
    qint64 activeKey_ = -1;        // pass * songs + song of the active player, -1: none
    QStringList songs_;
    QList<double> lengths_;
    double total_ = 0;
    double movedTo_ = -1;          // where the sound was moved, until it is heard there
    QTimer resume_;                // ends a wait for the picture
    album::SoundLagJudge lag_;
    DriftFigures figures_;
};
