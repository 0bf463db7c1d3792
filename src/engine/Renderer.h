#pragma once
// Draws a DrawList through a RenderDevice: maps design points to the viewport's pixels, batches
// runs of quads of one texture into one draw (split before 65,535 vertices), uploads each texture
// once and releases uploads no frame has used for a while (a label's old text). Quads of a texture
// that failed to upload are skipped, so one bad picture does not stop the frame.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/RenderDevice.h"

namespace engine {

class DrawList;
class Texture;
class Viewport;

class Renderer {
public:
    // Vertices per draw at most: whole quads, all reachable by a 16-bit index.
    static constexpr size_t kMaxBatchVertices = 65532;
    // Uploads unused for this many frames are released.
    static constexpr uint64_t kEvictAfterFrames = 120;

    // The device must outlive the renderer; the renderer releases its uploads when it goes.
    explicit Renderer(RenderDevice& device) : device_(device) {}
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // One frame: begin, the list's draws, end.
    void render(const DrawList& list, const Viewport& viewport);

    // Draws of the last frame.
    int lastDrawCalls() const { return calls_; }
    size_t uploadedTextures() const { return uploads_.size(); }

private:
    struct Upload {
        TextureHandle handle = 0;  // 0: the upload failed, the texture's quads are skipped
        uint64_t lastUsed = 0;
    };
    // false when the run's quads are to be skipped.
    bool handleFor(const Texture* texture, TextureHandle& out);
    void flush(const Texture* texture);
    void evictUnused();

    RenderDevice& device_;
    std::unordered_map<uint64_t, Upload> uploads_;
    std::vector<RenderVertex> vertices_;
    std::vector<uint16_t> indices_;
    uint64_t frame_ = 0;
    int calls_ = 0;
};

}  // namespace engine
