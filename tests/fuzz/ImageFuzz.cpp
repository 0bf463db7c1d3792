// The image decoding path on any bytes (PNG through stb, JPEG through libjpeg-turbo): a picture or a
// refusal, within the size limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    engine::Ref<engine::Texture> t =
        engine::Texture::decode(std::string(reinterpret_cast<const char*>(data), size), "fuzz.png", &why);
    if (t && (t->getWidth() > engine::Texture::kMaxSide || t->getHeight() > engine::Texture::kMaxSide ||
              t->getPixels().size() != size_t(t->getWidth()) * size_t(t->getHeight()) * 4))
        std::abort();
    if (!t && why.empty()) std::abort();  // every refusal says why
    return 0;
}
