// The viewport: where the design area sits in an output (letterbox), how pixels and window units
// map to design points and back, the layout frame of landscape outputs, the text scale.
#include <gtest/gtest.h>

#include "engine/Viewport.h"

using namespace engine;

namespace {

TEST(Viewport, LetterboxKeepsTheDesignAspect) {
    struct Case {
        Size output;
        Rect area;
    } cases[] = {
        {{540, 960}, {0, 0, 540, 960}},         {{1080, 1920}, {0, 0, 1080, 1920}},
        {{1920, 1080}, {656, 0, 607.5f, 1080}},  // wide: bars left and right
        {{540, 1200}, {0, 120, 540, 960}},       // tall: bars top and bottom
        {{541, 960}, {0, 0, 540, 960}},          // an odd pixel: the bar is whole pixels, at the left
    };
    for (const Case& c : cases) {
        const Viewport v = Viewport::fit(c.output, Size(540, 960));
        EXPECT_EQ(v.getArea(), c.area) << c.output.width << "x" << c.output.height;
        EXPECT_FLOAT_EQ(v.getScale(), c.area.size.width / 540) << c.output.width << "x" << c.output.height;
    }
    EXPECT_TRUE(Viewport::fit(Size(0, 0), Size(540, 960)).isEmpty());
    EXPECT_TRUE(Viewport::fit(Size(100, 100), Size(0, 960)).isEmpty());
}

TEST(Viewport, PixelsAndWindowUnitsMapToDesignPointsAndBack) {
    // A high-DPI window: 400 x 400 window units, 800 x 800 pixels, design 50 x 100 centred.
    const Viewport v = Viewport::fit(Size(800, 800), Size(50, 100), Size(400, 400));
    EXPECT_FLOAT_EQ(v.getScale(), 8);
    EXPECT_EQ(v.toDesign({200, 800}), Vec2(0, 0));  // bottom-left corner of the design area
    EXPECT_EQ(v.toDesign({600, 0}), Vec2(50, 100));
    EXPECT_EQ(v.windowToDesign({100, 400}), Vec2(0, 0));
    EXPECT_EQ(v.windowToDesign({200, 200}), Vec2(25, 50));
    for (Vec2 p : {Vec2(0, 0), Vec2(12.5f, 99), Vec2(50, 100)}) {
        const Vec2 back = v.toDesign(v.toPixels(p));
        EXPECT_FLOAT_EQ(back.x, p.x);
        EXPECT_FLOAT_EQ(back.y, p.y);
    }
    EXPECT_FLOAT_EQ(v.getContentScale(), 4);  // text above 4x would only cost memory
    EXPECT_FLOAT_EQ(Viewport::fit(Size(270, 480), Size(540, 960)).getContentScale(), 1);
}

TEST(Viewport, LandscapeOutputsLayOutForTheirPortraitArea) {
    EXPECT_EQ(Viewport::layoutFrame(Size(1080, 1920)), Size(1080, 1920));
    EXPECT_EQ(Viewport::layoutFrame(Size(1920, 1080)), Size(607.5f, 1080));
    EXPECT_EQ(fixedWidthDesignSize(Viewport::layoutFrame(Size(1920, 1080)), kDesignWidth),
              Size(kDesignWidth, kDesignHeight));
}

}  // namespace
