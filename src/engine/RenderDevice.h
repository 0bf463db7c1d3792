#pragma once
// The render contract a display backend implements. The engine's Renderer does the rest (batching,
// the upload cache, releasing unused textures, the viewport's mapping), so a device only clears,
// clips, holds textures and draws triangles, and a device that can copy rectangles of a texture
// (a blit) says so and gets those as rectangles. Every call of one frame comes between beginFrame and
// endFrame, on the thread that runs the game.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Types.h"

namespace engine {

class Viewport;

// 0 is no texture: the triangles take the vertex colour alone.
using TextureHandle = uint32_t;

struct RenderVertex {
    float x, y;     // output pixels, origin top-left, y down
    float u, v;     // texture coordinates, v down from the top row
    Color4B color;  // multiplies the texel (straight alpha)
};

// An axis-aligned, upright rectangle of a texture (or of none) in one colour.
struct RenderRect {
    TextureHandle texture = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // source: texture coordinates of the top-left and bottom-right
    float x = 0, y = 0, w = 0, h = 0;      // destination in output pixels, origin top-left, y down
    Color4B color;                         // multiplies the texels (straight alpha)
    bool opaque = false;                   // every pixel opaque: no blending needed
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    // Clears the whole output to opaque black and limits drawing to the viewport's design area.
    virtual void beginFrame(const Viewport& viewport) = 0;
    // Takes RGBA8 pixels, rows from the top, straight alpha; sampled linearly, clamped at the edges.
    // Returns 0 (after a log line naming `name`) when the texture cannot be made.
    virtual TextureHandle uploadTexture(int width, int height, const uint8_t* rgba, const std::string& name) = 0;
    virtual void releaseTexture(TextureHandle texture) = 0;
    // Blended triangles over one texture. The Renderer never passes more than 65,535 vertices, so
    // 16-bit indices always reach them (WebGL 1 has no others).
    virtual void drawTriangles(TextureHandle texture, const RenderVertex* vertices, size_t vertexCount,
                               const uint16_t* indices, size_t indexCount) = 0;
    // The same for triangles whose every pixel is opaque (texels and vertex colours): blending
    // would change nothing, so a device that can draw without it saves the reading of what lies
    // below. By default they are blended like the rest.
    virtual void drawOpaqueTriangles(TextureHandle texture, const RenderVertex* vertices, size_t vertexCount,
                                     const uint16_t* indices, size_t indexCount) {
        drawTriangles(texture, vertices, vertexCount, indices, indexCount);
    }
    // True when the device copies rectangles itself (drawRect); the Renderer then hands it every
    // rectangle whose edges it has placed on whole pixels, one call each, instead of batching them
    // as triangles.
    virtual bool blitsRects() const { return false; }
    // True when the device copies rectangles of this texture enlarged a whole number of times, each
    // texel repeated, as cheaply as unscaled: the Renderer then makes no enlarged copy of it.
    virtual bool repeatsTexels(TextureHandle) const { return false; }
    // One rectangle, by default as the two triangles a quad makes (what a device without blits
    // draws, with the same pixels).
    virtual void drawRect(const RenderRect& r);
    // The frame is complete (a device may present here, or leave that to its host).
    virtual void endFrame() = 0;
};

inline void RenderDevice::drawRect(const RenderRect& r) {
    const float u0 = r.u0, u1 = r.u1, v0 = r.v0, v1 = r.v1;
    const RenderVertex v[4] = {{r.x, r.y + r.h, u0, v1, r.color},
                               {r.x + r.w, r.y + r.h, u1, v1, r.color},
                               {r.x + r.w, r.y, u1, v0, r.color},
                               {r.x, r.y, u0, v0, r.color}};
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    if (r.opaque)
        drawOpaqueTriangles(r.texture, v, 4, kIndices, 6);
    else
        drawTriangles(r.texture, v, 4, kIndices, 6);
}

}  // namespace engine
