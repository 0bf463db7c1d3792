/*
 * Draws a frame's list of quads through a RenderDevice in list order, uploading textures at first
 * use and dropping those long unused. A quad goes from render through uploadFor to addQuad, either
 * directly or cut by addVisibleParts so that fully transparent tiles are left out; addQuad batches
 * triangles or hands over a single rectangle. Corners run bottom-left, bottom-right, top-right,
 * top-left, with y up in design units while v runs down the picture. The batch members carry over
 * from quad to quad, so it must be flushed before anything is drawn around it and before the frame
 * ends.
 */
#include "engine/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/DrawList.h"
#include "engine/Texture.h"
#include "engine/Viewport.h"

namespace engine {

namespace {

bool sameColour(const Color4B& a, const Color4B& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Whether the corners' box lies wholly outside (0, 0, design): nothing of it can show.
bool outside(const DrawVertex (&v)[4], Size design) {
    const Vec2 corners[4] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}, {v[3].x, v[3].y}};
    // The box of a turned quad is larger than the quad, so one near a corner may be kept though
    // nothing of it shows; a visible one is not dropped.
    const Rect r = Rect::bounding(corners);
    // Strict comparisons: a quad that only touches the edge of the design area is still drawn.
    return r.getMaxX() < 0 || r.getMaxY() < 0 || r.getMinX() > design.width || r.getMinY() > design.height;
}

// Whether the quad is an upright rectangle (not turned, not mirrored) of an upright rectangle of
// its texture, in one colour: what a device can copy as a blit. A solid quad needs only the first
// and the colour.
bool isRect(const DrawQuad& q) {
    const DrawVertex &bl = q.v[0], &br = q.v[1], &tr = q.v[2], &tl = q.v[3];
    // The tolerance is for positions alone. Texture coordinates are compared exactly below, and
    // their strict order rules out a mirrored picture.
    constexpr float e = 1e-4f;
    auto same = [](float a, float b) { return std::fabs(a - b) < e; };
    const bool upright = same(bl.y, br.y) && same(tl.y, tr.y) && same(bl.x, tl.x) && same(br.x, tr.x) && bl.x < br.x &&
                         bl.y < tl.y;
    const bool oneColour = sameColour(bl.color, br.color) && sameColour(bl.color, tr.color) &&
                           sameColour(bl.color, tl.color);
    if (!upright || !oneColour) return false;
    if (!q.texture) return true;
    return bl.u == tl.u && br.u == tr.u && bl.v == br.v && tl.v == tr.v && bl.u < br.u && tl.v < bl.v;
}

}  // namespace

// The device has to outlive the renderer, since the remaining textures are given back to it here.
Renderer::~Renderer() {
    for (auto& [id, up] : uploads_) release(up);
}

// The handles are not zeroed, so the caller must drop the entry or never use it again.
void Renderer::release(Upload& up) {
    for (TextureHandle h : {up.handle, up.whole, up.enlarged})
        if (h) device_.releaseTexture(h);
}

// Sorts the picture into squares of kTile texels by alpha alone: Empty when all are 0, Opaque when
// all are 255, otherwise Mixed. An empty up.tiles afterwards means there is nothing to gain from
// cutting, and the picture is drawn whole.
void Renderer::sortTiles(const Texture& tex, Upload& up) {
    const int w = tex.getWidth(), h = tex.getHeight();
    const std::vector<uint8_t>& px = tex.getPixels();
    if (px.size() < size_t(w) * size_t(h) * 4) return;
    up.columns = (w + kTile - 1) / kTile;
    up.rows = (h + kTile - 1) / kTile;
    up.tiles.assign(size_t(up.columns) * size_t(up.rows), Tile::Mixed);
    bool spare = false;
    for (int ty = 0; ty < up.rows; ++ty) {
        for (int tx = 0; tx < up.columns; ++tx) {
            // Each tile is judged with a border of one texel around it, because linear sampling at
            // its edge also reads the neighbour. An Empty tile can thus be left out without losing
            // a soft rim, and an Opaque one drawn without blending.
            const int x0 = std::max(0, tx * kTile - 1), x1 = std::min(w, (tx + 1) * kTile + 1);
            const int y0 = std::max(0, ty * kTile - 1), y1 = std::min(h, (ty + 1) * kTile + 1);
            bool empty = true, opaque = true;
            for (int y = y0; y < y1 && (empty || opaque); ++y) {
                const uint8_t* a = px.data() + (size_t(y) * size_t(w) + size_t(x0)) * 4 + 3;
                for (int x = x0; x < x1; ++x, a += 4) {
                    empty = empty && *a == 0;
                    opaque = opaque && *a == 255;
                }
            }
            const Tile t = empty ? Tile::Empty : opaque ? Tile::Opaque : Tile::Mixed;
            up.tiles[size_t(ty) * size_t(up.columns) + size_t(tx)] = t;
            spare = spare || t != Tile::Mixed;
        }
    }
    // With every tile Mixed, no part could be skipped or drawn opaque, so cutting would only add
    // quads.
    if (!spare) up.tiles.clear();
}

