/*
 * Builds the classic battle as a layer in its own scene and applies its score and crash rules. The
 * session passes from scene() through create() to init(), which puts background, HUD and
 * battlefield in place before updates and timers start. Points are added to score, which the HUD
 * shows and GameOver hands to the results. The two crash checks first end the plane, then blow up
 * the enemy that hit it.
 */
#include "battle/MainScene.h"

#include "engine/Layer.h"

#include "battlefield/GameData.h"
#include "battlefield/GameScene.h"

#include <utility>

engine::Ref<engine::Scene> MainScene::scene(engine::Ref<BattleSession> session) {
    return engine::Scene::createWith(MainScene::create(std::move(session)));
}

engine::Ref<MainScene> MainScene::create(engine::Ref<BattleSession> session) {
    engine::Ref<MainScene> p(new MainScene());
    if (!p->init(std::move(session))) return {};
    return p;
}

bool MainScene::init(engine::Ref<BattleSession> session) {
    if (!engine::Layer::init()) return false;
    beginBattle(0, std::move(session));
    bigBoomCount = 0;
    score = 0;

    auto background = GameScene::create();
    if (background) addChild(background, 0);
    // A battle can run without its background but not without the HUD, because payPoints uses
    // controlLayer without testing it.
    auto hud = ControlLayer::create();
    if (!hud) return false;
    controlLayer = hud;
    addChild(controlLayer, 100);
    if (!addBattlefield()) return false;

    GameStart();
    GameData::Inst()->resetSpeed();
    addTouchSteering();
    return true;
}

void MainScene::GameStart() {
    scheduleUpdate();
    startShootingAndTimers();
}

void MainScene::GameStop() {
    unscheduleUpdate();
    bulletLayer->StopShoot();
    cancelTimers();
}

void MainScene::GameOver() { showResults(score); }

void MainScene::payPoints(int points) {
    score = score + points;
    controlLayer->updateScore(score);
}

void MainScene::playerAndEnemy() {
    engine::ObjectArray<Enemy> collected;
    // At most one enemy is taken per call, even when several overlap the plane; without a hit the
    // loop below has nothing to do.
    if (Enemy* enemy = enemyOverPlane(enemyLayer->enemies1)) {
        collected.pushBack(enemy);
        bulletLayer->StopShoot();
        mutiBulletsLayer->StopShoot();
        unschedule(&MainScene::produceGameItem);
        unschedule(&MainScene::produceGameItem2);
        planeLayer->PlayerBlowup(sharedOrOwnPlane()->getPlayerPlane());
        planeLayer->isAlive = false;
    }
    for (const auto& enemy : collected) enemyLayer->enemy1Blowup(enemy.get());
}

void MainScene::playerAndEnemy3() {
    engine::ObjectArray<Enemy> collected;
    if (Enemy* enemy = enemyOverPlane(enemyLayer->enemies3)) {
        // Collected before the removals below, so that the closing loop still has this enemy
        // whatever they do to enemies3.
        collected.pushBack(enemy);
        planeLayer->isAlive = false;
        bulletLayer->StopShoot();
        mutiBulletsLayer->StopShoot();
        // The spawn timers test isAlive themselves; the small enemies vanish without explosion.
        enemyLayer->removeAllEnemyNow1();
        enemyLayer->removeAllEnemyNow3();
        planeLayer->PlayerBlowup(sharedOrOwnPlane()->getPlayerPlane());
    }
    for (const auto& enemy : collected) enemyLayer->enemy3Blowup(enemy.get());
}
