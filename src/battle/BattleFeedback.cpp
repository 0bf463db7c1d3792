// What the player feels, with the rules untouched: a hit enemy flashes, the battlefield shakes
// when the plane is destroyed, and the very first battle says how to steer. None of it moves a
// hit box or draws from the rules generator, so battles and their replays stay the same.
#include "battle/BattleLayer.h"
#include "battlefield/GameData.h"
#include "engine/Action.h"
#include "engine/KeyValueStore.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Storage.h"

#include <vector>

namespace {

constexpr engine::Color3B kHitTint(255, 120, 110);
constexpr engine::Color3B kNoTint(255, 255, 255);

}  // namespace

void BattleLayer::showHit(Enemy* enemy, const engine::Vec2& at) {
    engine::Sprite* sprite = enemy ? enemy->getSprite() : nullptr;
    if (!sprite) return;
    // Every hit restarts the flash, so a big enemy under a stream of bullets shows each one.
    sprite->setColor(kHitTint);
    if (engine::Node* old = enemy->getChildByTag(kHitSparkTag)) enemy->removeChild(old, true);
    // The small enemy's fireball frame, alone and small: a burst where the bullet struck.
    auto spark = engine::Sprite::createWithSpriteFrameName("b3.png");
    if (!spark) return;
    spark->setScale(0.8f);
    // Bullets come from below: the burst stands on the enemy's lower edge, at the bullet's column
    // (the enemy's own space; both layers sit at the battle's origin).
    const engine::Vec2 local = sprite->getPosition();
    spark->setPosition(at.x - enemy->getPosition().x + local.x, local.y - sprite->getContentSize().height / 2 + 16);
    engine::Sprite* tinted = sprite;
    spark->runAction(engine::Sequence::create(
        {engine::FadeOut::create(kHitFlashLength), engine::Call::create([enemy, tinted](engine::Node* self, void*) {
             tinted->setColor(kNoTint);
             enemy->removeChild(self, true);
         })}));
    enemy->addChild(spark, 1, kHitSparkTag);
}

void BattleLayer::shakeBattlefield() {
    if (GameData::Inst()->reducedMotion || shaken_) return;
    shaken_ = true;
    const engine::Vec2 home = getPosition();
    const engine::Vec2 steps[] = {{9, -5}, {-8, 6}, {6, 4}, {-5, -4}, {3, 2}, {0, 0}};
    std::vector<engine::Ref<engine::Action>> moves;
    for (const engine::Vec2& d : steps) moves.push_back(engine::MoveTo::create(0.04, home + d));
    runAction(engine::Sequence::create(moves));
}

void BattleLayer::addDragHint() {
    if (isReplay()) return;
    engine::Stage* stage = engine::Stage::current();
    if (stage->getKeyValueStore().getBoolForKey(kKeyDragHintShown, false)) return;
    const engine::Size win = stage->getWinSize();
    auto hint = engine::TextLabel::create("Drag the fighter to steer", "", 30);
    if (!hint) return;
    hint->setColor({255, 236, 150});
    hint->setPosition(win.width / 2, 330);
    // A dark rim keeps it readable over the stars.
    const engine::Vec2 rim[] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};
    for (const engine::Vec2& d : rim) {
        auto shade = engine::TextLabel::create("Drag the fighter to steer", "", 30);
        shade->setColor({20, 12, 30});
        shade->setAnchorPoint({0, 0});
        shade->setPosition(d);
        hint->addChild(shade, -1);
    }
    hint->runAction(engine::RepeatForever::create(
        engine::Sequence::create({engine::ScaleTo::create(0.6, 1.06f), engine::ScaleTo::create(0.6, 1.0f)})));
    addChild(hint, 95, kDragHintTag);
}

void BattleLayer::dropDragHint() {
    if (!getChildByTag(kDragHintTag)) return;
    removeChildByTag(kDragHintTag, true);
    session_->dragHintSeen();
}
