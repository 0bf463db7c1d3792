// stb's PNG writer, in a unit of its own so the build can optimise it in every configuration: the
// tests write their picture fixtures with it (the frames have PngWriter). Needs libstb-dev's
// stb_image_write.h and zlib.
#include <zlib.h>
#include <cstdlib>

namespace {

// stb's own deflate was most of a frame's cost; zlib's fastest level is many times quicker. The
// level stb asks for is ignored: a screenshot is written once and read by tools, not shipped.
unsigned char* zlibCompress(unsigned char* data, int size, int* outSize, int /*quality*/) {
    uLongf bound = compressBound(uLong(size));
    auto* out = static_cast<unsigned char*>(std::malloc(bound));  // stb frees it with free()
    if (!out) return nullptr;
    if (compress2(out, &bound, data, uLong(size), Z_BEST_SPEED) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outSize = int(bound);
    return out;
}

unsigned int zlibCrc32(unsigned char* data, int size) { return unsigned(crc32(0L, data, uInt(size))); }

}  // namespace

#define STBIW_ZLIB_COMPRESS zlibCompress
#define STBIW_CRC32 zlibCrc32
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
