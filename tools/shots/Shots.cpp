// Takes the pictures of the game's big moments for docs/, through the headless backend with the
// real resources: the results panel at the top of its pulse with a three- and a six-digit result,
// the timed HUD with a five-digit distance, a paused battle, the plane's explosion half-way and the
// bomb's flash, a classic battle for the README (whose timed battle and results panel are two of
// the same pictures), a hit flash on a big enemy, the first battle's drag hint, a replay watched and
// the list of best battles. Usage: zorvane_shots RESOURCES OUTDIR
#include <cstdio>
#include <initializer_list>
#include <string>

#include "app/BattleHistoryLayer.h"
#include "app/WelcomeLayer.h"
#include "battle/GameSpeed.h"
#include "battle/MainScene.h"
#include "battle/Replay.h"
#include "battle/WatchLayer.h"
#include "battlefield/GameData.h"
#include "engine/KeyValueStore.h"
#include "engine/Random.h"
#include "engine/Stage.h"
#include "overlays/GameoverLayer.h"
#include "platform/headless/HeadlessHost.h"
#include "store/BattleStore.h"
#include "store/DBUtil.h"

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
    // Each picture's battle from the same seed, whatever was taken before it.
    engine::gameRandom().seed(1);
}

// Every battle but the one that shows it has seen the first battle's drag hint already.
template <class T>
T* startBattle(platform::headless::HeadlessHost& host, bool firstBattle = false) {
    host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
    host.stage().getKeyValueStore().setBoolForKey(kKeyDragHintShown, !firstBattle);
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
    for (int i = 0; i < value / 14; ++i) battle->session().killed(1);
    for (int i = 0; i < value / 100; ++i) battle->session().killed(3);
    battle->session().bombUsed();
    battle->session().bombUsed();
    battle->GameOver();
    // As after a battle of 2:41 (this one was cut short to show the panel).
    for (const auto& c : battle->getChildren())
        if (auto* panel = dynamic_cast<GameoverLayer*>(c.get())) {
            BattleOutcome o = panel->outcome;
            o.frames = 161 * 60;
            panel->showBattle(o);
        }
    host.step(119);
    for (const char* name : names) s.take(host, name);
}

// A big enemy standing at `at` (no flight), over the plane or its stream.
void addBigEnemy(MainScene* battle, engine::Vec2 at) {
    auto big = Enemy::create();
    big->bindSprite(engine::Sprite::create("diji3_1.png"), 50);
    big->setPosition(at);
    battle->enemyLayer->addChild(big, 0);
    battle->enemyLayer->enemies3.pushBack(big);
}

// A classic battle kept in the battles table, with a replay that lasted `seconds`.
void keepBattle(int result, uint32_t seconds, int64_t when) {
    Replay r;
    r.designWidth = 540;
    r.designHeight = 960;
    r.result = result;
    r.endFrame = seconds * 60;
    r.when = when;
    BattleStore::add(when, 0, result, encodeReplay(r));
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
        host.step(300);  // the plane still flies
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
    {
        resetData(0, 0);
        platform::headless::HeadlessHost host(s.config());
        startBattle<MainScene>(host, true);
        host.step(150);
        s.take(host, "first-battle-hint.png");
    }
    {
        // A big enemy held over the plane's stream: a hit flashes it and sparks where it struck.
        resetData(0, 0);
        platform::headless::HeadlessHost host(s.config());
        MainScene* battle = startBattle<MainScene>(host);
        host.step(150);
        addBigEnemy(battle, {battle->planeLayer->getPlayerPlane()->getPosition().x, 620});
        Enemy* big = battle->enemyLayer->enemies3.at(battle->enemyLayer->enemies3.size() - 1);
        for (int i = 0; i < 120 && !big->getChildByTag(BattleLayer::kHitSparkTag); ++i) host.step(1);
        host.step(1);
        s.take(host, "hit-flash.png");
    }
    {
        resetData(0, 0);
        platform::headless::HeadlessHost host(s.config());
        startBattle<MainScene>(host);
        host.step(2);
        const int64_t day = 1798156800;  // 2026-12-25 00:00 UTC
        const int scores[] = {604, 488, 1210, 96, 350, 742};
        const uint32_t seconds[] = {161, 132, 312, 31, 104, 187};
        for (int i = 0; i < 6; ++i) keepBattle(scores[i], seconds[i], day + 3600 * (i + 8));
        host.stage().replaceScene(BattleHistoryLayer::scene(0));
        host.step(30);
        s.take(host, "best-battles.png");
    }
    {
        // A battle played a while and ended, then watched from its start.
        resetData(0, 0);
        platform::headless::HeadlessHost host(s.config());
        MainScene* battle = startBattle<MainScene>(host);
        host.step(150);
        battle->GameOver();
        const Replay played = battle->session().replay();
        host.stage().replaceScene(WatchLayer::scene(played, [](int) {}));
        host.step(240);
        s.take(host, "watch.png");
    }
    {
        // The main menu after a battle of each mode: the bests beside the formation.
        resetData(0, 0);
        platform::headless::HeadlessHost host(s.config());
        DBUtil::initDB(userInfoPath().c_str());
        DBUtil::makeRecordWhole();
        DBUtil::storeResult(true, 1210);
        DBUtil::storeResult(false, 742);
        DBUtil::closeDB();
        host.stage().runWithScene(WelcomeLayer::scene());
        host.step(90);  // the formation's blink is over
        s.take(host, "menu.png");
    }
    {
        // On a host that keeps and picks files (a phone's page): KEEP on each row, OPEN FILE by BACK.
        resetData(0, 0);
        platform::headless::HeadlessConfig c = s.config();
        c.hostFiles = true;
        platform::headless::HeadlessHost host(c);
        host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
        const int scores[] = {1210, 742, 604};
        for (int i = 0; i < 3; ++i) keepBattle(scores[i], uint32_t(312 - 60 * i), 1798156800 + 3600 * (i + 8));
        host.stage().runWithScene(BattleHistoryLayer::scene(0));
        host.step(30);
        s.take(host, "best-battles-keep.png");
    }
    {
        // The plane lost under a big enemy: the word, the red beat fading and the count-down.
        resetData(0, 0);
        platform::headless::HeadlessHost host(s.config());
        MainScene* battle = startBattle<MainScene>(host);
        host.step(150);
        addBigEnemy(battle, battle->planeLayer->getPlayerPlane()->getPosition());
        host.step(16);
        s.take(host, "loss.png");
    }
    return s.failed ? 1 : 0;
}
