/*
 * Makes sprites from an image file, a frame name or a ready frame, and draws each as one textured
 * quad. The static creators all end in createWithSpriteFrame, and pictures come from the caches of
 * the current stage, with a placeholder when there is no stage. The frame's original size becomes
 * the node's content size, while drawing places only the trimmed rect inside it. The batch node
 * compares its children's texture with its own but adds them either way.
 */
#include "engine/Sprite.h"

#include <cmath>

#include "engine/DrawList.h"
#include "engine/FrameCache.h"
#include "engine/Log.h"
#include "engine/Stage.h"
#include "engine/Texture.h"

namespace engine {

namespace {

// Rounds to the nearest step, so 0.5 becomes 128. The clamp comes before the cast because
// converting an out-of-range float to uint8_t is undefined.
uint8_t alphaOf(float opacity) {
    float a = std::round(opacity * 255.f);
    return uint8_t(a < 0 ? 0 : (a > 255 ? 255 : a));
}

// keepAlive is filled only when there is no stage; the caller must then hold it for as long as it
// uses the returned pointer. BatchNode::init also reads a filled keepAlive as the sign that no
// cache was there.
Texture* loadImage(const std::string& file, Ref<Texture>& keepAlive) {
    if (Stage* stage = Stage::current()) return stage->getTextureCache().addImage(file);
    logError("cannot load image '%s' (no stage); showing a placeholder", file.c_str());
    keepAlive = Texture::placeholder(file);
    return keepAlive.get();
}

}  // namespace

Ref<Sprite> Sprite::create(const std::string& imageFile) {
    Ref<Texture> keep;
    Texture* tex = loadImage(imageFile, keep);
    Ref<Sprite> s = createWithSpriteFrame(SpriteFrame::createWithTexture(tex, imageFile));
    // Replaces the frame's name, which createWithSpriteFrame has just stored as the source.
    if (s) s->source_ = imageFile;
    return s;
}

Ref<Sprite> Sprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = nullptr;
    if (Stage* stage = Stage::current())
        frame = stage->getFrameCache().getSpriteFrameByName(frameName);
    else
        logError("no sprite frame named '%s' (no stage)", frameName.c_str());
    Ref<SpriteFrame> shown = frame;
    if (!shown) shown = SpriteFrame::createWithTexture(Texture::placeholder(frameName), frameName);
    Ref<Sprite> s = createWithSpriteFrame(shown);
    if (s) s->source_ = frameName;
    return s;
}

Ref<Sprite> Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Ref<Sprite> s(new Sprite());
    // A null frame or a failed Node::init yields an empty Ref, which is why the callers test the
    // result before setting the source.
    if (!s->initWithFrame(frame)) return {};
    if (frame) s->source_ = frame->getName();
    return s;
}

bool Sprite::initWithFrame(SpriteFrame* frame) {
    if (!Node::init() || !frame) return false;
    setAnchorPoint({0.5f, 0.5f});
    setSpriteFrame(frame);
    return true;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    // Null leaves the frame now shown in place.
    if (!frame) return;
    frame_ = frame;
    // The untrimmed size is used so that animation frames trimmed differently, but of one original
    // size, keep the same box and anchor.
    setContentSize(frame->getOriginalSize());
}

Texture* Sprite::getTexture() const { return frame_ ? frame_->getTexture() : nullptr; }

const std::string& Sprite::getFrameName() const {
    // Static, so the returned reference stays valid when there is no frame.
    static const std::string kNone;
    return frame_ ? frame_->getName() : kNone;
}

void Sprite::draw(DrawList& out, const Affine& toWorld, float opacity) const {
    if (!frame_) return;
    const Texture* tex = frame_->getTexture();
    const Rect& r = frame_->getRect();
    const Size& orig = frame_->getOriginalSize();
    const Vec2& off = frame_->getOffset();

    // The trimmed rect sits inside the original size, its centre moved by the offset.
    float x0 = (orig.width - r.size.width) / 2 + off.x;
    // With original size 100x80, rect 60x40 and offset (5, -10), the quad runs from (25, 10) to
    // (85, 50).
    float y0 = (orig.height - r.size.height) / 2 + off.y;
    float x1 = x0 + r.size.width, y1 = y0 + r.size.height;

    // Texture coordinates per corner: bottom-left, bottom-right, top-right, top-left.
    float u[4] = {0, 1, 1, 0}, v[4] = {1, 1, 0, 0};
    // Otherwise the full 0 to 1 range set above stays, and a texture without a size is never
    // divided by.
    if (tex && !tex->isPlaceholder() && tex->getWidth() > 0 && tex->getHeight() > 0) {
        float tw = float(tex->getWidth()), th = float(tex->getHeight());
        if (frame_->isRotated()) {
            // Stored turned 90 degrees clockwise: the sprite's left edge is the stored top edge.
            float left = r.origin.x / tw, right = (r.origin.x + r.size.height) / tw;
            // The stored width is the sprite's height and the reverse. A 60x40 sprite stored at
            // (10, 20) covers x 10 to 50 and y 20 to 80, and its bottom-left corner is read from
            // (10, 20).
            float top = r.origin.y / th, bottom = (r.origin.y + r.size.width) / th;
            float ru[4] = {left, left, right, right}, rv[4] = {top, bottom, bottom, top};
            for (int i = 0; i < 4; ++i) u[i] = ru[i], v[i] = rv[i];
        } else {
            float left = r.origin.x / tw, right = (r.origin.x + r.size.width) / tw;
            float top = r.origin.y / th, bottom = (r.origin.y + r.size.height) / th;
            float nu[4] = {left, right, right, left}, nv[4] = {bottom, bottom, top, top};
            for (int i = 0; i < 4; ++i) u[i] = nu[i], v[i] = nv[i];
        }
    }

    const Color3B& c = getColor();
    Color4B color(c.r, c.g, c.b, alphaOf(opacity));
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    out.addQuad(tex, toWorld, color, corners, u, v);
}

Ref<BatchNode> BatchNode::create(const std::string& textureKey, int capacity) {
    // The namespace is spelled out because a plain create would find this class's own static
    // function first.
    return engine::create<BatchNode>(textureKey, capacity);
}

bool BatchNode::init(const std::string& textureKey, int /*capacity*/) {
    if (!Node::init()) return false;
    Ref<Texture> keep;
    texture_ = loadImage(textureKey, keep);
    // No stage: the placeholder is let go and the node works without a texture. Init still
    // succeeds.
    if (keep) {
        logError("batch node over '%s' has no stage texture cache", textureKey.c_str());
        texture_ = nullptr;
    }
    return true;
}

void BatchNode::addChild(Node* child, int localZOrder, int tag) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    // The order of the tests matters: a child that is not a sprite leaves the pointer null, and it
    // must not reach getTexture.
    if (child && (!sprite || sprite->getTexture() != texture_) && !strangerLogged_) {
        strangerLogged_ = true;
        logError("batch node over '%s': child is not a sprite of its texture (drawn anyway)",
                 texture_ ? texture_->getKey().c_str() : "?");
    }
    Node::addChild(child, localZOrder, tag);
}

}  // namespace engine
