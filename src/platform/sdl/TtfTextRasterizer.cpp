// Text rasterising over SDL_ttf, in the font shipped in resources/. Needs only SDL_ttf and the font's
// bytes; it cannot shape complex scripts.
#include "platform/sdl/TtfTextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/Log.h"

namespace platform::sdl {

TtfTextRasterizer::TtfTextRasterizer(const engine::ResourceSource& fonts) : fonts_(fonts) {
    ready_ = TTF_Init() == 0;
    if (!ready_) engine::logError("text: cannot start SDL_ttf (%s); text is drawn blank", TTF_GetError());
}

TtfTextRasterizer::~TtfTextRasterizer() {
    for (auto& [key, f] : open_)
        if (f) TTF_CloseFont(f);
    if (ready_) TTF_Quit();
}

std::string TtfTextRasterizer::fontFileFor(const std::string& fontName) const {
    auto isFont = [](const std::string& name) {
        if (name.size() < 4) return false;
        std::string ext = name.substr(name.size() - 4);
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        return ext == ".ttf" || ext == ".otf";
    };
    if (isFont(fontName) && fonts_.exists(fontName)) return fontName;
    return engine::kTextFont;
}

TTF_Font* TtfTextRasterizer::font(const std::string& fontName, int pointSize) {
    const std::string file = fontFileFor(fontName);
    auto key = std::make_pair(file, pointSize);
    auto it = open_.find(key);
    if (it != open_.end()) return it->second;
    TTF_Font* f = nullptr;
    auto bytes = bytes_.find(file);
    if (bytes == bytes_.end()) {
        std::string data;
        const bool read = fonts_.read(file, data);
        if (!read || data.empty()) {
            engine::logError("text: cannot read the font '%s'%s; text is drawn blank", fonts_.locate(file).c_str(),
                             read ? " (an empty file)" : "");
            warned_ = true;
        }
        bytes = bytes_.emplace(file, std::move(data)).first;
    }
    // The open font reads from these bytes for as long as it lives; they stay in bytes_.
    if (!bytes->second.empty()) {
        f = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->second.data(), int(bytes->second.size())), 1, pointSize);
        // Told once: a font that is not one fails again at every size asked for.
        if (!f && !warned_)
            engine::logError("text: cannot open the font '%s' (%s); text is drawn blank", file.c_str(), TTF_GetError());
        warned_ = warned_ || !f;
    }
    open_[key] = f;
    return f;
}

engine::TextBitmap TtfTextRasterizer::render(const std::string& text, const std::string& fontName, float fontSize) {
    int size = std::max(1, int(std::lround(fontSize)));
    // Without a font, the line that said why (SDL_ttf did not start, the file) was the one line.
    TTF_Font* f = ready_ ? font(fontName, size) : nullptr;
    if (!f) return fallback_.render(text, fontName, fontSize);
    engine::TextBitmap out;
    if (text.empty()) {
        out.height = TTF_FontLineSkip(f);
        return out;
    }
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = text.find('\n') != std::string::npos
                               ? TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, 0)
                               : TTF_RenderUTF8_Blended(f, text.c_str(), white);
    if (!surface) {
        engine::logError("text: cannot render '%s' (%s)", text.c_str(), TTF_GetError());
        return out;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba) return out;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&out.rgba[size_t(y) * size_t(out.width) * 4],
                    static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch), size_t(out.width) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

}  // namespace platform::sdl
