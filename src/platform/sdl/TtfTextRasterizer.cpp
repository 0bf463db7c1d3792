// Text rasterising over SDL_ttf and fontconfig. Needs a TrueType font on the machine; it cannot
// shape complex scripts, and font names other than the system font are only as good as fontconfig's match.
#include "platform/sdl/TtfTextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include "engine/Log.h"

namespace platform::sdl {

namespace {

constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool isFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string fontconfigMatch(const std::string& family) {
    // A private configuration, destroyed after the query: fontconfig's global one is never freed.
    std::string found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return found;
    if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()))) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                found = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return found;
}

}  // namespace

TtfTextRasterizer::TtfTextRasterizer() {
    ready_ = TTF_Init() == 0;
    if (!ready_) engine::logError("text: cannot start SDL_ttf (%s); text is drawn blank", TTF_GetError());
}

TtfTextRasterizer::~TtfTextRasterizer() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ready_) TTF_Quit();
}

std::string TtfTextRasterizer::fontFileFor(const std::string& fontName) {
    auto it = files_.find(fontName);
    if (it != files_.end()) return it->second;
    std::string file;
    if (!fontName.empty() && isFile(fontName)) file = fontName;
    if (file.empty()) file = fontconfigMatch(fontName.empty() ? "sans-serif" : fontName);
    // fontconfig may answer with a font SDL_ttf cannot open (a bitmap font); the system sans is safer.
    if (!file.empty() && file.size() > 4) {
        std::string ext = file.substr(file.size() - 4);
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".ttf" && ext != ".otf" && ext != ".ttc") file.clear();
    }
    if (file.empty() && !fontName.empty()) file = fontFileFor("");
    if (file.empty() && isFile(kFallbackFont)) file = kFallbackFont;
    files_[fontName] = file;
    return file;
}

TTF_Font* TtfTextRasterizer::font(const std::string& fontName, int pointSize) {
    std::string file = fontFileFor(fontName);
    if (file.empty()) return nullptr;
    auto key = std::make_pair(file, pointSize);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(file.c_str(), pointSize);
    if (!f) engine::logError("text: cannot open font '%s' (%s)", file.c_str(), TTF_GetError());
    fonts_[key] = f;
    return f;
}

engine::TextBitmap TtfTextRasterizer::render(const std::string& text, const std::string& fontName, float fontSize) {
    int size = std::max(1, int(std::lround(fontSize)));
    TTF_Font* f = ready_ ? font(fontName, size) : nullptr;
    if (!f) {
        if (!warned_) {
            engine::logError("text: no usable font for '%s'; text is drawn blank", fontName.c_str());
            warned_ = true;
        }
        return fallback_.render(text, fontName, fontSize);
    }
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
                    static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                    size_t(out.width) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

}  // namespace platform::sdl
