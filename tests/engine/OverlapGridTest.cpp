// The broad phase gives, for every query, exactly the index a walk of the list would.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/OverlapGrid.h"

using namespace engine;

namespace {

// The reference answer: the lowest index whose rectangle overlaps r, or -1 when none does. Its
// plain loop defines what the grid has to match, including at touching edges.
int walk(const std::vector<Rect>& rects, const Rect& r) {
    for (size_t i = 0; i < rects.size(); ++i)
        if (r.intersectsRect(rects[i])) return int(i);
    return -1;
}

// Equal minSize and maxSize switch a field to squares snapped to multiples of their size.
struct Field {
    const char* name;
    int count;
    float minSize, maxSize;  // of the indexed rectangles
    float span;              // they lie in [0, span) on both axes
    float querySize;
};

TEST(OverlapGrid, FindsTheFirstOverlapInListOrderAsAWalkWould) {
    const Field fields[] = {
        {"few, walked", 5, 20, 60, 300, 10},
        {"just below the grid", int(OverlapGrid::kWalkBelow) - 1, 20, 60, 300, 10},
        {"sparse", 200, 20, 60, 2000, 10},
        {"crowded", 3000, 40, 250, 540, 12},
        {"mixed sizes", 1000, 1, 600, 800, 30},
        {"whole-number edges", 500, 10, 10, 100, 10},  // many rectangles touch only at an edge
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        // A fixed seed, started afresh for each field, makes a failing query come up again on the
        // next run.
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> pos(0, f.span), size(f.minSize, f.maxSize);
        const bool whole = f.minSize == f.maxSize;
        auto place = [&](float s) {
            float x = pos(rng), y = pos(rng);
            // With s = 10, x = 37.4 becomes 30, so neighbouring squares meet exactly at their
            // edges, where a rounding slip in the grid would show.
            if (whole) x = std::floor(x / s) * s, y = std::floor(y / s) * s;
            return std::pair<float, float>(x, y);
        };
        std::vector<Rect> rects;
        for (int i = 0; i < f.count; ++i) {
            const float w = size(rng), h = whole ? w : size(rng);
            auto [x, y] = place(w);
            rects.emplace_back(x, y, w, h);
        }
        OverlapGrid grid;
        grid.build(rects);
        ASSERT_EQ(grid.size(), rects.size());
        int hits = 0;
        // Queries over and beyond the field, some of them outside every rectangle.
        std::uniform_real_distribution<float> anywhere(-f.span / 4, f.span * 1.25f);
        for (int q = 0; q < 2000; ++q) {
            Rect r(anywhere(rng), anywhere(rng), f.querySize, f.querySize);
            // Puts the query on the same 10-point lattice, so that it coincides with a square or
            // just touches it.
            if (whole) r.origin = {std::floor(r.origin.x / 10) * 10, std::floor(r.origin.y / 10) * 10};
            const int expected = walk(rects, r);
            ASSERT_EQ(grid.firstOverlapping(r), expected) << "query at " << r.origin.x << ", " << r.origin.y;
            hits += expected >= 0;
        }
        // Guards against a field where every answer is -1, which a grid that finds nothing would
        // pass.
        EXPECT_GT(hits, 0);
    }
}

TEST(OverlapGrid, RectanglesItCannotPlaceAreStillAnswered) {
    std::vector<Rect> rects;
    for (int i = 0; i < 40; ++i) rects.emplace_back(float(i * 10), 0, 10, 10);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Rect odd[] = {Rect(nan, 0, 10, 10), Rect(0, 0, inf, 10), Rect(50, 0, -20, 10)};
    for (const Rect& bad : odd) {
        std::vector<Rect> withBad = rects;
        // Slot 20 held 200..210, so the query at 205 aims at the very place that the odd rectangle
        // took over. The rectangle is also used as a query itself.
        withBad[20] = bad;
        OverlapGrid grid;
        grid.build(withBad);
        for (const Rect& q : {Rect(205, 5, 1, 1), Rect(35, 2, 1, 1), Rect(-50, -50, 1, 1), bad})
            EXPECT_EQ(grid.firstOverlapping(q), walk(withBad, q));
    }
    OverlapGrid grid;
    grid.build(rects);
    EXPECT_EQ(grid.firstOverlapping(Rect(nan, nan, 1, 1)), walk(rects, Rect(nan, nan, 1, 1)));
    // Building again must forget the previous list: its first rectangle, 0..10 on both axes, would
    // otherwise answer this query with 0.
    grid.build({});
    EXPECT_EQ(grid.firstOverlapping(Rect(0, 0, 1, 1)), -1);
}

}  // namespace
