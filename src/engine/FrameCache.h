#pragma once
// Named frames of a texture atlas, read from the standard property-list atlas format that texture
// packers write (formats 2 and 3, rotated and trimmed frames included).
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/Texture.h"
#include "engine/Types.h"

namespace engine {

class Texture;
class TextureCache;
class FileUtils;

class SpriteFrame : public Object {
public:
    // rect: the frame's pixels in the texture (for a rotated frame, the size before rotation);
    // offset: centre of the trimmed rect relative to the centre of the original, y up;
    // originalSize: the untrimmed size, which is the sprite's content size.
    static Ref<SpriteFrame> create(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                   const Size& originalSize, const std::string& name = "");
    // The whole texture as one frame.
    static Ref<SpriteFrame> createWithTexture(Texture* texture, const std::string& name = "");

    Texture* getTexture() const { return texture_.get(); }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }
    const std::string& getName() const { return name_; }

private:
    SpriteFrame() = default;
    Ref<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    std::string name_;
};

class FrameCache {
public:
    // An atlas picture grown by upright, untrimmed copies of its turned and trimmed frames (all
    // frames then draw through the plain path, so they give the same pixels however stored).
    struct UprightAtlas {
        Ref<Texture> original, made;
        std::string layoutKey;
    };

    FrameCache(FileUtils& files, TextureCache& textures) : files_(files), textures_(textures) {}
    // Loads every frame of the atlas; its texture is cached under the name in the atlas metadata
    // (or the atlas name with .png). False, with a log line, when the file is missing or malformed.
    bool addSpriteFramesWithFile(const std::string& plistName);
    // Parses atlas text against a given texture (tests use this with small fixtures).
    bool addSpriteFramesWithData(const std::string& plistText, Texture* texture);
    // Null for an unknown name, with a log line the first time the name is asked for.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    // The frames of these names, in order; unknown ones are logged and left out.
    std::vector<Ref<SpriteFrame>> getSpriteFrames(std::initializer_list<const char*> names) const;
    bool hasFrame(const std::string& name) const { return frames_.count(name) != 0; }
    size_t size() const { return frames_.size(); }
    void removeAll() { frames_.clear(); }

private:
    FileUtils& files_;
    TextureCache& textures_;
    std::map<std::string, Ref<SpriteFrame>> frames_;
    mutable std::set<std::string> missingReported_;
    std::map<std::string, UprightAtlas> upright_;  // by picture name
};

}  // namespace engine
