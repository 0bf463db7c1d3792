// The classic battle scene: composition, timers and their draws, the 8-s check into the results
// panel, finger steering, and pausing from the HUD.
#include <gtest/gtest.h>

#include <array>

#include <cstdlib>

#include "BattleTestSupport.h"
#include "battlefield/GameScene.h"
#include "engine/Random.h"

using battletest::Battle;
using battletest::callIndex;
using battletest::childOf;

namespace {

// Counts the frames (1 = the first after the scene starts running) in which a timer fires that
// was scheduled before its scene ran, as the battle's timers are.
class TimerProbe : public engine::Node {
public:
    std::vector<uint64_t> fired;
    // The stage's count still stands at the frames completed before this one when the timers run,
    // so the first frame reads 0 and is recorded as 1. The result can thus be passed to host.step
    // to land on that tick.
    void tick(float) { fired.push_back(engine::Stage::current()->getFrameCount() + 1); }
};

// Measures the ticks with a probe on a host of its own instead of working them out as interval
// times 60, so callers follow the scheduler's real timing to the frame. The host ends on return,
// before the caller builds its battle.
std::vector<uint64_t> fireFrames(float interval, int frames) {
    platform::headless::HeadlessHost host(battletest::config());
    auto scene = engine::Scene::create();
    auto probe = engine::create<TimerProbe>();
    probe->schedule(&TimerProbe::tick, interval);
    scene->addChild(probe);
    host.stage().runWithScene(scene);
    host.step(frames);
    return probe->fired;
}

// Lists the children in the order the node keeps them, as plain pointers that are good while the
// battle lives.
template <class T>
std::vector<engine::Node*> children(T* battle) {
    std::vector<engine::Node*> out;
    for (const auto& c : battle->getChildren()) out.push_back(c.get());
    return out;
}

TEST(MainSceneSetUp, ComposesTheBattlefieldUnderTheHud) {
    // GameData is shared between battles, so an odd pace left there before the battle is built
    // shows that setting up a battle resets it to 5.
    GameData::Inst()->enemyMinTime = 99;
    Battle<MainScene> b;
    MainScene* m = b.battle;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(b.scene->getChildrenCount(), 1u);
    auto kids = children(m);
    // The first battle after install also shows the drag hint, between the battlefield and the HUD.
    ASSERT_EQ(kids.size(), 8u);
    EXPECT_EQ(kids[6]->getTag(), BattleLayer::kDragHintTag);
    EXPECT_NE(dynamic_cast<GameScene*>(kids[0]), nullptr);
    EXPECT_EQ(kids[1], m->planeLayer.get());
    EXPECT_EQ(kids[2], m->bulletLayer);
    EXPECT_EQ(kids[3], m->enemyLayer);
    EXPECT_EQ(kids[4], m->mutiBulletsLayer);
    EXPECT_EQ(kids[5], m->ufoLayer);
    EXPECT_EQ(kids[7], m->controlLayer);
    EXPECT_EQ(m->controlLayer->getLocalZOrder(), 100);
    EXPECT_EQ(PlaneLayer::sharedPlane, m->planeLayer.get());
    EXPECT_EQ(GameData::Inst()->enemyMinTime, 5.0f) << "every battle starts at the start pace";
    EXPECT_EQ(m->score, 0);
    EXPECT_EQ(m->bigBoomCount, 0);
    EXPECT_TRUE(m->isScheduled(&MainScene::produceGameItem));
    EXPECT_TRUE(m->isScheduled(&MainScene::produceGameItem2));
    EXPECT_TRUE(m->isScheduled(&MainScene::isGameOver));

    // Five frames are 0.083 s, just short of the first shot; three more make 0.133 s, past 0.1 but
    // before 0.2, hence exactly one bullet.
    b.host.step(5);
    EXPECT_TRUE(m->bulletLayer->bullets.empty()) << "the first shot comes 0.1 s after the start";
    b.host.step(3);
    EXPECT_EQ(m->bulletLayer->bullets.size(), 1u);
    EXPECT_EQ(b.host.audio().loopingEffects().size(), 1u) << "the firing sound";
}

TEST(MainSceneTimers, HalfSecondTimerSpawnsOnlySmallEnemies) {
    Battle<MainScene> b;
    b.freeze();
    // Twenty calls, since the timer draws a random number: a rare draw that brought something
    // else, or nothing, would be likely to show in the counts.
    for (int i = 0; i < 20; ++i) b.battle->produceGameItem(0.5f);
    EXPECT_EQ(b.enemies()->enemies1.size(), 20u);
    EXPECT_TRUE(b.enemies()->enemies2.empty());
    EXPECT_TRUE(b.enemies()->enemies3.empty());
    EXPECT_TRUE(b.battle->ufoLayer->bigBoomItems.empty());
    EXPECT_TRUE(b.battle->ufoLayer->mutiBulletsItems.empty());
}

// The 0.5-s timer draws once, before its spawn: the spawn then sees the generator one step on.
TEST(MainSceneTimers, HalfSecondTimerDrawsOnceBeforeItsSpawn) {
    Battle<MainScene> b;
    b.freeze();
    // The battle draws from its session's rules generator.
    engine::Random& rules = b.battle->session().rules();
    auto& small = b.enemies()->enemies1;
    const unsigned seed = 7;
    rules.seed(seed);
    // The reference without a draw: where a small enemy appears when the spawn itself takes the
    // first number after seeding.
    b.enemies()->addEnemy1(1.0f);
    const engine::Vec2 undrawn = small.at(0)->getPosition();

    rules.seed(seed);
    rules.next();
    b.enemies()->addEnemy1(1.0f);
    const engine::Vec2 drawn = small.at(1)->getPosition();
    // Records the number that follows one draw and one spawn. Comparing it at the end shows that
    // the timer took no further number after its spawn.
    const int next = rules.next();
    ASSERT_NE(drawn, undrawn) << "the seed must tell the two apart";

    // Third run from the same seed, now through the timer. Its enemy has to land where the one
    // after a single next() did, and the generator has to be left at the same point; a draw added
    // or moved would shift every later spawn of a seeded battle.
    rules.seed(seed);
    b.battle->produceGameItem(0.5f);
    ASSERT_EQ(small.size(), 3u);
    EXPECT_EQ(small.at(2)->getPosition(), drawn);
    EXPECT_EQ(rules.next(), next);
}

// The 10-s draw: 1-50 a big enemy, 61-80 a bomb carrier, the rest a double-shot carrier.
TEST(MainSceneTimers, TenSecondDrawPicksBigEnemyOrCarrier) {
    Battle<MainScene> b;
    b.freeze();
    // The battle draws from its session's rules generator.
    engine::Random& rules = b.battle->session().rules();
    // A range of draws, both ends included, and how many big enemies, bomb carriers and
    // double-shot carriers one call must add for it.
    struct Want {
        int lo, hi;
        size_t big, bomb, muti;
    };
    // Four rows for the whole ranges, then six with a single number each, on either side of the
    // borders 50/51, 60/61 and 80/81, where a slip from < to <= would show.
    const Want wants[] = {{1, 50, 1, 0, 0},  {51, 60, 0, 0, 1}, {61, 80, 0, 1, 0}, {81, 100, 0, 0, 1},
                          {50, 50, 1, 0, 0}, {51, 51, 0, 0, 1}, {60, 60, 0, 0, 1}, {61, 61, 0, 1, 0},
                          {80, 80, 0, 1, 0}, {81, 81, 0, 0, 1}};
    for (const Want& w : wants) {
        // Tries seeds upwards until the first draw falls in the wanted range, using the timer's
        // own formula: a generator value of 149 gives 149 % 100 + 1 = 50, still a big enemy.
        unsigned seed = 1;
        for (;; ++seed) {
            rules.seed(seed);
            int n = rules.next() % 100 + 1;
            if (n >= w.lo && n <= w.hi) break;
        }
        // The same battle serves all rows and nothing is cleared in between, so each row is judged
        // by the growth of the three arrays.
        const size_t big = b.enemies()->enemies3.size(), bomb = b.battle->ufoLayer->bigBoomItems.size(),
                     muti = b.battle->ufoLayer->mutiBulletsItems.size();
        // The search has already used up the draw it was looking for; seeding again puts it back
        // for the timer to take.
        rules.seed(seed);
        b.battle->produceGameItem2(10);
        EXPECT_EQ(b.enemies()->enemies3.size() - big, w.big) << "draw in " << w.lo << ".." << w.hi;
        EXPECT_EQ(b.battle->ufoLayer->bigBoomItems.size() - bomb, w.bomb) << "draw in " << w.lo << ".." << w.hi;
        EXPECT_EQ(b.battle->ufoLayer->mutiBulletsItems.size() - muti, w.muti) << "draw in " << w.lo << ".." << w.hi;
    }
    EXPECT_TRUE(b.enemies()->enemies2.empty());
}

TEST(MainSceneTimers, SpawnTimersRestWhileThePlaneIsGoneOrTheStagePaused) {
    Battle<MainScene> b;
    b.freeze();
    b.host.stage().pause();
    b.battle->produceGameItem(0);
    b.battle->produceGameItem2(0);
    b.host.stage().resume();
    // The stage runs again by now, so from here the lost plane is the one thing that can hold the
    // timers back; the calls before it tested the pause with the plane alive.
    b.battle->planeLayer->isAlive = false;
    b.battle->produceGameItem(0);
    b.battle->produceGameItem2(0);
    EXPECT_TRUE(b.enemies()->enemies1.empty());
    EXPECT_TRUE(b.enemies()->enemies3.empty());
    EXPECT_TRUE(b.battle->ufoLayer->bigBoomItems.empty());
    EXPECT_TRUE(b.battle->ufoLayer->mutiBulletsItems.empty());
}

// --- the end of the battle -------------------------------------------------------------------

TEST(MainSceneGameOver, PanelComesAtTheNextEightSecondTick) {
    // 1000 frames are about 16.7 s, room for the two ticks this test needs: the first with the
    // plane alive, the second to end the battle.
    const std::vector<uint64_t> ticks = fireFrames(8.0f, 1000);
    ASSERT_GE(ticks.size(), 2u);
    Battle<MainScene> b;
    MainScene* m = b.battle;
    // Only the 8-s check spawns at first, so that no stray enemy meets the plane.
    m->unschedule(&MainScene::produceGameItem);
    m->unschedule(&MainScene::produceGameItem2);

    b.host.step(int(ticks[0]));
    EXPECT_EQ(b.enemies()->enemies1.size(), 1u) << "the tick spawned a small enemy while the plane lives";
    EXPECT_EQ(b.panel(), nullptr);

    b.host.step(60);
    // Back on as in play, just before the collision: it must cancel them itself.
    m->schedule(&MainScene::produceGameItem, 0.5f);
    m->schedule(&MainScene::produceGameItem2, 10.0f);
    const engine::Vec2 at = b.plane()->getPosition();
    b.addEnemy(1, at + engine::Vec2(0, 35));
    m->score = 24;
    // One frame is enough: the enemy is put 35 points above the plane's centre, so the per-frame
    // step finds the overlap at once. The end of the battle still has to wait for the next 8-s
    // tick.
    b.host.step(1);
    ASSERT_FALSE(m->planeLayer->isAlive);
    EXPECT_FALSE(m->isScheduled(&MainScene::produceGameItem));
    EXPECT_FALSE(m->isScheduled(&MainScene::produceGameItem2));

    // Dragging the (exploding) plane does nothing now.
    b.host.touchDown(at);
    b.host.touchMove(at + engine::Vec2(0, 40));
    b.host.touchUp(at + engine::Vec2(0, 40));
    EXPECT_EQ(b.plane()->getPosition(), at);

    const size_t enemies = b.enemies()->enemies1.size();
    // A second lets the collider finish its 0.5-s explosion and leave enemies1, so the small
    // enemies counted below are those the bomb will really find.
    b.host.step(60);
    // A bomb between the collision and the tick still counts for the result.
    b.addEnemy(3, {100, 800});
    m->bigBoomCount = 1;
    m->updateBigBoomItem(1);
    // The 24 points set above, 10 for the big enemy and 2 for each small one still there; with one
    // small enemy left that makes 36.
    const int result = 24 + 10 + 2 * int(b.enemies()->enemies1.size());
    // Taken before the bomb goes off. The collider is not among them, so the panel's count for
    // kind 1 covers the bomb's kills and not the collision.
    const int32_t smallDowned = int32_t(b.enemies()->enemies1.size());
    m->menuBigBoomCallback(nullptr);
    ASSERT_EQ(m->score, result);
    // Runs up to one frame before the second tick. If that tick is frame 960 and 600 have run,
    // this steps 359; the panel must be missing here and present one frame later.
    b.host.step(int(ticks[1] - b.host.stage().getFrameCount()) - 1);
    EXPECT_EQ(b.panel(), nullptr) << "no panel before the next tick";
    EXPECT_LE(b.enemies()->enemies1.size(), enemies) << "nothing spawned meanwhile";
    b.host.step(1);
    GameoverLayer* panel = b.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->resultValue, result);
    EXPECT_FALSE(m->isScheduled(&MainScene::isGameOver));
    // The panel is handed what the battle knows of itself: the bomb's kills, and its length.
    EXPECT_EQ(panel->outcome.kills, (std::array<int32_t, 4>{0, smallDowned, 0, 1}));
    EXPECT_EQ(panel->outcome.bombsUsed, 1);
    EXPECT_EQ(panel->outcome.frames, 2 * 8 * 60u) << "two 8-s checks from its first frame";
    EXPECT_EQ(panel->outcome.result, result);
    EXPECT_NE(panel->getChildByTag(GameoverLayer::kTimeLineTag), nullptr);
}

