// The engine's renderer over a recording device: one draw per run of one texture, each texture
// uploaded once and released when unused, failed uploads skipped, batches split before 16-bit
// indices overflow, vertices in the viewport's pixels; what cannot be seen is not drawn. A device
// that blits gets upright rectangles as rectangles on whole pixels, in order with the triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
        bool opaque = false;
        bool rect = false;
        RenderRect r{};
    };
    void beginFrame(const Viewport&) override {
        draws.clear();
        ++frames;
    }
    TextureHandle uploadTexture(int w, int h, const uint8_t* rgba, const std::string& name) override {
        if (name == failName) return 0;
        if (keepPixels) held[next] = {w, h, std::vector<uint8_t>(rgba, rgba + size_t(w) * size_t(h) * 4)};
        live[next] = name;
        ++uploads;
        return next++;
    }
    void releaseTexture(TextureHandle t) override { live.erase(t); }
    void drawTriangles(TextureHandle t, const RenderVertex* v, size_t n, const uint16_t* i, size_t m) override {
        draws.push_back({t, std::vector<RenderVertex>(v, v + n), std::vector<uint16_t>(i, i + m)});
    }
    void drawOpaqueTriangles(TextureHandle t, const RenderVertex* v, size_t n, const uint16_t* i, size_t m) override {
        drawTriangles(t, v, n, i, m);
        draws.back().opaque = true;
    }
    bool blitsRects() const override { return blits; }
    void drawRect(const RenderRect& r) override {
        if (!blits) return RenderDevice::drawRect(r);
        draws.push_back({r.texture, {}, {}, r.opaque, true, r});
    }
    void endFrame() override { ++ended; }

    struct Held {
        int w, h;
        std::vector<uint8_t> rgba;
    };
    bool blits = false, keepPixels = false;
    std::map<TextureHandle, Held> held;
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

Affine moved(float x, float y) { return Affine{1, 0, 0, 1, x, y}; }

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

// A 72 x 72 picture (its last column and row of tiles only half there): the left 32 columns clear,
// the rest opaque above y = 32 and translucent below. Drawn 1:1, each corner's pixel is its texel
// (x = 72 u, y = 72 v).
TEST(Renderer, APictureIsDrawnAsThePartsThatHoldPixels) {
    constexpr int N = 72;
    std::vector<uint8_t> px(N * N * 4, 0);
    for (int y = 0; y < N; ++y)
        for (int x = 32; x < N; ++x) px[size_t(y * N + x) * 4 + 3] = y < 32 ? 255 : 128;
    auto picture = Texture::createWithPixels(N, N, px, "half");
    const Viewport view = Viewport::fit(Size(N, N), Size(N, N));
    auto frame = [&](bool culling, uint8_t alpha, float y = 0) {
        DrawList list;
        const Vec2 corners[4] = {{0, y}, {N, y}, {N, y + N}, {0, y + N}};
        const float u[4] = {0, 1, 1, 0}, v[4] = {1, 1, 0, 0};
        list.addQuad(picture.get(), Affine::identity(), Color4B(255, 255, 255, alpha), corners, u, v);
        RecordingDevice device;
        Renderer renderer(device);
        renderer.setOverdrawCulling(culling);
        renderer.render(list, view);
        return device;
    };

    RecordingDevice whole = frame(false, 255);
    ASSERT_EQ(whole.draws.size(), 1u);
    EXPECT_EQ(whole.draws[0].vertices.size(), 4u) << "without culling the quad is drawn as it came";
    EXPECT_FALSE(whole.draws[0].opaque);

    RecordingDevice parts = frame(true, 255);
    float area = 0;
    bool anyOpaque = false;
    for (const auto& d : parts.draws) {
        for (const RenderVertex& v : d.vertices) {
            EXPECT_FLOAT_EQ(v.x, N * v.u);
            EXPECT_FLOAT_EQ(v.y, N * v.v);
            // Linear sampling reaches one texel over an edge: the clear column next to the pixels stays.
            EXPECT_GE(v.x, float(Renderer::kTile)) << "nothing of the clear tiles far from the pixels";
            if (d.opaque) {
                EXPECT_GE(v.x, 32.f + Renderer::kTile) << "opaque only clear of the edge";
                EXPECT_LE(v.y, 32.f - Renderer::kTile);
            }
        }
        for (size_t q = 0; q < d.vertices.size(); q += 4)
            area += (d.vertices[q + 1].x - d.vertices[q].x) * (d.vertices[q].y - d.vertices[q + 3].y);
        anyOpaque = anyOpaque || d.opaque;
    }
    EXPECT_FLOAT_EQ(area, float(N - Renderer::kTile) * N)
        << "the parts cover all the rest exactly once, to the last column and row";
    EXPECT_TRUE(anyOpaque);

    for (const auto& d : frame(true, 200).draws) EXPECT_FALSE(d.opaque) << "a translucent colour is blended";
    RecordingDevice gone = frame(true, 255, 200);
    EXPECT_TRUE(gone.draws.empty()) << "a quad outside the design area is not drawn";
    EXPECT_EQ(gone.uploads, 0) << "nor uploaded";
}

