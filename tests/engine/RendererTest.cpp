// The engine's renderer over a recording device: one draw per run of one texture, each texture
// uploaded once and released when unused, failed uploads skipped, batches split before 16-bit
// indices overflow, vertices in the viewport's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/DrawList.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Viewport.h"

using namespace engine;

namespace {

class RecordingDevice : public RenderDevice {
public:
    struct Draw {
        TextureHandle texture;
        std::vector<RenderVertex> vertices;
        std::vector<uint16_t> indices;
    };
    void beginFrame(const Viewport&) override {
        draws.clear();
        ++frames;
    }
    TextureHandle uploadTexture(int, int, const uint8_t*, const std::string& name) override {
        if (name == failName) return 0;
        live[next] = name;
        ++uploads;
        return next++;
    }
    void releaseTexture(TextureHandle t) override { live.erase(t); }
    void drawTriangles(TextureHandle t, const RenderVertex* v, size_t n, const uint16_t* i, size_t m) override {
        draws.push_back({t, std::vector<RenderVertex>(v, v + n), std::vector<uint16_t>(i, i + m)});
    }
    void endFrame() override { ++ended; }

    std::string failName;
    std::map<TextureHandle, std::string> live;
    std::vector<Draw> draws;
    int frames = 0, ended = 0, uploads = 0;
    TextureHandle next = 1;
};

Ref<Texture> tex(const std::string& name) { return Texture::createWithPixels(1, 1, {255, 255, 255, 255}, name); }

void addQuad(DrawList& list, const Texture* t, float x = 0, float y = 0) {
    const Vec2 corners[4] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    const float u[4] = {0, 1, 1, 0}, v[4] = {1, 1, 0, 0};
    list.addQuad(t, Affine::identity(), Color4B(), corners, u, v);
}

const Viewport kView = Viewport::fit(Size(100, 200), Size(50, 100));  // scale 2

TEST(Renderer, OneDrawPerRunAndOneUploadPerTexture) {
    RecordingDevice device;
    auto a = tex("a"), b = tex("b");
    DrawList list;
    addQuad(list, a.get(), 0, 0);
    addQuad(list, a.get(), 10, 0);
    addQuad(list, b.get());
    addQuad(list, nullptr);  // solid
    addQuad(list, a.get(), 0, 99);
    {
        Renderer renderer(device);
        renderer.render(list, kView);
        renderer.render(list, kView);
        EXPECT_EQ(device.uploads, 2);
        EXPECT_EQ(renderer.lastDrawCalls(), 4);
        ASSERT_EQ(device.draws.size(), 4u);
        EXPECT_EQ(device.draws[0].vertices.size(), 8u);
        EXPECT_EQ(device.draws[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
        EXPECT_EQ(device.draws[2].texture, 0u);  // the solid quad takes the vertex colour alone
        EXPECT_EQ(device.draws[0].texture, device.draws[3].texture);
        // Design (0, 99) is 2 pixels below the top edge; (10, 0) is the bottom row at x 20.
        EXPECT_FLOAT_EQ(device.draws[3].vertices[0].y, 2);
        EXPECT_FLOAT_EQ(device.draws[0].vertices[4].x, 20);
        EXPECT_FLOAT_EQ(device.draws[0].vertices[4].y, 200);
        EXPECT_EQ(device.ended, 2);
    }
    EXPECT_TRUE(device.live.empty());  // the renderer released its uploads when it went
}

TEST(Renderer, UnusedUploadsAreReleasedAndFailedOnesSkipped) {
    RecordingDevice device;
    device.failName = "bad";
    auto keep = tex("keep"), old = tex("old"), bad = tex("bad");
    Renderer renderer(device);
    DrawList both;
    addQuad(both, keep.get());
    addQuad(both, bad.get());
    addQuad(both, old.get());
    renderer.render(both, kView);
    EXPECT_EQ(renderer.lastDrawCalls(), 2);  // the bad texture's quad is skipped, the rest drawn
    DrawList one;
    addQuad(one, keep.get());
    for (uint64_t i = 0; i <= Renderer::kEvictAfterFrames; ++i) renderer.render(one, kView);
    ASSERT_EQ(device.live.size(), 1u);
    EXPECT_EQ(device.live.begin()->second, "keep");
    EXPECT_EQ(device.uploads, 2);  // a failed upload is not retried every frame
}

TEST(Renderer, LongRunsAreSplitBeforeSixteenBitIndicesOverflow) {
    RecordingDevice device;
    auto a = tex("a");
    DrawList list;
    const size_t quads = Renderer::kMaxBatchVertices / 4 * 2 + 10;
    for (size_t i = 0; i < quads; ++i) addQuad(list, a.get());
    Renderer renderer(device);
    renderer.render(list, kView);
    ASSERT_EQ(device.draws.size(), 3u);
    size_t total = 0;
    for (const auto& d : device.draws) {
        EXPECT_LE(d.vertices.size(), 65535u);
        EXPECT_LT(size_t(*std::max_element(d.indices.begin(), d.indices.end())), d.vertices.size());
        total += d.vertices.size();
    }
    EXPECT_EQ(total, quads * 4);
}

}  // namespace
