#include "swf/pace.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace swf {
namespace {

// Host frames whose movie time lands a hair below a whole movie frame in
// floating point still count that frame.
constexpr double kEpsilon = 1e-9;

double clampRate(double rate) {
    if (!std::isfinite(rate) || rate <= 0) return 1.0;
    return std::clamp(rate, kSlowestPace, kFastestPace);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

Matrix lerp(const Matrix& a, const Matrix& b, double t) {
    return {lerp(a.a, b.a, t), lerp(a.b, b.b, t),   lerp(a.c, b.c, t),
            lerp(a.d, b.d, t), lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t)};
}

ColorTransform lerp(const ColorTransform& a, const ColorTransform& b, double t) {
    return {lerp(a.rMult, b.rMult, t), lerp(a.gMult, b.gMult, t), lerp(a.bMult, b.bMult, t), lerp(a.aMult, b.aMult, t),
            lerp(a.rAdd, b.rAdd, t),   lerp(a.gAdd, b.gAdd, t),   lerp(a.bAdd, b.bAdd, t),   lerp(a.aAdd, b.aAdd, t)};
}

bool sameKind(const RenderNode& a, const RenderNode& b) { return a.depth == b.depth && a.character == b.character; }

void blend(const RenderNode& earlier, RenderNode& node, double t) {
    node.matrix = lerp(earlier.matrix, node.matrix, t);
    node.colorTransform = lerp(earlier.colorTransform, node.colorTransform, t);
    node.ratio = lerp(earlier.ratio, node.ratio, t);
    // Filters of the same kinds in the same order get their strengths
    // between; a changed list is the later one's.
    if (earlier.filters.size() == node.filters.size()) {
        for (size_t i = 0; i < node.filters.size(); ++i) {
            const Filter& from = earlier.filters[i];
            Filter& to = node.filters[i];
            if (from.type != to.type) continue;
            to.blurX = lerp(from.blurX, to.blurX, t);
            to.blurY = lerp(from.blurY, to.blurY, t);
            to.distance = lerp(from.distance, to.distance, t);
            to.strength = lerp(from.strength, to.strength, t);
        }
    }
    // Children are matched by depth; both lists are in depth order.
    auto from = earlier.children.begin();
    for (RenderNode& child : node.children) {
        while (from != earlier.children.end() && from->depth < child.depth) ++from;
        if (from == earlier.children.end()) break;
        if (sameKind(*from, child)) blend(*from, child, t);
    }
}

}  // namespace

int pacedFrameCount(int movieFrames, double rate) {
    if (movieFrames <= 0) return 0;
    const double frames = std::round(movieFrames / clampRate(rate));
    if (frames >= double(INT_MAX)) return INT_MAX;
    return std::max(1, int(frames));
}

RenderNode interpolateTree(const RenderNode& earlier, const RenderNode& later, double t) {
    RenderNode node = later;
    if (!(t < 1)) return node;
    if (sameKind(earlier, later)) blend(earlier, node, std::max(0.0, t));
    return node;
}

void PacedPlayer::setRate(double rate) {
    const double clamped = clampRate(rate);
    if (clamped == rate_) return;
    // The host frame shown stays on the movie frame it shows.
    rate_ = clamped;
    earlier_.reset();
    stoppedTime_ = 0;
    shownMovie_ = player_.currentFrame();
    frame_ = shownMovie_ > 0 ? firstFrameOf(shownMovie_) : 0;
}

int PacedPlayer::totalFrames() const {
    if (!paced()) return player_.totalFrames();
    return pacedFrameCount(player_.totalFrames(), rate_);
}

int PacedPlayer::movieFrameOf(int frame) const {
    if (frame <= 0) return 0;
    const int movie = int(std::floor((frame - 1) * rate_ + kEpsilon)) + 1;
    return std::clamp(movie, 1, std::max(1, player_.totalFrames()));
}

int PacedPlayer::firstFrameOf(int movieFrame) const {
    if (movieFrame <= 0) return 0;
    return int(std::ceil((movieFrame - 1) / rate_ - kEpsilon)) + 1;
}

void PacedPlayer::follow() const {
    const int movie = player_.currentFrame();
    if (movie == shownMovie_ && movieFrameOf(frame_) == movie) return;
    shownMovie_ = movie;
    frame_ = firstFrameOf(movie);
    earlier_.reset();
}

int PacedPlayer::currentFrame() const {
    if (!paced()) return player_.currentFrame();
    follow();
    return frame_;
}

void PacedPlayer::gotoFrame(int frame) {
    if (!paced()) {
        player_.gotoFrame(frame);
        return;
    }
    if (!player_.isLoaded()) return;
    follow();
    frame = std::clamp(frame, 1, std::max(1, totalFrames()));
    const int target = movieFrameOf(frame);
    const int current = player_.currentFrame();
    if (target != current || current == 0) {
        // Forward by at most what one host frame covers: every movie frame on
        // the way is a step of its own. Anything else is a jump.
        const int reach = std::max(1, int(std::ceil(rate_)));
        if (current > 0 && target > current && target - current <= reach) {
            for (int movie = current + 1; movie <= target; ++movie) {
                if (movie == target) earlier_ = player_.renderTree();
                player_.gotoFrame(movie);
            }
        } else {
            earlier_.reset();
            player_.gotoFrame(target);
        }
    }
    frame_ = frame;
    shownMovie_ = player_.currentFrame();
    // Scripts of the frame may have sent the movie elsewhere.
    if (shownMovie_ != target) {
        frame_ = firstFrameOf(shownMovie_);
        earlier_.reset();
    }
}

void PacedPlayer::tick() {
    if (!paced()) {
        player_.tick();
        return;
    }
    if (!player_.isLoaded()) return;
    follow();
    if (player_.currentFrame() == 0) {
        player_.tick();
        shownMovie_ = player_.currentFrame();
        frame_ = firstFrameOf(shownMovie_);
        return;
    }
    if (player_.isPlaying()) {
        const int total = totalFrames();
        if (frame_ < total) {
            gotoFrame(frame_ + 1);
        } else if (const Movie* movie = player_.movie(); movie && movie->root.loops()) {
            // Back to the first frame: no interpolation across the loop.
            earlier_.reset();
            player_.gotoFrame(1);
            shownMovie_ = player_.currentFrame();
            frame_ = firstFrameOf(shownMovie_);
        }
        return;
    }
    // A stopped root: its sprites play on at the movie's slowed time.
    stoppedTime_ += rate_;
    while (stoppedTime_ >= 1 - kEpsilon) {
        stoppedTime_ -= 1;
        player_.tick();
    }
    follow();
}

RenderNode PacedPlayer::renderTree() const {
    RenderNode tree = player_.renderTree();
    if (!paced()) return tree;
    follow();
    if (!earlier_ || frame_ <= 0) return tree;
    // Movie time of the host frame, past the movie frame shown; the last host
    // frame before the next movie frame shows the frame as it is.
    const double past = (frame_ - 1) * rate_ - (shownMovie_ - 1);
    const double t = std::min(1.0, past + rate_);
    return interpolateTree(*earlier_, tree, t);
}

void PacedPlayer::render(QPainter& painter, const QRect& target, Quality quality) const {
    if (!player_.isLoaded()) {
        painter.fillRect(target, Qt::white);
        return;
    }
    renderStage(painter, target, player_.stage(), renderTree(), quality);
}

QImage PacedPlayer::renderImage(const QSize& size, Quality quality) const {
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    render(painter, image.rect(), quality);
    painter.end();
    return image;
}

}  // namespace swf
