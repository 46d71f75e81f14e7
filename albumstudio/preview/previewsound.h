#pragma once
// The album's sound track during a preview: the songs of the music list one
// after the other from the photo part's first frame, starting over with the
// first when they run out, until the album's last frame (the outro's, when
// there is one) or stop. The songs play on their own and are the preview's
// clock: the picture follows them (album::PreviewPlayback::FollowSound), and
// they never wait for the picture, so a machine too busy to draw every frame
// shows fewer pictures but plays the music without a gap.
//
// Each song is readied before it is needed, so that it is heard at once: the
// first before the photo part's first frame, each next one a little before
// the one playing ends (two players take turns); the next one starts a
// moment before the one playing ends, as a new sound is heard a little
// after it starts.

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>

class QWidget;
class TWindowsMediaPlayer;

class PreviewSoundTrack : public QObject {
    Q_OBJECT
public:
    // How long before a song's end the next one is readied.
    static constexpr double kReadyNextSeconds = 1.5;
    // How often the track looks at the song playing.
    static constexpr int kWatchMs = 20;
    // The next song starts this long before the one playing ends: a new
    // sound stream is heard a little later than it is started.
    static constexpr double kStartNextEarlySeconds = 0.02;

    // Makes its own two hidden players on `parent`.
    explicit PreviewSoundTrack(QWidget* parent);

    // The songs of the next preview, in order; the first is readied at its
    // start, nothing is heard yet. Songs that cannot be measured are left out.
    // `end` is where the album's sound ends (from the photo part's first
    // frame): no song starts within kEndMarginSeconds of it, so that the first
    // song is not heard for an instant when the songs and the album end
    // together. Without an end they play until stop.
    static constexpr double kEndMarginSeconds = 0.1;
    void begin(const QStringList& songs, std::optional<double> end = std::nullopt);
    // The songs play from `seconds` into them (0: the photo part's first
    // frame; later when the sound is turned on in the middle of one), and go
    // on by themselves until stop.
    void start(double seconds = 0);
    // Silence until the next start.
    void stop();
    // The songs' gain (1: as they are, 0: silent), for the album's fading
    // end; a start or stop sets it back to 1.
    void setGain(double gain);
    // The players' volume (0..100) the gain came to.
    int volume() const { return volume_; }

    // Started and not stopped: the songs play (or the next one is starting).
    bool playing() const;
    // How much of the songs has played since the photo part's first frame,
    // in seconds: the preview's clock. It never goes back while the track
    // plays.
    double seconds() const;
    // Songs started after the first, since start, for the figures.
    int songChanges() const { return songChanges_; }
    // The player of the song heard now.
    TWindowsMediaPlayer* player() const { return players_[active_]; }

private:
    // Opens `song` in player `which` and readies it at `at` seconds.
    void ready(int which, int song, double at);
    // The song heard ends (or failed): the next one plays.
    void next();
    // Readies the next song in time and notices a song that stopped.
    void watch();
    // The position of the song heard, never behind what was read before.
    double heard() const;

    TWindowsMediaPlayer* players_[2] = {nullptr, nullptr};
    int loaded_[2] = {-1, -1};  // the song readied at its start in each player, -1: none
    int active_ = 0;
    bool started_ = false;
    bool lastSong_ = false;     // the song playing ends the album's sound
    int song_ = 0;              // the song of the active player
    double offset_ = 0;         // where the active song started, in seconds of the track
    mutable double heard_ = 0;  // the largest position read from the active song
    int failures_ = 0;          // songs in a row that ended before a tenth of a second
    int songChanges_ = 0;
    int volume_ = 100;
    QStringList songs_;
    QList<double> lengths_;
    double total_ = 0;
    std::optional<double> end_;
    QTimer watch_;
    QTimer startNext_;  // starts the next song on time
};
