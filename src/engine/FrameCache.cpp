#include "engine/FrameCache.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Texture.h"

namespace engine {

Ref<SpriteFrame> SpriteFrame::create(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                     const Size& originalSize, const std::string& name) {
    Ref<SpriteFrame> f(new SpriteFrame());
    f->texture_ = texture;
    f->rect_ = rect;
    f->rotated_ = rotated;
    f->offset_ = offset;
    f->originalSize_ = originalSize;
    f->name_ = name;
    return f;
}

Ref<SpriteFrame> SpriteFrame::createWithTexture(Texture* texture, const std::string& name) {
    Size s = texture ? Size(float(texture->getWidth()), float(texture->getHeight())) : Size();
    return create(texture, Rect(Vec2(), s), false, Vec2(), s, name);
}

namespace {

// Numbers of a property-list geometry string such as "{{1,2},{3,4}}", in order.
std::vector<float> numbersOf(const char* text) {
    std::vector<float> out;
    const char* p = text;
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            float v = std::strtof(p, &end);
            if (end == p) {
                ++p;
                continue;
            }
            out.push_back(v);
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

bool parseVec2(const char* text, Vec2& out) {
    auto n = numbersOf(text);
    if (n.size() != 2) return false;
    out = Vec2(n[0], n[1]);
    return true;
}

bool parseSize(const char* text, Size& out) {
    Vec2 v;
    if (!parseVec2(text, v)) return false;
    out = Size(v.x, v.y);
    return true;
}

bool parseRect(const char* text, Rect& out) {
    auto n = numbersOf(text);
    if (n.size() != 4) return false;
    out = Rect(n[0], n[1], n[2], n[3]);
    return true;
}

// A plist <dict>: <key> elements each followed by their value element.
pugi::xml_node dictValue(pugi::xml_node dict, const char* key) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        if (std::strcmp(k.child_value(), key) == 0) return k.next_sibling();
    }
    return {};
}

const char* stringValue(pugi::xml_node dict, const char* key) {
    pugi::xml_node v = dictValue(dict, key);
    return v ? v.child_value() : nullptr;
}

bool boolValue(pugi::xml_node dict, const char* key) {
    pugi::xml_node v = dictValue(dict, key);
    if (!v) return false;
    if (std::strcmp(v.name(), "true") == 0) return true;
    if (std::strcmp(v.name(), "false") == 0) return false;
    const char* s = v.child_value();
    return std::strcmp(s, "true") == 0 || std::strcmp(s, "1") == 0;
}

struct ParsedFrame {
    std::string name;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size original;
    std::vector<std::string> aliases;
};

// Reads one frame dict of the given format; false when a required key is missing or malformed.
bool parseFrame(pugi::xml_node d, int format, ParsedFrame& f) {
    if (format == 3) {
        const char* rect = stringValue(d, "textureRect");
        if (!rect || !parseRect(rect, f.rect)) return false;
        // textureRect's size may be given already swapped for rotated frames; spriteSize is not.
        if (const char* s = stringValue(d, "spriteSize")) {
            Size sz;
            if (!parseSize(s, sz)) return false;
            f.rect.size = sz;
        }
        f.rotated = boolValue(d, "textureRotated");
        const char* off = stringValue(d, "spriteOffset");
        if (off && !parseVec2(off, f.offset)) return false;
        const char* src = stringValue(d, "spriteSourceSize");
        if (!src || !parseSize(src, f.original)) return false;
        if (pugi::xml_node a = dictValue(d, "aliases")) {
            for (pugi::xml_node s = a.child("string"); s; s = s.next_sibling("string"))
                f.aliases.emplace_back(s.child_value());
        }
        return true;
    }
    const char* rect = stringValue(d, "frame");
    if (!rect || !parseRect(rect, f.rect)) return false;
    f.rotated = boolValue(d, "rotated");
    const char* off = stringValue(d, "offset");
    if (off && !parseVec2(off, f.offset)) return false;
    const char* src = stringValue(d, "sourceSize");
    if (src) {
        if (!parseSize(src, f.original)) return false;
    } else {
        f.original = f.rect.size;
    }
    return true;
}

// Parses the atlas; fills frames and the texture file name. Error text names the fault.
bool parseAtlas(const std::string& text, std::vector<ParsedFrame>& frames, std::string& textureFile,
                std::string& error) {
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
    if (!r) {
        error = std::string("not XML: ") + r.description();
        return false;
    }
    pugi::xml_node root = doc.child("plist").child("dict");
    if (!root) {
        error = "no <plist><dict>";
        return false;
    }
    pugi::xml_node framesDict = dictValue(root, "frames");
    if (!framesDict || std::strcmp(framesDict.name(), "dict") != 0) {
        error = "no frames dict";
        return false;
    }
    int format = 2;
    pugi::xml_node meta = dictValue(root, "metadata");
    if (meta) {
        if (pugi::xml_node fv = dictValue(meta, "format")) format = std::atoi(fv.child_value());
        const char* tex = stringValue(meta, "realTextureFileName");
        if (!tex || !*tex) tex = stringValue(meta, "textureFileName");
        if (tex) textureFile = tex;
    }
    if (format != 1 && format != 2 && format != 3) {
        error = "unsupported format " + std::to_string(format);
        return false;
    }
    for (pugi::xml_node k = framesDict.child("key"); k; k = k.next_sibling("key")) {
        pugi::xml_node d = k.next_sibling();
        ParsedFrame f;
        f.name = k.child_value();
        if (!d || std::strcmp(d.name(), "dict") != 0 || !parseFrame(d, format, f)) {
            error = "malformed frame '" + f.name + "'";
            return false;
        }
        frames.push_back(std::move(f));
    }
    return true;
}

// A frame whose numbers a picture can hold: finite, not negative, no side over the largest picture,
// and (when the picture is known) its pixels inside it. The reason, else empty.
std::string frameFault(const ParsedFrame& f, const Texture* texture) {
    const float nums[] = {f.rect.origin.x, f.rect.origin.y, f.rect.size.width, f.rect.size.height,
                          f.offset.x,      f.offset.y,      f.original.width,  f.original.height};
    for (float v : nums)
        if (!std::isfinite(v)) return "a number that is not finite";
    const float maxSide = float(Texture::kMaxSide);
    if (f.rect.origin.x < 0 || f.rect.origin.y < 0 || f.rect.size.width < 0 || f.rect.size.height < 0 ||
        f.original.width < 0 || f.original.height < 0)
        return "a negative position or size";
    if (f.rect.size.width > maxSide || f.rect.size.height > maxSide || f.original.width > maxSide ||
        f.original.height > maxSide || std::fabs(f.offset.x) > maxSide || std::fabs(f.offset.y) > maxSide)
        return "a size over " + std::to_string(Texture::kMaxSide);
    if (texture && !texture->isPlaceholder()) {
        // A turned frame lies in the picture with its sides swapped.
        const float w = f.rotated ? f.rect.size.height : f.rect.size.width;
        const float h = f.rotated ? f.rect.size.width : f.rect.size.height;
        if (f.rect.origin.x + w > float(texture->getWidth()) || f.rect.origin.y + h > float(texture->getHeight()))
            return "pixels outside its picture";
    }
    return {};
}

// Frames that no picture could hold are logged by name and left out.
void dropBadFrames(std::vector<ParsedFrame>& frames, const Texture* texture, const std::string& atlas) {
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](const ParsedFrame& f) {
                                    const std::string why = frameFault(f, texture);
                                    if (!why.empty())
                                        logError("sprite atlas '%s': frame '%s' has %s; it is left out", atlas.c_str(),
                                                 f.name.c_str(), why.c_str());
                                    return !why.empty();
                                }),
                 frames.end());
}

