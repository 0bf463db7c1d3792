/*
 * Runs the timed battle on top of the shared battle layer, with distance as its result. Setup
 * resets the counters and the shared pace in GameData, builds the layers, then starts shooting,
 * the per-frame update, touch steering and a one-second clock. Each clock tick looks up its row in
 * the pace table, writes that pace to GameData and, while the plane lives, adds distance and shows
 * it. A collision clears the plane's alive flag, which is what ends the counting.
 */
#include "battle/GameSpeed.h"

#include <climits>

#include "engine/Layer.h"

#include "battlefield/GameData.h"
#include "battlefield/GameScene.h"

#include <utility>

namespace {

// The pace of the timed battle by clock tick. Ticks 1-10 keep the start pace; ticks 91-100 keep
// the 81-90 row.
struct PaceRow {
    // Both ends are inclusive.
    int firstTick, lastTick;
    int distanceStep;
    float enemyMinTime, enemyMaxTime, bigEnemyMinTime, bigEnemyMaxTime;
    int scrollStep;
};

// The first matching row wins, so ranges must not overlap. The open-ended last row holds its pace
// for the rest of the battle.
constexpr PaceRow kPace[] = {
    {11, 20, 12, 4.0f, 9.0f, 14.0f, 24.0f, 2},       {21, 30, 14, 3.0f, 8.0f, 13.0f, 23.0f, 3},
    {31, 40, 16, 3.0f, 7.0f, 12.0f, 22.0f, 4},       {41, 50, 18, 3.0f, 6.0f, 11.0f, 21.0f, 4},
    {51, 60, 20, 2.0f, 5.0f, 10.0f, 20.0f, 5},       {61, 70, 22, 2.0f, 4.0f, 9.0f, 19.0f, 6},
    {71, 80, 22, 1.0f, 4.0f, 8.0f, 18.0f, 7},        {81, 90, 24, 1.0f, 3.0f, 8.0f, 18.0f, 8},
    {101, 110, 24, 1.0f, 3.0f, 8.0f, 17.0f, 9},      {111, 120, 26, 1.0f, 3.0f, 8.0f, 16.0f, 10},
    {121, INT_MAX, 28, 1.0f, 3.0f, 6.0f, 12.0f, 11},
};

}  // namespace

engine::Ref<engine::Scene> GameSpeed::scene(engine::Ref<BattleSession> session) {
    return engine::Scene::createWith(GameSpeed::create(std::move(session)));
}

engine::Ref<GameSpeed> GameSpeed::create(engine::Ref<BattleSession> session) {
    engine::Ref<GameSpeed> p(new GameSpeed());
    // A failed setup gives the caller an empty reference, not a half-built layer.
    if (!p->init(std::move(session))) return {};
    return p;
}

bool GameSpeed::init(engine::Ref<BattleSession> session) {
    if (!engine::Layer::init()) return false;
    beginBattle(1, std::move(session));
    bigBoomCount = 0;
    tickCount = 0;
    distance = 0;
    distanceStep = 10;
    // The HUD reads this mode when it draws a number, and adds the km.png mark only for 1.
    GameData::Inst()->gameMode = 1;
    GameData::Inst()->resetSpeed();

    auto background = GameScene::create();
    if (background) addChild(background, 0);
    // Above the battlefield, as in the classic battle: nothing flies over the distance.
    auto hud = ControlLayer::create();
    // The background may be missing, but the clock uses the HUD without checking it, so setup
    // fails here.
    if (!hud) return false;
    controlLayer = hud;
    addChild(controlLayer, 100);
    if (!addBattlefield()) return false;

    GameStart();
    scheduleUpdate();
    addTouchSteering();
    schedule(&GameSpeed::GameTime, 1.0f);
    return true;
}

void GameSpeed::GameStart() { startShootingAndTimers(); }

void GameSpeed::GameStop() {
    unscheduleUpdate();
    bulletLayer->StopShoot();
    unschedule(&GameSpeed::GameTime);
    cancelTimers();
}

void GameSpeed::GameOver() { showResults(distance); }

// The timed battle counts distance only: kills and bombs pay nothing.
void GameSpeed::payPoints(int /*points*/) {}

// The step is updated before it is added: ten ticks of 10 give 100, then tick 11 adds 12 for 112,
// and tick 20 ends at 220.
void GameSpeed::GameTime(float /*dt*/) {
    tickCount = tickCount + 1;
    for (const PaceRow& row : kPace) {
        if (tickCount < row.firstTick || tickCount > row.lastTick) continue;
        distanceStep = row.distanceStep;
        GameData* data = GameData::Inst();
        data->enemyMinTime = row.enemyMinTime;
        data->enemyMaxTime = row.enemyMaxTime;
        data->bigEnemyMinTime = row.bigEnemyMinTime;
        data->bigEnemyMaxTime = row.bigEnemyMaxTime;
        data->scrollStep = row.scrollStep;
        break;
    }
    // After a collision the pace still rises (the starfield speeds up) but no distance is added.
    if (planeLayer->isAlive) {
        distance = distance + distanceStep;
        controlLayer->updateScore(distance);
    }
}

// At most one enemy is taken per call. It is blown up only after the guns stop and the plane's own
// explosion has started.
void GameSpeed::playerAndEnemy() {
    engine::ObjectArray<Enemy> collected;
    if (Enemy* enemy = enemyOverPlane(enemyLayer->enemies1)) {
        collected.pushBack(enemy);
        planeLayer->isAlive = false;
        bulletLayer->StopShoot();
        mutiBulletsLayer->StopShoot();
        planeLayer->PlayerBlowup(sharedOrOwnPlane()->getPlayerPlane());
    }
    for (const auto& enemy : collected) enemyLayer->enemy1Blowup(enemy.get());
}

void GameSpeed::playerAndEnemy3() {
    engine::ObjectArray<Enemy> collected;
    if (Enemy* enemy = enemyOverPlane(enemyLayer->enemies3)) {
        collected.pushBack(enemy);
        planeLayer->isAlive = false;
        bulletLayer->StopShoot();
        mutiBulletsLayer->StopShoot();
        planeLayer->PlayerBlowup(sharedOrOwnPlane()->getPlayerPlane());
    }
    for (const auto& enemy : collected) enemyLayer->enemy3Blowup(enemy.get());
}