// Lays the non-empty tiles out on shelves, run by run, and records each tile's new corner in
// packedX and packedY (-1 for an Empty tile). On false nothing in up has changed, and the caller
// uploads the whole picture.
bool Renderer::packTiles(const Texture& tex, Upload& up, std::vector<uint8_t>& packed) {
    const int w = tex.getWidth(), h = tex.getHeight();
    const int shelf = up.columns * kTile;  // a row of the packed picture is as wide as the picture
    std::vector<int> x(up.tiles.size(), -1), y(up.tiles.size(), -1);
    int atX = 0, atY = 0;
    auto index = [&](int c, int r) { return size_t(r) * size_t(up.columns) + size_t(c); };
    for (int r = 0; r < up.rows; ++r) {
        for (int c = 0; c < up.columns;) {
            if (up.tiles[index(c, r)] == Tile::Empty) {
                ++c;
                continue;
            }
            int end = c;
            while (end + 1 < up.columns && up.tiles[index(end + 1, r)] != Tile::Empty) ++end;
            // A run stays in one piece, so that any part of it is one rectangle of the packed picture.
            if (atX + (end - c + 1) * kTile > shelf) {
                // On a shelf four tiles wide, a run of three followed by a run of two leaves one
                // tile unused and starts the second shelf. A run is never wider than a shelf, as
                // both are bounded by up.columns.
                atX = 0;
                atY += kTile;
            }
            for (int k = c; k <= end; ++k, atX += kTile) {
                x[index(k, r)] = atX;
                y[index(k, r)] = atY;
            }
            c = end + 1;
        }
    }
    const int height = atY + (atX > 0 ? kTile : 0);
    // Packing has to save at least half the area: a 256 by 256 picture may take up 256 by 128
    // texels, but no more.
    if (size_t(shelf) * size_t(height) * 2 > size_t(w) * size_t(h)) return false;
    up.packedX = std::move(x);
    up.packedY = std::move(y);
    up.packedWidth = shelf;
    up.packedHeight = height;
    fillPacked(tex, up, packed);
    return true;
}

// Rebuilds the packed picture from the recorded layout, so blitHandle can have it again later
// without it being kept in memory.
void Renderer::fillPacked(const Texture& tex, const Upload& up, std::vector<uint8_t>& packed) {
    const int w = tex.getWidth(), h = tex.getHeight();
    const std::vector<uint8_t>& px = tex.getPixels();
    packed.assign(size_t(up.packedWidth) * size_t(up.packedHeight) * 4, 0);
    for (int r = 0; r < up.rows; ++r) {
        for (int c = 0; c < up.columns; ++c) {
            const size_t i = size_t(r) * size_t(up.columns) + size_t(c);
            if (up.packedX[i] < 0) continue;
            // Tiles at the right and bottom edges may reach past the picture; only the texels that
            // exist are copied and the rest stays transparent.
            const int cw = std::min(kTile, w - c * kTile), rh = std::min(kTile, h - r * kTile);
            for (int row = 0; row < rh; ++row)
                std::copy_n(px.begin() + (size_t(r * kTile + row) * size_t(w) + size_t(c * kTile)) * 4, size_t(cw) * 4,
                            packed.begin() + (size_t(up.packedY[i] + row) * size_t(up.packedWidth) +
                                              size_t(up.packedX[i])) * 4);
        }
    }
}

