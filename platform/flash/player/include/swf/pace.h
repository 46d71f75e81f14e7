#pragma once
// Playing a movie at another pace than its own. The host counts frames of its
// own (album frames, as long as the movie's frames); at a rate r the movie's
// time runs r movie frames per host frame, so host frame a (1-based) stands
// at movie time (a - 1) * r. A movie frame's scripts and FSCommands run once,
// when the host's time reaches it. Between two movie frames the picture is
// drawn from the display lists of the frame reached and the one before it,
// interpolated, so that slowed motion stays smooth instead of standing on
// repeated frames; the last host frame before the next movie frame shows the
// frame reached as it is. At rate 1 everything is the movie's own.

#include "swf/player.h"
#include "swf/render.h"

#include <QImage>
#include <QPainter>

#include <optional>

namespace swf {

// The slowest and fastest rates a PacedPlayer takes (others are clamped).
inline constexpr double kSlowestPace = 0.01;
inline constexpr double kFastestPace = 16.0;

// Host frames that one pass of `movieFrames` lasts at `rate` (clamped as
// above): movieFrames / rate rounded, at least 1 for a movie with frames; 0
// without frames.
int pacedFrameCount(int movieFrames, double rate);

// `earlier` drawn `t` (0..1) of the way to `later`: the tree of `later`,
// where each node that has a node of the same depth and character (sprites:
// a sprite) under the matching parent in `earlier` gets its matrix, colour
// transform, morph ratio and filter strengths (blur, distance, strength) on
// the straight line between the two. Other nodes are `later`'s as they are.
// Nothing of `earlier` is followed but its numbers: its characters are only
// compared by address, so it may name characters no longer loaded.
RenderNode interpolateTree(const RenderNode& earlier, const RenderNode& later, double t);

// A Player run at a rate against the host's frames. Frames here are the
// host's (1-based like the player's); the player itself may still be read
// and given variables directly.
class PacedPlayer {
public:
    explicit PacedPlayer(Player& player) : player_(player) {}

    // 1: the movie's own pace (every call goes straight to the player).
    void setRate(double rate);
    double rate() const { return rate_; }
    Player& player() { return player_; }
    const Player& player() const { return player_; }

    // Host frames of one pass of the loaded movie.
    int totalFrames() const;
    // The host frame shown, 1-based (0 before the movie's first frame). When
    // the movie's frame changed by its own scripts (a gotoAndPlay), the
    // count follows it: the first host frame of that movie frame.
    int currentFrame() const;
    // Goes to host frame `frame` (clamped to the pass). A movie frame reached
    // from the one before it is a full step (its scripts run); when the rate
    // is above 1 the frames skipped on the way are stepped through too. Any
    // other jump goes straight to the movie frame, as Player::gotoFrame.
    void gotoFrame(int frame);
    // One host frame: a playing movie goes to the next host frame (looping at
    // the end as the movie does); a stopped root's sprites go on at the rate.
    void tick();

    // The display list of the host frame shown, interpolated between movie
    // frames as described above.
    RenderNode renderTree() const;
    void render(QPainter& painter, const QRect& target, Quality quality) const;
    QImage renderImage(const QSize& size, Quality quality) const;

private:
    bool paced() const { return rate_ != 1.0; }
    // The movie frame (1-based) of host frame `frame`, and the first host
    // frame of movie frame `movieFrame`.
    int movieFrameOf(int frame) const;
    int firstFrameOf(int movieFrame) const;
    // Follows a movie frame changed by the movie's own scripts.
    void follow() const;

    Player& player_;
    double rate_ = 1.0;
    mutable int frame_ = 0;       // host frame, 1-based; 0: none yet
    mutable int shownMovie_ = 0;  // the movie frame frame_ stands on
    // The display list of the movie frame before shownMovie_, when it was
    // reached from that frame.
    mutable std::optional<RenderNode> earlier_;
    double stoppedTime_ = 0;  // movie time gathered while the root is stopped
};

}  // namespace swf
