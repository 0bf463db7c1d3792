// The headless host: a stage and its runner on a fixed clock with null devices. Needs no display and
// no sound card (SDL is used only for its software renderer and SDL_ttf); it cannot play sound or
// open a window.
#include "platform/headless/HeadlessHost.h"

#include <SDL.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Storage.h"
#include "engine/TextRasterizer.h"
#include "platform/headless/PngWriter.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/TtfTextRasterizer.h"

namespace platform::headless {

namespace {

std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zorvane-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return std::string(buf.data());
}

}  // namespace

// Made at the first picture and again only when the window size changes. Members go in reverse:
// the engine renderer releases its uploads through the device, the device destroys its textures
// before the SDL renderer goes, and the surface goes last.
struct HeadlessHost::Canvas {
    struct SurfaceFree {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    struct RendererDestroy {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };
    std::unique_ptr<SDL_Surface, SurfaceFree> surface;
    std::unique_ptr<SDL_Renderer, RendererDestroy> sw;
    std::unique_ptr<platform::sdl::SdlRenderer> device;
    std::unique_ptr<engine::Renderer> renderer;
    PngWriter png;
    std::string file;  // the encoded frame, its room kept for the next
    int width = 0, height = 0;
};

HeadlessHost::HeadlessHost(HeadlessConfig config) : config_(std::move(config)), resources_(config_.resources) {
    engine::Log::setEcho(config_.echo);
    dataDir_ = config_.storage ? config_.storage->getPath() : config_.dataDir;
    if (dataDir_.empty()) {
        dataDir_ = makeTempDir();
        ownsDataDir_ = !dataDir_.empty();
        if (dataDir_.empty()) {
            engine::logError("cannot make a temporary data directory; using the working directory");
            dataDir_ = ".";
        }
    }
    if (config_.realText)
        text_ = std::make_unique<platform::sdl::TtfTextRasterizer>(resources_);
    else
        text_ = std::make_unique<engine::FixedTextRasterizer>();

    engine::StageServices services;
    services.platform = this;
    services.audio = &audio_;
    services.text = text_.get();
    services.writablePath = dataDir_;
    services.resources = &resources_;
    services.storage = config_.storage;
    stage_ = std::make_unique<engine::Stage>(services);
    // A run goes through many scenes quickly: decoding their pictures again each time would cost
    // more than the memory they hold.
    stage_->setDropsUnusedPictures(false);
    engine::Stage::install(stage_.get());
    runner_ = std::make_unique<engine::Runner>(*stage_);
    // Nothing is played, but a missing sound file is still reported, as on a real device.
    engine::FileUtils* files = &stage_->getFileUtils();
    audio_.setFileCheck([files](const std::string& file) { return files->isFileExist(file); });
    // The window size is right even for tests that never launch an application (and so never get a view).
    engine::Size frame(float(config_.frameWidth), float(config_.frameHeight));
    stage_->setDesignResolutionSize(engine::kDesignWidth,
                                    engine::fixedWidthDesignSize(frame, engine::kDesignWidth).height,
                                    engine::ResolutionPolicy::FixedWidth);
}

HeadlessHost::~HeadlessHost() {
    canvas_.reset();
    audio_.setFileCheck({});  // it looks through the stage's files, which go with the stage
    engine::Stage* stage = stage_.get();
    // The stage tears its scene down while it is still the current one (nodes unregister from it).
    runner_.reset();
    stage_.reset();
    if (engine::Stage::current() == stage) engine::Stage::install(nullptr);
    text_.reset();
    if (ownsDataDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

bool HeadlessHost::launch(engine::Application& app) {
    runner_->setApplication(&app);
    return app.applicationDidFinishLaunching();
}

void HeadlessHost::background() { runner_->apply(engine::HostEvent::of(engine::HostEvent::Type::Background)); }

void HeadlessHost::foreground() { runner_->apply(engine::HostEvent::of(engine::HostEvent::Type::Foreground)); }

void HeadlessHost::step(int frames) {
    for (int i = 0; i < frames; ++i) runner_->step();
}

void HeadlessHost::touchDown(const engine::Vec2& p, int id) {
    runner_->apply(engine::HostEvent::touch(engine::TouchPhase::Began, id, p));
}

void HeadlessHost::touchMove(const engine::Vec2& p, int id) {
    runner_->apply(engine::HostEvent::touch(engine::TouchPhase::Moved, id, p));
}

void HeadlessHost::touchUp(const engine::Vec2& p, int id) {
    runner_->apply(engine::HostEvent::touch(engine::TouchPhase::Ended, id, p));
}

void HeadlessHost::tap(const engine::Vec2& p) {
    touchDown(p);
    step(1);
    touchUp(p);
}

engine::Ref<engine::View> HeadlessHost::createView(const std::string& name) {
    return engine::Ref<engine::View>(
        new engine::View(name, engine::Size(float(config_.frameWidth), float(config_.frameHeight))));
}

bool HeadlessHost::screenshot(const std::string& path, std::string* why) {
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    engine::Size design = stage_->getWinSize();
    int w = int(std::ceil(design.width)), h = int(std::ceil(design.height));
    if (w <= 0 || h <= 0) return fail("empty window size");
    if (!canvas_ || canvas_->width != w || canvas_->height != h) {
        canvas_.reset();
        auto canvas = std::make_unique<Canvas>();
        // The format a window's framebuffer has, so the pictures go through the same blits.
        canvas->surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
        if (canvas->surface) canvas->sw.reset(SDL_CreateSoftwareRenderer(canvas->surface.get()));
        if (!canvas->sw) return fail(std::string("no software renderer (") + SDL_GetError() + ")");
        canvas->device =
            std::make_unique<platform::sdl::SdlRenderer>(canvas->sw.get(), true, canvas->surface->format->format,
                                                         canvas->surface.get());
        canvas->renderer = std::make_unique<engine::Renderer>(*canvas->device);
        // The reference pictures: only the cuts that leave every pixel as it was (blits a whole
        // number of pixels a texel), no triangle drawn in parts.
        canvas->renderer->setOverdrawCulling(false);
        // The decoded pixels stay with their textures: a headless run goes through many scenes fast.
        canvas->renderer->setReleasesPixels(false);
        canvas->png.resize(w, h);
        canvas->width = w;
        canvas->height = h;
        canvas_ = std::move(canvas);
    }
    Canvas& c = *canvas_;
    runner_->draw(*c.renderer, engine::Viewport::fit(c.device->outputSize(), design));
    // Straight from the surface into the PNG's rows, as RGB (the frame is opaque); a plain loop
    // over the one format the canvas has is several times quicker than SDL's general conversion.
    if (SDL_RenderFlush(c.sw.get()) != 0) return fail(SDL_GetError());
    const SDL_Surface* surface = c.surface.get();
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                           size_t(y) * size_t(surface->pitch));
        uint8_t* out = c.png.rowPixels(y);
        for (int x = 0; x < w; ++x, out += 3) {
            const uint32_t argb = in[x];
            out[0] = uint8_t(argb >> 16);
            out[1] = uint8_t(argb >> 8);
            out[2] = uint8_t(argb);
        }
    }
    // Encoded in memory and written here, so that a failed write (a full disk) is reported and no
    // cut file is left to pass for a picture.
    std::string& png = c.file;
    if (!c.png.encode(png)) return fail("cannot encode the PNG");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail(std::strerror(errno));
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    ok = std::fflush(f) == 0 && ok;
    int err = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        std::remove(path.c_str());  // no cut file is left to pass for a picture
        return fail(std::strerror(err));
    }
    return true;
}

}  // namespace platform::headless
