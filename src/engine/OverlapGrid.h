#pragma once
// A broad phase for "the first rectangle of a list, in list order, that overlaps this one", the
// question the hit rules ask of every bullet. The answer is exactly what a walk of the list with
// Rect::intersectsRect would give (edges that only touch count as overlapping); a uniform grid
// over the rectangles only spares testing those that lie far away. Short lists are walked.
#include <cstdint>
#include <vector>

#include "engine/Types.h"

namespace engine {

class OverlapGrid {
public:
    // Below this many rectangles a plain walk is cheaper than the grid.
    static constexpr size_t kWalkBelow = 24;

    // Indexes a copy of the rectangles, replacing what was indexed before.
    void build(const std::vector<Rect>& rects);
    // The smallest index whose rectangle overlaps r, or -1.
    int firstOverlapping(const Rect& r) const;
    size_t size() const { return rects_.size(); }
    const Rect& rect(size_t i) const { return rects_[i]; }

private:
    int walk(const Rect& r) const;
    // Cell column or row of a coordinate, clamped into the grid (monotonic, so two rectangles that
    // share a point share the cell of that point).
    int column(float x) const;
    int row(float y) const;

    std::vector<Rect> rects_;
    bool gridded_ = false;
    float x0_ = 0, y0_ = 0, inverseCell_ = 1;
    int columns_ = 0, rows_ = 0;
    // Cell c holds indices entries_[starts_[c]] to entries_[starts_[c + 1] - 1], in ascending order.
    std::vector<uint32_t> starts_, entries_;
};

}  // namespace engine
