#pragma once
// Text through SDL_ttf in the system sans font that fontconfig names (DejaVu Sans as the fallback).
// Needs TTF_Init only, no display; without any font file it falls back to blank fixed metrics.
#include <map>
#include <string>
#include <utility>

#include "engine/TextRasterizer.h"

typedef struct _TTF_Font TTF_Font;

namespace platform::sdl {

class TtfTextRasterizer : public engine::TextRasterizer {
public:
    TtfTextRasterizer();
    ~TtfTextRasterizer() override;
    TtfTextRasterizer(const TtfTextRasterizer&) = delete;
    TtfTextRasterizer& operator=(const TtfTextRasterizer&) = delete;

    // White glyphs on transparent pixels; several lines when the text holds line breaks.
    engine::TextBitmap render(const std::string& text, const std::string& fontName, float fontSize) override;

    // The font file a font name resolves to (empty name: the system sans font); empty when none.
    std::string fontFileFor(const std::string& fontName);

private:
    TTF_Font* font(const std::string& fontName, int pointSize);

    bool ready_ = false;
    std::map<std::string, std::string> files_;               // font name -> file
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;  // (file, size) -> open font
    engine::FixedTextRasterizer fallback_;
    bool warned_ = false;
};

}  // namespace platform::sdl
