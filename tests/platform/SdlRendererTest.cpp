// The SDL render device under the engine's renderer, on SDL's software renderer: the bars stay
// black, the design area shows the quads in order, and textures are made and destroyed through it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <ostream>

#include "engine/DrawList.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Viewport.h"
#include "platform/MediaFixtures.h"
#include "platform/sdl/SdlRenderer.h"

using namespace engine;
using platform::sdl::SdlRenderer;

namespace {

DrawQuad quad(const Texture* t, float x, float y, float w, float h, Color4B c = Color4B(255, 255, 255, 255)) {
    DrawQuad q;
    q.texture = t;
    q.v[0] = {x, y, 0, 1, c};
    q.v[1] = {x + w, y, 1, 1, c};
    q.v[2] = {x + w, y + h, 1, 0, c};
    q.v[3] = {x, y + h, 0, 0, c};
    return q;
}

TEST(SdlRendererTest, DrawsTheListLetterboxedWithBlackBars) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* sw = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sw, nullptr);
    {
        auto a = Texture::createWithPixels(2, 2, media_test::solid(2, 2, 0, 0, 255), "a");
        auto b = Texture::createWithPixels(2, 2, media_test::solid(2, 2, 0, 255, 0), "b");
        DrawList list;
        list.add(quad(a, 0, 0, 10, 10));
        list.add(quad(b, 0, 10, 10, 10));
        list.add(quad(nullptr, 0, 0, 50, 100, Color4B(255, 0, 0, 255)));  // a solid quad over the rest
        list.add(quad(b, 0, 90, 10, 10));
        list.add(quad(a, 40, 0, 10, 10));

        SdlRenderer device(sw);
        EXPECT_EQ(device.outputSize(), Size(200, 100));
        Renderer renderer(device);
        renderer.render(list, Viewport::fit(device.outputSize(), Size(50, 100)));  // centred at x 75..125
        EXPECT_EQ(renderer.lastDrawCalls(), 5);

        std::vector<uint8_t> px(200 * 100 * 4);
        ASSERT_EQ(SDL_RenderReadPixels(sw, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), 200 * 4), 0);
        auto at = [&](int x, int y) {
            const uint8_t* p = &px[(size_t(y) * 200 + size_t(x)) * 4];
            return std::vector<int>{p[0], p[1], p[2]};
        };
        EXPECT_EQ(at(10, 50), (std::vector<int>{0, 0, 0}));     // left bar
        EXPECT_EQ(at(190, 50), (std::vector<int>{0, 0, 0}));    // right bar
        EXPECT_EQ(at(100, 50), (std::vector<int>{255, 0, 0}));  // the solid quad
        EXPECT_EQ(at(77, 2), (std::vector<int>{0, 255, 0}));    // y up: design 90..100 is the top row
        EXPECT_EQ(at(122, 97), (std::vector<int>{0, 0, 255}));  // the last quad, bottom right

        // The renderer's uploads are the device's textures; released ones draw nothing.
        for (int i = 0; i < 200; ++i) renderer.render(DrawList(), Viewport::fit(device.outputSize(), Size(50, 100)));
        EXPECT_EQ(renderer.uploadedTextures(), 0u);
        const RenderVertex v[3] = {{0, 0, 0, 0, {}}, {10, 0, 1, 0, {}}, {0, 10, 0, 1, {}}};
        const uint16_t idx[3] = {0, 1, 2};
        device.drawTriangles(1, v, 3, idx, 3);  // handle 1 was released: no crash, no draw
    }
    SDL_DestroyRenderer(sw);
    SDL_FreeSurface(surface);
}

}  // namespace

