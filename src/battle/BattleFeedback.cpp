// What the player feels, with the rules untouched: a hit enemy flashes, the loss of the plane is
// said in big letters with a red beat, a shake and a sound, the wait for the results counts down,
// and the very first battle says how to steer. None of it moves a hit box or draws from any
// generator, so battles and their replays stay the same.
#include "battle/BattleLayer.h"
#include "battlefield/GameData.h"
#include "engine/Action.h"
#include "engine/AudioPlayer.h"
#include "engine/KeyValueStore.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Storage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr engine::Color3B kHitTint(255, 120, 110);
constexpr engine::Color3B kNoTint(255, 255, 255);
constexpr engine::Color3B kRimColor(20, 12, 30);
constexpr engine::Color3B kLossColor(255, 176, 58);
constexpr engine::Color3B kCountdownColor(255, 236, 150);

}  // namespace

engine::Ref<engine::TextLabel> BattleLayer::rimmedLabel(const std::string& text, float size, engine::Color3B color,
                                                        float rim) {
    auto label = engine::TextLabel::create(text, "", size);
    if (!label) return label;
    label->setColor(color);
    const engine::Vec2 around[] = {{-rim, 0}, {rim, 0}, {0, -rim}, {0, rim}};
    for (const engine::Vec2& d : around) {
        auto shade = engine::TextLabel::create(text, "", size);
        if (!shade) continue;
        shade->setColor(kRimColor);
        shade->setAnchorPoint({0, 0});
        shade->setPosition(d);
        label->addChild(shade, -1);
    }
    return label;
}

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
    auto hint = rimmedLabel("Drag the fighter to steer", 30, {255, 236, 150}, 2);
    if (!hint) return;
    hint->setPosition(win.width / 2, 330);
    hint->runAction(engine::RepeatForever::create(
        engine::Sequence::create({engine::ScaleTo::create(0.6, 1.06f), engine::ScaleTo::create(0.6, 1.0f)})));
    addChild(hint, 95, kDragHintTag);
}

void BattleLayer::dropDragHint() {
    if (!getChildByTag(kDragHintTag)) return;
    removeChildByTag(kDragHintTag, true);
    session_->dragHintSeen();
}

void BattleLayer::showLoss() {
    if (lossShown_) return;
    lossShown_ = true;
    shakeBattlefield();
    // The hint has nothing left to steer; it comes again next battle, as it was never followed.
    if (getChildByTag(kDragHintTag)) removeChildByTag(kDragHintTag, true);
    if (GameData::Inst()->effectOn)
        engine::Stage::current()->getAudioPlayer().playEffect(kLossSound, false, 1.0f, 0.0f, 1.0f);

    const engine::Size win = engine::Stage::current()->getWinSize();
    if (auto flash = engine::ColorLayer::create({200, 24, 16, 150})) {
        flash->runAction(engine::Sequence::create(
            {engine::FadeOut::create(kLossFlashLength), engine::Call::create([this](engine::Node*, void*) {
                 if (getChildByTag(kLossFlashTag)) removeChildByTag(kLossFlashTag, true);
             })}));
        addChild(flash, 90, kLossFlashTag);
    }
    // Above the middle, where the results panel's picture will come over it.
    if (auto word = rimmedLabel(kLossWord, 64, kLossColor, 4)) {
        word->setPosition(win.width / 2, win.height / 2 + 150);
        // Punched in from a size that still fits the screen (a pause may hold it there).
        if (!GameData::Inst()->reducedMotion) {
            word->setScale(std::min(1.25f, (win.width - 20) / std::max(1.f, word->getContentSize().width)));
            word->runAction(
                engine::Sequence::create({engine::ScaleTo::create(0.18, 0.94f), engine::ScaleTo::create(0.1, 1.0f)}));
        }
        addChild(word, 95, kLossWordTag);
    }
}

// Read from the 8-s check itself, so that the seconds shown are the ones left before it ends the
// battle (it does at its next call; the timers run after this step, within the same frame).
void BattleLayer::showCountdown(double frameTime) {
    if (!lossShown_) return;
    const double left = timeToNextCall(&BattleLayer::isGameOver) - frameTime;
    if (left < -frameTime) return;
    const int seconds = std::max(1, static_cast<int>(std::ceil(left - 1e-6)));
    if (seconds == countdownShown_ && getChildByTag(kCountdownTag)) return;
    countdownShown_ = seconds;
    if (getChildByTag(kCountdownTag)) removeChildByTag(kCountdownTag, true);
    const engine::Size win = engine::Stage::current()->getWinSize();
    if (auto line = rimmedLabel("Results in " + std::to_string(seconds), 34, kCountdownColor, 2)) {
        line->setPosition(win.width / 2, win.height / 2 + 72);
        addChild(line, 95, kCountdownTag);
    }
}

void BattleLayer::dropLossWords() {
    for (int tag : {kLossWordTag, kCountdownTag})
        if (getChildByTag(tag)) removeChildByTag(tag, true);
    countdownShown_ = 0;
}
