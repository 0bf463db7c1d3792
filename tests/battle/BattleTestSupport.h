#pragma once
// Shared set-up for the battle tests: a headless host with the real atlas, a battle scene of
// either mode, and helpers that put enemies, bullets and carriers exactly where a case needs them.
#include <string>
#include <vector>

#include "battle/ControlLayer.h"
#include "battle/GameSpeed.h"
#include "battle/MainScene.h"
#include "battlefield/BulletLayer.h"
#include "battlefield/Enemy.h"
#include "battlefield/EnemyLayer.h"
#include "battlefield/GameData.h"
#include "battlefield/MutiBullets.h"
#include "battlefield/PlaneLayer.h"
#include "battlefield/UFOLayer.h"
#include "engine/AudioPlayer.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "overlays/GameoverLayer.h"
#include "platform/headless/HeadlessHost.h"
#include "support/GameTestSupport.h"

namespace battletest {

using gametest::childOf;
using gametest::countCalls;

inline platform::headless::HeadlessConfig config() {
    platform::headless::HeadlessConfig c;
    c.resources = ZORVANE_RESOURCES;
    return c;
}

inline void resetGameData(bool effects, int mode) { gametest::resetGameData(false, effects, mode); }

// Index of the first recorded audio call equal to `call`, or -1.
inline int callIndex(const engine::RecordingAudioPlayer& audio, const std::string& call) {
    const auto& calls = audio.calls();
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == call) return int(i);
    return -1;
}

// The number the HUD shows, or "" when it shows none.
inline std::string hudNumber(ControlLayer* hud) {
    auto* label = dynamic_cast<engine::DigitLabel*>(hud->getChildByTag(ControlLayer::kScoreLabelTag));
    return label ? label->getString() : std::string();
}

// A battle of mode T on its own host, running as the stage's scene.
template <class T>
struct Battle {
    platform::headless::HeadlessHost host;
    engine::Ref<engine::Scene> scene;
    T* battle = nullptr;

    explicit Battle(bool effects = true) : host(prepare(effects)) {
        host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
        scene = T::scene();
        battle = childOf<T>(scene);
        host.stage().runWithScene(scene);
    }

    static platform::headless::HeadlessConfig prepare(bool effects) {
        resetGameData(effects, 0);
        return config();
    }

    engine::Sprite* plane() const { return battle->planeLayer->getPlayerPlane(); }
    EnemyLayer* enemies() const { return battle->enemyLayer; }

    // Nothing fires, spawns or checks by itself any more, and the plane rests at `at`: the test
    // calls the operations itself.
    void freeze(engine::Vec2 at = {270, 180}) {
        battle->GameStop();
        placePlane(at);
    }
    void placePlane(engine::Vec2 at) {
        plane()->stopAllActions();
        plane()->setPosition(at);
    }

    engine::ObjectArray<Enemy>& array(int kind) const {
        return kind == 1 ? enemies()->enemies1 : kind == 2 ? enemies()->enemies2 : enemies()->enemies3;
    }
    // An enemy of `kind` at `at`, still (no flight), with `life` (the kind's own when negative).
    Enemy* addEnemy(int kind, engine::Vec2 at, int life = -1) {
        static const char* pictures[] = {"", "diji1_1.png", "diji2_1.png", "diji3_1.png"};
        static const int lives[] = {0, 3, 10, 50};
        auto enemy = Enemy::create();
        enemy->bindSprite(engine::Sprite::create(pictures[kind]), life < 0 ? lives[kind] : life);
        enemy->setPosition(at);
        enemies()->addChild(enemy, 0);
        array(kind).pushBack(enemy);
        return enemy;
    }
    // A single-shot bullet standing at `at`.
    engine::Sprite* addBullet(engine::Vec2 at) {
        auto b = engine::Sprite::createWithSpriteFrameName("zidan1.png");
        b->setPosition(at);
        battle->bulletLayer->bulletBatch->addChild(b);
        battle->bulletLayer->bullets.pushBack(b);
        return b;
    }
    engine::Sprite* addMutiBullet(engine::Vec2 at) {
        auto b = engine::Sprite::createWithSpriteFrameName("zidan2.png");
        b->setPosition(at);
        battle->mutiBulletsLayer->bulletBatch->addChild(b);
        battle->mutiBulletsLayer->bullets.pushBack(b);
        return b;
    }
    engine::Sprite* addCarrier(bool bomb, engine::Vec2 at) {
        auto c = engine::Sprite::createWithSpriteFrameName(bomb ? "san2.png" : "san1.png");
        c->setPosition(at);
        battle->ufoLayer->addChild(c, 0);
        (bomb ? battle->ufoLayer->bigBoomItems : battle->ufoLayer->mutiBulletsItems).pushBack(c);
        return c;
    }
    GameoverLayer* panel() const { return childOf<GameoverLayer>(battle); }
};

// The first child sprite of `parent` made from `source` (an image file or atlas frame), or null.
inline engine::Sprite* spriteFrom(engine::Node* parent, const std::string& source) {
    for (const auto& c : parent->getChildren()) {
        auto* s = dynamic_cast<engine::Sprite*>(c.get());
        if (s && s->getSourceName() == source) return s;
    }
    return nullptr;
}

// An exploding enemy runs its explosion on its picture (the test's enemies have no flight animation).
inline bool exploding(Enemy* e) { return e->getSprite()->getNumberOfRunningActions() > 0; }

}  // namespace battletest
