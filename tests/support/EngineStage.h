#pragma once
// A stage of its own for engine tests: no backend, a recording audio player, fixed text metrics and
// a fresh writable directory removed at the end. Installs itself as Stage::current().
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/AudioPlayer.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/ResourceSource.h"
#include "engine/Runner.h"
#include "engine/Stage.h"
#include "engine/TextRasterizer.h"

namespace enginetest {

class EngineStage {
public:
    static constexpr double kFrame = engine::kFrameStep;

    EngineStage() {
        engine::Log::setEcho(engine::Log::Echo::None);
        char tmpl[] = "/tmp/zorvane-engine-XXXXXX";
        const char* made = mkdtemp(tmpl);
        dir_ = made ? made : "/tmp/zorvane-engine";
        engine::StageServices s;
        s.audio = &audio_;
        s.text = &text_;
        s.resources = &resources_;
        s.writablePath = dir_;
        previous_ = engine::Stage::current();
        stage_ = std::make_unique<engine::Stage>(s);
        engine::Stage::install(stage_.get());
    }
    ~EngineStage() {
        stage_.reset();
        engine::Stage::install(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    engine::Stage& stage() { return *stage_; }
    const std::string& dir() const { return dir_; }
    // Runs a fresh scene and returns it.
    engine::Scene* runScene() {
        auto scene = engine::Scene::create();
        engine::Scene* raw = scene.get();
        stage_->runWithScene(scene);
        return raw;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) stage_->tick(kFrame);
    }
    void tap(const engine::Vec2& p, int id = 0) {
        stage_->dispatchTouch(engine::TouchPhase::Began, id, p);
        step();
        stage_->dispatchTouch(engine::TouchPhase::Ended, id, p);
    }

private:
    engine::RecordingAudioPlayer audio_;
    engine::FixedTextRasterizer text_;
    engine::DirectorySource resources_{ZORVANE_RESOURCES};
    std::string dir_;
    engine::Stage* previous_ = nullptr;
    std::unique_ptr<engine::Stage> stage_;
};

}  // namespace enginetest