// The blit path as the window has it: SDL's software renderer on a surface of the window's format,
// the device copying rectangles from textures in that format, the engine's renderer as the window
// sets it up; the pixels read back.
namespace {

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class BlitCanvas {
public:
    BlitCanvas(int w, int h, Uint32 format = SDL_PIXELFORMAT_RGB888)
        : w_(w), h_(h), surface_(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)),
          sw_(surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr),
          device_(sw_, true, surface_ ? surface_->format->format : format, surface_), renderer_(device_) {}
    ~BlitCanvas() {
        SDL_DestroyRenderer(sw_);
        SDL_FreeSurface(surface_);
    }
    bool ok() const { return sw_ != nullptr; }
    Renderer& renderer() { return renderer_; }
    // One frame of the list with the design `design` fitted to the canvas; the picture read back.
    void draw(const DrawList& list, Size design) {
        renderer_.render(list, Viewport::fit(Size(float(w_), float(h_)), design));
        px_.assign(size_t(w_) * size_t(h_) * 4, 0);
        SDL_RenderReadPixels(sw_, nullptr, SDL_PIXELFORMAT_RGBA32, px_.data(), w_ * 4);
    }
    // Pixels from the top-left, y down.
    Rgba at(int x, int y) const {
        const uint8_t* p = &px_[(size_t(y) * size_t(w_) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    const std::vector<uint8_t>& pixels() const { return px_; }

private:
    int w_, h_;
    SDL_Surface* surface_;
    SDL_Renderer* sw_;
    SdlRenderer device_;
    Renderer renderer_;
    std::vector<uint8_t> px_;
};

// A picture in one colour with a transparent frame `border` texels wide.
Ref<Texture> framed(int w, int h, int border, Color4B c, const std::string& key) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 0);
    for (int y = border; y < h - border; ++y)
        for (int x = border; x < w - border; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return Texture::createWithPixels(w, h, std::move(px), key);
}

const Color4B kWhite(255, 255, 255, 255);

// The fades are untextured rectangles: blended over what lies below, never painted opaque; and on a
// window without an alpha channel (RGB888, as X gives) a sprite's transparent texels show what lies
// below instead of black.
TEST(BlitPathTest, TranslucentFillsAndTransparentTexelsShowWhatLiesBelow) {
    BlitCanvas c(100, 100);
    ASSERT_TRUE(c.ok());
    auto red = Texture::createWithPixels(4, 4, media_test::solid(4, 4, 255, 0, 0), "red");
    auto sprite = framed(20, 20, 5, Color4B(0, 0, 255, 255), "sprite");
    DrawList list;
    list.add(quad(red, 0, 0, 100, 100));
    list.add(quad(sprite, 56, 40, 20, 20));
    list.add(quad(sprite, 20, 40, 20, 20));
    list.add(quad(nullptr, 0, 0, 50, 100, Color4B(0, 0, 0, 128)));  // a fade over the left half
    c.draw(list, Size(100, 100));
    EXPECT_EQ(c.at(75, 10), (Rgba{255, 0, 0, 255}));     // no fade on the right
    EXPECT_NEAR(c.at(25, 10).r, 127, 2) << c.at(25, 10);  // half faded, not black
    EXPECT_EQ(c.at(65, 50), (Rgba{0, 0, 255, 255}));     // a sprite's inside
    EXPECT_EQ(c.at(58, 50), (Rgba{255, 0, 0, 255}));     // its transparent frame
    EXPECT_NEAR(c.at(22, 50).r, 127, 2) << c.at(22, 50);  // and another's, under the fade
}

// A hit flash tints one sprite of the shared atlas for its own copy only: the next sprite of the
// atlas, in the same frame and the next, has its own colours.
TEST(BlitPathTest, AHitFlashsTintStaysOnItsOwnSprite) {
    BlitCanvas c(100, 100);
    ASSERT_TRUE(c.ok());
    auto atlas = Texture::createWithPixels(8, 8, media_test::solid(8, 8, 255, 255, 255), "atlas");
    DrawList flashed;
    flashed.add(quad(atlas, 0, 0, 40, 40, Color4B(255, 0, 0, 255)));
    flashed.add(quad(atlas, 50, 0, 40, 40));
    c.draw(flashed, Size(100, 100));
    EXPECT_EQ(c.at(20, 80), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(c.at(70, 80), (Rgba{255, 255, 255, 255})) << "the sprite after the flashed one";
    DrawList plain;
    plain.add(quad(atlas, 0, 0, 40, 40));
    c.draw(plain, Size(100, 100));
    EXPECT_EQ(c.at(20, 80), (Rgba{255, 255, 255, 255})) << "the next frame";
}

// A picture of pattern `seed`: every texel its own colour, opaque where `opaque` says.
Ref<Texture> patterned(int w, int h, int seed, const std::function<int(int, int)>& alpha, const std::string& key) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(x * 7 + seed), p[1] = uint8_t(y * 5 + seed * 3), p[2] = uint8_t((x ^ y) * 11), p[3] = uint8_t(alpha(x, y));
        }
    return Texture::createWithPixels(w, h, std::move(px), key);
}

// Blobs near tile corners and at the right and bottom edges of a picture whose size is no multiple
// of the tiles: little of it holds pixels, so the window keeps it packed.
int blobs(int x, int y) {
    auto in = [&](int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
    return in(3, 3, 14, 14) || in(60, 2, 72, 12) || in(34, 30, 46, 40) || in(140, 2, 150, 12) || in(100, 80, 113, 90)
               ? 255
           : in(20, 33, 26, 40) ? 120
                                : 0;
}

// A packed picture is drawn as its pixels unpacked would be: the very pixels where its texels are
// copied whole, and at fractional scales nothing where it has no texels near, so no tile shows the
// texels packed beside it and nothing lands outside the picture.
TEST(BlitPathTest, PackedTilesShowOnlyTheirOwnTexels) {
    auto sparse = patterned(150, 90, 1, blobs, "sparse");
    struct Placed {
        float x, y, w, h;
    };
    const Placed places[] = {{10.5f, 20.25f, 150, 90}, {0, 120, 75, 45}};  // the second smaller than its texels
    // Whether a texel holds pixels within `reach` texels of where the design point falls.
    auto near = [&](float dx, float dy, float reach) {
        for (const Placed& p : places) {
            const float tx = (dx - p.x) / p.w * 150, ty = (p.y + p.h - dy) / p.h * 90;
            for (int y = int(std::floor(ty - reach)); y <= int(std::ceil(ty + reach)); ++y)
                for (int x = int(std::floor(tx - reach)); x <= int(std::ceil(tx + reach)); ++x)
                    if (x >= 0 && x < 150 && y >= 0 && y < 90 && blobs(x, y)) return true;
        }
        return false;
    };
    for (const float scale : {1.f, 2.f, 1.5f, 1.37f}) {
        SCOPED_TRACE(scale);
        const int side = int(std::lround(200 * scale));
        DrawList list;
        for (const Placed& p : places) list.add(quad(sparse, p.x, p.y, p.w, p.h));
        BlitCanvas packed(side, side), whole(side, side);
        ASSERT_TRUE(packed.ok() && whole.ok());
        whole.renderer().setReleasesPixels(false);  // keeps pictures whole
        packed.draw(list, Size(200, 200));
        whole.draw(list, Size(200, 200));
        if (scale == std::floor(scale)) {
            EXPECT_EQ(packed.pixels(), whole.pixels());
            continue;
        }
        int strays = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                strays += !near((float(x) + 0.5f) / scale, 200 - (float(y) + 0.5f) / scale, 4) &&
                          !(packed.at(x, y) == Rgba{0, 0, 0, 255});
        EXPECT_EQ(strays, 0) << "pixels drawn where the picture has none";
    }
    // The blob at the right edge, in a tile narrower than the others, is there.
    BlitCanvas packed(200, 200);
    DrawList list;
    list.add(quad(sparse, 0, 0, 150, 90));
    packed.draw(list, Size(200, 200));
    EXPECT_EQ(packed.at(149, 115), (Rgba{(149 * 7 + 1) & 255, 5 * 5 + 3, ((149 ^ 5) * 11) & 255, 255}));
}

// The parts of a picture cut where its opaque and translucent tiles meet close up at every scale:
// at 1.37 no row or column of what lies below shows between them.
TEST(BlitPathTest, PartsOfAPictureMeetWithoutASeamAtFractionalScales) {
    std::vector<uint8_t> px(64 * 64 * 4, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x < 32) != (y < 32)) px[(size_t(y) * 64 + size_t(x)) * 4 + 3] = 200;
    auto quarters = Texture::createWithPixels(64, 64, std::move(px), "quarters");
    for (const float scale : {1.37f, 1.5f, 2.21f}) {
        SCOPED_TRACE(scale);
        const int side = int(std::lround(100 * scale));
        BlitCanvas c(side, side);
        DrawList list;
        list.add(quad(quarters, 10.3f, 20.6f, 64, 64));
        c.draw(list, Size(100, 100));
        const float x0 = 10.3f * scale, x1 = (10.3f + 64) * scale, y0 = (100 - 84.6f) * scale, y1 = (100 - 20.6f) * scale;
        int dark = 0;
        for (int y = int(y0) + 2; y < int(y1) - 1; ++y)
            for (int x = int(x0) + 2; x < int(x1) - 1; ++x) dark += c.at(x, y).r < 190;
        EXPECT_EQ(dark, 0) << "pixels of the black below between the parts";
    }
}

// An opaque picture's copy is its texels, each repeated at whole scales, cut to the design area
// and nothing beyond it, on a window with an alpha channel and on one without.
TEST(BlitPathTest, AnOpaquePicturesCopyIsItsTexelsWithinTheDesignArea) {
    auto back = patterned(60, 40, 4, [](int, int) { return 255; }, "back");
    DrawList list;
    list.add(quad(back, -7, 70, 60, 40));  // over the left and top edges
    list.add(quad(back, 51, 3, 60, 40));   // over the right edge
    auto texel = [](int x, int y) { return Rgba{(x * 7 + 4) & 255, (y * 5 + 12) & 255, ((x ^ y) * 11) & 255, 255}; };
    for (const Uint32 format : {Uint32(SDL_PIXELFORMAT_RGB888), Uint32(SDL_PIXELFORMAT_ARGB8888)})
        for (const int k : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << SDL_GetPixelFormatName(format) << " at " << k);
            BlitCanvas c(120 * k, 100 * k, format);  // the design 100 x 100 between bars 10 wide
            ASSERT_TRUE(c.ok());
            c.draw(list, Size(100, 100));
            int wrong = 0;
            for (int y = 0; y < 100 * k; ++y)
                for (int x = 0; x < 120 * k; ++x) {
                    const int dx = x / k - 10, dy = y / k;  // design pixels from the top-left
                    Rgba want{0, 0, 0, 255};
                    if (dx >= 0 && dx < 100 && dx + 7 < 60 && dy + 10 < 40) want = texel(dx + 7, dy + 10);
                    if (dx >= 51 && dx < 100 && dy >= 57 && dy < 97) want = texel(dx - 51, dy - 57);
                    wrong += !(c.at(x, y) == want);
                }
            EXPECT_EQ(wrong, 0);
        }
}

