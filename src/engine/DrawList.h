#pragma once
// What one frame draws: textured or solid quads in design points, in order. Backends turn runs of
// one texture into one geometry call.
#include <vector>

#include "engine/Types.h"

namespace engine {

class Texture;

struct DrawVertex {
    float x, y;  // design points, y up
    float u, v;  // texture coordinates, v down from the top row
    Color4B color;
};

struct DrawQuad {
    const Texture* texture;  // null: a solid quad in the vertex colour
    DrawVertex v[4];         // bottom-left, bottom-right, top-right, top-left (before transform)
};

class DrawList {
public:
    void add(const DrawQuad& q) { quads_.push_back(q); }
    // A quad over the local corners (bottom-left, bottom-right, top-right, top-left) carried into
    // world space, with a texture coordinate per corner.
    void addQuad(const Texture* texture, const Affine& toWorld, const Color4B& color, const Vec2 (&corners)[4],
                 const float (&u)[4], const float (&v)[4]) {
        DrawQuad q{};
        q.texture = texture;
        for (int i = 0; i < 4; ++i) {
            const Vec2 p = toWorld.apply(corners[i]);
            q.v[i] = DrawVertex{p.x, p.y, u[i], v[i], color};
        }
        quads_.push_back(q);
    }
    // A solid rectangle (0, 0, size) carried into world space.
    void addSolidRect(const Affine& toWorld, const Size& size, const Color4B& color) {
        const Vec2 corners[4] = {{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
        const float zero[4] = {0, 0, 0, 0};
        addQuad(nullptr, toWorld, color, corners, zero, zero);
    }
    const std::vector<DrawQuad>& quads() const { return quads_; }
    void clear() { quads_.clear(); }
    size_t size() const { return quads_.size(); }

private:
    std::vector<DrawQuad> quads_;
};

}  // namespace engine