TEST(MainSceneGameOver, CollisionInTheTickFrameEndsTheBattleInThatFrame) {
    const std::vector<uint64_t> ticks = fireFrames(8.0f, 500);
    ASSERT_GE(ticks.size(), 1u);
    Battle<MainScene> b;
    b.battle->unschedule(&MainScene::produceGameItem);
    b.battle->unschedule(&MainScene::produceGameItem2);
    // Stops one frame before the tick so that the collision and the 8-s check fall into the same
    // frame. The order inside it decides: were the timers to run first, the check would find the
    // plane alive, spawn an enemy and put the panel off by another 8 s.
    b.host.step(int(ticks[0]) - 1);
    b.addEnemy(1, b.plane()->getPosition() + engine::Vec2(0, 35));
    b.host.step(1);
    EXPECT_FALSE(b.battle->planeLayer->isAlive);
    EXPECT_NE(b.panel(), nullptr) << "the per-frame step runs before the timers of its frame";
    EXPECT_EQ(b.enemies()->enemies1.size(), 1u) << "the tick spawned nothing";
}

TEST(MainSceneGameOver, TheGameOverSoundStartsAfterThePanelSilencedTheEffects) {
    Battle<MainScene> b;
    b.freeze();
    // Setting the flag and calling isGameOver by hand skips the collision and the wait, so the
    // panel and its sounds come from this one call.
    b.battle->planeLayer->isAlive = false;
    b.battle->score = 7;
    b.battle->isGameOver(8);
    GameoverLayer* panel = b.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->resultValue, 7);
    const auto& audio = b.host.audio();
    const int paused = callIndex(audio, "pauseAllEffects");
    const int unloaded = callIndex(audio, "unloadEffect sound/game_over.mp3");
    const int played = callIndex(audio, "playEffect sound/game_over.mp3");
    // callIndex gives -1 for a call that was not made, and played would be greater than that as
    // well. Both calls are therefore required before their order is compared.
    ASSERT_GE(paused, 0);
    ASSERT_GE(unloaded, 0);
    EXPECT_GT(played, unloaded) << "played after the panel unloaded it, so it is heard";
    EXPECT_GT(played, paused);
    EXPECT_EQ(audio.playCount("sound/game_over.mp3"), 1u);

    // It scales in over everything: 0.1, then to 1.0 within 0.4 s.
    EXPECT_EQ(b.battle->getChildren().back().get(), panel);
    EXPECT_EQ(panel->getLocalZOrder(), 100);
    EXPECT_FLOAT_EQ(panel->getScale(), 0.1f);
    // 13 frames are 0.22 s, a little over half of the 0.4-s growth, so the scale must be well on
    // its way but short of full. The next 14 make 0.45 s, past its end.
    b.host.step(13);
    EXPECT_GT(panel->getScale(), 0.5f);
    EXPECT_LT(panel->getScale(), 0.9f);
    b.host.step(14);
    EXPECT_FLOAT_EQ(panel->getScale(), 1.0f);
}

