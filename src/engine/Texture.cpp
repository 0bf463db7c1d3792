/*
 * Turns encoded picture bytes into RGBA textures and keeps them in a map by name. A cache miss
 * reads the file, decodes it and installs a reloader, or falls back to the checker picture when
 * either step fails. Decoded pixels and the checker both go through createWithPixels, which checks
 * the buffer size and hands out the id. The reloader lets a texture drop its pixels and decode
 * them again on the next read.
 */
#include "engine/Texture.h"

#include <atomic>
#include <cstdint>

#include "engine/FileUtils.h"
#include "engine/JpegImage.h"
#include "engine/Log.h"

#include "engine/StbImage.h"

namespace engine {

namespace {
// Atomic, so textures made on different threads still get distinct ids. Counting starts at 1,
// which leaves 0 as the value before an id is given.
uint64_t nextTextureId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}
// The chunk walk of a PNG, for what the decoder itself does not refuse: a chunk that claims more bytes
// than the file holds (the decoder would first make room for all of them, gigabytes for a few bytes),
// and an image data chunk that is empty while no data came before it (it would copy from nowhere).
// Empty when the walk finds nothing.
std::string pngShapeFault(const std::string& b) {
    size_t at = 8;  // after the signature, which the decoder checks
    bool data = false;
    while (at + 8 <= b.size()) {
        // The cast to uint8_t comes first: where char is signed, a byte of 0x80 or more would
        // otherwise be sign-extended and spoil the length.
        const auto u = [&](size_t i) { return uint32_t(uint8_t(b[i])); };
        const uint32_t length = (u(at) << 24) | (u(at + 1) << 16) | (u(at + 2) << 8) | u(at + 3);
        // The 12 bytes are the length, type and checksum fields around the data. In a 33-byte
        // file, a first chunk of 13 bytes at offset 8 needs 25, exactly what is left, and passes.
        // The loop condition keeps the subtraction from wrapping.
        if (size_t(length) + 12 > b.size() - at) return "a chunk longer than the file";
        if (b.compare(at + 4, 4, "IDAT") == 0) {
            if (length == 0 && !data) return "an empty image data chunk";
            data = data || length > 0;
        }
        if (b.compare(at + 4, 4, "IEND") == 0) break;
        at += 12 + size_t(length);
    }
    return {};
}

}  // namespace

Ref<Texture> Texture::createWithPixels(int width, int height, std::vector<uint8_t> rgba, std::string key) {
    // Negative sides are refused before the casts, which would turn them into huge sizes. A zero
    // side passes only with an empty buffer.
    if (width < 0 || height < 0 || rgba.size() != size_t(width) * size_t(height) * 4) return {};
    Ref<Texture> t(new Texture());
    t->width_ = width;
    t->height_ = height;
    t->pixels_ = std::move(rgba);
    t->key_ = std::move(key);
    t->id_ = nextTextureId();
    return t;
}