bool needsUpright(const ParsedFrame& f) {
    return f.rotated || f.rect.size.width != f.original.width || f.rect.size.height != f.original.height ||
           f.offset.x != 0 || f.offset.y != 0;
}

// Where each turned or trimmed frame goes in the upright strip below the atlas's own pixels: rows
// of whole original-size frames with a transparent pixel around each, so that no filter bleeds.
// Rewrites those frames as plain ones there; gives the size of the grown picture.
struct UprightLayout {
    int width = 0, height = 0;
    std::vector<std::pair<size_t, ParsedFrame>> moved;  // index in frames, the frame as stored
};

UprightLayout layoutUpright(std::vector<ParsedFrame>& frames, int atlasW, int atlasH) {
    UprightLayout out;
    out.width = atlasW;
    for (const ParsedFrame& f : frames)
        if (needsUpright(f)) out.width = std::max(out.width, int(std::lround(f.original.width)) + 2);
    int x = 0, y = atlasH + 1, rowH = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        ParsedFrame& f = frames[i];
        if (!needsUpright(f)) continue;
        const int w = int(std::lround(f.original.width)), h = int(std::lround(f.original.height));
        if (x + w + 2 > out.width) {
            x = 0;
            y += rowH + 1;
            rowH = 0;
        }
        out.moved.emplace_back(i, f);
        f.rect = Rect(float(x + 1), float(y), float(w), float(h));
        f.rotated = false;
        f.offset = Vec2();
        f.original = Size(float(w), float(h));
        x += w + 1;
        rowH = std::max(rowH, h);
    }
    out.height = y + rowH + 1;
    return out;
}

