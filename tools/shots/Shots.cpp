// Takes the pictures of the game's big moments for docs/, through the headless backend with the
// real resources: the results panel at the top of its pulse with a three- and a six-digit result,
// the timed HUD with a five-digit distance, a paused battle, the plane's explosion half-way and the
// bomb's flash, and a classic battle for the README (whose timed battle and results panel are two of
// the same pictures). Usage: zorvane_shots RESOURCES OUTDIR
#include <cstdio>
#include <initializer_list>
#include <string>

#include "battle/GameSpeed.h"
#include "battle/MainScene.h"
#include "battlefield/GameData.h"
#include "engine/Stage.h"
#include "platform/headless/HeadlessHost.h"

namespace {

struct Shot {
    std::string resources, out;
    bool failed = false;

    platform::headless::HeadlessConfig config() const {
        platform::headless::HeadlessConfig c;
        c.resources = resources;
        return c;
    }
    void take(platform::headless::HeadlessHost& host, const char* name) {
        std::string why;
        if (!host.screenshot(out + "/" + name, &why)) {
            std::fprintf(stderr, "zorvane_shots: %s: %s\n", name, why.c_str());
            failed = true;
        }
    }
};

void resetData(int mode, int best) {
    GameData* d = GameData::Inst();
    d->resetSpeed();
    d->gameMode = mode;
    d->bestScore = best;
    d->bestKm = best;
    d->effectOn = false;
    d->bgMusicOn = false;
}

template <class T>
T* startBattle(platform::headless::HeadlessHost& host) {
    host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
    auto scene = T::scene();
    T* battle = nullptr;
    for (const auto& c : scene->getChildren())
        if (auto* t = dynamic_cast<T*>(c.get())) battle = t;
    host.stage().runWithScene(scene);
    return battle;
}

// The panel scales in over 0.4 s; its result waits 1 s, then grows for 1 s to its peak.
void results(Shot& s, int value, int best, std::initializer_list<const char*> names) {
    resetData(0, best);
    platform::headless::HeadlessHost host(s.config());
    MainScene* battle = startBattle<MainScene>(host);
    host.step(150);
    battle->score = value;
    battle->controlLayer->updateScore(value);
    battle->GameOver();
    host.step(119);
    for (const char* name : names) s.take(host, name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zorvane_shots RESOURCES OUTDIR\n");
        return 2;
    }
    Shot s{argv[1], argv[2]};
    results(s, 604, 1000, {"results-604.png", "results.png"});
    results(s, 123456, 50000, {"results-123456.png"});
    {
        resetData(1, 0);
        platform::headless::HeadlessHost host(s.config());
        GameSpeed* battle = startBattle<GameSpeed>(host);
        host.step(200);
        battle->distance = 12345;
        battle->controlLayer->updateScore(12345);
        host.step(24);  // part-way up the pulse
        s.take(host, "battle-timed-12345km.png");
        s.take(host, "battle-timed.png");
    }
    {
        resetData(0, 0);
        platform::headless::HeadlessHost host(s.config());
        MainScene* battle = startBattle<MainScene>(host);
        host.step(400);
        // Tapped as a player does, so the button shows its resume face.
        host.tap(battle->controlLayer->pauseToggle->getPosition());
        host.step(2);
        s.take(host, "paused.png");
    }
    {
        resetData(0, 0);
        platform::headless::HeadlessHost host(s.config());
        MainScene* battle = startBattle<MainScene>(host);
        host.step(150);
        battle->GameStop();
        battle->planeLayer->isAlive = false;
        battle->planeLayer->PlayerBlowup(battle->planeLayer->getPlayerPlane());
        host.step(24);  // 0.4 s of its 0.8
        s.take(host, "explosion.png");
    }
    {
        resetData(0, 0);
        platform::headless::HeadlessHost host(s.config());
        MainScene* battle = startBattle<MainScene>(host);
        host.step(500);
        // The stock grows one at a time, as catching carriers makes it.
        for (int stock = 1; stock <= 3; ++stock) battle->updateBigBoomItem(battle->bigBoomCount = stock);
        battle->score = 52;
        battle->controlLayer->updateScore(52);
        host.step(60);
        s.take(host, "battle-classic.png");
        battle->menuBigBoomCallback(nullptr);
        host.step(4);
        s.take(host, "bomb-flash.png");
    }
    return s.failed ? 1 : 0;
}
