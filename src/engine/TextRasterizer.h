#pragma once
// The platform seam for text: renders a line of text in the game's font as white RGBA pixels.
// FixedTextRasterizer has fixed metrics and no glyphs, for engine tests.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The font every backend draws text with, shipped in resources/ (DejaVu Sans).
constexpr const char* kTextFont = "fonts/DejaVuSans.ttf";

struct TextBitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top
};

class TextRasterizer {
public:
    virtual ~TextRasterizer() = default;
    virtual TextBitmap render(const std::string& text, const std::string& fontName, float fontSize) = 0;
};

class FixedTextRasterizer : public TextRasterizer {
public:
    // Each character is 0.6 x size wide; a line is ceil(1.2 x size) high.
    TextBitmap render(const std::string& text, const std::string& fontName, float fontSize) override;
};

}  // namespace engine
