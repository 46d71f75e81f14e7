#pragma once
// How an album without an outro ends: over its last two seconds the picture
// fades to black and the music to silence, in the preview and in the
// produced file alike. With an outro the outro is the ending and nothing
// fades.

class QImage;

namespace album {

// The length of the fade at the album's end.
inline constexpr double kEndingFadeSeconds = 2.0;
// One album frame.
inline constexpr double kEndingFrameSeconds = 0.04;

// The gain of picture and sound `secondsBeforeEnd` before the album's end:
// 1 (as it is) until the fade begins, then down in a straight line to 0
// (black, silent) at the end and after it.
double EndingFadeGain(double secondsBeforeEnd);

// The gain of the picture `framesBeforeLast` frames before the album's last
// frame (0: the last frame itself, which is black).
double EndingFrameGain(long long framesBeforeLast);

// Multiplies the picture's colours by `gain` (0..1): toward black, the alpha
// kept.
void FadeToBlack(QImage& picture, double gain);

}  // namespace album
