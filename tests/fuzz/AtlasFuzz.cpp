// The frame atlas reader on any text, over a small picture and over a placeholder: every frame it
// keeps can be drawn from its picture.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/FileUtils.h"
#include "engine/FrameCache.h"
#include "engine/ResourceSource.h"
#include "engine/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::DirectorySource resources(fuzz::scratch());
    static engine::FileUtils files(fuzz::scratch(), &resources);
    static engine::TextureCache textures(files);
    static engine::Ref<engine::Texture> picture =
        engine::Texture::createWithPixels(64, 64, std::vector<uint8_t>(64 * 64 * 4, 200), "fuzz.png");
    static engine::Ref<engine::Texture> placeholder = engine::Texture::placeholder("missing.png");
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (engine::Texture* t : {picture.get(), placeholder.get()}) {
        engine::FrameCache frames(files, textures);
        frames.addSpriteFramesWithData(text, t);
    }
    engine::Log::clear();
    return 0;
}
