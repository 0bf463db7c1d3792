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
    const std::vector<DrawQuad>& quads() const { return quads_; }
    void clear() { quads_.clear(); }
    size_t size() const { return quads_.size(); }

private:
    std::vector<DrawQuad> quads_;
};

}  // namespace engine
