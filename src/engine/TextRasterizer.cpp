/*
 * Measures text without drawing it: the bitmap is fully transparent, and its size follows from the
 * longest line and the number of lines.
 */
#include "engine/TextRasterizer.h"

#include <algorithm>
#include <cmath>

namespace engine {

TextBitmap FixedTextRasterizer::render(const std::string& text, const std::string& /*fontName*/, float fontSize) {
    // Count characters, not bytes, so non-ASCII text measures like ASCII.
    size_t lines = 1, longest = 0, current = 0;
    for (unsigned char c : text) {
        if (c == '\n') {
            ++lines;
            longest = std::max(longest, current);
            current = 0;
        } else if ((c & 0xC0) != 0x80) {
            ++current;
        }
    }
    // The last line has no newline to close it. At size 20, "ab\ncde" gives longest 3, so 36 x 48
    // pixels.
    longest = std::max(longest, current);
    TextBitmap b;
    b.width = int(std::ceil(0.6 * double(fontSize) * double(longest)));
    b.height = int(std::ceil(1.2 * double(fontSize))) * int(lines);
    b.rgba.assign(size_t(b.width) * size_t(b.height) * 4, 0);
    return b;
}

}  // namespace engine
