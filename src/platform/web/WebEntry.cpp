// The page's entry point: wires the game to the web backend. The font is handed to the browser and
// the writable directory loaded from IndexedDB before the game starts, so the first text is drawn
// in the desktop's font and the splash reads the stored settings. The page reaches the game through
// window.zorvane (web/page.js): the driver's JSON snapshot, the autopilot, and the host's test hooks.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "app/GameApp.h"
#include "battle/BattleLayer.h"
#include "battle/Replay.h"
#include "battle/WatchLayer.h"
#include "cli/Autopilot.h"
#include "cli/KeyControls.h"
#include "cli/ReplayFile.h"
#include "cli/SceneProbe.h"
#include "cli/Snapshot.h"
#include "app/GameData.h"
#include "engine/Random.h"
#include "engine/ResourceSource.h"
#include "engine/Runner.h"
#include "engine/Stage.h"
#include "platform/web/CanvasTextRasterizer.h"
#include "platform/web/WebAudioPlayer.h"
#include "platform/web/WebHost.h"
#include "platform/web/WebStorage.h"

namespace {

constexpr const char* kResources = "/resources";
constexpr const char* kDataDir = "/data";

struct Page {
    platform::web::WebHost host;
    engine::DirectorySource resources{kResources};  // the page's file system, filled from zorvane.data
    platform::web::WebAudioPlayer audio{resources};
    platform::web::CanvasTextRasterizer text;
    platform::web::WebStorage storage{kDataDir};
    std::unique_ptr<engine::Stage> stage;
    std::unique_ptr<engine::Runner> runner;
    GameApp app;
    std::unique_ptr<Snapshot> snapshot;
    Autopilot autopilot;
    KeyControls keys;
    bool autoplay = false;
    std::string lastSnapshot;
};

Page* g_page = nullptr;
// The result the latest replay opened on the page gave at its end (kNoResult: none, or left early).
int g_watched = -1;

// clang-format off
EM_JS(void, zorvane_notice, (const char* text), {
  if (Module.notice) Module.notice(UTF8ToString(text));
});
EM_JS(void, zorvane_started, (), { if (Module.started) Module.started(); });
EM_JS(unsigned, zorvane_seed, (), {
  var m = /[?&]seed=([0-9]+)/.exec(location.search);
  return m ? Number(m[1]) >>> 0 : 0;
});
EM_JS(int, zorvane_reduced_motion, (), {
  return window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
});
// A battle was stored: the page offers its replay (the file in the writable directory) to keep.
EM_JS(void, zorvane_battle_recorded, (const char* path, const char* name), {
  if (Module.battleRecorded) Module.battleRecorded(UTF8ToString(path), UTF8ToString(name));
});
// clang-format on

void launch() {
    Page& p = *g_page;
    const bool persistent = p.storage.isPersistent();
    // What this browser lacks, said in one line; the game runs with the rest.
    std::string notice;
    auto lacks = [&notice](const char* what) { notice += (notice.empty() ? "" : " ") + std::string(what); };
    if (!p.host.glError().empty()) lacks("No WebGL in this browser: the game runs but cannot be shown.");
    if (!persistent) lacks("Storage is refused: the record and settings last only while this page is open.");
    if (!p.audio.available()) lacks("No Web Audio: the game plays silently.");
    if (!notice.empty()) zorvane_notice(notice.c_str());

    engine::StageServices services;
    services.platform = &p.host;
    services.audio = &p.audio;
    services.text = &p.text;
    services.resourceRoot = kResources;
    services.resources = &p.resources;
    services.writablePath = kDataDir;
    services.storage = &p.storage;
    p.stage = std::make_unique<engine::Stage>(services);
    engine::Stage::install(p.stage.get());
    const engine::ResourceSource* source = &p.resources;
    p.audio.setFileCheck([source](const std::string& file) { return source->exists(file); });
    p.snapshot = std::make_unique<Snapshot>(*p.stage, p.audio);
    p.snapshot->setDataDir(kDataDir);
    p.snapshot->setResourceDir(kResources);
    p.runner = std::make_unique<engine::Runner>(*p.stage, &p.app);
    p.runner->addFrameHook([](engine::Runner& runner) {
        if (g_page->autoplay) g_page->autopilot.beforeFrame(runner);
    });
    p.keys.attach(*p.runner);
    BattleLayer::reducedMotion = zorvane_reduced_motion() != 0;
    BattleLayer::onBattleRecorded = [](const Replay& r) {
        const std::string path = std::string(kDataDir) + "/" + BattleLayer::lastReplayFile(r.mode);
        zorvane_battle_recorded(path.c_str(), replayFileName(r).c_str());
    };
    if (!p.app.applicationDidFinishLaunching()) {
        zorvane_notice("The game could not start.");
        return;
    }
    p.host.start(*p.runner, p.storage);
    zorvane_started();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* zorvane_snapshot() {
    if (!g_page || !g_page->snapshot) return "null";
    g_page->lastSnapshot = g_page->snapshot->capture("web");
    return g_page->lastSnapshot.c_str();
}

EMSCRIPTEN_KEEPALIVE void zorvane_autoplay(int on) {
    if (!g_page || !g_page->runner) return;
    if (g_page->autoplay && !on) g_page->autopilot.handBack(*g_page->runner);
    g_page->autoplay = on != 0;
}

EMSCRIPTEN_KEEPALIVE void zorvane_speed(int frames) {
    if (g_page) g_page->host.setSpeed(frames);
}

EMSCRIPTEN_KEEPALIVE void zorvane_hold(int on) {
    if (g_page) g_page->host.setHold(on != 0);
}

// True while a battle (played or replayed) is on screen: the page keeps its replay buttons away.
EMSCRIPTEN_KEEPALIVE int zorvane_in_battle() {
    if (!g_page || !g_page->stage) return 1;
    const engine::Stage& stage = *g_page->stage;
    const bool fighting = SceneProbe::battle(stage) && !SceneProbe::results(stage);
    return fighting || SceneProbe::isOnScreen(stage, "WatchLayer") || SceneProbe::sceneName(stage) == "transition";
}

// Watches the replay in bytes[0, size) over what is on screen (its end or BACK comes back to
// it). Empty when it started; else the one line that says why not.
EMSCRIPTEN_KEEPALIVE const char* zorvane_watch_replay(const unsigned char* bytes, int size) {
    static std::string answer;
    answer.clear();
    if (!g_page || !g_page->stage) return "the game has not started yet";
    ReplayRead read = decodeReplay(std::string(reinterpret_cast<const char*>(bytes), size > 0 ? size_t(size) : 0));
    if (!read.ok()) return (answer = read.error).c_str();
    if (std::string problem = replayVersionProblem(read.replay); !problem.empty()) return (answer = problem).c_str();
    engine::Stage& stage = *g_page->stage;
    if (int(stage.getWinSize().height) != read.replay.designHeight)
        answer = "recorded on a screen of another shape: it may play differently";
    if (stage.hasPushedScene() || SceneProbe::battle(stage)) return (answer = "not during a battle").c_str();
    const int mode = GameData::Inst()->gameMode;
    g_watched = WatchLayer::kNoResult;
    auto scene = WatchLayer::scene(read.replay, [mode](int result) {
        g_watched = result;
        GameData::Inst()->gameMode = mode;
        engine::Stage::current()->popScene();
    });
    if (!scene) return (answer = "the battle could not be made").c_str();
    stage.pushScene(scene);
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE int zorvane_watched_result() { return g_watched; }

// The recent frame costs in milliseconds, as text ("1.2 0.9 ..."), then forgotten.
EMSCRIPTEN_KEEPALIVE const char* zorvane_frame_costs() {
    static std::string out;
    out.clear();
    if (!g_page) return "";
    char buf[32];
    for (float c : g_page->host.frameCosts()) {
        std::snprintf(buf, sizeof buf, "%.3f ", double(c));
        out += buf;
    }
    g_page->host.clearFrameCosts();
    return out.c_str();
}

}  // extern "C"

int main() {
    const unsigned seed = zorvane_seed();
    engine::gameRandom().seed(seed ? seed : static_cast<unsigned>(std::time(nullptr)));
    g_page = new Page();  // lives as long as the page
    platform::web::CanvasTextRasterizer::loadFont(g_page->resources, [] { g_page->storage.whenReady(launch); });
    return 0;
}
