// The timed battle: its composition, the clock with its pace table, distance only while the plane
// lives, and the distance as the result.
#include <gtest/gtest.h>

#include <string>

#include "BattleTestSupport.h"
#include "battlefield/GameScene.h"

using battletest::Battle;
using battletest::hudNumber;

namespace {

// Calls the clock's method directly, n times, without running a frame, so nothing moves, spawns or
// collides between two ticks. The timer that normally drives it plays no part, so tickCount rises
// by exactly n.
void tick(GameSpeed* g, int n) {
    for (int i = 0; i < n; ++i) g->GameTime(1.0f);
}

TEST(GameSpeedSetUp, HudAboveTheBattlefieldAndTheTimedMode) {
    // Both fields get values that the timed battle must replace, 0 and 9, before Battle<GameSpeed>
    // builds the scene. Without this the checks for 1 and 1 could pass on what an earlier test
    // left in the shared GameData.
    GameData::Inst()->gameMode = 0;
    GameData::Inst()->scrollStep = 9;
    Battle<GameSpeed> b;
    GameSpeed* g = b.battle;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GameData::Inst()->gameMode, 1);
    EXPECT_EQ(GameData::Inst()->scrollStep, 1);
    EXPECT_EQ(g->tickCount, 0);
    EXPECT_EQ(g->distance, 0);
    EXPECT_EQ(g->distanceStep, 10);
    std::vector<engine::Node*> kids;
    for (const auto& c : g->getChildren()) kids.push_back(c.get());
    // The first battle after install also shows the drag hint, between the battlefield and the HUD.
    ASSERT_EQ(kids.size(), 8u);
    EXPECT_EQ(kids[6]->getTag(), BattleLayer::kDragHintTag);
    EXPECT_NE(dynamic_cast<GameScene*>(kids[0]), nullptr);
    EXPECT_EQ(kids[1], g->planeLayer.get());
    EXPECT_EQ(kids[2], g->bulletLayer);
    EXPECT_EQ(kids[3], g->enemyLayer);
    EXPECT_EQ(kids[4], g->mutiBulletsLayer);
    EXPECT_EQ(kids[5], g->ufoLayer);
    EXPECT_EQ(kids[7], g->controlLayer) << "the HUD draws above everything that flies";
    EXPECT_EQ(g->controlLayer->getLocalZOrder(), 100);
    EXPECT_TRUE(g->isScheduled(&GameSpeed::GameTime));
    EXPECT_TRUE(g->isScheduled(&GameSpeed::produceGameItem));
    EXPECT_TRUE(g->isScheduled(&GameSpeed::produceGameItem2));
    EXPECT_TRUE(g->isScheduled(&GameSpeed::isGameOver));
}

TEST(GameSpeedClock, TicksEverySecondOnTheFrameClock) {
    Battle<GameSpeed> b;
    GameSpeed* g = b.battle;
    // With no spawns nothing can reach the plane and stop the distance, so the count below depends
    // on the clock alone.
    g->unschedule(&GameSpeed::produceGameItem);
    g->unschedule(&GameSpeed::produceGameItem2);
    g->unschedule(&GameSpeed::isGameOver);
    // 185 frames at 60 a second: the third tick falls due at frame 180 and the fourth at 240, so
    // five spare frames absorb rounding. Three ticks at the first step of 10 give 30.
    b.host.step(3 * 60 + 5);
    EXPECT_EQ(g->tickCount, 3);
    EXPECT_EQ(g->distance, 30);
    EXPECT_EQ(hudNumber(g->controlLayer), "30");
    EXPECT_NE(g->controlLayer->getChildByTag(ControlLayer::kKmTag), nullptr) << "with the km mark";
}

// The distance is the running sum of each tick's own step. Ticks 1 to 10 add 10 each (100), 11 to
// 20 add 12 (220), 21 to 30 add 14 (360) and 31 to 35 add 16 (440). The step belongs to the tick
// being counted, so tick 11 gives 112, not 110.
struct DistanceCase {
    int ticks, distance, step;
};

class GameSpeedDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(GameSpeedDistance, AliveTicksAddTheStepOfTheirRow) {
    Battle<GameSpeed> b;
    b.freeze();
    tick(b.battle, GetParam().ticks);
    EXPECT_EQ(b.battle->tickCount, GetParam().ticks);
    EXPECT_EQ(b.battle->distance, GetParam().distance);
    EXPECT_EQ(b.battle->distanceStep, GetParam().step);
    EXPECT_EQ(hudNumber(b.battle->controlLayer), std::to_string(GetParam().distance));
}