// Chooses the texture for a rectangle copy: at a whole scale of 2 or more, a copy enlarged by that
// factor, so the device can blit unscaled. Texture coordinates are fractions of the picture, so
// the same ones fit both textures.
TextureHandle Renderer::blitHandle(const Texture* tex, Upload& up, TextureHandle handle, const DrawVertex (&v)[4],
                                   const Viewport& viewport) {
    // The enlarged copy is made from the picture behind up.handle, so a quad drawn from the
    // separate whole upload keeps its own handle.
    if (handle != up.handle || device_.repeatsTexels(handle)) return handle;
    const float scale = viewport.getScale();
    const int k = int(std::lround(scale));
    if (k < 2 || std::fabs(scale - float(k)) > 1e-4f) return handle;
    const int w = up.packed() ? up.packedWidth : up.width, h = up.packed() ? up.packedHeight : up.height;
    const DrawVertex &br = v[1], &tl = v[3];
    // The rectangle must show each texel as exactly k pixels: at scale 2, 30 texels have to cover
    // 60 pixels. A quad stretched by its own size fails this and keeps the plain texture.
    auto exact = [k](float pixels, float texels) { return texels > 0 && std::fabs(pixels - float(k) * texels) < 1e-2f; };
    if (!exact((br.x - tl.x) * scale, (br.u - tl.u) * float(w)) ||
        !exact((tl.y - br.y) * scale, (br.v - tl.v) * float(h)))
        return handle;
    // One enlarged copy is kept per upload; a change of scale replaces it.
    if (up.enlargedBy != k) {
        if (up.enlarged) device_.releaseTexture(up.enlarged);
        up.enlarged = 0;
        up.enlargedBy = k;  // tried once for this scale, made or not
        std::vector<uint8_t> packed;
        if (up.packed()) fillPacked(*tex, up, packed);
        const std::vector<uint8_t>& px = up.packed() ? packed : tex->getPixels();
        if (px.size() >= size_t(w) * size_t(h) * 4) {
            const size_t rowBytes = size_t(w) * size_t(k) * 4;
            std::vector<uint8_t> big(rowBytes * size_t(h) * size_t(k));
            for (int y = 0; y < h; ++y) {
                uint8_t* out = big.data() + size_t(y) * size_t(k) * rowBytes;
                const uint8_t* in = px.data() + size_t(y) * size_t(w) * 4;
                for (int x = 0; x < w; ++x, in += 4)
                    for (int i = 0; i < k; ++i, out += 4) std::copy_n(in, 4, out);
                // The loop above has left out at the end of the first enlarged row, so that row
                // lies at out - rowBytes. It is repeated k - 1 times below itself: for k = 3, at
                // out and at out + rowBytes.
                for (int i = 1; i < k; ++i) std::copy_n(out - rowBytes, rowBytes, out + size_t(i - 1) * rowBytes);
            }
            up.enlarged = device_.uploadTexture(w * k, h * k, big.data(), tex->getKey());
        }
        if (releasesPixels_) tex->releasePixels();
    }
    return up.enlarged ? up.enlarged : handle;
}

// Gives a texture laid out like the original picture, for quads that cannot be cut and so cannot
// use packed coordinates. It is uploaded at first need, beside the packed one.
TextureHandle Renderer::wholeHandle(const Texture* tex, Upload& up) {
    if (!up.packed()) return up.handle;
    if (!up.whole) up.whole = device_.uploadTexture(up.width, up.height, tex->getPixels().data(), tex->getKey());
    if (releasesPixels_) tex->releasePixels();
    return up.whole;
}

// Finds or makes the upload of a texture and marks it used in this frame; null when it has no
// handle. The packed form is chosen only where the device blits and pixels are released after
// upload.
Renderer::Upload* Renderer::uploadFor(const Texture* tex) {
    auto it = uploads_.find(tex->getId());
    if (it == uploads_.end()) {
        Upload up;
        up.width = tex->getWidth();
        up.height = tex->getHeight();
        if (up.width > 0 && up.height > 0) {
            sortTiles(*tex, up);
            std::vector<uint8_t> packed;
            if (releasesPixels_ && device_.blitsRects() && !up.tiles.empty() && packTiles(*tex, up, packed))
                up.handle = device_.uploadTexture(up.packedWidth, up.packedHeight, packed.data(), tex->getKey());
            else
                up.handle = device_.uploadTexture(up.width, up.height, tex->getPixels().data(), tex->getKey());
            if (up.handle) {
                if (releasesPixels_) tex->releasePixels();
            } else {
                up.tiles.clear();
            }
        }
        // A failed upload is stored too, so it is not tried again each frame; the texture gets
        // another chance only after its entry is evicted.
        it = uploads_.emplace(tex->getId(), std::move(up)).first;
    }
    it->second.lastUsed = frame_;
    return it->second.handle ? &it->second : nullptr;
}