TEST(MainSceneGameOver, SilentWithEffectsOff) {
    Battle<MainScene> b(false);
    b.freeze();
    b.battle->planeLayer->isAlive = false;
    b.battle->isGameOver(8);
    ASSERT_NE(b.panel(), nullptr);
    EXPECT_EQ(b.host.audio().playCount("sound/game_over.mp3"), 0u);
}

TEST(MainSceneGameOver, AStopStopsFiringAndEveryTimer) {
    Battle<MainScene> b;
    b.host.step(10);
    ASSERT_EQ(b.host.audio().loopingEffects().size(), 1u);
    b.battle->GameStop();
    EXPECT_TRUE(b.host.audio().loopingEffects().empty());
    EXPECT_FALSE(b.battle->isScheduled(&MainScene::produceGameItem));
    EXPECT_FALSE(b.battle->isScheduled(&MainScene::produceGameItem2));
    EXPECT_FALSE(b.battle->isScheduled(&MainScene::isGameOver));
    // A plane and an enemy set on top of each other, the surest way to see the per-frame step: if
    // it still ran, the next frame would destroy the plane.
    b.placePlane({270, 180});
    b.addEnemy(1, {270, 215});
    b.host.step(1);
    EXPECT_TRUE(b.battle->planeLayer->isAlive) << "the per-frame step is stopped too";
}