INSTANTIATE_TEST_SUITE_P(Ticks, GameSpeedDistance,
                         ::testing::Values(DistanceCase{1, 10, 10}, DistanceCase{10, 100, 10},
                                           DistanceCase{11, 112, 12}, DistanceCase{20, 220, 12},
                                           DistanceCase{30, 360, 14}, DistanceCase{35, 440, 16}),
                         [](const auto& info) { return "Ticks" + std::to_string(info.param.ticks); });

// One tick and the pace expected right after it: distance step, spawn time ranges for small and
// big enemies, and scroll step. The floats are compared exactly, which holds because the values
// are small whole numbers.
struct PaceCase {
    int tick;
    int step;
    float eMin, eMax, bMin, bMax;
    int scroll;
};

class GameSpeedPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(GameSpeedPace, RowOfTheTickIsInForce) {
    const PaceCase& c = GetParam();
    Battle<GameSpeed> b;
    b.freeze();
    tick(b.battle, c.tick);
    const GameData* d = GameData::Inst();
    EXPECT_EQ(b.battle->distanceStep, c.step);
    EXPECT_EQ(d->enemyMinTime, c.eMin);
    EXPECT_EQ(d->enemyMaxTime, c.eMax);
    EXPECT_EQ(d->bigEnemyMinTime, c.bMin);
    EXPECT_EQ(d->bigEnemyMaxTime, c.bMax);
    EXPECT_EQ(d->scrollStep, c.scroll);
}

// The ticks sit on the edges of the rows: 10 and 11, 100 and 101, 120 and 121. Not every value
// changes at each edge; 61 and 71 share the step 22. Tick 300 shows that the last row stays in
// force.
INSTANTIATE_TEST_SUITE_P(Table, GameSpeedPace,
                         ::testing::Values(PaceCase{10, 10, 5, 10, 15, 25, 1}, PaceCase{11, 12, 4, 9, 14, 24, 2},
                                           PaceCase{21, 14, 3, 8, 13, 23, 3}, PaceCase{31, 16, 3, 7, 12, 22, 4},
                                           PaceCase{41, 18, 3, 6, 11, 21, 4}, PaceCase{51, 20, 2, 5, 10, 20, 5},
                                           PaceCase{61, 22, 2, 4, 9, 19, 6}, PaceCase{71, 22, 1, 4, 8, 18, 7},
                                           PaceCase{81, 24, 1, 3, 8, 18, 8}, PaceCase{91, 24, 1, 3, 8, 18, 8},
                                           PaceCase{100, 24, 1, 3, 8, 18, 8}, PaceCase{101, 24, 1, 3, 8, 17, 9},
                                           PaceCase{111, 26, 1, 3, 8, 16, 10}, PaceCase{120, 26, 1, 3, 8, 16, 10},
                                           PaceCase{121, 28, 1, 3, 6, 12, 11}, PaceCase{300, 28, 1, 3, 6, 12, 11}),
                         [](const auto& info) { return "Tick" + std::to_string(info.param.tick); });

TEST(GameSpeedPace, FromTick121EnemiesCrossFasterAndTheStarfieldScrolls11) {
    Battle<GameSpeed> b;
    b.freeze();
    tick(b.battle, 121);
    ASSERT_EQ(GameData::Inst()->scrollStep, 11);
    auto* field = dynamic_cast<GameScene*>(b.battle->getChildren().front().get());
    ASSERT_NE(field, nullptr);
    // The scene runs two frames before the positions are read, so that the next frame is measured
    // as one ordinary scroll step.
    b.host.step(2);
    const float bg = field->bg1->getPositionY(), star = field->star1->getPositionY();
    b.host.step(1);
    EXPECT_EQ(field->bg1->getPositionY(), bg - 11) << "11 points per scroll step";
    EXPECT_EQ(field->star1->getPositionY(), star - 22);

    EnemyLayer* layer = b.enemies();
    // The references keep each enemy alive after its layer drops it, so contains() below is never
    // asked about a freed object whose address another enemy could have taken.
    std::vector<engine::Ref<Enemy>> small, big;
    for (int i = 0; i < 8; ++i) {
        layer->addEnemy1(1.0f);
        small.push_back(layer->enemies1.at(layer->enemies1.size() - 1));
        layer->addEnemy3(1.0f);
        big.push_back(layer->enemies3.at(layer->enemies3.size() - 1));
    }
    // A crossing ends with the enemy leaving its array; record when, in whole seconds.
    std::vector<int> smallEnd(small.size(), -1), bigEnd(big.size(), -1);
    // 725 frames cover 12 seconds and a little more, longer than the slowest crossing allowed
    // below. An enemy that has not left by then keeps its -1 and fails the lower bound.
    for (int frame = 1; frame <= 12 * 60 + 5; ++frame) {
        b.host.step(1);
        // Adding 30 before the division rounds to the nearest second: an enemy gone at frame 118
        // gives 148 / 60 = 2. The first frame without it is the one kept.
        for (size_t i = 0; i < small.size(); ++i)
            if (smallEnd[i] < 0 && !layer->enemies1.contains(small[i])) smallEnd[i] = (frame + 30) / 60;
        for (size_t i = 0; i < big.size(); ++i)
            if (bigEnd[i] < 0 && !layer->enemies3.contains(big[i])) bigEnd[i] = (frame + 30) / 60;
    }
    // The upper end of the range is left out: the row's 1 to 3 gives crossings of 1 or 2 seconds,
    // and its 6 to 12 gives 6 to 11 for the big ones below.
    for (int s : smallEnd) {
        EXPECT_GE(s, 1);
        EXPECT_LE(s, 2);
    }
    for (int s : bigEnd) {
        EXPECT_GE(s, 6);
        EXPECT_LE(s, 11);
    }
}

