// Turns the engine's draw list into SDL geometry. Needs an SDL_Renderer (any driver, including the
// software one on a plain surface); it cannot draw anything but textured or solid quads.
#include "platform/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Texture.h"

namespace platform::sdl {

namespace {
// Uploads of textures no draw list has used for this many frames are freed (labels that changed text).
constexpr uint64_t kEvictAfterFrames = 120;
}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}

SdlRenderer::~SdlRenderer() {
    for (auto& [id, up] : uploads_)
        if (up.texture) SDL_DestroyTexture(up.texture);
}

SDL_FRect SdlRenderer::letterbox(int outputW, int outputH, engine::Size design) {
    if (design.width <= 0 || design.height <= 0 || outputW <= 0 || outputH <= 0) return {0, 0, 0, 0};
    float scale = std::min(float(outputW) / design.width, float(outputH) / design.height);
    float w = design.width * scale, h = design.height * scale;
    return {std::floor((float(outputW) - w) / 2), std::floor((float(outputH) - h) / 2), w, h};
}

engine::Vec2 SdlRenderer::toDesign(float px, float py) const {
    if (scale_ <= 0) return {px, py};
    return {(px - view_.x) / scale_, design_.height - (py - view_.y) / scale_};
}

SDL_Texture* SdlRenderer::upload(const engine::Texture* tex) {
    auto it = uploads_.find(tex->getId());
    if (it != uploads_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    Upload up;
    up.lastUsed = frame_;
    if (tex->getWidth() > 0 && tex->getHeight() > 0) {
        up.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, tex->getWidth(),
                                       tex->getHeight());
        if (up.texture) {
            SDL_UpdateTexture(up.texture, nullptr, tex->getPixels().data(), tex->getWidth() * 4);
            SDL_SetTextureBlendMode(up.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(up.texture, SDL_ScaleModeLinear);
        } else {
            engine::logError("cannot upload texture '%s' (%dx%d): %s", tex->getKey().c_str(), tex->getWidth(),
                        tex->getHeight(), SDL_GetError());
        }
    }
    uploads_[tex->getId()] = up;
    return up.texture;
}

void SdlRenderer::flush(const engine::Texture* tex) {
    if (vertices_.empty()) return;
    SDL_Texture* t = nullptr;
    bool draw = true;
    if (tex) {
        t = upload(tex);
        draw = t != nullptr;
    }
    if (draw) {
        SDL_RenderGeometry(renderer_, t, vertices_.data(), int(vertices_.size()), indices_.data(),
                           int(indices_.size()));
        ++calls_;
    }
    vertices_.clear();
    indices_.clear();
}

void SdlRenderer::render(const engine::DrawList& list, engine::Size designSize) {
    ++frame_;
    calls_ = 0;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    design_ = designSize;
    view_ = letterbox(ow, oh, designSize);
    scale_ = designSize.width > 0 ? view_.w / designSize.width : 1.f;

    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect clip{int(std::lround(view_.x)), int(std::lround(view_.y)), int(std::lround(view_.w)),
                  int(std::lround(view_.h))};
    SDL_RenderSetClipRect(renderer_, &clip);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    const engine::Texture* runTexture = nullptr;
    for (const engine::DrawQuad& q : list.quads()) {
        if (q.texture != runTexture) {
            flush(runTexture);
            runTexture = q.texture;
        }
        int base = int(vertices_.size());
        for (const engine::DrawVertex& v : q.v) {
            SDL_Vertex sv;
            sv.position.x = view_.x + v.x * scale_;
            sv.position.y = view_.y + (designSize.height - v.y) * scale_;
            sv.color = SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
            sv.tex_coord.x = v.u;
            sv.tex_coord.y = v.v;
            vertices_.push_back(sv);
        }
        for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    }
    flush(runTexture);
    SDL_RenderSetClipRect(renderer_, nullptr);

    for (auto it = uploads_.begin(); it != uploads_.end();) {
        if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = uploads_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform::sdl
