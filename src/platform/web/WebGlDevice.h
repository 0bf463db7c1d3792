#pragma once
// The render device over WebGL 1 on the page's canvas: clears, clips to the design area, holds
// textures (any size: clamped at the edges, no mipmaps; straight alpha) and draws blended indexed
// triangles of one texture. Needs a WebGL 1 context; without one create() fails and the game runs
// unseen. 16-bit indices only, as WebGL 1 has no others.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/RenderDevice.h"

namespace platform::web {

class WebGlDevice : public engine::RenderDevice {
public:
    // Null, with the reason in `error`, when the canvas (a CSS selector) gives no WebGL 1 context.
    static std::unique_ptr<WebGlDevice> create(const std::string& canvas, std::string& error);
    ~WebGlDevice() override;
    WebGlDevice(const WebGlDevice&) = delete;
    WebGlDevice& operator=(const WebGlDevice&) = delete;

    void beginFrame(const engine::Viewport& viewport) override;
    engine::TextureHandle uploadTexture(int width, int height, const uint8_t* rgba, const std::string& name) override;
    void releaseTexture(engine::TextureHandle texture) override;
    void drawTriangles(engine::TextureHandle texture, const engine::RenderVertex* vertices, size_t vertexCount,
                       const uint16_t* indices, size_t indexCount) override;
    void endFrame() override;

    // The browser took the context away (a phone does, in the background) and gave it back: every
    // GL object is gone. Forgets the old textures and builds the rest again; the textures come
    // again from a new engine renderer (the old one's handles are stale: releasing them is a no-op,
    // and new handles never repeat them). False, with a log line, when the context cannot be set up.
    bool contextRestored();

private:
    WebGlDevice() = default;
    bool init(std::string& error);

    int context_ = 0;
    unsigned program_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    int output_ = -1;  // uniform: the output size in pixels
    std::unordered_map<engine::TextureHandle, unsigned> textures_;
    engine::TextureHandle next_ = 1;
};

}  // namespace platform::web
