/*
 * Finds the lowest-indexed rectangle that overlaps a query, using a uniform grid to cut down the
 * exact tests. build copies the list, sizes the cells, then counts and fills one shared entry
 * array; it turns the grid on only when the last step is done. firstOverlapping visits the cells
 * under the query and compares candidates with the same test as walk, so both paths give the same
 * answer. Lists that are short, oddly shaped or too costly to grid stay on walk.
 */
#include "engine/OverlapGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Finite corners and no negative size: the only rectangles the grid can place.
bool placeable(const Rect& r) {
    return std::isfinite(r.getMinX()) && std::isfinite(r.getMaxX()) && std::isfinite(r.getMinY()) &&
           std::isfinite(r.getMaxY()) && r.getMaxX() >= r.getMinX() && r.getMaxY() >= r.getMinY();
}

// Clamping happens on the double, before the conversion to int, so far-off values cannot overflow.
// With origin 10 and cells of 4 (inverse 0.25), v = 31 gives floor(5.25) = 5, or 4 when count is
// 5. v must be finite: NaN would fail both comparisons and reach the conversion, which is
// undefined for it.
int cellOf(float v, float origin, float inverseCell, int count) {
    const double c = std::floor((double(v) - double(origin)) * double(inverseCell));
    if (c < 0) return 0;
    if (c >= count - 1) return count - 1;
    return int(c);
}

}  // namespace

int OverlapGrid::column(float x) const { return cellOf(x, x0_, inverseCell_, columns_); }
int OverlapGrid::row(float y) const { return cellOf(y, y0_, inverseCell_, rows_); }

void OverlapGrid::build(const std::vector<Rect>& rects) {
    rects_ = rects;
    gridded_ = false;
    starts_.clear();
    entries_.clear();
    const size_t n = rects_.size();
    // Entries are 32-bit indices and a query uses the list's size as its "none found" mark, so
    // both must fit in uint32_t.
    if (n < kWalkBelow || n >= std::numeric_limits<uint32_t>::max()) return;

    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    double sumW = 0, sumH = 0;
    for (const Rect& r : rects_) {
        // One rectangle that cannot be placed sends the whole list to walk, since a grid without
        // it could miss an overlap.
        if (!placeable(r)) return;
        minX = std::min(minX, r.getMinX());
        maxX = std::max(maxX, r.getMaxX());
        minY = std::min(minY, r.getMinY());
        maxY = std::max(maxY, r.getMaxY());
        sumW += r.getMaxX() - r.getMinX();
        sumH += r.getMaxY() - r.getMinY();
    }
    // Cells about half the typical rectangle: each rectangle lands in a handful of them.
    double cell = std::max(4.0, 0.5 * std::min(sumW, sumH) / double(n));
    const double spanX = double(maxX) - minX, spanY = double(maxY) - minY;
    // The allowance grows with the list: 24 rectangles may have at most 112 cells. Widely
    // scattered small rectangles would otherwise ask for a huge table; enlarging the cell drives
    // both counts towards 1, so the loop ends.
    const double maxCells = 4.0 * double(n) + 16;
    double columns = 0, rows = 0;
    for (;;) {
        columns = std::floor(spanX / cell) + 1;
        rows = std::floor(spanY / cell) + 1;
        if (columns * rows <= maxCells) break;
        cell *= 1.5;
    }
    x0_ = minX;
    y0_ = minY;
    inverseCell_ = float(1.0 / cell);
    columns_ = int(columns);
    rows_ = int(rows);

    const size_t cells = size_t(columns_) * size_t(rows_);
    std::vector<uint32_t> counts(cells + 1, 0);
    size_t total = 0;
    for (const Rect& r : rects_) {
        const int c0 = column(r.getMinX()), c1 = column(r.getMaxX());
        const int r0 = row(r.getMinY()), r1 = row(r.getMaxY());
        total += size_t(c1 - c0 + 1) * size_t(r1 - r0 + 1);
        for (int y = r0; y <= r1; ++y)
            for (int x = c0; x <= c1; ++x) ++counts[size_t(y) * size_t(columns_) + size_t(x)];
    }
    // A few huge rectangles over many cells would cost more than the walk saves.
    if (total > 64 * n + 1024) return;
    starts_.assign(cells + 1, 0);
    // Running sums turn counts into ranges: counts 2, 0, 3 give starts 0, 2, 2, 5, and the extra
    // last element closes the final cell.
    for (size_t c = 0; c < cells; ++c) starts_[c + 1] = starts_[c] + counts[c];
    entries_.resize(total);
    // A separate write cursor for each cell, so starts_ keeps its values. Filling in list order is
    // what makes the indices in a cell ascend, which the early break in firstOverlapping relies
    // on.
    std::vector<uint32_t> fill(starts_.begin(), starts_.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        const Rect& r = rects_[i];
        const int c0 = column(r.getMinX()), c1 = column(r.getMaxX());
        const int r0 = row(r.getMinY()), r1 = row(r.getMaxY());
        for (int y = r0; y <= r1; ++y)
            for (int x = c0; x <= c1; ++x) entries_[fill[size_t(y) * size_t(columns_) + size_t(x)]++] = uint32_t(i);
    }
    gridded_ = true;
}

int OverlapGrid::walk(const Rect& r) const {
    for (size_t i = 0; i < rects_.size(); ++i)
        if (r.intersectsRect(rects_[i])) return int(i);
    return -1;
}

int OverlapGrid::firstOverlapping(const Rect& r) const {
    if (!gridded_ || !placeable(r)) return walk(r);
    const int c0 = column(r.getMinX()), c1 = column(r.getMaxX());
    const int r0 = row(r.getMinY()), r1 = row(r.getMaxY());
    // Within a cell the indices ascend: the first overlap there is that cell's answer, and no
    // later entry can beat the best found so far.
    uint32_t best = uint32_t(rects_.size());
    for (int y = r0; y <= r1; ++y) {
        for (int x = c0; x <= c1; ++x) {
            const size_t cell = size_t(y) * size_t(columns_) + size_t(x);
            for (uint32_t k = starts_[cell], end = starts_[cell + 1]; k < end; ++k) {
                const uint32_t i = entries_[k];
                if (i >= best) break;
                if (r.intersectsRect(rects_[i])) {
                    best = i;
                    break;
                }
            }
        }
    }
    return best == rects_.size() ? -1 : int(best);
}

}  // namespace engine
