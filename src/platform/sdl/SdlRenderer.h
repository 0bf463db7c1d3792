#pragma once
// The render device over an SDL_Renderer: textures are SDL textures, triangles go through
// SDL_RenderGeometryRaw, the viewport's design area is the clip rectangle. Needs SDL 2.0.18 or
// later (geometry) and any renderer driver, the software one on a plain surface included. It cannot
// draw anything but textured or coloured triangles, blended or opaque; it does not present (its
// host does).
#include <SDL.h>

#include <unordered_map>

#include "engine/RenderDevice.h"

namespace platform::sdl {

class SdlRenderer final : public engine::RenderDevice {
public:
    // Does not own the renderer; the textures made through it are destroyed with this object.
    explicit SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame(const engine::Viewport& viewport) override;
    engine::TextureHandle uploadTexture(int width, int height, const uint8_t* rgba, const std::string& name) override;
    void releaseTexture(engine::TextureHandle texture) override;
    void drawTriangles(engine::TextureHandle texture, const engine::RenderVertex* vertices, size_t vertexCount,
                       const uint16_t* indices, size_t indexCount) override;
    void drawOpaqueTriangles(engine::TextureHandle texture, const engine::RenderVertex* vertices, size_t vertexCount,
                             const uint16_t* indices, size_t indexCount) override;
    void endFrame() override;

    // The renderer's output in pixels.
    engine::Size outputSize() const;

private:
    // False for a handle this device did not make; 0 gives a null texture (vertex colour only).
    bool lookUp(engine::TextureHandle handle, SDL_Texture*& out) const;
    // The geometry call itself, on a texture already looked up.
    void geometry(SDL_Texture* texture, const engine::RenderVertex* vertices, size_t vertexCount,
                  const uint16_t* indices, size_t indexCount);

    SDL_Renderer* renderer_;
    std::unordered_map<engine::TextureHandle, SDL_Texture*> textures_;
    engine::TextureHandle next_ = 1;
};

}  // namespace platform::sdl
