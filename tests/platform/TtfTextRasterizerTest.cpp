// Real text through SDL_ttf and fontconfig: white glyphs on transparent pixels, sized by the font.
#include <gtest/gtest.h>

#include "platform/sdl/TtfTextRasterizer.h"

namespace {

TEST(TtfTextRasterizerTest, RendersWhiteGlyphsSizedByTheFont) {
    platform::sdl::TtfTextRasterizer text;
    ASSERT_FALSE(text.fontFileFor("").empty()) << "no system sans font";

    engine::TextBitmap small = text.render("Score 120", "", 20);
    engine::TextBitmap big = text.render("Score 120", "", 40);
    ASSERT_GT(small.width, 0);
    ASSERT_EQ(small.rgba.size(), size_t(small.width) * size_t(small.height) * 4);
    EXPECT_GT(big.width, small.width * 3 / 2);
    EXPECT_GT(big.height, small.height * 3 / 2);

    size_t inked = 0;
    for (size_t i = 0; i < small.rgba.size(); i += 4) {
        if (small.rgba[i + 3] == 0) continue;
        ++inked;
        EXPECT_EQ(small.rgba[i], 255);
        EXPECT_EQ(small.rgba[i + 1], 255);
        EXPECT_EQ(small.rgba[i + 2], 255);
    }
    EXPECT_GT(inked, 20u);

    engine::TextBitmap twoLines = text.render("one\ntwo", "", 20);
    EXPECT_GT(twoLines.height, small.height * 3 / 2);
    engine::TextBitmap empty = text.render("", "", 20);
    EXPECT_EQ(empty.width, 0);
    // An unknown family still renders in some font.
    EXPECT_GT(text.render("x", "No Such Family 12345", 20).width, 0);
}

}  // namespace
