// What the player feels, and that it changes no rule: each hit that does not destroy flashes the
// enemy (a big one each of its 50), the battlefield shakes once when the plane is destroyed and
// comes back to its place, and the first battle's drag hint goes with the first drag, for good.
#include <gtest/gtest.h>

#include "battle/BattleTestSupport.h"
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

}  // namespace
