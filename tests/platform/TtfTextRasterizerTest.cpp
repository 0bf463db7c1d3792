// Real text through SDL_ttf in the shipped font: white glyphs on transparent pixels, sized by the
// font; no system font is looked for, and a missing font file is blank text after one log line.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/ResourceSource.h"
#include "platform/MediaFixtures.h"
#include "platform/sdl/TtfTextRasterizer.h"

namespace {

TEST(TtfTextRasterizerTest, RendersWhiteGlyphsSizedByTheShippedFont) {
    engine::DirectorySource resources(ZORVANE_RESOURCES);
    platform::sdl::TtfTextRasterizer text(resources);
    EXPECT_EQ(text.fontFileFor(""), engine::kTextFont);
    EXPECT_EQ(text.fontFileFor("No Such Family 12345"), engine::kTextFont);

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
    // An unknown family renders in the shipped font.
    EXPECT_EQ(text.render("x", "No Such Family 12345", 20).width, text.render("x", "", 20).width);
}

TEST(TtfTextRasterizerTest, WithoutAUsableFontTextIsBlankAfterOneLine) {
    // No file, an empty one, one that is not a font: each is told once, naming the file.
    for (const char* bytes : {static_cast<const char*>(nullptr), "", "not a font at all"}) {
        SCOPED_TRACE(bytes ? std::string("'") + bytes + "'" : "no file");
        media_test::TempDir dir;
        if (bytes) media_test::writeFile(dir.file(engine::kTextFont), bytes);
        engine::DirectorySource resources(dir.path());
        platform::sdl::TtfTextRasterizer text(resources);
        engine::Log::take();
        engine::TextBitmap a = text.render("Score", "", 20);
        engine::TextBitmap b = text.render("Score 120", "", 30);
        EXPECT_GT(a.width, 0);  // fixed metrics keep the layout
        EXPECT_TRUE(std::all_of(a.rgba.begin(), a.rgba.end(), [](uint8_t v) { return v == 0; }));
        const std::vector<std::string> lines = engine::Log::take();
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
        EXPECT_NE(lines[0].find(engine::kTextFont), std::string::npos) << lines[0];
    }
}

}  // namespace