void Renderer::flush() {
    if (vertices_.empty()) return;
    if (batchOpaque_)
        device_.drawOpaqueTriangles(batchHandle_, vertices_.data(), vertices_.size(), indices_.data(), indices_.size());
    else
        device_.drawTriangles(batchHandle_, vertices_.data(), vertices_.size(), indices_.data(), indices_.size());
    ++calls_;
    vertices_.clear();
    indices_.clear();
}

// Adds one quad in whatever texture layout handle has; the coordinates in v must already match it.
void Renderer::addQuad(const Texture* texture, TextureHandle handle, const DrawVertex (&v)[4], bool opaque,
                       const Viewport& viewport, bool asRect, Upload* up) {
    if (asRect) {
        // What is batched so far comes earlier in the list, so it has to reach the device before
        // this rectangle or it would cover it.
        flush();
        const DrawVertex &br = v[1], &tl = v[3];
        const Vec2 a = viewport.toPixels({tl.x, tl.y}), b = viewport.toPixels({br.x, br.y});
        RenderRect r;
        r.texture = up ? blitHandle(texture, *up, handle, v, viewport) : handle;
        r.u0 = tl.u;
        r.v0 = tl.v;
        r.u1 = br.u;
        r.v1 = br.v;
        r.x = a.x;
        r.y = a.y;
        r.w = b.x - a.x;
        r.h = b.y - a.y;
        r.color = tl.color;
        r.opaque = opaque || (!texture && tl.color.a == 255);
        device_.drawRect(r);
        ++calls_;
        return;
    }
    if (texture != batchTexture_ || handle != batchHandle_ || opaque != batchOpaque_ ||
        vertices_.size() + 4 > kMaxBatchVertices) {
        flush();
        batchTexture_ = texture;
        batchHandle_ = handle;
        batchOpaque_ = opaque;
    }
    // The second quad of a batch has base 4 and indices 4, 5, 6, 4, 6, 7. The limit checked above
    // keeps these within 16 bits.
    const auto base = uint16_t(vertices_.size());
    for (const DrawVertex& d : v) {
        const Vec2 p = viewport.toPixels({d.x, d.y});
        vertices_.push_back(RenderVertex{p.x, p.y, d.u, d.v, d.color});
    }
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices_.push_back(uint16_t(base + i));
}

