// Sprites: the untrimmed content size, the trimmed quad placed by the offset, texture coordinates
// that show plain and rotated frames upright, the colour and opacity, and placeholders.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/DrawList.h"
#include "engine/FrameCache.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Texture.h"
#include "platform/MediaFixtures.h"
#include "platform/headless/HeadlessHost.h"

using namespace engine;
using media_test::TempDir;

namespace {

// Makes small pictures in memory whose pixels encode their own position, wraps regions of them in
// sprite frames, and checks the resulting sprites through the quads they add to a DrawList. Cases
// about geometry call draw directly with a chosen transform, while the colour and batch cases go
// through visit so that a parent or children take part. The fixture's base supplies the host,
// whose stage owns the caches, and the resource directory that picture files are written to.
struct SpriteTest : media_test::HostTest {};

// A sprite picture of w x h whose every pixel has its own colour (y down).
std::array<uint8_t, 4> spritePixel(int x, int y) { return {uint8_t(40 * x + 5), uint8_t(50 * y + 7), 100, 255}; }

// A 32x32 atlas with the w x h picture at (ax, ay), stored turned 90 degrees clockwise when rotated.
Ref<Texture> atlasWith(int w, int h, int ax, int ay, bool rotated) {
    // The background is all zeros while each picture pixel has alpha 255, so a lookup that misses
    // the picture cannot match by accident.
    std::vector<uint8_t> px = media_test::solid(32, 32, 0, 0, 0, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Turned clockwise, the block is h wide and w tall, and the picture's top row becomes
            // its right column. With h = 4 at (20, 3), pixel (0, 0) goes to (23, 3) and pixel (5,
            // 0) to (23, 8). Nothing is clipped here, so the caller must choose a place where the
            // turned block still fits in 32x32.
            int tx = rotated ? ax + (h - 1 - y) : ax + x;
            int ty = rotated ? ay + x : ay + y;
            auto c = spritePixel(x, y);
            // Rows are stored one after another at four bytes a pixel: (23, 3) starts at byte (3 *
            // 32 + 23) * 4 = 476.
            std::copy(c.begin(), c.end(), px.begin() + (size_t(ty) * 32 + size_t(tx)) * 4);
        }
    }
    // The batch test finds this texture in the cache by the same key, so the two names must stay
    // equal.
    return Texture::createWithPixels(32, 32, std::move(px), "atlas.png");
}

TEST_F(SpriteTest, TrimmedFrameKeepsOriginalSizeAndPlacesQuadByOffset) {
    Ref<Texture> tex = atlasWith(8, 6, 10, 0, false);
    auto frame = SpriteFrame::create(tex, Rect(10, 0, 8, 6), false, Vec2(1, -2), Size(12, 12), "trim.png");
    auto sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_TRUE(sprite);
    // Layout works with the untrimmed 12x12, not with the 8x6 that is left in the atlas.
    EXPECT_EQ(sprite->getContentSize(), Size(12, 12));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(sprite->getFrameName(), "trim.png");

    DrawList list;
    Affine move;
    move.tx = 100;
    move.ty = 200;
    // The transform only moves, and the corners expected below hold no shift for the anchor: draw
    // works from the lower left corner of the untrimmed box. The left edge is 100 + 6 + 1 - 4 =
    // 103 and the bottom edge 200 + 6 - 2 - 3 = 201.
    sprite->draw(list, move, 1.f);
    ASSERT_EQ(list.size(), 1u);
    const DrawQuad& q = list.quads()[0];
    EXPECT_EQ(q.texture, tex.get());
    // Centre of the kept 8x6 is the original's centre (6, 6) moved by (1, -2): x 3..11, y 1..7.
    const float want[4][2] = {{103, 201}, {111, 201}, {111, 207}, {103, 207}};
    // Corners run from bottom left to bottom right, top right and top left, with y up. The texture
    // test below weights its corners in this same order.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.v[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(q.v[i].y, want[i][1]) << i;
    }
}

// Samples the atlas at the texture coordinates the quad gives each sprite pixel: a correct mapping
// shows the sprite upright whether the atlas stores it plain or turned.
TEST_F(SpriteTest, TextureCoordinatesShowPlainAndRotatedFramesUpright) {
    // Unequal sides make a mix-up of width and height visible.
    const int w = 6, h = 4;
    for (bool rotated : {false, true}) {
        SCOPED_TRACE(rotated ? "rotated" : "plain");
        Ref<Texture> tex = atlasWith(w, h, 20, 3, rotated);
        // The rectangle gives the upright size even for a turned frame: 6x4 here, although the
        // atlas block then covers 4 columns and 6 rows.
        auto frame = SpriteFrame::create(tex, Rect(20, 3, w, h), rotated, Vec2(), Size(w, h), "f");
        auto sprite = Sprite::createWithSpriteFrame(frame);
        DrawList list;
        sprite->draw(list, Affine::identity(), 1.f);
        ASSERT_EQ(list.size(), 1u);
        const DrawVertex* v = list.quads()[0].v;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Pixel centre in node space (y up), as fractions across the quad.
                float s = (x + 0.5f) / w, t = (h - y - 0.5f) / h;
                // Blends the four corners by their nearness to the point. Pixel (0, 0) has s =
                // 0.083 and t = 0.875, so the top left corner v[3] weighs most, about 0.80.
                float u = (1 - s) * (1 - t) * v[0].u + s * (1 - t) * v[1].u + s * t * v[2].u + (1 - s) * t * v[3].u;
                float vv = (1 - s) * (1 - t) * v[0].v + s * (1 - t) * v[1].v + s * t * v[2].v + (1 - s) * t * v[3].v;
                // Scaling by 32 turns a coordinate into a texel index. Sampling at pixel centres
                // stays half a texel away from the borders, so small float errors do not pick a
                // neighbour. Pixel (0, 0) must land on (20, 3) when plain and on (23, 3) when
                // rotated.
                const uint8_t* got = media_test::pixelAt(*tex, int(std::floor(u * 32)), int(std::floor(vv * 32)));
                auto want = spritePixel(x, y);
                ASSERT_EQ((std::array<uint8_t, 4>{got[0], got[1], got[2], got[3]}), want) << x << "," << y;
            }
        }
    }
}

