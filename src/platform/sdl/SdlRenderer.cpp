// The render device over SDL. Needs an SDL_Renderer (any driver, including the software one on a
// plain surface); it cannot draw anything but triangles of one texture or none, blended or opaque.
#include "platform/sdl/SdlRenderer.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/Viewport.h"

namespace platform::sdl {

// The vertex is handed to SDL as it is: its colour must have SDL_Color's layout.
static_assert(sizeof(engine::Color4B) == sizeof(SDL_Color), "Color4B and SDL_Color differ");

SdlRenderer::~SdlRenderer() {
    for (auto& [handle, texture] : textures_) SDL_DestroyTexture(texture);
}

engine::Size SdlRenderer::outputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return engine::Size(float(w), float(h));
}

void SdlRenderer::beginFrame(const engine::Viewport& viewport) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const engine::Rect a = viewport.getArea();
    SDL_Rect clip{int(std::lround(a.origin.x)), int(std::lround(a.origin.y)), int(std::lround(a.size.width)),
                  int(std::lround(a.size.height))};
    SDL_RenderSetClipRect(renderer_, &clip);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

engine::TextureHandle SdlRenderer::uploadTexture(int width, int height, const uint8_t* rgba, const std::string& name) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!t) {
        engine::logError("cannot upload texture '%s' (%dx%d): %s", name.c_str(), width, height, SDL_GetError());
        return 0;
    }
    SDL_UpdateTexture(t, nullptr, rgba, width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    const engine::TextureHandle handle = next_++;
    textures_[handle] = t;
    return handle;
}

void SdlRenderer::releaseTexture(engine::TextureHandle handle) {
    auto it = textures_.find(handle);
    if (it == textures_.end()) return;
    SDL_DestroyTexture(it->second);
    textures_.erase(it);
}

bool SdlRenderer::lookUp(engine::TextureHandle handle, SDL_Texture*& out) const {
    out = nullptr;
    if (!handle) return true;
    auto it = textures_.find(handle);
    if (it == textures_.end()) return false;
    out = it->second;
    return true;
}

void SdlRenderer::drawTriangles(engine::TextureHandle handle, const engine::RenderVertex* v, size_t vertexCount,
                                const uint16_t* indices, size_t indexCount) {
    SDL_Texture* t = nullptr;
    if (lookUp(handle, t)) geometry(t, v, vertexCount, indices, indexCount);
}

void SdlRenderer::geometry(SDL_Texture* t, const engine::RenderVertex* v, size_t vertexCount, const uint16_t* indices,
                           size_t indexCount) {
    const int stride = int(sizeof(engine::RenderVertex));
    SDL_RenderGeometryRaw(renderer_, t, &v->x, stride, reinterpret_cast<const SDL_Color*>(&v->color), stride, &v->u,
                          stride, int(vertexCount), indices, int(indexCount), int(sizeof(uint16_t)));
}

void SdlRenderer::drawOpaqueTriangles(engine::TextureHandle handle, const engine::RenderVertex* v, size_t vertexCount,
                                      const uint16_t* indices, size_t indexCount) {
    SDL_Texture* t = nullptr;
    if (!lookUp(handle, t)) return;
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    else SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    geometry(t, v, vertexCount, indices, indexCount);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    else SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::endFrame() { SDL_RenderSetClipRect(renderer_, nullptr); }

}  // namespace platform::sdl
