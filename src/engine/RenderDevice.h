#pragma once
// The render contract a display backend implements. The engine's Renderer does the rest (batching,
// the upload cache, releasing unused textures, the viewport's mapping), so a device only clears,
// clips, holds textures and draws triangles. Every call of one frame comes between beginFrame and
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
    // The frame is complete (a device may present here, or leave that to its host).
    virtual void endFrame() = 0;
};

}  // namespace engine
