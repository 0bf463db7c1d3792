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
#include "engine/AudioPlayer.h"
#include "engine/Random.h"
#include "engine/ResourceSource.h"
#include "engine/Runner.h"
#include "engine/Stage.h"
#include "engine/Transition.h"
#include "platform/web/CanvasTextRasterizer.h"
#include "platform/web/WebAudioPlayer.h"
#include "platform/web/WebHost.h"
#include "platform/web/WebStorage.h"
#include "play/Autopilot.h"
#include "play/KeyControls.h"
#include "play/PageReplays.h"
#include "play/ReplayFile.h"
#include "play/SceneProbe.h"
#include "play/Snapshot.h"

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
    // A phone's cues (below).
    bool sideways = false, awake = false;
    long long pauseAskedAt = -100;
};

Page* g_page = nullptr;
// The result the latest replay opened on the page gave at its end (kNoResult: none, or left early),
// and the frame at which it parted from its battle (0: it did not).
int g_watched = -1;
unsigned g_parted = 0;

// clang-format off
EM_JS(void, zorvane_notice, (const char* text), {
  if (Module.notice) Module.notice(UTF8ToString(text));
});
EM_JS(void, zorvane_started, (), { if (Module.started) Module.started(); });
EM_JS(void, zorvane_show_closed, (), { if (Module.closed) Module.closed(); });
EM_JS(unsigned, zorvane_seed, (), {
  var m = /[?&]seed=([0-9]+)/.exec(location.search);
  return m ? Number(m[1]) >>> 0 : 0;
});
EM_JS(int, zorvane_day, (), {
  var m = /[?&]day=([0-9]{8})(?:&|$)/.exec(location.search);
  return m ? Number(m[1]) : 0;
});
EM_JS(int, zorvane_reduced_motion, (), {
  return window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
});
// clang-format on

// clang-format off
EM_JS(void, zorvane_wake_lock, (int on), { if (Module.wakeLock) Module.wakeLock(!!on); });
// clang-format on

// What a phone adds around a battle: the screen kept awake while it runs (not when paused, over,
// or on the menu; the page lets go when hidden) and the battle paused while the phone is held
// sideways, as its pause button pauses it. (The battle itself asks the host to vibrate.)
void phoneCues(engine::Runner& runner) {
    Page& p = *g_page;
    engine::Stage& stage = runner.stage();
    const SceneProbe::BattleCues cues = SceneProbe::battleCues(stage);
    const bool running = cues.running;
    // The pause button's tap takes a frame or two to land: asked again only if it did not.
    const long long frame = static_cast<long long>(stage.getFrameCount());
    if (p.sideways && running && frame > p.pauseAskedAt + 10) {
        p.pauseAskedAt = frame;
        runner.post(engine::HostEvent::press(engine::Control::Pause, true));
        runner.post(engine::HostEvent::press(engine::Control::Pause, false));
    }
    if (running != p.awake) zorvane_wake_lock(running);
    p.awake = running;
}

// The power button: a tab cannot close itself, so the game falls silent and the page shows its
// closed screen (an installed app's window tries to close first); a tap there opens the menu again.
void closed() {
    engine::AudioPlayer& audio = g_page->stage->getAudioPlayer();
    audio.stopBackgroundMusic();
    audio.pauseAllEffects();
    g_page->storage.commit();
    zorvane_show_closed();
}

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
    p.runner->addFrameHook(phoneCues);
    pagereplays::setReducedMotion(zorvane_reduced_motion() != 0);
    if (!p.app.applicationDidFinishLaunching()) {
        zorvane_notice("The game could not start.");
        return;
    }
    p.host.setClosedHandler(closed);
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

// The page: the phone is held sideways (1) or upright (0).
EMSCRIPTEN_KEEPALIVE void zorvane_sideways(int sideways) {
    if (g_page) g_page->sideways = sideways != 0;
}

EMSCRIPTEN_KEEPALIVE void zorvane_reopen() {
    if (!g_page || !g_page->runner || !g_page->host.isClosed()) return;
    g_page->host.reopen();
    g_page->app.reopenMenu();
}

// Watches the replay in bytes[0, size) over what is on screen (its end or BACK comes back to
// it). Empty when it started; else the one line that says why not (or warns as it starts).
EMSCRIPTEN_KEEPALIVE const char* zorvane_watch_replay(const unsigned char* bytes, int size) {
    static std::string answer;
    if (!g_page || !g_page->stage) return "the game has not started yet";
    bool started = false;
    answer = pagereplays::watch(
        *g_page->stage, std::string(reinterpret_cast<const char*>(bytes), size > 0 ? size_t(size) : 0),
        [](int result, unsigned parted) {
            g_watched = result;
            g_parted = parted;
        },
        started);
    if (started) {
        g_watched = pagereplays::kNoResult;
        g_parted = 0;
    }
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE int zorvane_watched_result() { return g_watched; }
EMSCRIPTEN_KEEPALIVE unsigned zorvane_watched_parted() { return g_parted; }

// The browser's back (its button, the back gesture): 1 when the game takes it as the Escape key's Back
// (closes, leaves or pauses what is on screen), 0 where Back has nothing to do (the main menu, the
// splash, the closed screen), where back leaves the page.
EMSCRIPTEN_KEEPALIVE int zorvane_back() {
    if (!g_page || !g_page->runner || g_page->host.isClosed()) return 0;
    if (KeyControls::backAction(*g_page->stage) == KeyControls::BackAction::None) return 0;
    g_page->runner->post(engine::HostEvent::press(engine::Control::Back, true));
    g_page->runner->post(engine::HostEvent::press(engine::Control::Back, false));
    return 1;
}

// The largest replay file the game reads, so the page refuses a larger one before reading it.
EMSCRIPTEN_KEEPALIVE double zorvane_largest_replay() { return double(largestReplayFile()); }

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
    GameApp::fixDayOfBattle(zorvane_day());
    g_page = new Page();  // lives as long as the page
    // Tabs that saved at once: the record is merged (the better best of each mode kept), and the other
    // tabs take up what was saved.
    g_page->storage.setMerge(GameApp::sharedRecordFile(), GameApp::mergeSharedRecord);
    g_page->storage.setChanged([] {
        if (g_page->stage) GameApp::storedStateChanged();
    });
    platform::web::CanvasTextRasterizer::loadFont(g_page->resources, [] { g_page->storage.whenReady(launch); });
    return 0;
}
