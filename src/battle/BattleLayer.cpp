#include "battle/BattleLayer.h"

#include <cstdio>
#include <cstdlib>

#include "engine/Action.h"
#include "engine/AudioPlayer.h"
#include "engine/Log.h"
#include "engine/OverlapGrid.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"

#include "battlefield/GameData.h"
#include "battlefield/GameSounds.h"
#include "overlays/GameoverLayer.h"

namespace {

void playEffect(const char* file) {
    if (!GameData::Inst()->effectOn) return;
    engine::Stage::current()->getAudioPlayer().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

}  // namespace

bool BattleLayer::stagePaused() const { return engine::Stage::current()->isPaused(); }

bool BattleLayer::addBattlefield() {
    planeLayer = PlaneLayer::create();
    auto bullets = BulletLayer::create();
    auto enemies = EnemyLayer::create();
    auto muti = MutiBullets::create();
    auto ufo = UFOLayer::create();
    if (!planeLayer || !bullets || !enemies || !muti || !ufo) return false;
    bulletLayer = bullets;
    enemyLayer = enemies;
    mutiBulletsLayer = muti;
    ufoLayer = ufo;
    enemyLayer->useGenerators(session_->rules(), session_->effects());
    ufoLayer->useGenerator(session_->rules());
    addChild(planeLayer, 0);
    addChild(bulletLayer, 0);
    addChild(enemyLayer, 0);
    addChild(mutiBulletsLayer, 0);
    addChild(ufoLayer, 0);
    return true;
}

void BattleLayer::startShootingAndTimers() {
    bulletLayer->StartShoot(0.1f);
    schedule(&BattleLayer::produceGameItem, 0.5f);
    schedule(&BattleLayer::isGameOver, 8.0f);
    schedule(&BattleLayer::produceGameItem2, 10.0f);
}

void BattleLayer::cancelTimers() {
    unschedule(&BattleLayer::produceGameItem);
    unschedule(&BattleLayer::produceGameItem2);
    unschedule(&BattleLayer::isGameOver);
}

void BattleLayer::addTouchSteering() {
    auto listener = engine::TouchListener::create();
    listener->onTouchBegan = [this](engine::Touch* t) { return onTouchBegan(t); };
    listener->onTouchMoved = [this](engine::Touch* t) { onTouchMoved(t); };
    listener->onTouchEnded = [](engine::Touch*) {};
    listener->setSwallowTouches(false);
    addTouchListener(listener);
    addDragHint();
}

// --- timers ----------------------------------------------------------------------------------

void BattleLayer::produceGameItem(float /*dt*/) {
    if (!planeLayer->isAlive || stagePaused()) return;
    // The draw only advances the generator: this timer spawns small enemies whatever it gives.
    int n = session_->rules().next() % 1000 + 1;
    (void)n;
    enemyLayer->addEnemy1(1.0f);
}

void BattleLayer::produceGameItem2(float /*dt*/) {
    if (!planeLayer->isAlive || stagePaused()) return;
    int n = session_->rules().next() % 100 + 1;
    if (n <= 50) {
        enemyLayer->addEnemy3(1.0f);
    } else if (n >= 61 && n <= 80) {
        ufoLayer->AddBigBoomItem(0.1f);
    } else {
        ufoLayer->AddMutiBullets(0.1f);
    }
}

void BattleLayer::isGameOver(float /*dt*/) {
    if (planeLayer->isAlive && !stagePaused()) {
        enemyLayer->addEnemy1(1.0f);
    } else {
        GameOver();
    }
}

// --- steering --------------------------------------------------------------------------------

bool BattleLayer::onTouchBegan(engine::Touch* /*touch*/) { return true; }

void BattleLayer::onTouchMoved(engine::Touch* touch) {
    if (!planeLayer->isAlive || stagePaused()) return;
    auto* stage = engine::Stage::current();
    engine::Node* plane = planeLayer->getPlayerPlane();
    if (!plane) return;
    // In the battle's own space, where the plane's box is, whatever a transition does to the scene.
    const engine::Vec2 t = convertToNodeSpace(stage->convertToGL(touch->getLocationInView()));
    const engine::Rect box = plane->getBoundingBox();
    const engine::Rect grown(box.origin.x - 15, box.origin.y - 15, box.size.width + 30, box.size.height + 30);
    if (!grown.containsPoint(t)) return;
    const engine::Vec2 p = convertToNodeSpace(stage->convertToGL(touch->getPreviousLocationInView()));
    planeLayer->MoveTo(plane->getPosition() + (t - p));
    dropDragHint();
}

// --- the per-frame step ----------------------------------------------------------------------

void BattleLayer::update(float dt) {
    // Before the hit rules, so a replay's check sees the state its recording saw.
    const uint32_t frame = battleFrame();
    if (frame % BattleSession::kCheckEvery == 0) session_->check(frame, stateChecksum());
    if (!planeLayer->isAlive) {
        showCountdown(dt);
        return;
    }
    SingleBulletCrash();
    MutiBulletCrash();
    planeAndUFOCrash();
    planeAndUFOBoomCrash();
    playerAndEnemy();
    playerAndEnemy3();
    if (planeLayer->isAlive) return;
    showLoss();
    showCountdown(dt);
    session_->planeDestroyed();
}

void BattleLayer::SingleBulletCrash() {
    isBullet2AndEnemy();
    isBulletAndEnemy();
    isBullet3AndEnemy();
}

void BattleLayer::MutiBulletCrash() {
    MutibulletAndEnemy();
    Mutibullet2AndEnemy();
    Mutibullet3AndEnemy();
}

void BattleLayer::isBulletAndEnemy() { bulletsAgainst(bulletLayer, enemyLayer->enemies1, 1, sounds::kEnemy1Down); }
void BattleLayer::isBullet2AndEnemy() { bulletsAgainst(bulletLayer, enemyLayer->enemies2, 2, nullptr); }
void BattleLayer::isBullet3AndEnemy() { bulletsAgainst(bulletLayer, enemyLayer->enemies3, 3, sounds::kEnemy3Down); }
void BattleLayer::MutibulletAndEnemy() { bulletsAgainst(mutiBulletsLayer, enemyLayer->enemies1, 1, nullptr); }
void BattleLayer::Mutibullet2AndEnemy() { bulletsAgainst(mutiBulletsLayer, enemyLayer->enemies2, 2, nullptr); }
void BattleLayer::Mutibullet3AndEnemy() { bulletsAgainst(mutiBulletsLayer, enemyLayer->enemies3, 3, nullptr); }

void BattleLayer::blowup(int kind, Enemy* enemy) {
    switch (kind) {
        case 1: enemyLayer->enemy1Blowup(enemy); break;
        case 2: enemyLayer->enemy2Blowup(enemy); break;
        default: enemyLayer->enemy3Blowup(enemy); break;
    }
}

// A bullet touches at most one enemy per check: the first one, in array order, that it overlaps.
// An enemy already at life 0 (still exploding) stops the bullet's walk without spending it.
// Nothing a hit does moves an enemy, so each enemy's box is taken once per check and a grid over
// the boxes finds each bullet's first enemy, as a walk of the array would. Spent bullets go after
// the walk, all at once; explosions end later.
template <class Shots>
void BattleLayer::bulletsAgainst(Shots* shots, const engine::ObjectArray<Enemy>& enemies, int kind,
                                 const char* killSound) {
    if (shots->bullets.empty()) return;
    std::vector<engine::Rect> boxes;
    engine::OverlapGrid grid;
    auto index = [&] {
        boxes.clear();
        boxes.reserve(enemies.size());
        for (const auto& enemy : enemies) boxes.push_back(enemy->getBoundingBox());
        grid.build(boxes);
    };
    index();
    engine::ObjectArray<engine::Sprite> spent;
    for (const auto& bullet : shots->bullets) {
        const int hit = grid.firstOverlapping(bullet->getBoundingBox());
        if (hit < 0) continue;
        engine::Ref<Enemy> enemy(enemies.at(size_t(hit)));
        if (enemy->getLife() > 1) {
            enemy->lostLife(1);
            spent.pushBack(bullet.get());
            showHit(enemy.get(), bullet->getPosition());
        } else if (enemy->getLife() == 1) {
            if (killSound) playEffect(killSound);
            enemy->lostLife(1);
            spent.pushBack(bullet.get());
            payPoints(kPoints[kind]);
            session_->killed(kind);
            blowup(kind, enemy.get());
            // An explosion that cannot play takes its enemy away at once: index what is left.
            if (enemies.size() != boxes.size()) index();
        }
    }
    shots->RemoveBullets(spent);
}

// --- carriers --------------------------------------------------------------------------------

void BattleLayer::planeAndUFOCrash() {
    const engine::Rect plane = planeLayer->getBoundingBox();
    engine::Ref<engine::Sprite> caught;
    for (const auto& carrier : ufoLayer->mutiBulletsItems) {
        if (carrier->getBoundingBox().intersectsRect(plane)) {
            caught = carrier;
            break;
        }
    }
    if (!caught) return;
    playEffect(sounds::kGetBomb);
    const engine::Vec2 p = caught->getPosition();
    mutiBulletsLayer->StartShoot(0.1f);
    planeLayer->addJumpWord1(p);
    ufoLayer->RemoveMutiBullets(caught);
}

void BattleLayer::planeAndUFOBoomCrash() {
    const engine::Rect plane = planeLayer->getBoundingBox();
    engine::Ref<engine::Sprite> caught;
    for (const auto& carrier : ufoLayer->bigBoomItems) {
        if (carrier->getBoundingBox().intersectsRect(plane)) {
            caught = carrier;
            break;
        }
    }
    if (!caught) return;
    playEffect(sounds::kGetBomb);
    planeLayer->addJumpWord2(caught->getPosition());
    ufoLayer->RemoveBigBoomItem(caught);
    bigBoomCount = bigBoomCount + 1;
    updateBigBoomItem(bigBoomCount);
}

Enemy* BattleLayer::enemyOverPlane(const engine::ObjectArray<Enemy>& enemies) const {
    // The enemy's life does not matter: an exploding wreck still destroys the plane.
    const engine::Rect plane = planeLayer->getBoundingBox();
    for (const auto& enemy : enemies) {
        if (enemy->getBoundingBox().intersectsRect(plane)) return enemy.get();
    }
    return nullptr;
}

PlaneLayer* BattleLayer::sharedOrOwnPlane() const {
    return PlaneLayer::sharedPlane ? PlaneLayer::sharedPlane : planeLayer.get();
}

// --- bomb stock ------------------------------------------------------------------------------

void BattleLayer::updateBigBoomItem(int count) {
    auto normal = engine::Sprite::createWithSpriteFrameName("boom.png");
    auto pressed = engine::Sprite::createWithSpriteFrameName("boom.png");
    const float w = normal->getContentSize().width;
    const float h = normal->getContentSize().height;
    if (count < 0) return;

    auto dropLabel = [this] {
        if (getChildByTag(kBigBoomCountTag)) removeChildByTag(kBigBoomCountTag, true);
        bigBoomCountLabel = nullptr;
    };

    if (count == 0) {
        if (getChildByTag(kBigBoomMenuTag)) removeChildByTag(kBigBoomMenuTag, true);
        bigBoomMenu = nullptr;
        dropLabel();
        return;
    }
    if (count == 1) {
        if (!getChildByTag(kBigBoomMenuTag)) {
            auto button = engine::ImageButton::create(normal, pressed, this, &BattleLayer::menuBigBoomCallback);
            button->setPosition(w / 2 + 10, h / 2 + 10);
            auto menu = engine::Menu::create({button});
            menu->setPosition(0, 0);
            bigBoomMenu = menu;
            addChild(menu, 0, kBigBoomMenuTag);
        }
        dropLabel();
        return;
    }
    // The stock changes by one at a time, so the button made at 1 is already there.
    dropLabel();
    if (count > kLargestCountShown) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    auto label = rimmedLabel(text, 24, kBombCountColor, 2);
    if (!label) return;
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(w + 15, h / 2 + 5);
    bigBoomCountLabel = label;
    addChild(label, 0, kBigBoomCountTag);
}

void BattleLayer::menuBigBoomCallback(engine::Object* /*sender*/) {
    // The plane need not be alive: a bomb between the collision and the 8-s check still pays.
    if (bigBoomCount <= 0 || stagePaused()) return;
    bigBoomCount = bigBoomCount - 1;
    // Only the enemies it explodes pay: a wreck already paid, or was never the player's kill.
    auto liveWorth = [this](const engine::ObjectArray<Enemy>& enemies, int kind) {
        int points = 0;
        for (const auto& e : enemies)
            if (e->getLife() > 0) {
                points += kPoints[kind];
                session_->killed(kind);
            }
        return points;
    };
    payPoints(liveWorth(enemyLayer->enemies1, 1) + liveWorth(enemyLayer->enemies2, 2) +
              liveWorth(enemyLayer->enemies3, 3));
    enemyLayer->removeAllEnemy();
    session_->bombUsed();
    flashScreen();
    updateBigBoomItem(bigBoomCount);
}

// A white flash over the battlefield (under the HUD) that fades out: the bomb is felt.
void BattleLayer::flashScreen() {
    if (getChildByTag(kBombFlashTag)) removeChildByTag(kBombFlashTag, true);
    auto flash = engine::ColorLayer::create({255, 250, 235, 210});
    if (!flash) return;
    flash->runAction(engine::Sequence::create(
        {engine::FadeOut::create(kBombFlashLength), engine::Call::create([this](engine::Node*, void*) {
             if (getChildByTag(kBombFlashTag)) removeChildByTag(kBombFlashTag, true);
         })}));
    addChild(flash, 90, kBombFlashTag);
}

// --- the end ---------------------------------------------------------------------------------

void BattleLayer::showResults(int value) {
    GameStop();
    stopRecording();
    dropLossWords();
    // A replay tells its watcher instead (which may take this battle off the stage).
    const BattleOutcome& outcome = session_->finish(value, battleFrame());
    if (session_->isReplay()) return;
    auto panel = GameoverLayer::create(outcome, session_);
    // After the panel: its set-up pauses all effects and unloads this one, which would otherwise
    // silence the game-over sound in the frame it starts.
    playEffect(sounds::kGameOver);
    if (!panel) {
        engine::logError("BattleLayer: the results panel could not be created");
        return;
    }
    panel->setScale(0.1f);
    panel->runAction(
        engine::Sequence::create({engine::ScaleTo::create(0.1, 0.3f), engine::ScaleTo::create(0.1, 0.6f),
                                  engine::ScaleTo::create(0.1, 0.8f), engine::ScaleTo::create(0.1, 1.0f)}));
    addChild(panel, 100);
}
