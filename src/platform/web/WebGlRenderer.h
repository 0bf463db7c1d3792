#pragma once
// Draws an engine DrawList through WebGL 1 on the page's canvas: the design area letterboxed into
// the canvas's pixels, one indexed draw per run of quads of one texture (split below 65,536
// vertices, since WebGL 1 indices are 16-bit). Textures of any size (clamp to edge, no mipmaps),
// straight alpha. Needs a WebGL 1 context; without one create() fails and nothing is drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Types.h"

namespace platform::web {

// Where the design area sits in an output: scaled to fit, centred, on whole pixels (y from the top).
struct Letterbox {
    float x = 0, y = 0, w = 0, h = 0, scale = 0;
    // Output pixel (y down) to design point (y up).
    engine::Vec2 toDesign(float px, float py, engine::Size design) const;
};
Letterbox letterbox(engine::Size design, int outputW, int outputH);

class WebGlRenderer {
public:
    // Null, with the reason in `error`, when the canvas (a CSS selector) gives no WebGL 1 context.
    static std::unique_ptr<WebGlRenderer> create(const std::string& canvas, std::string& error);
    ~WebGlRenderer();
    WebGlRenderer(const WebGlRenderer&) = delete;
    WebGlRenderer& operator=(const WebGlRenderer&) = delete;

    // Clears the canvas (outputW x outputH pixels) to black and draws the list letterboxed.
    void render(const engine::DrawList& list, engine::Size designSize, int outputW, int outputH);
    int lastDrawCalls() const { return calls_; }

private:
    WebGlRenderer() = default;
    bool init(std::string& error);
    unsigned upload(const engine::Texture* texture);
    void flush(unsigned texture);

    struct Upload {
        unsigned texture = 0;  // 0 when the upload failed (then its quads are skipped)
        uint64_t lastUsed = 0;
    };
    int context_ = 0;
    unsigned program_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    int xform_ = -1;
    std::unordered_map<uint64_t, Upload> uploads_;
    std::vector<engine::DrawVertex> vertices_;
    uint64_t frame_ = 0;
    int calls_ = 0;
};

}  // namespace platform::web