TEST_F(SpriteTest, ColourAndOpacityMultiplyDownTheTree) {
    auto sprite = Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(Texture::createWithPixels(2, 2, media_test::solid(2, 2, 255, 255, 255), "w")));
    sprite->setColor(Color3B(10, 20, 30));
    sprite->setOpacity(128);
    auto parent = Node::create();
    parent->setOpacity(128);
    parent->addChild(sprite);
    DrawList list;
    // The visit starts at the parent, since drawing the sprite alone would leave the parent's
    // opacity out.
    parent->visit(list, Affine::identity(), 1.f);
    ASSERT_EQ(list.size(), 1u);
    const Color4B& c = list.quads()[0].v[2].color;
    // Opacity reaches only the alpha; the colour is not premultiplied by it.
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 20);
    EXPECT_EQ(c.b, 30);
    // 128 * 128 / 255 is about 64.25, and the tolerance accepts either way of rounding.
    EXPECT_NEAR(c.a, 64, 1);
}

TEST_F(SpriteTest, MissingPictureOrFrameGivesPlaceholderSprite) {
    for (bool byFrame : {false, true}) {
        const char* name = byFrame ? "no_such_frame.png" : "no_such_file.png";
        SCOPED_TRACE(name);
        auto sprite = byFrame ? Sprite::createWithSpriteFrameName(name) : Sprite::create(name);
        ASSERT_TRUE(sprite);
        ASSERT_NE(sprite->getTexture(), nullptr);
        EXPECT_TRUE(sprite->getTexture()->isPlaceholder());
        EXPECT_EQ(sprite->getContentSize(), Size(32, 32));
        // The requested name survives the failed lookup, so a placeholder can still be traced to
        // what was asked for.
        EXPECT_EQ(sprite->getSourceName(), name);
        EXPECT_EQ(sprite->getFrameName(), name);
        EXPECT_EQ(media_test::logLinesNaming(std::string("'") + name + "'"), 1);
        DrawList list;
        sprite->draw(list, Affine::identity(), 1.f);
        EXPECT_EQ(list.size(), 1u);  // the checker shows on screen
    }
}

TEST_F(SpriteTest, ImageFileAndNamedFrameAndFrameChange) {
    ASSERT_TRUE(media_test::writePng(res.file("ship.png"), 5, 7, media_test::solid(5, 7, 1, 2, 3)));
    auto ship = Sprite::create("ship.png");
    ASSERT_TRUE(ship);
    EXPECT_FALSE(ship->getTexture()->isPlaceholder());
    EXPECT_EQ(ship->getContentSize(), Size(5, 7));
    EXPECT_EQ(ship->getSourceName(), "ship.png");

    Ref<Texture> tex = atlasWith(4, 4, 0, 0, false);
    auto a = SpriteFrame::create(tex, Rect(0, 0, 4, 4), false, Vec2(), Size(10, 12), "a.png");
    auto b = SpriteFrame::create(tex, Rect(4, 0, 4, 4), false, Vec2(), Size(20, 22), "b.png");
    host->stage().getFrameCache().removeAll();
    // Only a.png is registered by name; the frame b is handed to the sprite directly further down.
    ASSERT_TRUE(host->stage().getFrameCache().addSpriteFramesWithData(
        "<plist><dict><key>frames</key><dict><key>a.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string>"
        "<key>sourceSize</key><string>{10,12}</string></dict></dict></dict></plist>",
        tex));
    auto named = Sprite::createWithSpriteFrameName("a.png");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->getContentSize(), Size(10, 12));
    EXPECT_FALSE(named->getTexture()->isPlaceholder());
    named->setSpriteFrame(b);
    EXPECT_EQ(named->getContentSize(), Size(20, 22));
    EXPECT_EQ(named->getFrameName(), "b.png");
    // The source name stays with what the sprite was created from, while the frame name follows
    // the current frame.
    EXPECT_EQ(named->getSourceName(), "a.png");
}

TEST_F(SpriteTest, BatchNodeDrawsItsSpritesAndLogsTheFirstStranger) {
    Ref<Texture> tex = atlasWith(4, 4, 0, 0, false);
    // The batch looks its picture up by key, so the texture has to be in the cache before the
    // batch is created.
    host->stage().getTextureCache().addTexture(tex);
    auto batch = BatchNode::create("atlas.png", 4);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->getTexture(), tex.get());
    batch->addChild(Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(tex)));
    batch->addChild(Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(tex)), 1);
    EXPECT_EQ(media_test::logLinesNaming("batch"), 0);
    batch->addChild(Sprite::create("other.png"), 0, 7);
    EXPECT_EQ(media_test::logLinesNaming("batch"), 1);
    // One line per batch: a missing frame makes every sprite of it a stranger (each bullet).
    batch->addChild(Sprite::create("other.png"), 0, 8);
    // Each count covers only lines logged since the previous check, so zero means that the second
    // stranger was silent.
    EXPECT_EQ(media_test::logLinesNaming("batch"), 0);
    DrawList list;
    batch->visit(list, Affine::identity(), 1.f);
    // Strangers are reported but still drawn: two sprites of the batch's own texture plus two
    // others.
    EXPECT_EQ(list.size(), 4u);
}

}  // namespace
