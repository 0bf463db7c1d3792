#pragma once
// Text through the browser's 2-D canvas, in the font file the desktop uses (the page loads it as
// the font face "ZorvaneText" before the game starts; without it the browser's sans-serif font
// stands in). White glyphs on transparent pixels, a line per line break.
#include "engine/TextRasterizer.h"

namespace platform::web {

class CanvasTextRasterizer : public engine::TextRasterizer {
public:
    engine::TextBitmap render(const std::string& text, const std::string& fontName, float fontSize) override;
};

}  // namespace platform::web