// At a whole scale of 2 or more each texel is repeated, as the design-size frame enlarged pixel
// for pixel would be: sprites, their blending and packed pictures alike.
TEST(BlitPathTest, AtTwiceTheDesignEachPixelIsTheDesignSizesRepeated) {
    auto back = patterned(100, 100, 5, [](int, int) { return 255; }, "back");
    auto sprite = patterned(30, 20, 9, [](int x, int y) { return (x + y) % 3 ? 255 : 90; }, "sprite");
    auto sparse = patterned(150, 90, 1, blobs, "sparse");
    DrawList list;
    list.add(quad(sparse, 7, 40, 150, 90));
    list.add(quad(sprite, 31, 12, 30, 20));
    list.add(quad(sprite, 60, 50, 30, 20, Color4B(255, 120, 120, 200)));  // a tinted, faded copy
    BlitCanvas one(100, 100);
    ASSERT_TRUE(one.ok());
    one.draw(list, Size(100, 100));
    for (const int k : {2, 3}) {
        SCOPED_TRACE(k);
        BlitCanvas big(100 * k, 100 * k);
        big.draw(list, Size(100, 100));
        int differ = 0;
        for (int y = 0; y < 100 * k; ++y)
            for (int x = 0; x < 100 * k; ++x) differ += !(big.at(x, y) == one.at(x / k, y / k));
        EXPECT_EQ(differ, 0);
    }
}

