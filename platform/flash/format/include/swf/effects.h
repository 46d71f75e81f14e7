#pragma once
// What a display object adds to its drawing beyond its shapes: bitmap
// filters, a blend mode and bitmap caching (PlaceObject3 and the movie-clip
// properties of the same names). The loader and the player fill these in; the
// renderer draws them.

#include "swf/codes.h"
#include "swf/types.h"

#include <array>
#include <cstdint>
#include <vector>

namespace swf {

// The blend modes by their number in PlaceObject3 (0 and 1 are both normal).
enum class BlendMode : uint8_t {
    Normal = code::kBlendNormal,
    Layer = code::kBlendLayer,
    Multiply = code::kBlendMultiply,
    Screen = code::kBlendScreen,
    Lighten = code::kBlendLighten,
    Darken = code::kBlendDarken,
    Difference = code::kBlendDifference,
    Add = code::kBlendAdd,
    Subtract = code::kBlendSubtract,
    Invert = code::kBlendInvert,
    Alpha = code::kBlendAlpha,
    Erase = code::kBlendErase,
    Overlay = code::kBlendOverlay,
    HardLight = code::kBlendHardLight,
};

// A blend mode from its PlaceObject3 byte; unknown values are normal.
BlendMode blendModeFromByte(int value);

struct FilterStop {
    double ratio = 0;  // 0..1
    Rgba color;
};

// One bitmap filter. Lengths (blur, distance) are in stage pixels; they grow
// with the stage's scale on screen, never with the object's own matrix.
struct Filter {
    enum class Type : uint8_t {
        DropShadow = 0,
        Blur = 1,
        Glow = 2,
        Bevel = 3,
        GradientGlow = 4,
        Convolution = 5,
        ColorMatrix = 6,
        GradientBevel = 7,
    };
    Type type = Type::Blur;
    double blurX = 4, blurY = 4;
    int passes = 1;  // the quality: each pass is one box blur
    // Shadows, glows and bevels.
    Rgba color{0, 0, 0, 255};            // shadow or glow colour; a bevel's shadow
    Rgba highlight{255, 255, 255, 255};  // a bevel's highlight
    double angle = 0.785398163;          // radians
    double distance = 4;
    double strength = 1;
    bool inner = false;
    bool knockout = false;
    bool hideObject = false;        // the object itself is not drawn (composite source off)
    bool onTop = false;             // bevels: inner and outer both ("full")
    std::vector<FilterStop> stops;  // gradient glow and gradient bevel
    // Colour matrix: 4 rows of 5 (r, g, b, a, offset in 0..255 units).
    std::array<double, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    // Convolution.
    int matrixX = 0, matrixY = 0;
    std::vector<double> kernel;
    double divisor = 1, bias = 0;
    bool preserveAlpha = true, clamp = true;
    Rgba defaultColor{0, 0, 0, 0};

    bool operator==(const Filter&) const = default;
};

// Caps that keep a hostile movie's filters to bounded time and memory: the
// filters of one object, the passes of one filter, and the margin in device
// pixels a layer may have around the visible area.
inline constexpr size_t kMaxFilters = 16;
inline constexpr int kMaxFilterPasses = 15;
inline constexpr double kMaxFilterReach = 256;

}  // namespace swf
