#pragma once
// The render device over OpenGL ES 2 (the browser's WebGL 1): clears, clips to the design area,
// holds textures (any size: clamped at the edges, no mipmaps; straight alpha) and draws blended
// indexed triangles of one texture into the framebuffer that is bound. It draws on the context that
// is current on its thread and never makes one: a host does (the page's canvas, an EGL surface).
// 16-bit indices only, as WebGL 1 has no others.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/RenderDevice.h"

namespace platform::gles2 {

class Gles2Device : public engine::RenderDevice {
public:
    // On the current context; null, with the reason in `error`, when its shaders cannot be built.
    static std::unique_ptr<Gles2Device> create(std::string& error);
    // Deletes its GL objects: the context must still be current.
    ~Gles2Device() override;
    Gles2Device(const Gles2Device&) = delete;
    Gles2Device& operator=(const Gles2Device&) = delete;

    void beginFrame(const engine::Viewport& viewport) override;
    engine::TextureHandle uploadTexture(int width, int height, const uint8_t* rgba, const std::string& name) override;
    void releaseTexture(engine::TextureHandle texture) override;
    void drawTriangles(engine::TextureHandle texture, const engine::RenderVertex* vertices, size_t vertexCount,
                       const uint16_t* indices, size_t indexCount) override;
    void endFrame() override;

    // The context was lost and is back, current again (a browser takes it away from a page in the
    // background): every GL object is gone. Forgets the old textures and builds the rest again; the
    // textures come again from a new engine renderer (the old one's handles are stale: releasing
    // them is a no-op, and new handles never repeat them). False, with a log line, when the context
    // cannot be set up.
    bool contextRestored();

private:
    Gles2Device() = default;
    bool init(std::string& error);

    unsigned program_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    int output_ = -1;  // uniform: the output size in pixels
    std::unordered_map<engine::TextureHandle, unsigned> textures_;
    engine::TextureHandle next_ = 1;
};

}  // namespace platform::gles2