TEST(GameSpeedClock, CollisionBetweenTicks35And36KeepsTheDistanceOfTick35) {
    Battle<GameSpeed> b;
    b.freeze();
    GameSpeed* g = b.battle;
    tick(g, 35);
    ASSERT_EQ(g->distance, 440);
    b.addEnemy(1, {270, 215});
    // A zero time step runs the hit checks once, between ticks 35 and 36.
    g->update(0);
    ASSERT_FALSE(g->planeLayer->isAlive);
    tick(g, 5);
    EXPECT_EQ(g->tickCount, 40);
    EXPECT_EQ(g->distance, 440) << "ticks after the collision add nothing";
    EXPECT_EQ(GameData::Inst()->scrollStep, 4) << "but the pace still rises";
    EXPECT_EQ(hudNumber(g->controlLayer), "440");

    // Clearing the history leaves only the calls made by the game-over check, so the comparison of
    // indexes below is about this one ending: the unload has to come before the play.
    b.host.audio().clearHistory();
    g->isGameOver(8);
    GameoverLayer* panel = b.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->resultValue, 440);
    EXPECT_EQ(panel->getLocalZOrder(), 100);
    EXPECT_GT(battletest::callIndex(b.host.audio(), "playEffect sound/game_over.mp3"),
              battletest::callIndex(b.host.audio(), "unloadEffect sound/game_over.mp3"));
}

TEST(GameSpeedClock, GameStopCancelsTheClockWithTheOtherTimers) {
    Battle<GameSpeed> b;
    b.host.step(10);
    b.battle->GameStop();
    EXPECT_FALSE(b.battle->isScheduled(&GameSpeed::GameTime));
    EXPECT_FALSE(b.battle->isScheduled(&GameSpeed::produceGameItem));
    EXPECT_FALSE(b.battle->isScheduled(&GameSpeed::produceGameItem2));
    EXPECT_FALSE(b.battle->isScheduled(&GameSpeed::isGameOver));
    EXPECT_TRUE(b.host.audio().loopingEffects().empty());
    // Together with the ten frames above these make 130, enough for two ticks if the clock had
    // survived GameStop.
    b.host.step(120);
    EXPECT_EQ(b.battle->tickCount, 0);
}

TEST(GameSpeedClock, ClockRunsOnAfterTheCollisionUntilTheEightSecondCheck) {
    Battle<GameSpeed> b;
    GameSpeed* g = b.battle;
    g->unschedule(&GameSpeed::produceGameItem);
    g->unschedule(&GameSpeed::produceGameItem2);
    // 130 frames, so ticks 1 and 2 are counted and the distance is 20 before the enemy is placed.
    b.host.step(2 * 60 + 10);
    ASSERT_EQ(g->tickCount, 2);
    b.addEnemy(1, b.plane()->getPosition() + engine::Vec2(0, 35));
    b.host.step(1);
    ASSERT_FALSE(g->planeLayer->isAlive);
    EXPECT_TRUE(g->isScheduled(&GameSpeed::isGameOver));
    // Frame 431 is reached here. Ticks 3 to 7 have come at frames 180 to 420, all after the
    // collision, so they raise the count but add no distance.
    b.host.step(5 * 60);
    EXPECT_EQ(g->tickCount, 7);
    EXPECT_EQ(g->distance, 20);
    b.host.step(60);
    ASSERT_NE(b.panel(), nullptr);
    EXPECT_EQ(b.panel()->resultValue, 20);
    // The eighth tick and the 8-s check both fall due around frame 480, so the count is read here
    // instead of being written as a number.
    const int ticks = g->tickCount;
    b.host.step(120);
    EXPECT_EQ(g->tickCount, ticks) << "the 8-s check stopped the clock";
}

}  // namespace