// The atlas with every moved frame painted upright and untrimmed below it.
Ref<Texture> paintUpright(const Texture& atlas, const UprightLayout& layout, const std::vector<ParsedFrame>& frames) {
    const int aw = atlas.getWidth(), ah = atlas.getHeight(), W = layout.width;
    std::vector<uint8_t> px(size_t(W) * size_t(layout.height) * 4, 0);
    const std::vector<uint8_t>& src = atlas.getPixels();
    for (int row = 0; row < ah; ++row)
        std::copy_n(src.begin() + size_t(row) * size_t(aw) * 4, size_t(aw) * 4,
                    px.begin() + size_t(row) * size_t(W) * 4);
    for (const auto& [index, stored] : layout.moved) {
        const Rect& to = frames[index].rect;
        const int w = int(stored.rect.size.width), h = int(stored.rect.size.height);
        // The kept part's top-left inside the original, y down; the offset is y up.
        const int left = int(std::lround((stored.original.width - w) / 2 + stored.offset.x));
        const int top = int(std::lround((stored.original.height - h) / 2 - stored.offset.y));
        const int sx = int(stored.rect.origin.x), sy = int(stored.rect.origin.y);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Turned frames are stored 90 degrees clockwise: the picture's left column is the
                // stored top row.
                const int tx = stored.rotated ? sx + (h - 1 - y) : sx + x;
                const int ty = stored.rotated ? sy + x : sy + y;
                const int dx = int(to.origin.x) + left + x, dy = int(to.origin.y) + top + y;
                if (tx < 0 || ty < 0 || tx >= aw || ty >= ah) continue;
                if (dx < int(to.origin.x) || dy < int(to.origin.y) || dx >= int(to.getMaxX()) ||
                    dy >= int(to.getMaxY()))
                    continue;
                std::copy_n(src.begin() + (size_t(ty) * size_t(aw) + size_t(tx)) * 4, 4,
                            px.begin() + (size_t(dy) * size_t(W) + size_t(dx)) * 4);
            }
        }
    }
    return Texture::createWithPixels(W, layout.height, std::move(px), atlas.getKey());
}

// The stored geometry of every frame, to tell a second load of the same atlas.
std::string layoutKeyOf(const std::vector<ParsedFrame>& frames) {
    std::string key;
    for (const ParsedFrame& f : frames) {
        char b[160];
        std::snprintf(b, sizeof b, "%s:%g,%g,%g,%g,%d,%g,%g,%g,%g;", f.name.c_str(), f.rect.origin.x, f.rect.origin.y,
                      f.rect.size.width, f.rect.size.height, f.rotated ? 1 : 0, f.offset.x, f.offset.y,
                      f.original.width, f.original.height);
        key += b;
    }
    return key;
}

// Turned and trimmed frames are drawn from upright, whole copies, so that every frame goes through
// the one plain path and comes out as the same pixels however the packer stored it.
Ref<Texture> uprightAtlas(std::vector<ParsedFrame>& frames, Texture* texture, const std::string* file,
                          std::map<std::string, FrameCache::UprightAtlas>& upright) {
    if (!texture || texture->isPlaceholder()) return {};
    bool any = false;
    for (const ParsedFrame& f : frames) any = any || needsUpright(f);
    if (!any) return {};
    // A second load of the same atlas finds the grown picture in the cache: it starts again from
    // the picture as loaded, and keeps the grown one when nothing changed.
    FrameCache::UprightAtlas* known = nullptr;
    if (file) {
        auto it = upright.find(*file);
        if (it != upright.end() && it->second.made.get() == texture) {
            known = &it->second;
            texture = known->original.get();
        }
    }
    const std::vector<ParsedFrame> stored = frames;
    UprightLayout layout = layoutUpright(frames, texture->getWidth(), texture->getHeight());
    // The grown picture is bounded like any other: many large frames would ask for too much memory.
    if (double(layout.width) * double(layout.height) > double(Texture::kMaxSide) * Texture::kMaxSide) {
        logError("sprite atlas over '%s': its turned and trimmed frames need too large a picture; they are left out",
                 texture->getKey().c_str());
        frames.clear();
        for (const ParsedFrame& f : stored)
            if (!needsUpright(f)) frames.push_back(f);
        return {};
    }
    if (known && known->layoutKey == layoutKeyOf(stored)) return known->made;
    Ref<Texture> made = paintUpright(*texture, layout, frames);
    // Only the grown picture is drawn: the loaded one need not stay decoded beside it.
    texture->releasePixels();
    if (file) upright[*file] = FrameCache::UprightAtlas{texture, made, layoutKeyOf(stored)};
    return made;
}

