#pragma once
// JPEG from memory through libjpeg-turbo, to RGBA rows from the top. A fault in the data never ends
// the process and prints nothing: it comes back as a reason, in libjpeg's own words.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// By the start-of-image marker that every JPEG opens with, whatever the file is named.
bool isJpeg(const std::string& bytes);

struct JpegImage {
    enum class Result { Decoded, TooLarge, Refused };
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The size is read from the header first: a picture wider or taller than maxSide is TooLarge (with
// its size set) before any pixel is made. Refused gives the reason in `why`.
JpegImage::Result decodeJpeg(const std::string& bytes, int maxSide, JpegImage& out, std::string& why);

}  // namespace engine
