// The render device over SDL. Needs an SDL_Renderer (any driver, including the software one on a
// plain surface); it cannot draw anything but triangles and rectangles of one texture or none,
// blended or opaque.
#include "platform/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Log.h"
#include "engine/Viewport.h"

namespace platform::sdl {

// The vertex is handed to SDL as it is: its colour must have SDL_Color's layout.
static_assert(sizeof(engine::Color4B) == sizeof(SDL_Color), "Color4B and SDL_Color differ");

namespace {

// The output's format with an alpha channel: the blitter's plain copy and its fast blend want the
// texture's colour channels where the output has them.
Uint32 withAlpha(Uint32 format) {
    switch (format) {
        case SDL_PIXELFORMAT_RGB888: return SDL_PIXELFORMAT_ARGB8888;
        case SDL_PIXELFORMAT_BGR888: return SDL_PIXELFORMAT_ABGR8888;
        case SDL_PIXELFORMAT_ARGB8888:
        case SDL_PIXELFORMAT_ABGR8888:
        case SDL_PIXELFORMAT_RGBA8888:
        case SDL_PIXELFORMAT_BGRA8888: return format;
        default: return SDL_PIXELFORMAT_ARGB8888;
    }
}

// Whether no pixel of an RGBA picture lets anything below show.
bool opaque(const uint8_t* rgba, int width, int height) {
    const size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; ++i)
        if (rgba[i * 4 + 3] != 255) return false;
    return true;
}

// Nearest whole pixel, halves up, the same for every edge, so rectangles that share an edge meet.
float whole(float v) { return std::floor(v + 0.5f); }

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, bool blits, Uint32 outputFormat, SDL_Surface* target)
    : renderer_(renderer), blits_(blits),
      textureFormat_(blits ? withAlpha(outputFormat) : Uint32(SDL_PIXELFORMAT_RGBA32)), outputFormat_(outputFormat),
      target_(target) {}

SdlRenderer::~SdlRenderer() {
    for (auto& [handle, held] : textures_) SDL_DestroyTexture(held.texture);
}

engine::Size SdlRenderer::outputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return engine::Size(float(w), float(h));
}

void SdlRenderer::beginFrame(const engine::Viewport& viewport) {
    const engine::Rect a = viewport.getArea();
    area_ = SDL_Rect{int(std::lround(a.origin.x)), int(std::lround(a.origin.y)), int(std::lround(a.size.width)),
                     int(std::lround(a.size.height))};
    clearPending_ = true;
}

