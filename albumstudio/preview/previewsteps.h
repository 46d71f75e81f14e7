#pragma once
// The preview's playback rules, apart from the window: start and stop, the
// per-frame step of the photo part with its end test for each sync mode, the
// effects movie's requests for photos, and the steps that follow an intro and
// an outro. The window reads the movies and players, hands their numbers in,
// and shows what comes back; the picture files and the album state are
// changed here.
//
// Frames are the effects movie's frames of 0.04 s. A preview counts one step
// for each change of the movie's frame number that the window observes (a
// poll or a frame-change notification), so every shown frame counts once.
// While the album's songs play they are the clock: the picture follows the
// sound (FollowSound), held when it runs ahead and stepped on when it falls
// behind, and every frame it is stepped through counts as a step too.

#include "introoutro/titles.h"
#include "shell/albumstate.h"

#include <QList>
#include <QString>

#include <optional>

namespace album {

enum class PreviewPhase {
    Idle,
    BackgroundVideo,  // a valid template without photos: its video plays
    Intro,            // the intro movie plays; the photo part follows
    PhotoPart,        // the effects movie shows the photos
    Outro,            // the outro movie plays after the photo part
};

// What a start did, for the window to show.
enum class PreviewStartKind {
    WelcomeOnly,      // no valid template: the welcome panel in front, nothing starts
    BackgroundVideo,  // the template's video plays until stop
    Intro,            // start the intro player; IntroTick follows
    PhotoPart,        // clear "lrc_txt1", take the still, start the effects movie
};

struct PreviewStart {
    PreviewStartKind kind = PreviewStartKind::WelcomeOnly;
    int progressMaximum = 0;  // the progress bar's maximum (photo part plus outro)
};

// What the window reads from the effects movie and the intro player for one
// step.
struct EffectsFrame {
    int frameNum = 0;         // the effects movie's frame number now
    int totalFrames = 0;      // its frame count (one pass at the album's pace)
    double introSeconds = 0;  // the intro player's duration; read only with an intro
};

enum class PhotoPartEnd {
    Running,  // the photo part goes on
    ToOutro,  // it ended: stop the effects movie, clear "LRC_geci", start the outro
    ToIdle,   // it ended: stop the movie at frame 0, clear "LRC_geci", show
              // IdleClock, give back the editing commands
};

// The outcome of one frame step of the photo part.
struct PreviewStep {
    bool firstFrame = false;    // the photo part's first frame: the album's songs start
    bool runLyricStep = false;  // the music and lyric lists both have rows
    bool showEffects = false;   // frame 3: the still and the intro give way to the effects panel
    bool dealtPhotos = false;   // the next pass's first group was dealt
    QString elapsed;            // the elapsed clock "HH:MM:SS" at this frame
    int progress = 0;           // the progress bar position after the step
    // The picture's gain at this frame: below 1 toward black over the last
    // two seconds of an album without an outro (0 on its last frame).
    double pictureGain = 1;
    // The title layer's variables at this frame: the album's texts and how
    // strongly the opening title and the closing card show.
    QList<FlashVariable> titles;
    PhotoPartEnd end = PhotoPartEnd::Running;
};

// What the effects movie does to follow the album's sound.
struct PictureFollow {
    bool hold = false;    // stand still (Stop): the picture is ahead of the sound
    bool resume = false;  // play on (Play): it was held and the sound has reached it
    int advance = 0;      // step it on by this many frames now, each a frame step
                          // (StepToFrame): it has fallen behind the sound
};

struct IntroStep {
    QString elapsed;     // "00:" + the intro's position text
    bool ended = false;  // the intro reached its end: BeginPhotoPart follows
};

struct OutroStep {
    int progress = 0;
    bool bringOutroToFront = false;  // the outro's frame 4
    bool ended = false;              // last frame: the effects movie to frame 0, the effects
                                     // panel in front, the outro hidden, commands given back
    QString elapsed;
};

enum class PreviewStopKind {
    WelcomeOnly,      // no valid template: the welcome panel in front
    PhotoAlbum,       // effects panel in front, every player and movie stopped
    BackgroundVideo,  // background video panel in front, its player stopped
};

// The elapsed clock of an idle preview.
inline const QString IdleClock = QStringLiteral("00:00:00");

// Sets the photo cursor to 0 and deals the first group's photos afresh.
void RestartPhotos(AlbumState& state);

// Handles a command of the effects movie. Only "tupian=1" ... "tupian=15"
// count, and only while the movie is not at frame 0: the picture files are
// emptied and the next N photos dealt into "tupian1.jpg" ... "tupianN.jpg".
// Returns whether the command was acted on.
bool HandleEffectsCommand(AlbumState& state, const QString& command, int frameNum);

// One preview of the album: its phase and progress, driven by the window.
// All calls change `state`, which must outlive the object.
class PreviewPlayback {
public:
    explicit PreviewPlayback(AlbumState& state) : state_(state) {}