Ref<Texture> Texture::decode(const std::string& bytes, const std::string& key, std::string* why) {
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return Ref<Texture>();
    };
    if (bytes.empty()) return fail("an empty file");
    // The PNG decoder takes the length as an int, so the cast below must fit.
    if (bytes.size() > size_t(INT32_MAX)) return fail("too large a file");
    const auto outsized = [](int w, int h) {
        return std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " + std::to_string(kMaxSide) +
               " on a side";
    };
    // Each result of the JPEG decoder returns from the switch, so the PNG path sees only other
    // data.
    if (isJpeg(bytes)) {
        JpegImage jpeg;
        std::string reason;
        switch (decodeJpeg(bytes, kMaxSide, jpeg, reason)) {
            case JpegImage::Result::Decoded:
                return createWithPixels(jpeg.width, jpeg.height, std::move(jpeg.rgba), key);
            case JpegImage::Result::TooLarge: return fail(outsized(jpeg.width, jpeg.height));
            case JpegImage::Result::Refused: return fail(reason);
        }
    }
    const auto* in = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int n = int(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The header first: a picture too large for any texture is refused before its pixels are made.
    if (!stbi_info_from_memory(in, n, &w, &h, &channels))
        return fail(std::string("not a PNG or JPEG picture: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return fail(outsized(w, h));
    const std::string shape = pngShapeFault(bytes);
    if (!shape.empty()) return fail("not a PNG picture: " + shape);
    // Asking for 4 channels makes the output RGBA whatever the file stores, hence the factor 4 in
    // the copy; `channels` only reports the file's own count.
    unsigned char* data = stbi_load_from_memory(in, n, &w, &h, &channels, 4);
    if (!data) return fail(std::string("not a PNG picture: ") + stbi_failure_reason());
    std::vector<uint8_t> pixels(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return createWithPixels(w, h, std::move(pixels), key);
}

Ref<Texture> Texture::placeholder(const std::string& key) {
    constexpr int kSize = 32, kCell = 8;
    std::vector<uint8_t> px(size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Cells are 8 pixels wide: x = 8, y = 0 gives 1 and black, while x = 8, y = 8 gives 2
            // and magenta.
            bool magenta = ((x / kCell) + (y / kCell)) % 2 == 0;
            uint8_t* p = &px[(size_t(y) * kSize + x) * 4];
            p[0] = magenta ? 255 : 0;
            p[1] = 0;
            p[2] = magenta ? 255 : 0;
            p[3] = 255;
        }
    }
    Ref<Texture> t = createWithPixels(kSize, kSize, std::move(px), key);
    t->placeholder_ = true;
    return t;
}

// Const for callers, yet it may decode and refill the mutable buffer. A failed reload returns no
// bytes, misses the size check and leaves transparent pixels, which stay until they are released
// again.
const std::vector<uint8_t>& Texture::getPixels() const {
    if (pixels_.empty() && reload_ && width_ > 0 && height_ > 0) {
        std::vector<uint8_t> again = reload_();
        // The file changed under the game: its picture is kept at the size it was laid out with.
        if (again.size() == size_t(width_) * size_t(height_) * 4)
            pixels_ = std::move(again);
        else
            pixels_.assign(size_t(width_) * size_t(height_) * 4, 0);
    }
    return pixels_;
}

void Texture::releasePixels() const {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity. A
    // reference taken earlier from getPixels then sees an empty vector.
    if (reload_) std::vector<uint8_t>().swap(pixels_);
}

// A failed load is cached as well, so later calls for the same name return the checker without
// reading the file or logging again.
Texture* TextureCache::addImage(const std::string& name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second.get();

    Ref<Texture> tex;
    std::string bytes;
    if (!files_.getContents(name, bytes)) {
        logError("cannot load image '%s' (%s); showing a placeholder", name.c_str(),
                 files_.whyUnreadable(name).c_str());
    } else {
        std::string why;
        tex = Texture::decode(bytes, name, &why);
        if (!tex) logError("cannot load image '%s' (%s); showing a placeholder", name.c_str(), why.c_str());
    }
    if (!tex) {
        tex = Texture::placeholder(name);
    } else {
        // The reloader holds the FileUtils pointer and the name, not the cache, so the FileUtils
        // must outlive each texture that may still reload. The texture decoded inside has no
        // reloader of its own and simply gives up its fresh pixels.
        FileUtils* files = &files_;
        tex->setReloader([files, name] {
            std::string again;
            Ref<Texture> t = files->getContents(name, again) ? Texture::decode(again, name) : Ref<Texture>();
            return t ? t->getPixels() : std::vector<uint8_t>();
        });
    }
    // Taken before the Ref moves into the map. The caller gets a plain pointer and needs a Ref of
    // its own to keep the texture past removeUnused or removeAll.
    Texture* raw = tex.get();
    textures_[name] = std::move(tex);
    return raw;
}

Texture* TextureCache::addTexture(Texture* texture) {
    if (!texture) return nullptr;
    textures_[texture->getKey()] = texture;
    return texture;
}

Texture* TextureCache::getTextureForKey(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::removeUnused() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 is the map's own Ref. erase returns the next entry, so the iterator
        // advances only in the other branch.
        if (it->second->getReferenceCount() == 1 && !it->second->isPlaceholder())
            it = textures_.erase(it);
        else
            ++it;
    }
}

}  // namespace engine