// --- steering --------------------------------------------------------------------------------

struct SteerCase {
    const char* name;
    // Where the plane stands, where the finger goes down, where it moves in a single step, and
    // where the plane must be afterwards.
    engine::Vec2 plane, from, to, expected;
};

class MainSceneSteering : public ::testing::TestWithParam<SteerCase> {};

// The plane picture is 100 x 124: at (270, 400) it spans x 220..320, y 338..462.
TEST_P(MainSceneSteering, PlaneFollowsTheFingerOnlyNearIt) {
    const SteerCase& c = GetParam();
    Battle<MainScene> b;
    b.freeze(c.plane);
    // The reach in the cases is worked out from this picture size; with another picture their
    // numbers would mean something else.
    ASSERT_EQ(b.plane()->getContentSize(), engine::Size(100, 124));
    b.host.touchDown(c.from);
    b.host.touchMove(c.to);
    b.host.touchUp(c.to);
    EXPECT_EQ(b.plane()->getPosition(), c.expected);
}

// The plane moves by the finger's shift and does not jump to it: pressed at x 330 and moved 50 up,
// it goes from (270, 400) to (270, 450). 10 points beside the picture and 15 below it still count,
// 20 beside does not. A move ending at x 400, 80 past the edge at 320, is ignored. At the side the
// plane stops at x 490, with 50 points of picture beyond its centre.
INSTANTIATE_TEST_SUITE_P(
    Fingers, MainSceneSteering,
    ::testing::Values(SteerCase{"OnThePlane", {270, 400}, {270, 400}, {300, 380}, {300, 380}},
                      SteerCase{"TenBeside", {270, 400}, {330, 400}, {330, 450}, {270, 450}},
                      SteerCase{"TwentyBeside", {270, 400}, {340, 400}, {340, 450}, {270, 400}},
                      SteerCase{"FifteenBelowCounts", {270, 400}, {270, 323}, {260, 323}, {260, 400}},
                      SteerCase{"JumpOutOfReach", {270, 400}, {270, 400}, {400, 400}, {270, 400}},
                      SteerCase{"ClampedAtTheEdge", {480, 400}, {480, 400}, {520, 400}, {490, 400}}),
    [](const ::testing::TestParamInfo<SteerCase>& i) { return std::string(i.param.name); });

