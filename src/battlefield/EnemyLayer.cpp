#include "battlefield/EnemyLayer.h"

#include <cstdlib>

#include "battlefield/GameData.h"
#include "battlefield/SpawnColumn.h"
#include "engine/Action.h"
#include "engine/Animation.h"
#include "engine/FrameCache.h"
#include "engine/Random.h"
#include "engine/Stage.h"

namespace {

void storeAnimation(std::initializer_list<const char*> names, float perFrame, const char* cacheName) {
    auto a = engine::Animation::create(engine::Stage::current()->getFrameCache().getSpriteFrames(names), perFrame);
    engine::Stage::current()->getAnimationCache().addAnimation(a, cacheName);
}

}  // namespace

engine::Ref<EnemyLayer> EnemyLayer::create() { return engine::create<EnemyLayer>(); }

bool EnemyLayer::init() {
    if (!engine::Layer::init()) return false;
    // Added before any enemy, so the enemies (same z-order, added later) draw over the stars.
    engine::Ref<engine::BatchNode> batch = engine::BatchNode::create("shoot.png", 29);
    if (!batch) return false;
    addChild(batch);
    starBatch = batch;
    lastBlowupPos = engine::Vec2(0, 0);
    return true;
}

// --- spawning ------------------------------------------------------------------------------------

void EnemyLayer::spawn(const char* picture, const char* secondFrame, int life, float minTime, float maxTime,
                       engine::ObjectArray<Enemy>& enemies, void (EnemyLayer::*moveFinished)(engine::Node*)) {
    const engine::Size win = engine::Stage::current()->getWinSize();
    engine::Ref<Enemy> enemy = Enemy::create();
    engine::Ref<engine::Sprite> sprite = engine::Sprite::create(picture);
    enemy->bindSprite(sprite, life);

    auto flightFrames = engine::Stage::current()->getFrameCache().getSpriteFrames({picture, secondFrame});
    if (!flightFrames.empty()) {
        auto flight = engine::Animation::create(flightFrames, 0.1f);
        sprite->runAction(engine::RepeatForever::create(engine::Animate::create(flight)));
    }

    const engine::Size es = sprite->getContentSize();
    const int x = spawnColumn(*rules_, es.width);
    enemy->setPosition(static_cast<float>(x), win.height + es.height / 2);

    addChild(enemy, 0);
    enemies.pushBack(enemy);

    int range = static_cast<int>(maxTime - minTime);
    if (range < 1) range = 1;
    const int draw = rules_->next() % range;
    const int t = static_cast<int>(static_cast<float>(draw) + minTime);

    enemy->runAction(engine::Sequence::create({engine::MoveTo::create(t, {static_cast<float>(x), -es.height / 2}),
                                               engine::Call::create(this, moveFinished)}));
}

void EnemyLayer::addEnemy1(float /*dt*/) {
    GameData* data = GameData::Inst();
    spawn("diji1_1.png", "diji1_2.png", 3, data->enemyMinTime, data->enemyMaxTime, enemies1,
          &EnemyLayer::enemy1MoveFinished);
}

void EnemyLayer::addEnemy2(float /*dt*/) {
    GameData* data = GameData::Inst();
    spawn("diji2_1.png", "diji2_2.png", 10, data->enemyMinTime, data->enemyMaxTime, enemies2,
          &EnemyLayer::enemy2MoveFinished);
}

void EnemyLayer::addEnemy3(float /*dt*/) {
    GameData* data = GameData::Inst();
    spawn("diji3_1.png", "diji3_2.png", 50, data->bigEnemyMinTime, data->bigEnemyMaxTime, enemies3,
          &EnemyLayer::enemy3MoveFinished);
}

// --- removal ---------------------------------------------------------------------------------------

// Out of the array and off the layer together. Addresses are compared before anything is touched,
// so a node that is already gone is simply not found.
void EnemyLayer::takeAway(engine::ObjectArray<Enemy>& enemies, const engine::Node* node) {
    if (!node) return;
    for (const auto& e : enemies) {
        if (static_cast<const engine::Node*>(e.get()) != node) continue;
        engine::Ref<Enemy> keep(e.get());
        enemies.eraseObject(keep);
        removeChild(keep, true);
        return;
    }
}

void EnemyLayer::enemy1MoveFinished(engine::Node* node) { takeAway(enemies1, node); }
void EnemyLayer::enemy2MoveFinished(engine::Node* node) { takeAway(enemies2, node); }
void EnemyLayer::enemy3MoveFinished(engine::Node* node) { takeAway(enemies3, node); }

void EnemyLayer::removeEnemy1(engine::Node* /*node*/, void* data) { takeAway(enemies1, static_cast<Enemy*>(data)); }
void EnemyLayer::removeEnemy2(engine::Node* /*node*/, void* data) { takeAway(enemies2, static_cast<Enemy*>(data)); }
void EnemyLayer::removeEnemy3(engine::Node* /*node*/, void* data) { takeAway(enemies3, static_cast<Enemy*>(data)); }

void EnemyLayer::removeAllEnemy1() {
    enemies1.forEach([this](Enemy* e) {
        if (e->getLife() > 0) enemy1Blowup(e);
    });
}

void EnemyLayer::removeAllEnemy2() {
    enemies2.forEach([this](Enemy* e) {
        if (e->getLife() > 0) enemy2Blowup(e);
    });
}

