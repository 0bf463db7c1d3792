#pragma once
// The render device over an SDL_Renderer: textures are SDL textures, triangles go through
// SDL_RenderGeometryRaw, the viewport's design area is the clip rectangle. Needs SDL 2.0.18 or
// later (geometry) and any renderer driver, the software one on a plain surface included. Made to
// blit (the software renderer), it copies rectangles with SDL_RenderCopyF from textures kept in the
// output's own pixel format; a picture without a see-through pixel is kept a second time in the
// output's format, and its opaque copies are rows written straight into the output surface (SDL's
// blitter converts every pixel between two formats, even an opaque copy of ARGB8888 onto RGB888,
// at three times the cost), enlarged by repeating texels itself. It cannot draw anything but
// triangles and rectangles, blended or opaque; it does not present (its host does).
#include <SDL.h>

#include <unordered_map>
#include <vector>

#include "engine/RenderDevice.h"

namespace platform::sdl {

class SdlRenderer final : public engine::RenderDevice {
public:
    // Does not own the renderer; the textures made through it are destroyed with this object.
    // With `blits`, rectangles are copied and textures are kept in `outputFormat` (with an alpha
    // channel added when it has none); without, everything is drawn as triangles over RGBA textures.
    // `target` is the surface a software renderer draws into; none means the renderer's window's.
    explicit SdlRenderer(SDL_Renderer* renderer, bool blits = false, Uint32 outputFormat = SDL_PIXELFORMAT_UNKNOWN,
                         SDL_Surface* target = nullptr);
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
    bool blitsRects() const override { return blits_; }
    bool repeatsTexels(engine::TextureHandle texture) const override;
    void drawRect(const engine::RenderRect& r) override;
    void endFrame() override;

    // The renderer's output in pixels.
    engine::Size outputSize() const;

    // The pixel format textures are kept in.
    Uint32 textureFormat() const { return textureFormat_; }

private:
    struct Held {
        SDL_Texture* texture;
        int width, height;
        std::vector<Uint32> rows;  // the picture in the output's format, when nothing of it is see-through
    };
    // False for a handle this device did not make; 0 gives a null texture (vertex colour only).
    bool lookUp(engine::TextureHandle handle, SDL_Texture*& out) const;
    const Held* find(engine::TextureHandle handle) const;
    // The frame's clearing to black and the opaque copies held back until it, before the first draw
    // of anything else.
    void startDrawing();
    static SDL_FRect destination(const engine::RenderRect& r);
    void copy(const engine::RenderRect& r);
    // An opaque, untinted copy of a picture's rows written into the output surface, its texels
    // repeated a whole number of times; false (nothing done) where SDL must copy it.
    bool copyRows(const Held& held, const SDL_Rect& src, const SDL_FRect& dst);
    // The geometry call itself, on a texture already looked up.
    void geometry(SDL_Texture* texture, const engine::RenderVertex* vertices, size_t vertexCount,
                  const uint16_t* indices, size_t indexCount);

    SDL_Renderer* renderer_;
    bool blits_;
    Uint32 textureFormat_;
    Uint32 outputFormat_;
    SDL_Surface* target_;
    std::unordered_map<engine::TextureHandle, Held> textures_;
    engine::TextureHandle next_ = 1;
    SDL_Rect area_{};
    bool clearPending_ = false;
    std::vector<engine::RenderRect> leading_;
};

}  // namespace platform::sdl
