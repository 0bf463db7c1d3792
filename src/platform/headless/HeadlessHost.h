#pragma once
// Headless backend: one fixed frame per step of its runner, no window, a recording audio player,
// frames rendered to PNG through SDL's software renderer. Needs no display and no sound device;
// it cannot play sound or show anything. Tests and the driver build one host, which installs its
// stage as Stage::current().
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/AudioPlayer.h"
#include "engine/Log.h"
#include "engine/ResourceSource.h"
#include "engine/Runner.h"
#include "engine/Stage.h"
#include "engine/Viewport.h"

namespace platform::headless {

struct HeadlessConfig {
    std::string resources;  // resource root
    std::string dataDir;    // writable directory; empty makes a fresh temporary one, removed at the end
    int frameWidth = int(engine::kDesignWidth);  // the view's pixel size: the design, one pixel a point
    int frameHeight = int(engine::kDesignHeight);
    // What the log echoes to stderr: nothing by default (tests); the driver asks for errors.
    engine::Log::Echo echo = engine::Log::Echo::None;
    bool realText = true;                // SDL_ttf text in the shipped font; false uses fixed metrics without glyphs
    engine::Storage* storage = nullptr;  // the writable directory's contract; null: a directory at dataDir
    // A host that keeps and picks files (as a phone's page does): they are only recorded here. Off,
    // it has neither, as the desktop.
    bool hostFiles = false;
};

// A file handed to the host to keep, as recorded.
struct KeptFile {
    std::string name, mediaType, bytes;
};

class HeadlessHost : public engine::Platform {
public:
    explicit HeadlessHost(HeadlessConfig config);
    ~HeadlessHost() override;

    engine::Stage& stage() { return *stage_; }
    engine::Runner& runner() { return *runner_; }
    engine::RecordingAudioPlayer& audio() { return audio_; }
    const std::string& dataDir() const { return dataDir_; }

    // Calls the application's launch (the stage must have a view: createView is this host's); the
    // runner sends the application's events to it from then on.
    bool launch(engine::Application& app);
    // The application events, at once.
    void background();
    void foreground();

    // Runs n fixed frames through the runner.
    void step(int frames = 1);
    // Touch events in design points (y up), delivered at once.
    void touchDown(const engine::Vec2& p, int id = 0);
    void touchMove(const engine::Vec2& p, int id = 0);
    void touchUp(const engine::Vec2& p, int id = 0);
    // Down, one frame, up.
    void tap(const engine::Vec2& p);

    // Writes the current frame at design size as PNG; false on failure, with the reason in `why`.
    // The software renderer stays from one picture to the next, so each texture is uploaded once.
    bool screenshot(const std::string& path, std::string* why = nullptr);

    engine::Ref<engine::View> createView(const std::string& name) override;
    // A clipboard of its own: every shared line is kept, in order.
    engine::ShareResult share(const std::string& text) override {
        shared_.push_back(text);
        return engine::ShareResult::Copied;
    }
    const std::vector<std::string>& sharedLines() const { return shared_; }
    bool canKeepFile() const override { return config_.hostFiles; }
    engine::ShareResult keepFile(const std::string& name, const std::string& mediaType,
                                 const std::string& bytes) override {
        if (!config_.hostFiles) return engine::ShareResult::Unavailable;
        kept_.push_back({name, mediaType, bytes});
        return engine::ShareResult::Shared;
    }
    const std::vector<KeptFile>& keptFiles() const { return kept_; }
    bool canPickFile() const override { return config_.hostFiles; }
    void pickFile(const std::string& accept) override {
        if (config_.hostFiles) picks_.push_back(accept);
    }
    // What each picker shown offered.
    const std::vector<std::string>& picks() const { return picks_; }
    // Every vibration asked for and every file offered, in order.
    void vibrate(int milliseconds) override { vibrations_.push_back(milliseconds); }
    const std::vector<int>& vibrations() const { return vibrations_; }
    void offerFile(const std::string& path, const std::string& keepAs) override {
        offered_.push_back(path + " as " + keepAs);
    }
    const std::vector<std::string>& offeredFiles() const { return offered_; }

private:
    // The software renderer, its surface and the engine renderer with its uploads (SDL types stay
    // out of this header).
    struct Canvas;
    std::vector<std::string> shared_;
    std::vector<KeptFile> kept_;
    std::vector<std::string> picks_;
    std::vector<int> vibrations_;
    std::vector<std::string> offered_;
    HeadlessConfig config_;
    engine::DirectorySource resources_;
    std::string dataDir_;
    bool ownsDataDir_ = false;
    engine::RecordingAudioPlayer audio_;
    std::unique_ptr<engine::TextRasterizer> text_;
    std::unique_ptr<engine::Stage> stage_;
    std::unique_ptr<engine::Runner> runner_;
    std::unique_ptr<Canvas> canvas_;
};

}  // namespace platform::headless