void Renderer::addVisibleParts(const DrawQuad& q, Upload& up, const Viewport& viewport, bool asRect) {
    const DrawVertex &bl = q.v[0], &br = q.v[1], &tr = q.v[2], &tl = q.v[3];
    // Only a rectangle of the texture, upright in it, on a parallelogram in one colour can be cut:
    // the picture is then an affine image of its texels.
    const bool cuttable = bl.u == tl.u && br.u == tr.u && bl.v == br.v && tl.v == tr.v && bl.u != br.u &&
                          bl.v != tl.v && sameColour(bl.color, br.color) && sameColour(bl.color, tr.color) &&
                          sameColour(bl.color, tl.color) && std::fabs(bl.x + tr.x - br.x - tl.x) < 1e-3f &&
                          std::fabs(bl.y + tr.y - br.y - tl.y) < 1e-3f;
    if (!cuttable) {
        addQuad(q.texture, wholeHandle(q.texture, up), q.v, false, viewport, asRect, &up);
        return;
    }
    const float W = float(up.width), H = float(up.height);
    const float uLo = std::min(bl.u, br.u), uHi = std::max(bl.u, br.u);
    const float vLo = std::min(bl.v, tl.v), vHi = std::max(bl.v, tl.v);
    // The range of tiles the quad touches. With tiles of 32 texels, a quad showing texels 40 to 96
    // gets columns 1 and 2: an end exactly on a tile edge does not take in the next tile.
    const int c0 = std::max(0, int(std::floor(uLo * W / kTile)));
    const int c1 = std::min(up.columns - 1, int(std::ceil(uHi * W / kTile)) - 1);
    const int r0 = std::max(0, int(std::floor(vLo * H / kTile)));
    const int r1 = std::min(up.rows - 1, int(std::ceil(vHi * H / kTile)) - 1);
    const bool opaqueColour = bl.color.a == 255;
    // A translucent quad colour makes opaque texels translucent, so such tiles must be blended and
    // count as Mixed.
    auto kindAt = [&](int c, int r) {
        const Tile t = up.tiles[size_t(r) * size_t(up.columns) + size_t(c)];
        return t == Tile::Opaque && !opaqueColour ? Tile::Mixed : t;
    };

    // A block of tiles (columns ca..cb, rows ra..rb) of one kind, cut to the quad's own rectangle.
    auto emit = [&](int ca, int cb, int ra, int rb, Tile kind) {
        const bool left = ca * kTile <= uLo * W, right = (cb + 1) * kTile >= uHi * W;
        const bool low = ra * kTile <= vLo * H, high = (rb + 1) * kTile >= vHi * H;
        if (left && right && low && high && !up.packed()) {  // the whole quad, as it came
            if (!outside(q.v, design_))
                addQuad(q.texture, up.handle, q.v, kind == Tile::Opaque, viewport, asRect, &up);
            return;
        }
        // Outer edges keep the quad's own limits and only inner cuts fall on tile edges, so the
        // parts together cover no more than the quad did.
        const float ua = left ? uLo : float(ca * kTile) / W, ub = right ? uHi : float((cb + 1) * kTile) / W;
        const float va = low ? vLo : float(ra * kTile) / H, vb = high ? vHi : float((rb + 1) * kTile) / H;
        // The corners keep their roles: bl's u and v are either end of the quad's ranges.
        const float uL = bl.u == uLo ? ua : ub, uR = bl.u == uLo ? ub : ua;
        const float vB = bl.v == vLo ? va : vb, vT = bl.v == vLo ? vb : va;
        // Position of a texture point on the quad: s and t are its fractions along the bottom and
        // left edges. This holds for turned and mirrored quads, since the quad is a parallelogram.
        auto at = [&](float u, float v) {
            const float s = (u - bl.u) / (br.u - bl.u), t = (v - bl.v) / (tl.v - bl.v);
            return DrawVertex{bl.x + s * (br.x - bl.x) + t * (tl.x - bl.x),
                              bl.y + s * (br.y - bl.y) + t * (tl.y - bl.y), u, v, bl.color};
        };
        DrawVertex part[4] = {at(uL, vB), at(uR, vB), at(uR, vT), at(uL, vT)};
        if (outside(part, design_)) return;
        if (up.packed()) {  // one run of one row: where its first tile went
            const size_t first = size_t(ra) * size_t(up.columns) + size_t(ca);
            // One shift serves the whole run, because packTiles kept its tiles side by side. With
            // tiles of 32 texels, a run from column 5 packed at x 64 moves by 64 - 160 = -96
            // texels.
            const float dx = float(up.packedX[first] - ca * kTile), dy = float(up.packedY[first] - ra * kTile);
            for (DrawVertex& d : part) {
                d.u = (d.u * W + dx) / float(up.packedWidth);
                d.v = (d.v * H + dy) / float(up.packedHeight);
            }
        }
        addQuad(q.texture, up.handle, part, kind == Tile::Opaque, viewport, asRect, &up);
    };

    // Runs of one kind along each row of tiles, joined with the same run of the rows below.
    struct Run {
        int ca, cb, ra;
        Tile kind;
        bool continued;
    };
    // open holds the blocks that reach the previous row, next those that reach this one. If
    // columns 2 to 4 are Mixed in rows 0 and 1 but only 2 to 3 in row 2, the first block is
    // emitted for rows 0 to 1 and a new one starts at row 2.
    std::vector<Run> open, next;
    for (int r = r0; r <= r1; ++r) {
        next.clear();
        for (int c = c0; c <= c1;) {
            const Tile kind = kindAt(c, r);
            int end = c;
            while (end + 1 <= c1 && kindAt(end + 1, r) == kind) ++end;
            if (kind != Tile::Empty) {
                auto same = std::find_if(open.begin(), open.end(), [&](const Run& o) {
                    return !o.continued && o.ca == c && o.cb == end && o.kind == kind;
                });
                // Packed runs are not joined downwards: runs from neighbouring rows need not lie
                // under each other in the packed picture.
                if (same != open.end() && !up.packed()) {
                    same->continued = true;
                    next.push_back({c, end, same->ra, kind, false});
                } else {
                    next.push_back({c, end, r, kind, false});
                }
            }
            c = end + 1;
        }
        for (const Run& o : open)
            if (!o.continued) emit(o.ca, o.cb, o.ra, r - 1, o.kind);
        open.swap(next);
    }
    for (const Run& o : open) emit(o.ca, o.cb, o.ra, r1, o.kind);
}

