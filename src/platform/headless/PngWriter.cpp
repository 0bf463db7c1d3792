// The headless frames' PNG writer. Needs libdeflate.
#include "platform/headless/PngWriter.h"

#include <libdeflate.h>

namespace platform::headless {

namespace {

// Appends v with its high byte first, the order PNG uses: 258 becomes the bytes 0, 0, 1, 2.
void put32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((v >> shift) & 0xFF));
}

void chunk(std::string& png, const char* type, const uint8_t* data, size_t size) {
    put32(png, uint32_t(size));
    // Taken after the length is written, because the CRC covers the type and the data but not the
    // length.
    const size_t start = png.size();
    png.append(type, 4);
    if (size) png.append(reinterpret_cast<const char*>(data), size);
    put32(png, libdeflate_crc32(0, png.data() + start, png.size() - start));
}

}  // namespace

PngWriter::PngWriter() : deflater_(libdeflate_alloc_compressor(1)) {}

PngWriter::~PngWriter() {
    if (deflater_) libdeflate_free_compressor(deflater_);
}

void PngWriter::resize(int width, int height) {
    // The width must be set before rowBytes() reads it: a 2 x 3 picture takes 3 rows of 7 bytes.
    width_ = width;
    height_ = height;
    rows_.assign(rowBytes() * size_t(height), 0);  // filter 0 (none) on every row
}

// A compressor that could not be allocated shows up here as false; on failure png keeps its old
// contents.
bool PngWriter::encode(std::string& png) {
    if (!deflater_ || width_ <= 0 || height_ <= 0) return false;
    deflated_.resize(libdeflate_zlib_compress_bound(deflater_, rows_.size()));
    const size_t n =
        libdeflate_zlib_compress(deflater_, rows_.data(), rows_.size(), deflated_.data(), deflated_.size());
    if (n == 0) return false;
    png.clear();
    // The signature (8), IHDR (25), IDAT's framing (12) and IEND (12) add 57 bytes, so 64 spares a
    // regrowth.
    png.reserve(n + 64);
    png.append("\x89PNG\r\n\x1a\n", 8);
    // The last three bytes stay 0: deflate, the standard filter method, no interlacing.
    uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = uint8_t(uint32_t(width_) >> (24 - 8 * i));
        header[4 + i] = uint8_t(uint32_t(height_) >> (24 - 8 * i));
    }
    header[8] = 8;  // bits per channel
    header[9] = 2;  // RGB
    chunk(png, "IHDR", header, sizeof header);
    chunk(png, "IDAT", deflated_.data(), n);
    chunk(png, "IEND", nullptr, 0);
    return true;
}

}  // namespace platform::headless
