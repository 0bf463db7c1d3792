// Labels: a digit strip draws one cell per character from the strip's top-left (skipping, but
// spacing, characters it lacks); text labels size to their bitmap or sit aligned in their box.
#include <gtest/gtest.h>

#include "engine/DrawList.h"
#include "engine/Label.h"
#include "engine/Stage.h"
#include "engine/Texture.h"
#include "platform/MediaFixtures.h"
#include "platform/headless/HeadlessHost.h"

using namespace engine;
using media_test::TempDir;

namespace {

// Fixed text metrics: 0.6 x size per character, ceil(1.2 x size) per line.
struct LabelTest : media_test::HostTest {};

TEST_F(LabelTest, DigitLabelSizeAndCells) {
    // Ten 4x10 cells in a 40x20 strip (the lower half unused).
    Texture* strip = host->stage().getTextureCache().addTexture(
        Texture::createWithPixels(40, 20, media_test::solid(40, 20, 255, 255, 255), "digits.png"));
    auto label = DigitLabel::create("1a9", "digits.png", 4, 10, '0');
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getContentSize(), Size(12, 10));
    EXPECT_EQ(label->getImageFile(), "digits.png");

    DrawList list;
    label->draw(list, Affine::identity(), 1.f);
    ASSERT_EQ(list.size(), 2u);  // 'a' is not in the strip: no quad, but its cell stays empty
    struct Cell {
        float x0, u0;
    };
    const Cell cells[] = {{0, 4.f / 40}, {8, 36.f / 40}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const DrawQuad& q = list.quads()[size_t(i)];
        EXPECT_EQ(q.texture, strip);
        EXPECT_FLOAT_EQ(q.v[0].x, cells[i].x0);
        EXPECT_FLOAT_EQ(q.v[1].x, cells[i].x0 + 4);
        EXPECT_FLOAT_EQ(q.v[0].y, 0);
        EXPECT_FLOAT_EQ(q.v[3].y, 10);
        EXPECT_FLOAT_EQ(q.v[0].u, cells[i].u0);
        EXPECT_FLOAT_EQ(q.v[1].u, cells[i].u0 + 4.f / 40);
        EXPECT_FLOAT_EQ(q.v[3].v, 0);          // top row of the strip
        EXPECT_FLOAT_EQ(q.v[0].v, 10.f / 20);  // one cell down
    }

    label->setString("12345");
    EXPECT_EQ(label->getString(), "12345");
    EXPECT_EQ(label->getContentSize(), Size(20, 10));
}

TEST_F(LabelTest, DigitLabelOverMissingStripShowsPlaceholderCells) {
    auto label = DigitLabel::create("42", "nowhere/digits.png", 8, 12, '0');
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getContentSize(), Size(16, 12));
    EXPECT_EQ(media_test::logLinesNaming("'nowhere/digits.png'"), 1);
    DrawList list;
    label->draw(list, Affine::identity(), 1.f);
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(LabelTest, TextLabelSizesToItsBitmapOrAlignsInItsBox) {
    auto plain = TextLabel::create("abc", "", 10);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getContentSize(), Size(18, 12));

    struct Case {
        TextHAlign h;
        TextVAlign v;
        float x0, y0;
    };
    const Case cases[] = {
        {TextHAlign::Left, TextVAlign::Bottom, 0, 0},
        {TextHAlign::Right, TextVAlign::Top, 82, 38},
        {TextHAlign::Center, TextVAlign::Center, 41, 19},
    };
    for (const Case& c : cases) {
        auto label = TextLabel::create("abc", "", 10, Size(100, 50), c.h, c.v);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->getContentSize(), Size(100, 50));
        label->setTextColor(Color3B(200, 100, 0));
        DrawList list;
        label->draw(list, Affine::identity(), 0.5f);
        ASSERT_EQ(list.size(), 1u);
        const DrawQuad& q = list.quads()[0];
        EXPECT_FLOAT_EQ(q.v[0].x, c.x0);
        EXPECT_FLOAT_EQ(q.v[0].y, c.y0);
        EXPECT_FLOAT_EQ(q.v[2].x, c.x0 + 18);
        EXPECT_FLOAT_EQ(q.v[2].y, c.y0 + 12);
        EXPECT_EQ(q.v[0].color, Color4B(200, 100, 0, 128));
    }

    plain->setString("abcdef");
    EXPECT_EQ(plain->getString(), "abcdef");
    EXPECT_EQ(plain->getContentSize(), Size(36, 12));
}

// On an output of two pixels per point, text is rasterised at twice the size and keeps its size
// in points, so it is sharp rather than magnified.
TEST(LabelScaleTest, TextIsRasterisedAtTheOutputResolution) {
    TempDir res;
    platform::headless::HeadlessConfig c;
    c.resources = res.path();
    c.realText = false;
    c.frameWidth = 1080;
    c.frameHeight = 1920;
    platform::headless::HeadlessHost host(c);
    host.stage().setView(host.createView("Zorvane"));
    ASSERT_FLOAT_EQ(host.stage().getContentScale(), 2.f);
    auto label = TextLabel::create("ab", "", 20);
    EXPECT_EQ(label->getContentSize(), Size(24, 24));  // as at one pixel per point
    DrawList list;
    label->draw(list, Affine::identity(), 1.f);
    ASSERT_EQ(list.size(), 1u);
    const Texture* t = list.quads()[0].texture;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getWidth(), 48);
    EXPECT_EQ(t->getHeight(), 48);
    EXPECT_FLOAT_EQ(list.quads()[0].v[2].x - list.quads()[0].v[0].x, 24.f);
}

}  // namespace