void Renderer::render(const DrawList& list, const Viewport& viewport) {
    ++frame_;
    calls_ = 0;
    design_ = viewport.getDesignSize();
    // Forgets the last frame's batch key, whose handle may have been released by evictUnused
    // since.
    batchTexture_ = nullptr;
    batchHandle_ = 0;
    batchOpaque_ = false;
    device_.beginFrame(viewport);
    const bool blits = device_.blitsRects();
    for (const DrawQuad& listed : list.quads()) {
        // Nothing of it can show; it is not even uploaded.
        if (outside(listed.v, design_)) continue;
        const bool asRect = blits && isRect(listed);
        const DrawQuad q = asRect ? snapped(listed, viewport) : listed;
        if (!q.texture) {
            addQuad(nullptr, 0, q.v, false, viewport, asRect);
            continue;
        }
        Upload* up = uploadFor(q.texture);
        if (!up) continue;
        // A packed upload has to go through the cutting, as its texture no longer has the
        // picture's layout. Otherwise cutting is done when culling is on, or for a rectangle whose
        // pixels it cannot change.
        if ((up->packed() || culling_ || (asRect && copiesWhole(q, *up, viewport))) && !up->tiles.empty())
            addVisibleParts(q, *up, viewport, asRect);
        else
            addQuad(q.texture, up->handle, q.v, false, viewport, asRect, up);
    }
    flush();
    device_.endFrame();
    // Comes after the last draw, so no handle is released while a batch still needs it.
    evictUnused();
}

// Expects an upright rectangle as isRect accepts it. At scale 1.5, a sprite of one unit a texel
// gives k = 1.5 and is refused; at scale 2 it gives 2 and may be cut.
bool Renderer::copiesWhole(const DrawQuad& q, const Upload& up, const Viewport& viewport) {
    // A whole number of pixels a texel both ways: each part of the cut copies its texels to the
    // very pixels the whole would.
    auto whole = [](float pixels, float texels) {
        if (texels <= 0) return false;
        const float k = pixels / texels;
        return k >= 1 && std::fabs(k - std::round(k)) < 1e-3f;
    };
    const float scale = viewport.getScale();
    return whole((q.v[1].x - q.v[0].x) * scale, (q.v[1].u - q.v[0].u) * float(up.width)) &&
           whole((q.v[3].y - q.v[0].y) * scale, (q.v[0].v - q.v[3].v) * float(up.height));
}

DrawQuad Renderer::snapped(const DrawQuad& q, const Viewport& viewport) {
    // The top-left corner goes to the nearest whole pixel and the rest moves with it, so a
    // rectangle's size in pixels (and so which texels a scaled copy repeats) never depends on
    // where it stands: a sprite moving over fractions of a pixel steps whole pixels and never
    // changes its look, and the parts of a culled picture keep meeting where they did.
    const float scale = viewport.getScale();
    if (scale <= 0) return q;
    const Vec2 p = viewport.toPixels({q.v[3].x, q.v[3].y});
    // The signs differ because pixels count downwards and design units upwards. At scale 2, a
    // corner at pixel (10.6, 20.6) gets dx = 0.2 and dy = -0.2, which puts it at (11, 21).
    const float dx = (std::floor(p.x + 0.5f) - p.x) / scale, dy = (p.y - std::floor(p.y + 0.5f)) / scale;
    DrawQuad out = q;
    for (DrawVertex& d : out.v) {
        d.x += dx;
        d.y += dy;
    }
    return out;
}

void Renderer::evictUnused() {
    for (auto it = uploads_.begin(); it != uploads_.end();) {
        // A texture drawn in this frame has a difference of 0. One that is needed again after
        // eviction is simply uploaded anew by uploadFor.
        if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
            release(it->second);
            it = uploads_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