// The frame's clearing: what no opaque copy hides is cleared to black, what one hides is drawn once
// in order, the bars stay black.
TEST(BlitPathTest, OnlyWhatOpaqueCopiesHideGoesUncleared) {
    BlitCanvas c(200, 100);  // the design 50 x 100 between bars 75 wide
    ASSERT_TRUE(c.ok());
    auto red = Texture::createWithPixels(4, 4, media_test::solid(4, 4, 255, 0, 0), "red");
    auto blue = Texture::createWithPixels(4, 4, media_test::solid(4, 4, 0, 0, 255), "blue");
    const Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};
    const Size design(50, 100);
    struct Frame {
        std::vector<DrawQuad> quads;
        Rgba left, right;  // at design x 10 and 40
    };
    const Frame frames[] = {
        {{quad(red, -5, -5, 60, 110)}, kRed, kRed},
        {{quad(blue, 0, 0, 25, 100)}, kBlue, kBlack},  // the right half cleared, not left red
        {{quad(red, 0, 0, 50, 100), quad(blue, 25, 0, 25, 100)}, kRed, kBlue},
        {{quad(blue, 25, 0, 25, 100), quad(red, 0, 0, 50, 100)}, kRed, kRed},
        {{quad(red, 0, 0, 50, 100), quad(blue, 0, 0, 25, 100, Color4B(255, 255, 255, 0))}, kRed, kRed},
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        DrawList list;
        for (const DrawQuad& q : frames[i].quads) list.add(q);
        c.draw(list, design);
        EXPECT_EQ(c.at(85, 50), frames[i].left);
        EXPECT_EQ(c.at(115, 50), frames[i].right);
        EXPECT_EQ(c.at(10, 50), kBlack);
        EXPECT_EQ(c.at(190, 50), kBlack);
    }
}

}  // namespace
