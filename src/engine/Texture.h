#pragma once
// Decoded pictures (RGBA, one pixel per design point) and the cache that loads them by file name.
// A missing or unreadable file logs one line naming it and yields a visible placeholder.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class Texture : public Object {
public:
    // Pixels are RGBA8, rows from the top.
    static Ref<Texture> createWithPixels(int width, int height, std::vector<uint8_t> rgba, std::string key);
    // Largest width or height a picture may have: more than any texture of the game needs, and a
    // bound on the memory a crafted header can ask for.
    static constexpr int kMaxSide = 4096;
    // Decodes PNG or JPEG from memory (by its content, whatever the name); empty Ref when the data is not a
    // picture or is larger than kMaxSide on a side, with the reason in `why`.
    static Ref<Texture> decode(const std::string& bytes, const std::string& key, std::string* why = nullptr);
    // Magenta-and-black checker, so a missing picture is obvious on screen.
    static Ref<Texture> placeholder(const std::string& key);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    // Decoded again from its file when they were let go (see releasePixels).
    const std::vector<uint8_t>& getPixels() const;
    // A renderer that holds its own copy lets the pixels go, so no picture is held twice; only
    // pictures read from a file (which can be decoded again) let them go, the rest keep them.
    void releasePixels() const;
    void setReloader(std::function<std::vector<uint8_t>()> reload) { reload_ = std::move(reload); }
    const std::string& getKey() const { return key_; }
    bool isPlaceholder() const { return placeholder_; }
    // Unique per texture for the life of the process, so backends can cache uploads.
    uint64_t getId() const { return id_; }

private:
    Texture() = default;
    int width_ = 0, height_ = 0;
    mutable std::vector<uint8_t> pixels_;
    std::function<std::vector<uint8_t>()> reload_;
    std::string key_;
    bool placeholder_ = false;
    uint64_t id_ = 0;
};

class FileUtils;

class TextureCache {
public:
    explicit TextureCache(FileUtils& files) : files_(files) {}
    // Loads (once) the picture at this resource name; never null.
    Texture* addImage(const std::string& name);
    // Caches an already made texture under its key (replacing one of that name); returns it.
    Texture* addTexture(Texture* texture);
    Texture* getTextureForKey(const std::string& name) const;
    void removeAll() { textures_.clear(); }
    // Drops the pictures nothing but the cache holds (a scene that drew them is gone), so that
    // only the pictures of the scenes alive are kept; placeholders stay, so a missing file is
    // reported once.
    void removeUnused();

private:
    FileUtils& files_;
    std::map<std::string, Ref<Texture>> textures_;
};

}  // namespace engine
