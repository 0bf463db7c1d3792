// The SDL render device under the engine's renderer, on SDL's software renderer: the bars stay
// black, the design area shows the quads in order, and textures are made and destroyed through it.
#include <gtest/gtest.h>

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
