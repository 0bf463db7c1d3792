#include "engine/Viewport.h"

#include <algorithm>
#include <cmath>

namespace engine {

Size fixedWidthDesignSize(Size frameSize, float designWidth) {
    if (frameSize.width <= 0 || designWidth <= 0) return Size(designWidth, frameSize.height);
    // In double, an exact quotient stays exact, so ceil does not round a whole height up.
    const double height = std::ceil(double(frameSize.height) * double(designWidth) / double(frameSize.width));
    return Size(designWidth, float(height));
}

Viewport Viewport::fit(Size out, Size design, Size window) {
    Viewport v;
    v.output_ = out;
    v.design_ = design;
    if (design.width <= 0 || design.height <= 0 || out.width <= 0 || out.height <= 0) return v;
    const float fitScale = std::min(out.width / design.width, out.height / design.height);
    const float w = design.width * fitScale, h = design.height * fitScale;
    v.area_ = Rect(std::floor((out.width - w) / 2), std::floor((out.height - h) / 2), w, h);
    // Taken back from the area, so that mapping a corner and drawing it agree to the last bit.
    v.scale_ = w / design.width;
    if (window.width > 0 && window.height > 0) {
        v.pixelsPerUnitX_ = out.width / window.width;
        v.pixelsPerUnitY_ = out.height / window.height;
    }
    return v;
}

Size Viewport::layoutFrame(Size out) {
    if (out.width > out.height) out.width = out.height * kDesignWidth / kDesignHeight;
    return out;
}

float Viewport::getContentScale() const { return isEmpty() ? 1.f : std::clamp(scale_, 1.f, 4.f); }

Vec2 Viewport::toDesign(const Vec2& p) const {
    if (isEmpty()) return p;
    return {(p.x - area_.origin.x) / scale_, design_.height - (p.y - area_.origin.y) / scale_};
}

Vec2 Viewport::toPixels(const Vec2& d) const {
    if (isEmpty()) return d;
    return {area_.origin.x + d.x * scale_, area_.origin.y + (design_.height - d.y) * scale_};
}

Vec2 Viewport::windowToDesign(const Vec2& w) const { return toDesign({w.x * pixelsPerUnitX_, w.y * pixelsPerUnitY_}); }

}  // namespace engine
