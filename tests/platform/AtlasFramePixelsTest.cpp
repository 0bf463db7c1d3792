// One picture stored four ways in an atlas (plain, trimmed, turned, turned and trimmed) must come
// out as the same pixels wherever it is drawn, at the design scale and scaled up.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/FrameCache.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Viewport.h"
#include "platform/MediaFixtures.h"
#include "platform/sdl/SdlRenderer.h"

using namespace engine;

namespace {

// The picture: 11 x 9 with a transparent margin around a 7 x 5 core of distinct colours (y down).
constexpr int kW = 11, kH = 9, kCoreX = 1, kCoreY = 1, kCoreW = 7, kCoreH = 5;
constexpr int kAtlas = 64;

std::array<uint8_t, 4> picturePixel(int x, int y) {
    const bool core = x >= kCoreX && x < kCoreX + kCoreW && y >= kCoreY && y < kCoreY + kCoreH;
    if (!core) return {0, 0, 0, 0};
    return {uint8_t(30 * x + 7), uint8_t(40 * y + 11), uint8_t(200 - 9 * x - 13 * y), 255};
}

// Copies the w x h part of the picture at (px, py) into the atlas at (ax, ay), turned 90 degrees
// clockwise when asked (the packers' convention).
void store(std::vector<uint8_t>& atlas, int px, int py, int w, int h, int ax, int ay, bool turned) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int tx = turned ? ax + (h - 1 - y) : ax + x;
            const int ty = turned ? ay + x : ay + y;
            auto c = picturePixel(px + x, py + y);
            std::copy(c.begin(), c.end(), atlas.begin() + (size_t(ty) * kAtlas + size_t(tx)) * 4);
        }
    }
}

std::vector<uint8_t> render(Sprite* sprite, Vec2 at, int outW, int outH, Size design) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, outW, outH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sw = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    std::vector<uint8_t> px(size_t(outW) * size_t(outH) * 4);
    if (!sw) {
        ADD_FAILURE() << "no software renderer: " << SDL_GetError();
        return px;
    }
    {
        platform::sdl::SdlRenderer device(sw);
        Renderer renderer(device);
        DrawList list;
        Affine move;
        move.tx = at.x - sprite->getContentSize().width / 2;
        move.ty = at.y - sprite->getContentSize().height / 2;
        sprite->draw(list, move, 1.f);
        renderer.render(list, Viewport::fit(device.outputSize(), design));
        SDL_RenderReadPixels(sw, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), outW * 4);
    }
    SDL_DestroyRenderer(sw);
    SDL_FreeSurface(surface);
    return px;
}

// Where the two pictures differ, as "x,y" of the first differing pixel, or "".
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w) {
    for (size_t i = 0; i < a.size(); i += 4) {
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3]) {
            const size_t p = i / 4;
            return std::to_string(p % size_t(w)) + "," + std::to_string(p / size_t(w));
        }
    }
    return "";
}

struct AtlasFramePixels : media_test::HostTest {};

TEST_F(AtlasFramePixels, PlainTrimmedAndTurnedFramesDrawTheSamePixels) {
    std::vector<uint8_t> px = media_test::solid(kAtlas, kAtlas, 0, 0, 0, 0);
    store(px, 0, 0, kW, kH, 1, 1, false);                     // plain, at (1, 1)
    store(px, kCoreX, kCoreY, kCoreW, kCoreH, 20, 1, false);  // trimmed, at (20, 1)
    store(px, 0, 0, kW, kH, 1, 20, true);                     // turned, at (1, 20), 9 x 11
    store(px, kCoreX, kCoreY, kCoreW, kCoreH, 20, 20, true);  // turned and trimmed, 5 x 7
    Ref<Texture> atlas = Texture::createWithPixels(kAtlas, kAtlas, std::move(px), "atlas.png");

    // The atlas as a packer writes it. Offset: the core's centre from the picture's centre, y up.
    const std::string offset = "{" + std::to_string(kCoreX + kCoreW / 2.f - kW / 2.f) + "," +
                               std::to_string(-(kCoreY + kCoreH / 2.f - kH / 2.f)) + "}";
    auto frame = [&](const char* name, const char* rect, bool turned, const std::string& off) {
        return std::string("<key>") + name + "</key><dict><key>frame</key><string>" + rect +
               "</string><key>offset</key><string>" + off + "</string><key>rotated</key>" +
               (turned ? "<true/>" : "<false/>") + "<key>sourceSize</key><string>{11,9}</string></dict>";
    };
    const std::string plist =
        "<plist version=\"1.0\"><dict><key>frames</key><dict>" + frame("plain", "{{1,1},{11,9}}", false, "{0,0}") +
        frame("trimmed", "{{20,1},{7,5}}", false, offset) + frame("turned", "{{1,20},{11,9}}", true, "{0,0}") +
        frame("turned and trimmed", "{{20,20},{7,5}}", true, offset) +
        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>";
    FrameCache& frames = host->stage().getFrameCache();
    ASSERT_TRUE(frames.addSpriteFramesWithData(plist, atlas));
    const char* const stored[] = {"plain", "trimmed", "turned", "turned and trimmed"};

    struct Place {
        Vec2 at;
        int scale;
    };
    const Place places[] = {{{20, 20}, 1}, {{20.5f, 20.5f}, 1}, {{20.25f, 19.75f}, 1},
                            {{20, 20}, 2}, {{20.5f, 20.5f}, 2}, {{20.25f, 19.75f}, 3}};
    const Size design(40, 40);
    for (const Place& p : places) {
        const int out = int(design.width) * p.scale;
        auto plain = Sprite::createWithSpriteFrame(frames.getSpriteFrameByName("plain"));
        const std::vector<uint8_t> want = render(plain, p.at, out, out, design);
        for (const char* name : stored) {
            auto sprite = Sprite::createWithSpriteFrame(frames.getSpriteFrameByName(name));
            ASSERT_EQ(sprite->getContentSize(), Size(kW, kH)) << name;
            auto got = render(sprite, p.at, out, out, design);
            EXPECT_EQ(firstDifference(want, got, out), "")
                << name << " at (" << p.at.x << ", " << p.at.y << ") scale " << p.scale;
        }
    }
}

}  // namespace