void EnemyLayer::removeAllEnemy3() {
    enemies3.forEach([this](Enemy* e) {
        if (e->getLife() > 0) enemy3Blowup(e);
    });
}

void EnemyLayer::removeAllEnemy() {
    removeAllEnemy1();
    removeAllEnemy2();
    removeAllEnemy3();
}

void EnemyLayer::takeAwayLive(engine::ObjectArray<Enemy>& enemies) {
    // forEach walks a snapshot, so every live enemy is reached while the array shrinks.
    enemies.forEach([&](Enemy* e) {
        if (e->getLife() > 0) takeAway(enemies, e);
    });
}

void EnemyLayer::removeAllEnemyNow1() { takeAwayLive(enemies1); }
void EnemyLayer::removeAllEnemyNow2() { takeAwayLive(enemies2); }
// The live medium enemies leave their own array with the layer; enemies3 is not touched, since the
// plane-against-big-enemy check calls this while it walks enemies3.
void EnemyLayer::removeAllEnemyNow3() { takeAwayLive(enemies2); }

// --- explosions ------------------------------------------------------------------------------------

void EnemyLayer::blowup(Enemy* enemy, engine::ObjectArray<Enemy>& enemies, void (EnemyLayer::*buildAnimation)(),
                        const char* animationName, void (EnemyLayer::*removal)(engine::Node*, void*), int starCount) {
    // Only an enemy still in its array (and so on the layer) can explode.
    if (!enemy || !enemies.contains(enemy)) return;
    engine::Sprite* picture = enemy->getSprite();
    // Stops the flight animation and an explosion already running, with its pending removal.
    // The enemy node keeps its move: the wreck falls on while it explodes.
    if (picture) picture->stopAllActions();
    // A wreck has no life left, whoever set it off: bullets pass it without being spent, a bomb
    // neither pays for it nor explodes it again, so it never pays twice.
    enemy->life = 0;
    lastBlowupPos = enemy->getPosition();

    (this->*buildAnimation)();
    engine::Animation* animation = engine::Stage::current()->getAnimationCache().getAnimation(animationName);
    if (picture && animation) {
        picture->runAction(
            engine::Sequence::create({engine::Animate::create(animation), engine::Call::create(this, removal, enemy)}));
    } else {
        takeAway(enemies, enemy);
    }

    if (GameData::Inst()->gameMode == 0) starsJump(starCount);
}

void EnemyLayer::enemy1Blowup(Enemy* enemy) {
    blowup(enemy, enemies1, &EnemyLayer::createEnemy1BlowupAnimation, "Enemy1Blowup", &EnemyLayer::removeEnemy1, 2);
}

void EnemyLayer::enemy2Blowup(Enemy* enemy) {
    blowup(enemy, enemies2, &EnemyLayer::createEnemy2BlowupAnimation, "Enemy2Blowup", &EnemyLayer::removeEnemy2, 3);
}

void EnemyLayer::enemy3Blowup(Enemy* enemy) {
    blowup(enemy, enemies3, &EnemyLayer::createEnemy3BlowupAnimation, "Enemy3Blowup", &EnemyLayer::removeEnemy3, 5);
}

void EnemyLayer::createEnemy1BlowupAnimation() {
    storeAnimation({"b1.png", "b2.png", "b3.png", "b4.png", "b5.png"}, 0.1f, "Enemy1Blowup");
}

void EnemyLayer::createEnemy2BlowupAnimation() {
    storeAnimation({"d2b1.png", "d2b2.png", "d2b3.png", "d2b4.png", "d2b5.png"}, 0.2f, "Enemy2Blowup");
}

void EnemyLayer::createEnemy3BlowupAnimation() {
    storeAnimation({"d3b1.png", "d3b2.png", "d3b3.png", "d3b4.png", "d3b5.png"}, 0.1f, "Enemy3Blowup");
}

// --- bonus stars -----------------------------------------------------------------------------------

void EnemyLayer::starsJump(int n) {
    for (int i = 0; i < n; ++i) addStar(0.3f);
}

void EnemyLayer::addStar(float /*dt*/) {
    const float winH = engine::Stage::current()->getWinSize().height;
    engine::Ref<engine::Sprite> star = engine::Sprite::createWithSpriteFrameName("star.png");
    const int dy = effects_->next() % 40 + 80;
    const int dx = effects_->next() % 40 + 30;
    star->setPosition(lastBlowupPos.x + dx, lastBlowupPos.y + dy);
    starBatch->addChild(star);
    stars.pushBack(star);
    // Drop, bounce, then fly to the score panel near the top-left corner.
    star->runAction(engine::Sequence::create(
        {engine::MoveBy::create(0.5, {0, -150}), engine::MoveBy::create(0.3, {0, 100}),
         engine::MoveTo::create(0.3, {100, winH - 60}), engine::Call::create(this, &EnemyLayer::starFinised)}));
}

void EnemyLayer::starFinised(engine::Node* star) {
    for (const auto& s : stars) {
        if (static_cast<engine::Node*>(s.get()) != star) continue;
        engine::Ref<engine::Sprite> keep(s.get());
        starBatch->removeChild(keep, true);
        stars.eraseObject(keep);
        return;
    }
}
