// What the player feels, and that it changes no rule: each hit that does not destroy flashes the
// enemy (a big one each of its 50), the battlefield shakes once when the plane is destroyed and
// comes back to its place, and the first battle's drag hint goes with the first drag, for good.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "battle/BattleTestSupport.h"
#include "battle/GameSpeed.h"
#include "battle/MainScene.h"
#include "battlefield/GameData.h"
#include "engine/KeyValueStore.h"

namespace {

using namespace battletest;

bool untinted(const engine::Sprite* s) {
    const engine::Color3B c = s->getColor();
    return c.r == 255 && c.g == 255 && c.b == 255;
}

TEST(Feedback, EveryHitThatDoesNotDestroyFlashesTheEnemy) {
    Battle<MainScene> b;
    b.freeze();
    Enemy* big = b.addEnemy(3, {270, 700});
    for (int hit = 1; hit <= 3; ++hit) {
        b.addBullet({270, 700});
        b.battle->SingleBulletCrash();
        EXPECT_EQ(big->getLife(), 50 - hit);
        EXPECT_FALSE(untinted(big->getSprite())) << "hit " << hit;
        EXPECT_NE(big->getChildByTag(BattleLayer::kHitSparkTag), nullptr);
        b.host.step(int(BattleLayer::kHitFlashLength * 60) + 2);
        EXPECT_TRUE(untinted(big->getSprite())) << "the flash is brief";
        EXPECT_EQ(big->getChildByTag(BattleLayer::kHitSparkTag), nullptr);
    }
    EXPECT_EQ(b.battle->score, 0);
    EXPECT_FLOAT_EQ(big->getBoundingBox().size.width, big->getSprite()->getBoundingBox().size.width)
        << "the spark is no part of the hit box";
}

TEST(Feedback, TheBattlefieldShakesOnceWhenThePlaneIsDestroyedAndSettlesBack) {
    for (bool reduced : {false, true}) {
        GameData::Inst()->reducedMotion = reduced;
        Battle<MainScene> b;
        b.freeze();
        b.addEnemy(1, b.plane()->getPosition());
        b.battle->scheduleUpdate();
        b.host.step(1);
        ASSERT_FALSE(b.battle->planeLayer->isAlive);
        bool moved = false;
        for (int i = 0; i < 30; ++i) {
            b.host.step(1);
            moved = moved || b.battle->getPosition() != engine::Vec2(0, 0);
        }
        EXPECT_EQ(moved, !reduced) << (reduced ? "reduced motion: no shake" : "a shake");
        EXPECT_EQ(b.battle->getPosition(), engine::Vec2(0, 0));
    }
    GameData::Inst()->reducedMotion = false;
}

TEST(Feedback, TheFirstBattleShowsTheDragHintUntilTheFirstDragAndNeverAgain) {
    Battle<MainScene> b;
    ASSERT_NE(b.battle->getChildByTag(BattleLayer::kDragHintTag), nullptr);
    b.host.step(90);  // the plane has flown in
    const engine::Vec2 p = b.plane()->getPosition();
    b.host.touchDown(p);
    b.host.step(1);
    EXPECT_NE(b.battle->getChildByTag(BattleLayer::kDragHintTag), nullptr) << "a touch alone is no drag";
    b.host.touchMove(p + engine::Vec2(20, 0));
    b.host.step(1);
    EXPECT_EQ(b.battle->getChildByTag(BattleLayer::kDragHintTag), nullptr);
    EXPECT_TRUE(b.host.stage().getKeyValueStore().getBoolForKey(kKeyDragHintShown));
    b.host.touchUp(p);
    auto next = MainScene::scene();
    EXPECT_EQ(childOf<MainScene>(next)->getChildByTag(BattleLayer::kDragHintTag), nullptr);
}

// The plane is lost: the word, the beat and its sound at once, the drag hint gone (not marked as
// followed), and until the 8-s check ends the battle a count-down whose every second is the check's.
template <class T>
void lossMomentCase(bool effects, bool reduced) {
    SCOPED_TRACE(std::string(effects ? "effects on" : "effects off") + (reduced ? ", reduced motion" : ""));
    GameData::Inst()->reducedMotion = reduced;
    Battle<T> b(effects);
    b.host.step(90);  // the plane has flown in
    ASSERT_NE(b.battle->getChildByTag(BattleLayer::kDragHintTag), nullptr);
    b.addEnemy(3, b.plane()->getPosition());
    b.host.audio().clearHistory();
    b.host.step(1);
    ASSERT_FALSE(b.battle->planeLayer->isAlive);
    auto* word = dynamic_cast<engine::TextLabel*>(b.battle->getChildByTag(BattleLayer::kLossWordTag));
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->getString(), BattleLayer::kLossWord);
    EXPECT_EQ(word->getScale() == 1.0f, reduced) << "the word punches in, unless motion is reduced";
    EXPECT_NE(b.battle->getChildByTag(BattleLayer::kLossFlashTag), nullptr);
    EXPECT_EQ(b.battle->getChildByTag(BattleLayer::kDragHintTag), nullptr);
    EXPECT_FALSE(b.host.stage().getKeyValueStore().getBoolForKey(kKeyDragHintShown, false));
    EXPECT_EQ(callIndex(b.host.audio(), std::string("playEffect ") + BattleLayer::kLossSound) >= 0, effects);

    std::vector<std::pair<int, int>> shown;  // (frame since the loss, seconds shown)
    int frame = 0;
    while (!b.panel() && frame < 9 * 60) {
        shown.push_back({frame, b.battle->countdownShown()});
        b.host.step(1);
        ++frame;
    }
    ASSERT_NE(b.panel(), nullptr) << "the 8-s check still ends the battle";
    EXPECT_EQ(b.battle->getChildByTag(BattleLayer::kLossWordTag), nullptr);
    EXPECT_EQ(b.battle->getChildByTag(BattleLayer::kCountdownTag), nullptr);
    // The panel came in the frame `frame`: each earlier frame showed the seconds left until it.
    for (const auto& [f, seconds] : shown)
        EXPECT_EQ(seconds, int(std::ceil((frame - f) / 60.0 - 1e-9))) << "at frame " << f << " of " << frame;
    GameData::Inst()->reducedMotion = false;
}

TEST(Feedback, TheLossIsSaidAtOnceAndTheWaitCountsDownToTheResults) {
    lossMomentCase<MainScene>(true, false);
    lossMomentCase<MainScene>(false, true);
    lossMomentCase<GameSpeed>(true, true);
}

}  // namespace