void storeFrames(std::map<std::string, Ref<SpriteFrame>>& into, const std::vector<ParsedFrame>& frames,
                 Texture* texture) {
    for (const ParsedFrame& f : frames) {
        Ref<SpriteFrame> frame = SpriteFrame::create(texture, f.rect, f.rotated, f.offset, f.original, f.name);
        into[f.name] = frame;
        for (const std::string& alias : f.aliases) into[alias] = frame;
    }
}

}  // namespace

bool FrameCache::addSpriteFramesWithData(const std::string& plistText, Texture* texture) {
    std::vector<ParsedFrame> frames;
    std::string textureFile, error;
    if (!parseAtlas(plistText, frames, textureFile, error)) {
        logError("cannot read sprite atlas: %s", error.c_str());
        return false;
    }
    dropBadFrames(frames, texture, "(data)");
    Ref<Texture> upright = uprightAtlas(frames, texture, nullptr, upright_);
    storeFrames(frames_, frames, upright ? upright.get() : texture);
    return true;
}

namespace {

// An absolute name, a drive or a ".." step: the name would leave the resources.
bool climbsOut(const std::string& name) {
    if (name.empty()) return false;
    if (name.front() == '/' || name.front() == '\\' || name.find(':') != std::string::npos) return true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool FrameCache::addSpriteFramesWithFile(const std::string& plistName) {
    std::string text;
    if (!files_.getContents(plistName, text)) {
        logError("cannot load sprite atlas '%s' (%s)", plistName.c_str(), files_.whyUnreadable(plistName).c_str());
        return false;
    }
    std::vector<ParsedFrame> frames;
    std::string textureFile, error;
    if (!parseAtlas(text, frames, textureFile, error)) {
        logError("cannot read sprite atlas '%s': %s", plistName.c_str(), error.c_str());
        return false;
    }
    if (textureFile.empty()) {
        size_t dot = plistName.rfind('.');
        textureFile = (dot == std::string::npos ? plistName : plistName.substr(0, dot)) + ".png";
    } else {
        // The metadata names the picture relative to the atlas file.
        size_t slash = plistName.rfind('/');
        if (slash != std::string::npos && textureFile.find('/') == std::string::npos)
            textureFile = plistName.substr(0, slash + 1) + textureFile;
    }
    Texture* texture = nullptr;
    if (climbsOut(textureFile)) {
        // An atlas names its picture beside itself, never a file elsewhere on the machine.
        logError(
            "sprite atlas '%s' names its picture '%s', outside the game's resources; refused, showing a "
            "placeholder",
            plistName.c_str(), textureFile.c_str());
        texture = textures_.addTexture(Texture::placeholder(plistName + "#refused"));
    } else {
        texture = textures_.addImage(textureFile);
    }
    dropBadFrames(frames, texture, plistName);
    if (Ref<Texture> upright = uprightAtlas(frames, texture, &textureFile, upright_))
        texture = textures_.addTexture(upright);
    storeFrames(frames_, frames, texture);
    return true;
}

std::vector<Ref<SpriteFrame>> FrameCache::getSpriteFrames(std::initializer_list<const char*> names) const {
    std::vector<Ref<SpriteFrame>> found;
    for (const char* name : names)
        if (SpriteFrame* f = getSpriteFrameByName(name)) found.emplace_back(f);
    return found;
}

SpriteFrame* FrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    if (it == frames_.end()) {
        // Once per name: a missing frame is asked for by every sprite made of it, frame after frame.
        if (missingReported_.insert(name).second) logError("no sprite frame named '%s'", name.c_str());
        return nullptr;
    }
    return it->second.get();
}

}  // namespace engine
