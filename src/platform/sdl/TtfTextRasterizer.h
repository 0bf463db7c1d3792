#pragma once
// Text through SDL_ttf in the font shipped with the game (engine::kTextFont), read as bytes through
// the engine's resource source: no system font and no fontconfig are needed. Needs TTF_Init only,
// no display; it cannot shape complex scripts, and without the font file it falls back to blank
// fixed metrics (after one log line).
#include <map>
#include <string>
#include <utility>

#include "engine/ResourceSource.h"
#include "engine/TextRasterizer.h"

typedef struct _TTF_Font TTF_Font;

namespace platform::sdl {

class TtfTextRasterizer : public engine::TextRasterizer {
public:
    // Fonts are read from `fonts`, which must outlive the rasteriser.
    explicit TtfTextRasterizer(const engine::ResourceSource& fonts);
    ~TtfTextRasterizer() override;
    TtfTextRasterizer(const TtfTextRasterizer&) = delete;
    TtfTextRasterizer& operator=(const TtfTextRasterizer&) = delete;

    // White glyphs on transparent pixels; several lines when the text holds line breaks.
    engine::TextBitmap render(const std::string& text, const std::string& fontName, float fontSize) override;

    // The font resource a font name resolves to: the name itself when it is a font resource, else
    // the shipped font.
    std::string fontFileFor(const std::string& fontName) const;

private:
    TTF_Font* font(const std::string& fontName, int pointSize);

    const engine::ResourceSource& fonts_;
    bool ready_ = false;
    std::map<std::string, std::string> bytes_;               // font resource -> its bytes (read once)
    std::map<std::pair<std::string, int>, TTF_Font*> open_;  // (font resource, size) -> open font
    engine::FixedTextRasterizer fallback_;
    bool warned_ = false;  // why text is blank has been told (once)
};

}  // namespace platform::sdl
