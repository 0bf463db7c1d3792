#pragma once
// Draws an engine DrawList through an SDL_Renderer: the design area scaled to fit the output,
// centred, with black bars; one SDL_RenderGeometry call per run of quads of one texture.
// Needs SDL 2.0.18 or later (geometry); works on hardware and software renderers alike.
#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Types.h"

namespace engine {
class Texture;
}

namespace platform::sdl {

class SdlRenderer {
public:
    // Does not own the renderer; the uploaded textures are freed with this object.
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears the output to black and draws the list letterboxed (does not present).
    void render(const engine::DrawList& list, engine::Size designSize);

    // The output rectangle that shows the design area, for the given output and design sizes.
    static SDL_FRect letterbox(int outputW, int outputH, engine::Size designSize);
    // Output pixel to design point (y up), through the letterbox of the last render.
    engine::Vec2 toDesign(float px, float py) const;

    // Geometry calls of the last render (one per run of one texture).
    int lastGeometryCalls() const { return calls_; }
    size_t uploadedTextures() const { return uploads_.size(); }

private:
    SDL_Texture* upload(const engine::Texture* texture);
    void flush(const engine::Texture* texture);

    struct Upload {
        SDL_Texture* texture = nullptr;  // null when the upload failed (then the quads are skipped)
        uint64_t lastUsed = 0;
    };
    SDL_Renderer* renderer_;
    std::unordered_map<uint64_t, Upload> uploads_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_FRect view_{0, 0, 0, 0};
    engine::Size design_;
    float scale_ = 1.f;
    uint64_t frame_ = 0;
    int calls_ = 0;
};

}  // namespace platform::sdl
