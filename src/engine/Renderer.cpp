#include "engine/Renderer.h"

#include "engine/DrawList.h"
#include "engine/Texture.h"
#include "engine/Viewport.h"

namespace engine {

Renderer::~Renderer() {
    for (auto& [id, up] : uploads_)
        if (up.handle) device_.releaseTexture(up.handle);
}

bool Renderer::handleFor(const Texture* tex, TextureHandle& out) {
    out = 0;
    if (!tex) return true;
    auto it = uploads_.find(tex->getId());
    if (it == uploads_.end()) {
        Upload up;
        if (tex->getWidth() > 0 && tex->getHeight() > 0)
            up.handle = device_.uploadTexture(tex->getWidth(), tex->getHeight(), tex->getPixels().data(), tex->getKey());
        it = uploads_.emplace(tex->getId(), up).first;
    }
    it->second.lastUsed = frame_;
    out = it->second.handle;
    return out != 0;
}

void Renderer::flush(const Texture* tex) {
    if (vertices_.empty()) return;
    TextureHandle handle = 0;
    if (handleFor(tex, handle)) {
        device_.drawTriangles(handle, vertices_.data(), vertices_.size(), indices_.data(), indices_.size());
        ++calls_;
    }
    vertices_.clear();
    indices_.clear();
}

void Renderer::render(const DrawList& list, const Viewport& viewport) {
    ++frame_;
    calls_ = 0;
    device_.beginFrame(viewport);
    const Texture* run = nullptr;
    for (const DrawQuad& q : list.quads()) {
        if (q.texture != run || vertices_.size() + 4 > kMaxBatchVertices) {
            flush(run);
            run = q.texture;
        }
        const auto base = uint16_t(vertices_.size());
        for (const DrawVertex& v : q.v) {
            const Vec2 p = viewport.toPixels({v.x, v.y});
            vertices_.push_back(RenderVertex{p.x, p.y, v.u, v.v, v.color});
        }
        for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices_.push_back(uint16_t(base + i));
    }
    flush(run);
    device_.endFrame();
    evictUnused();
}

void Renderer::evictUnused() {
    for (auto it = uploads_.begin(); it != uploads_.end();) {
        if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
            if (it->second.handle) device_.releaseTexture(it->second.handle);
            it = uploads_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