// Each move counts from the one before it, not from where the finger went down. Adding the shifts
// from the start would give (300, 440) instead of (290, 430).
TEST(MainSceneSteering, FollowsEachMoveOfOneDrag) {
    Battle<MainScene> b;
    b.freeze({270, 400});
    b.host.touchDown({270, 400});
    b.host.touchMove({280, 410});
    b.host.touchMove({290, 430});
    b.host.touchUp({290, 430});
    EXPECT_EQ(b.plane()->getPosition(), engine::Vec2(290, 430));
}

TEST(MainSceneSteering, TheBombButtonTakesOnlyItsOwnTaps) {
    Battle<MainScene> b;
    b.freeze({270, 400});
    b.battle->bigBoomCount = 1;
    // Puts the button on the screen, so the drag runs with a second taker of touches present. The
    // plane must still follow the finger, and the bomb must not go off when it lifts.
    b.battle->updateBigBoomItem(1);
    b.host.touchDown({270, 400});
    b.host.touchMove({250, 420});
    b.host.touchUp({250, 420});
    EXPECT_EQ(b.plane()->getPosition(), engine::Vec2(250, 420));
    EXPECT_EQ(b.battle->bigBoomCount, 1);
}

// --- pause -----------------------------------------------------------------------------------

TEST(MainScenePause, HudButtonFreezesTimersAndSteeringAndResumes) {
    Battle<MainScene> b;
    // Two seconds in, the plane has arrived and the firing has begun, so the pause has moving
    // things to freeze.
    b.host.step(120);
    ControlLayer* hud = b.battle->controlLayer;
    const engine::Vec2 button = hud->pauseToggle->getPosition();
    b.host.audio().clearHistory();

    b.host.tap(button);
    ASSERT_TRUE(b.host.stage().isPaused());
    EXPECT_EQ(callIndex(b.host.audio(), "pauseBackgroundMusic") >= 0, true);
    EXPECT_GE(callIndex(b.host.audio(), "pauseAllEffects"), 0);

    const size_t enemies = b.enemies()->enemies1.size();
    const size_t bullets = b.battle->bulletLayer->bullets.size();
    const engine::Vec2 at = b.plane()->getPosition();
    // Ten seconds, which would bring a total of 12 and so take in the 8-s and 10-s timers as well
    // as many shots. Unchanged counts show that the timers stood still and did not merely run
    // slower.
    b.host.step(600);
    EXPECT_EQ(b.enemies()->enemies1.size(), enemies);
    EXPECT_EQ(b.battle->bulletLayer->bullets.size(), bullets);
    EXPECT_EQ(b.panel(), nullptr);
    b.host.touchDown(at);
    b.host.touchMove(at + engine::Vec2(20, 20));
    b.host.touchUp(at + engine::Vec2(20, 20));
    EXPECT_EQ(b.plane()->getPosition(), at);

    b.host.audio().clearHistory();
    b.host.tap(button);
    EXPECT_FALSE(b.host.stage().isPaused());
    // The battle's music switch is off here: only the effects come back.
    EXPECT_GE(callIndex(b.host.audio(), "resumeAllEffects"), 0);
    EXPECT_EQ(callIndex(b.host.audio(), "resumeBackgroundMusic"), -1);
    EXPECT_EQ(callIndex(b.host.audio(), "rewindBackgroundMusic"), -1);
    // 40 frames are 0.67 s, longer than both the 0.1 s between shots and the 0.5-s spawn timer, so
    // either has had time to add something after the pause.
    b.host.step(40);
    EXPECT_GT(b.battle->bulletLayer->bullets.size() + b.enemies()->enemies1.size(), 0u);
}

}  // namespace