    PreviewPhase phase() const { return phase_; }
    int progress() const { return progress_; }
    int progressMaximum() const { return progressMaximum_; }
    // The time of the frame shown now from the photo part's start (0 at its
    // first frame and before it): where the album's sound track stands.
    double photoPartSeconds() const;

    // Where the album's songs end, in seconds from the photo part's first
    // frame: the photo part's length when there is no outro; none with an
    // outro, which lasts as long as its movie takes to play.
    std::optional<double> soundEndSeconds() const;

    // The gain of the album's songs when `soundSeconds` of them have played
    // since the photo part's first frame: they fade out to silence over the
    // album's last two seconds when it ends without an outro; 1 otherwise.
    double soundGain(double soundSeconds) const;

    // Starts a preview from idle. `movieFrames` is the effects movie's own
    // frame count (the movie plays at the album's pace, EffectsTimingOf), `outroTotalFrames` the outro movie's (read
    // only with an outro). With photos the first group is dealt afresh; without an intro the photo part begins at once
    // (BeginPhotoPart).
    PreviewStart Start(int movieFrames, int outroTotalFrames);

    // The photo part begins (at start, or when the intro ends): the lyrics
    // start from the first song and the frame poll starts afresh, so the
    // first frame shown counts even when it has the number last polled.
    void BeginPhotoPart();

    // The frame number observed by a poll or a frame-change notification.
    // Runs PreviewFrameStep when it differs from the one observed last;
    // nothing (and no step) outside the photo part.
    std::optional<PreviewStep> PollFrame(const EffectsFrame& frame);

    // One frame step of the photo part: count it, deal five frames before the
    // end of each pass, compute the elapsed clock, and end the photo part when
    // the sync mode's length is reached. Nothing outside the photo part.
    std::optional<PreviewStep> PreviewFrameStep(const EffectsFrame& frame);

    // How the picture follows the sound. While the album's songs play they are
    // the clock: `soundSeconds` is how much of them has played since the photo
    // part's first frame, and frame count n belongs from n * 0.04 s on. The
    // movie changes frames on its own timer, whose beat falls anywhere within
    // the sound's frames; the rule keeps each frame appearing within
    // kToleranceSeconds of its time. The sound more than that past the next
    // frame's time: the picture is stepped on to the frame of the sound (at
    // most kMostFramesAtOnce per call; the next call goes on). The frame shown
    // more than that before its time: the picture is held, past the movie's
    // next beat, until the sound is that far into the frame, so the frame
    // after comes on the beat after. Either way the frames then appear within
    // the tolerance on the movie's own beat. Without sound (nullopt), outside
    // the photo part and before its first frame the movie runs at its own
    // rate, and a held movie plays on.
    static constexpr double kToleranceSeconds = 0.025;
    static constexpr int kMostFramesAtOnce = 25;
    PictureFollow FollowSound(std::optional<double> soundSeconds);

    // The window stepped the effects movie on to `frame` (FollowSound's
    // advance): the frame is counted as a polled one is, by PreviewFrameStep,
    // and the poll sees it as already observed.
    std::optional<PreviewStep> StepToFrame(const EffectsFrame& frame);

    // How often the picture was held for the sound or stepped on to it, and
    // the frames it was stepped through, since Start.
    struct FollowFigures {
        int holds = 0;
        int catchUps = 0;
        int framesStepped = 0;
    };
    const FollowFigures& followFigures() const { return followFigures_; }

    // A tick while the intro plays: the player's position and duration texts
    // ("MM:SS"). Nothing outside the intro.
    std::optional<IntroStep> IntroTick(const QString& positionText, const QString& durationText);

    // A tick while the outro plays, with the outro movie's frame number and
    // frame count. Nothing outside the outro.
    std::optional<OutroStep> OutroTick(int outroFrameNum, int outroTotalFrames);

    // Stops whatever runs and says what the window must show. The picture
    // files stay as they are.
    PreviewStopKind Stop();

private:
    int frameCount() const;  // PreviewFrameCount as a number
    // The frame count of the photo part's last step, by the sync mode.
    int lastFrameCount(int totalFrames) const;
    void endPhotoPart(PreviewStep& step);

    AlbumState& state_;
    PreviewPhase phase_ = PreviewPhase::Idle;
    int progress_ = 0;
    int progressMaximum_ = 0;
    int photoPartFrames_ = 0;   // AlbumFrames at the start
    bool pictureHeld_ = false;  // FollowSound holds the effects movie
    FollowFigures followFigures_;
};

}  // namespace album
