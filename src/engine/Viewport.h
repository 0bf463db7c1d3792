#pragma once
// The one mapping between an output's pixels and the design's points: the design area scaled to
// fit the output whole, centred, with black bars on the other two sides (letterbox). Pixels count
// from the output's top-left with y down; design points from the bottom-left with y up. Window
// units (a desktop's mouse positions, a browser's CSS pixels) differ from pixels on high-DPI
// screens by the ratio of the two sizes. Nothing else converts between these spaces.
#include "engine/Types.h"

namespace engine {

// The design is this many points wide on every output; its height follows the output's shape.
constexpr float kDesignWidth = 540.f;
// The design height on the portrait 9:16 shape the game is laid out for.
constexpr float kDesignHeight = 960.f;

// Fixed-width policy: scale = frame width / design width, height = ceil(frame height / scale).
Size fixedWidthDesignSize(Size frameSize, float designWidth);

class Viewport {
public:
    Viewport() = default;
    // outputPixels: the output in pixels; window: the same output in window units (empty: pixels).
    static Viewport fit(Size outputPixels, Size design, Size window = Size());
    // The frame the game lays itself out for on an output: the output itself when it is portrait;
    // on a landscape output (a desktop monitor in fullscreen) the 9:16 area it shows between bars.
    static Size layoutFrame(Size outputPixels);

    bool isEmpty() const { return scale_ <= 0; }
    Size getOutputSize() const { return output_; }
    Size getDesignSize() const { return design_; }
    // The design area in output pixels (origin top-left, y down).
    Rect getArea() const { return area_; }
    // Output pixels per design point.
    float getScale() const { return scale_; }
    // Window units per design point (a finger's size is counted in those).
    float getWindowUnitsPerPoint() const { return pixelsPerUnitX_ > 0 ? scale_ / pixelsPerUnitX_ : scale_; }
    // The resolution to rasterise text at: the scale, kept within 1 to 4.
    float getContentScale() const;

    Vec2 toDesign(const Vec2& pixel) const;
    Vec2 toPixels(const Vec2& designPoint) const;
    Vec2 windowToDesign(const Vec2& windowPoint) const;

private:
    Size output_, design_;
    Rect area_;
    float scale_ = 0;
    float pixelsPerUnitX_ = 1, pixelsPerUnitY_ = 1;
};

}  // namespace engine
