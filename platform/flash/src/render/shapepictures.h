#pragma once
// Pictures of anti-aliased vector shapes kept between frames.
//
// A vector shape drawn with anti-aliasing is drawn four times larger without
// it and averaged down to device pixels, which costs far more than putting
// the result on the stage. A shape whose matrices, colour transform and
// device area are the same as the last time it was drawn gives the same
// picture again: a backdrop, a frame around the photos or a title standing
// still. Each shape keeps its last few pictures with what made them, and a
// drawing with the same inputs is taken from there.

#include "swf/types.h"

#include <QImage>
#include <QSize>
#include <QTransform>

#include <list>
#include <mutex>

namespace swf::render {

// Averages each 4 x 4 block of a premultiplied ARGB32 image into one pixel
// of a `size` image (big is at least four times `size`): each channel is the
// sum of its 16 samples divided by 16, rounded down.
QImage downsample4(const QImage& big, QSize size);

class ShapePictures {
public:
    ShapePictures() = default;
    // A copied shape starts without pictures.
    ShapePictures(const ShapePictures&) {}
    ShapePictures& operator=(const ShapePictures&) { return *this; }

    // What a supersampled drawing of one shape depends on: the shape's own
    // matrix (stroke widths follow it), the matrix from its parent to the
    // picture's pixels, the picture's size and the colour transform.
    struct Key {
        QTransform own;
        QTransform toPicture;
        QSize size;
        ColorTransform cx;
        bool operator==(const Key& other) const {
            return own == other.own && toPicture == other.toPicture && size == other.size && cx == other.cx &&
                   own.type() == other.own.type() && toPicture.type() == other.toPicture.type();
        }
    };

    // The picture made for `key` before, or a null image.
    QImage find(const Key& key) const;
    void keep(const Key& key, const QImage& picture) const;

private:
    // A shape shown in a few places at once (the same star twice, the
    // effects and the outro movie's stills) keeps a picture for each.
    static constexpr size_t kKept = 3;
    mutable std::mutex mutex_;
    mutable std::list<std::pair<Key, QImage>> pictures_;
};

}  // namespace swf::render
