#pragma once
// Text through the browser's 2-D canvas, in the font file the desktop uses (engine::kTextFont,
// read through the resource seam and given to the browser as the font face "ZorvaneText"; without
// it the browser's sans-serif font stands in, after one error line). White glyphs on transparent
// pixels, a line per line break.
#include <functional>

#include "engine/ResourceSource.h"
#include "engine/TextRasterizer.h"

namespace platform::web {

class CanvasTextRasterizer : public engine::TextRasterizer {
public:
    // Loads the font into the page; `done` runs once it can be drawn with (or has failed).
    static void loadFont(const engine::ResourceSource& resources, std::function<void()> done);

    engine::TextBitmap render(const std::string& text, const std::string& fontName, float fontSize) override;
};

}  // namespace platform::web