// Which quads a blitting device gets as rectangles, and where: the top-left corner on the nearest
// whole pixel, the size in pixels kept. Everything else stays triangles, in the list's order.
TEST(Renderer, UprightRectanglesReachABlittingDeviceOnWholePixels) {
    auto a = tex("a");
    const Color4B white, clear(255, 255, 255, 128);
    struct Case {
        const char* what;
        const Texture* texture;
        Affine toWorld;
        Color4B color;
        bool mirrored;
        bool rect;
        float x, y;   // expected top-left pixel (scale 2; design y up, pixels y down)
        bool opaque;  // the texture is opaque: only a translucent colour needs blending
    };
    const Case cases[] = {
        {"whole point", a.get(), moved(3, 7), white, false, true, 6, 184, true},
        {"fraction, rounded to the nearest", a.get(), moved(3.3f, 7.6f), white, false, true, 7, 183, true},
        {"half a pixel goes up", a.get(), moved(3.25f, 7.25f), white, false, true, 7, 184, true},
        {"translucent tint", a.get(), moved(3, 7), clear, false, true, 6, 184, false},
        {"solid", nullptr, moved(3, 7), white, false, true, 6, 184, true},
        {"turned", a.get(), Affine{0.8775826f, 0.4794255f, -0.4794255f, 0.8775826f, 0, 0}, white, false, false, 0, 0,
         false},
        {"mirrored", a.get(), moved(3, 7), white, true, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        DrawList list;
        const Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const float u[4] = {0, 1, 1, 0}, mu[4] = {1, 0, 0, 1}, v[4] = {1, 1, 0, 0};
        list.addQuad(c.texture, c.toWorld, c.color, corners, c.mirrored ? mu : u, v);
        addQuad(list, a.get(), 20, 20);  // a neighbour of the same texture: not batched with a rect
        RecordingDevice device;
        device.blits = true;
        Renderer renderer(device);
        renderer.render(list, kView);
        ASSERT_EQ(device.draws.size(), 2u) << c.what;
        EXPECT_TRUE(device.draws[1].rect);
        const auto& d = device.draws[0];
        EXPECT_EQ(d.rect, c.rect) << c.what;
        if (!c.rect) continue;
        EXPECT_NEAR(d.r.x, c.x, 1e-3) << c.what;
        EXPECT_NEAR(d.r.y, c.y, 1e-3) << c.what;
        EXPECT_NEAR(d.r.w, 2, 1e-3) << c.what;
        EXPECT_NEAR(d.r.h, 2, 1e-3) << c.what;
        EXPECT_EQ(d.r.color, c.color) << c.what;
        EXPECT_EQ(d.r.opaque, c.opaque) << c.what;
        if (c.texture) {
            EXPECT_EQ((std::vector<float>{d.r.u0, d.r.v0, d.r.u1, d.r.v1}), (std::vector<float>{0, 0, 1, 1}));
        }
    }

    // A device without blits gets the same two triangles from a rectangle as from the quad.
    DrawList list;
    addQuad(list, a.get(), 3, 7);
    RecordingDevice triangles, blits;
    blits.blits = true;
    Renderer(triangles).render(list, kView);
    Renderer(blits).render(list, kView);
    ASSERT_EQ(blits.draws.size(), 1u);
    RecordingDevice fallback;
    fallback.RenderDevice::drawRect(blits.draws[0].r);
    ASSERT_EQ(fallback.draws.size(), 1u);
    ASSERT_EQ(triangles.draws[0].vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const RenderVertex &p = triangles.draws[0].vertices[size_t(i)], &q = fallback.draws[0].vertices[size_t(i)];
        EXPECT_EQ((std::vector<float>{p.x, p.y, p.u, p.v}), (std::vector<float>{q.x, q.y, q.u, q.v})) << i;
    }
    EXPECT_EQ(fallback.draws[0].indices, triangles.draws[0].indices);
}

// The culled parts of a picture at a fraction of a pixel: every part on whole pixels, meeting
// its neighbours, covering what the whole would.
TEST(Renderer, CulledPartsOfABlitMeetOnWholePixels) {
    std::vector<uint8_t> px(64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x) px[size_t(y * 64 + x) * 4 + 3] = y < 32 ? 255 : 128;
    auto picture = Texture::createWithPixels(64, 64, px, "half");
    DrawList list;
    const Vec2 corners[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    const float u[4] = {0, 1, 1, 0}, v[4] = {1, 1, 0, 0};
    list.addQuad(picture.get(), moved(10.3f, 20.6f), Color4B(), corners, u, v);
    RecordingDevice device;
    device.blits = true;
    Renderer renderer(device);
    renderer.render(list, Viewport::fit(Size(128, 128), Size(128, 128)));
    float area = 0;
    bool anyOpaque = false;
    for (const auto& d : device.draws) {
        ASSERT_TRUE(d.rect);
        for (float e : {d.r.x, d.r.y, d.r.w, d.r.h}) EXPECT_NEAR(e, std::round(e), 1e-3);
        EXPECT_NEAR(d.r.x - 10, 64 * d.r.u0, 1e-3) << "one texel a pixel, from the snapped corner";
        EXPECT_NEAR(d.r.w, 64 * (d.r.u1 - d.r.u0), 1e-3);
        area += d.r.w * d.r.h;
        anyOpaque = anyOpaque || d.r.opaque;
    }
    EXPECT_NEAR(area, (64.f - Renderer::kTile) * 64.f, 1e-2);
    EXPECT_TRUE(anyOpaque);
}

// A mostly empty picture, for a blitting device that keeps the pictures (the window): uploaded as
// its tiles that hold pixels, packed, a fraction of its size; each rectangle drawn from the packed
// picture shows the very texels of the original under it.
TEST(Renderer, AMostlyEmptyPictureIsKeptAsItsTiles) {
    constexpr int W = 100, H = 90;  // not whole tiles: the last column and row are cut
    std::vector<uint8_t> px(size_t(W) * H * 4, 0);
    auto paint = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                for (int k = 0; k < 4; ++k)
                    px[(size_t(y) * W + size_t(x)) * 4 + size_t(k)] = uint8_t(k == 3 ? 255 : x * 2 + y + k);
    };
    paint(3, 3, 2, 2);     // a star in the first tile
    paint(40, 20, 30, 3);  // a run of tiles
    paint(96, 86, 4, 4);   // the cut corner tile
    auto picture = Texture::createWithPixels(W, H, px, "stars");
    const std::vector<uint8_t> original = px;
    DrawList list;
    const Vec2 corners[4] = {{0, 0}, {float(W), 0}, {float(W), float(H)}, {0, float(H)}};
    const float u[4] = {0, 1, 1, 0}, v[4] = {1, 1, 0, 0};
    list.addQuad(picture.get(), moved(5, 7), Color4B(), corners, u, v);
    RecordingDevice device;
    device.blits = device.keepPixels = true;
    Renderer renderer(device);
    const Viewport view = Viewport::fit(Size(200, 200), Size(200, 200));
    renderer.render(list, view);
    ASSERT_EQ(device.held.size(), 1u);
    const auto& packed = device.held.begin()->second;
    EXPECT_LE(packed.w * packed.h * 2, W * H) << "at most half of it is kept";
    int drawn = 0;
    for (const auto& d : device.draws) {
        ASSERT_TRUE(d.rect);
        const int sx = int(std::lround(d.r.u0 * float(packed.w))), sy = int(std::lround(d.r.v0 * float(packed.h)));
        const int w = int(std::lround(d.r.w)), h = int(std::lround(d.r.h));
        EXPECT_NEAR(d.r.u1 * float(packed.w) - float(sx), float(w), 1e-3) << "one texel a pixel";
        // Destination pixel (x, y) is the design point (x - 5, y - (200 - 7 - H)) of the picture.
        const int ox = int(std::lround(d.r.x)) - 5, oy = int(std::lround(d.r.y)) - (200 - 7 - H);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x, ++drawn)
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(packed.rgba[(size_t(sy + y) * size_t(packed.w) + size_t(sx + x)) * 4 + size_t(k)],
                              original[(size_t(oy + y) * W + size_t(ox + x)) * 4 + size_t(k)])
                        << "texel " << ox + x << ", " << oy + y;
    }
    EXPECT_GE(drawn, 4 + 30 * 3 + 16) << "every star is drawn";

    // A device that keeps no pictures of its own (headless) gets the picture whole.
    RecordingDevice whole;
    whole.blits = whole.keepPixels = true;
    Renderer reference(whole);
    reference.setReleasesPixels(false);
    reference.render(list, view);
    ASSERT_EQ(whole.held.size(), 1u);
    EXPECT_EQ(whole.held.begin()->second.w, W);
}

}  // namespace
