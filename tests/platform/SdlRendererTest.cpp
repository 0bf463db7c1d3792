// The draw-list renderer on SDL's software renderer: letterboxing and one geometry call per run of
// one texture, each texture uploaded once.
#include <gtest/gtest.h>

#include "engine/DrawList.h"
#include "engine/Texture.h"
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

TEST(SdlRendererTest, LetterboxKeepsTheDesignAspect) {
    struct Case {
        int w, h;
        SDL_FRect want;
    };
    const Case cases[] = {
        {540, 960, {0, 0, 540, 960}},
        {1080, 1920, {0, 0, 1080, 1920}},
        {1920, 1080, {656, 0, 607.5f, 1080}},  // wide window: bars left and right
        {540, 1200, {0, 120, 540, 960}},       // tall window: bars top and bottom
    };
    for (const Case& c : cases) {
        SDL_FRect r = SdlRenderer::letterbox(c.w, c.h, Size(540, 960));
        EXPECT_FLOAT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.w, c.want.w) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.h, c.want.h) << c.w << "x" << c.h;
    }
}

TEST(SdlRendererTest, OneCallPerTextureRunAndBarsStayBlack) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* sw = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sw, nullptr);
    {
        auto a = Texture::createWithPixels(2, 2, media_test::solid(2, 2, 0, 0, 255), "a");
        auto b = Texture::createWithPixels(2, 2, media_test::solid(2, 2, 0, 255, 0), "b");
        DrawList list;
        list.add(quad(a, 0, 0, 10, 10));
        list.add(quad(a, 10, 0, 10, 10));
        list.add(quad(b, 0, 10, 10, 10));
        list.add(quad(a, 20, 0, 10, 10));
        list.add(quad(nullptr, 0, 0, 50, 100, Color4B(255, 0, 0, 255)));  // a solid quad over the rest
        list.add(quad(b, 0, 90, 10, 10));

        SdlRenderer renderer(sw);
        renderer.render(list, Size(50, 100));  // design 50x100 in 200x100: centred at x 75..125
        EXPECT_EQ(renderer.lastGeometryCalls(), 5);
        EXPECT_EQ(renderer.uploadedTextures(), 2u);
        renderer.render(list, Size(50, 100));
        EXPECT_EQ(renderer.uploadedTextures(), 2u);

        std::vector<uint8_t> px(200 * 100 * 4);
        ASSERT_EQ(SDL_RenderReadPixels(sw, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), 200 * 4), 0);
        auto at = [&](int x, int y) {
            const uint8_t* p = &px[(size_t(y) * 200 + size_t(x)) * 4];
            return std::vector<int>{p[0], p[1], p[2]};
        };
        EXPECT_EQ(at(10, 50), (std::vector<int>{0, 0, 0}));     // left bar
        EXPECT_EQ(at(190, 50), (std::vector<int>{0, 0, 0}));    // right bar
        EXPECT_EQ(at(100, 50), (std::vector<int>{255, 0, 0}));  // the solid quad
        EXPECT_EQ(at(77, 2), (std::vector<int>{0, 255, 0}));    // last quad: top-left, y up at 90..100
        // Output pixels map back to design points, y up.
        Vec2 p = renderer.toDesign(75, 100);
        EXPECT_FLOAT_EQ(p.x, 0);
        EXPECT_FLOAT_EQ(p.y, 0);

        // Uploads no frame uses any more (a label's old text) are freed after a while.
        for (int i = 0; i < 200; ++i) renderer.render(DrawList(), Size(50, 100));
        EXPECT_EQ(renderer.uploadedTextures(), 0u);
    }
    SDL_DestroyRenderer(sw);
    SDL_FreeSurface(surface);
}

}  // namespace