void SdlRenderer::startDrawing() {
    if (!clearPending_) return;
    clearPending_ = false;
    // The last of the opaque copies held back that hides the whole design area hides those before it
    // too, and the area needs no clearing under it: only the bars around it are cleared (on SDL's
    // software renderer a fill costs as much as the background's copy).
    const SDL_Rect& a = area_;
    size_t from = 0;
    bool covered = false;
    for (size_t i = 0; i < leading_.size(); ++i) {
        const SDL_FRect d = destination(leading_[i]);
        if (d.x <= float(a.x) && d.y <= float(a.y) && d.x + d.w >= float(a.x + a.w) && d.y + d.h >= float(a.y + a.h)) {
            from = i;
            covered = true;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (covered) {
        const engine::Size out = outputSize();
        const int w = int(out.width), h = int(out.height);
        const SDL_Rect bars[4] = {{0, 0, w, a.y}, {0, a.y + a.h, w, h - a.y - a.h}, {0, a.y, a.x, a.h},
                                  {a.x + a.w, a.y, w - a.x - a.w, a.h}};
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
    } else {
        SDL_RenderClear(renderer_);
    }
    SDL_RenderSetClipRect(renderer_, &area_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (size_t i = from; i < leading_.size(); ++i) copy(leading_[i]);
    leading_.clear();
}

engine::TextureHandle SdlRenderer::uploadTexture(int width, int height, const uint8_t* rgba, const std::string& name) {
    // Blitting, the picture is converted straight into the texture's own pixels (a software
    // renderer's streaming texture is its surface), so no other copy is made on the way.
    SDL_Texture* t = SDL_CreateTexture(renderer_, textureFormat_,
                                       blits_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, width, height);
    if (!t) {
        engine::logError("cannot upload texture '%s' (%dx%d): %s", name.c_str(), width, height, SDL_GetError());
        return 0;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (!blits_) {
        SDL_UpdateTexture(t, nullptr, rgba, width * 4);
    } else if (SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, rgba, width * 4, textureFormat_, pixels, pitch);
        SDL_UnlockTexture(t);
    } else {
        engine::logError("cannot fill texture '%s' (%dx%d): %s", name.c_str(), width, height, SDL_GetError());
        SDL_DestroyTexture(t);
        return 0;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    const engine::TextureHandle handle = next_++;
    Held& held = textures_[handle] = Held{t, width, height, {}};
    if (blits_ && SDL_BYTESPERPIXEL(outputFormat_) == 4 && opaque(rgba, width, height)) {
        held.rows.resize(size_t(width) * size_t(height));
        if (SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, rgba, width * 4, outputFormat_, held.rows.data(),
                              width * 4) != 0)
            held.rows.clear();
    }
    return handle;
}

void SdlRenderer::releaseTexture(engine::TextureHandle handle) {
    auto it = textures_.find(handle);
    if (it == textures_.end()) return;
    SDL_DestroyTexture(it->second.texture);
    textures_.erase(it);
}

const SdlRenderer::Held* SdlRenderer::find(engine::TextureHandle handle) const {
    auto it = textures_.find(handle);
    return it == textures_.end() ? nullptr : &it->second;
}

bool SdlRenderer::repeatsTexels(engine::TextureHandle handle) const {
    const Held* held = find(handle);
    return held && !held->rows.empty();
}

bool SdlRenderer::lookUp(engine::TextureHandle handle, SDL_Texture*& out) const {
    out = nullptr;
    if (!handle) return true;
    const Held* held = find(handle);
    if (!held) return false;
    out = held->texture;
    return true;
}

void SdlRenderer::drawTriangles(engine::TextureHandle handle, const engine::RenderVertex* v, size_t vertexCount,
                                const uint16_t* indices, size_t indexCount) {
    SDL_Texture* t = nullptr;
    startDrawing();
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
    startDrawing();
    if (!lookUp(handle, t)) return;
    if (t)
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    else
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    geometry(t, v, vertexCount, indices, indexCount);
    if (t)
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    else
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SDL_FRect SdlRenderer::destination(const engine::RenderRect& r) {
    const float x0 = whole(r.x), y0 = whole(r.y), x1 = whole(r.x + r.w), y1 = whole(r.y + r.h);
    return SDL_FRect{x0, y0, x1 - x0, y1 - y0};
}

void SdlRenderer::drawRect(const engine::RenderRect& r) {
    // Opaque copies before anything else wait for the clearing, which they may make needless.
    if (clearPending_ && r.opaque && (!r.texture || find(r.texture))) {
        leading_.push_back(r);
        return;
    }
    startDrawing();
    copy(r);
}

void SdlRenderer::copy(const engine::RenderRect& r) {
    const SDL_FRect dst = destination(r);
    if (dst.w <= 0 || dst.h <= 0) return;
    const Held* held = r.texture ? find(r.texture) : nullptr;
    const SDL_BlendMode mode = r.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (!r.texture) {
        SDL_SetRenderDrawBlendMode(renderer_, mode);
        SDL_SetRenderDrawColor(renderer_, r.color.r, r.color.g, r.color.b, r.color.a);
        SDL_RenderFillRectF(renderer_, &dst);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        return;
    }
    if (!held) return;
    const float w = float(held->width), h = float(held->height);
    const int sx0 = int(whole(r.u0 * w)), sy0 = int(whole(r.v0 * h)), sx1 = int(whole(r.u1 * w)),
              sy1 = int(whole(r.v1 * h));
    if (sx1 <= sx0 || sy1 <= sy0) return;
    const SDL_Rect src{sx0, sy0, sx1 - sx0, sy1 - sy0};
    SDL_Texture* t = held->texture;
    // A tint or a fade is the texture's modulation for this copy only (triangles carry their own).
    const bool tinted = !(r.color == engine::Color4B());
    if (r.opaque && !tinted && !held->rows.empty() && copyRows(*held, src, dst)) return;
    if (tinted) {
        SDL_SetTextureColorMod(t, r.color.r, r.color.g, r.color.b);
        SDL_SetTextureAlphaMod(t, r.color.a);
    }
    if (r.opaque) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    // Enlarged twice or more (a window at 2x), each texel is repeated: SDL's software renderer does
    // that in one pass, while its linear stretch makes and blends a picture of its own at every copy
    // (0.6x the CPU at 1080 x 1920). Nearer 1 (a pulse, a window a little larger than the design)
    // texels are mixed, where repeating some and not others would show in text strokes.
    SDL_SetTextureScaleMode(t, dst.w >= 2.f * float(src.w) && dst.h >= 2.f * float(src.h) ? SDL_ScaleModeNearest
                                                                                          : SDL_ScaleModeLinear);
    SDL_RenderCopyF(renderer_, t, &src, &dst);
    if (r.opaque) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    if (tinted) {
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
    }
}

bool SdlRenderer::copyRows(const Held& held, const SDL_Rect& src, const SDL_FRect& dst) {
    SDL_Surface* out = target_;
    if (!out) {
        SDL_Window* window = SDL_RenderGetWindow(renderer_);
        out = window ? SDL_GetWindowSurface(window) : nullptr;
    }
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    if (!out || out->format->format != outputFormat_ || out->w != outW || out->h != outH) return false;
    if (src.x < 0 || src.y < 0 || src.x + src.w > held.width || src.y + src.h > held.height) return false;
    const SDL_Rect d{int(dst.x), int(dst.y), int(dst.w), int(dst.h)};
    const int k = d.w / src.w;
    if (k < 1 || d.w != k * src.w || d.h != k * src.h) return false;  // SDL stretches it
    const SDL_Rect bounds{0, 0, out->w, out->h};
    SDL_Rect clip, part;
    if (!SDL_IntersectRect(&area_, &bounds, &clip) || !SDL_IntersectRect(&d, &clip, &part)) return true;
    SDL_RenderFlush(renderer_);  // what SDL holds of the frame lands first
    if (SDL_MUSTLOCK(out) && SDL_LockSurface(out) != 0) return false;
    const size_t bytes = size_t(part.w) * 4;
    auto row = [&](int y) {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + size_t(y) * size_t(out->pitch)) + part.x;
    };
    for (int y = part.y, bottom = part.y + part.h; y < bottom;) {
        // One texel row: the output rows it covers here, the first written, the rest its copies.
        const int rows = std::min(k - (y - d.y) % k, bottom - y);
        const Uint32* in = held.rows.data() + size_t(src.y + (y - d.y) / k) * size_t(held.width) + size_t(src.x);
        Uint32* o = row(y);
        int x = part.x - d.x;
        const int end = x + part.w;
        if (k == 1) {
            std::memcpy(o, in + x, bytes);
        } else if (k == 2) {  // the window at twice the design: each texel a pair, stored at once
            if (x & 1) *o++ = in[x++ >> 1];
            const Uint32* texel = in + (x >> 1);
            const int pairs = (end - x) >> 1;
            for (int i = 0; i < pairs; ++i) {
                const Uint64 v = Uint64(texel[i]) * 0x100000001ull;
                std::memcpy(o + 2 * i, &v, 8);
            }
            if (x + 2 * pairs < end) o[2 * pairs] = texel[pairs];
        } else {
            for (; x < end; ++x) *o++ = in[x / k];
        }
        for (int i = 1; i < rows; ++i) std::memcpy(row(y + i), row(y), bytes);
        y += rows;
    }
    if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    return true;
}

void SdlRenderer::endFrame() {
    startDrawing();  // a frame of opaque copies only, or of no draws
    SDL_RenderSetClipRect(renderer_, nullptr);
}

}  // namespace platform::sdl
