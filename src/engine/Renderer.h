#pragma once
// Draws a DrawList through a RenderDevice: maps design points to the viewport's pixels, batches
// runs of quads of one texture into one draw (split before 65,535 vertices), uploads each texture
// once and releases uploads no frame has used for a while (a label's old text). Quads of a texture
// that failed to upload are skipped, so one bad picture does not stop the frame.
//
// Pixels are the cost of a software rasteriser, so the renderer spares what cannot be seen: a
// quad outside the design area is not drawn, and, with overdraw culling on, a picture is drawn as
// the parts of it that hold pixels, found in tiles when it is uploaded (the star layers are
// window-sized and almost empty), with its opaque parts drawn without blending. The parts meet
// exactly, but their edges are interpolated anew, so a pixel may differ in its last bit from the
// quad drawn whole: reference pictures (the headless frames) turn culling off. Rectangles that a
// blitting device copies a whole number of pixels a texel are cut even then: their parts are exact.
// Where decoded pictures are let go (the window), a mostly empty picture for a blitting device is
// uploaded as its tiles that hold pixels, packed, and drawn as their parts: the star layer is a
// window-sized picture of which an eighth holds pixels.
//
// A device that blits gets every upright, unmirrored rectangle of one texture in one colour as a
// rectangle of its own, moved to whole pixels (its parts too, when culled), and the rest as
// triangles; a device that does not gets everything as triangles, exactly as before.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/RenderDevice.h"

namespace engine {

class DrawList;
struct DrawQuad;
struct DrawVertex;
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
    // On by default.
    void setOverdrawCulling(bool on) { culling_ = on; }
    // Once a picture is uploaded the device holds it, so its decoded pixels are let go (they are
    // decoded again from the file if ever needed). On by default.
    void setReleasesPixels(bool on) { releasesPixels_ = on; }

    // Side of the square tiles a picture is sorted into when it is uploaded, in texels.
    static constexpr int kTile = 16;

    // Draws of the last frame.
    int lastDrawCalls() const { return calls_; }
    size_t uploadedTextures() const { return uploads_.size(); }

private:
    // What each tile of a picture holds, judged over the tile and the texels around it (linear
    // sampling reaches one texel across a tile's edge).
    enum class Tile : uint8_t { Empty, Mixed, Opaque };
    struct Upload {
        TextureHandle handle = 0;  // 0: the upload failed, the texture's quads are skipped
        uint64_t lastUsed = 0;
        int width = 0, height = 0, columns = 0, rows = 0;
        std::vector<Tile> tiles;  // empty: all of it mixed, nothing to spare
        // A mostly empty picture on a device that blits is kept as its tiles that hold pixels,
        // each row's runs of them side by side in rows of the packed picture `handle` is: where
        // each tile went (-1: empty, not kept).
        std::vector<int> packedX, packedY;
        int packedWidth = 0, packedHeight = 0;
        TextureHandle whole = 0;  // the whole picture, made only for a quad that cannot be cut
        // `handle`'s picture enlarged `enlargedBy` times, each texel repeated: made for a blitting
        // device on an output a whole number of times the design (2x and more), so that rectangles
        // copied at that scale are copied pixel for pixel instead of stretched at every copy.
        TextureHandle enlarged = 0;
        int enlargedBy = 0;
        bool packed() const { return !packedX.empty(); }
    };
    // Null when the quads of the texture are to be skipped.
    Upload* uploadFor(const Texture* texture);
    static void sortTiles(const Texture& texture, Upload& up);
    // Packs the picture's tiles that hold pixels when that keeps at most half of it; true when packed.
    static bool packTiles(const Texture& texture, Upload& up, std::vector<uint8_t>& packed);
    // The packed picture's pixels, by the places packTiles gave the tiles.
    static void fillPacked(const Texture& texture, const Upload& up, std::vector<uint8_t>& packed);
    // The handle to copy the rectangle with: `handle` itself, or its picture enlarged to the
    // output's whole scale when the rectangle is drawn at exactly that scale.
    TextureHandle blitHandle(const Texture* texture, Upload& up, TextureHandle handle, const DrawVertex (&v)[4],
                             const Viewport& viewport);
    // The handle that draws q's texture whole.
    TextureHandle wholeHandle(const Texture* texture, Upload& up);
    // Appends one quad (corners in design points) to the batch of its kind; `handle` is the texture's
    // upload, known to the caller, so a flush need not look it up again.
    // With `asRect` the quad (an upright rectangle) goes to the device as one rectangle instead.
    void addQuad(const Texture* texture, TextureHandle handle, const DrawVertex (&v)[4], bool opaque,
                 const Viewport& viewport, bool asRect, Upload* up = nullptr);
    // Appends the parts of q that hold pixels.
    void addVisibleParts(const DrawQuad& q, Upload& up, const Viewport& viewport, bool asRect);
    // Whether the rectangle q copies each texel to a whole number of pixels, so that its culled
    // parts give the very pixels of the whole (culling is then exact, even for reference pictures).
    static bool copiesWhole(const DrawQuad& q, const Upload& up, const Viewport& viewport);
    // q moved by less than half a pixel so that its top-left corner is on a whole pixel.
    static DrawQuad snapped(const DrawQuad& q, const Viewport& viewport);
    void flush();
    void evictUnused();
    void release(Upload& up);

    RenderDevice& device_;
    std::unordered_map<uint64_t, Upload> uploads_;
    std::vector<RenderVertex> vertices_;
    std::vector<uint16_t> indices_;
    const Texture* batchTexture_ = nullptr;
    TextureHandle batchHandle_ = 0;
    bool batchOpaque_ = false;
    Size design_;
    bool culling_ = true, releasesPixels_ = true;
    uint64_t frame_ = 0;
    int calls_ = 0;
};

}  // namespace engine
