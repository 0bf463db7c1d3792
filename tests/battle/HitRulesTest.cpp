// The hit rules of the per-frame step: bullets against enemies (lives, kills, points, sounds,
// spent bullets), carriers caught by the plane, and enemies that destroy the plane, in both modes.
#include <gtest/gtest.h>

#include <random>
#include <type_traits>
#include <vector>

#include "BattleTestSupport.h"

using battletest::Battle;
using battletest::exploding;
using battletest::hudNumber;
using battletest::spriteFrom;

namespace {

// Shares x 270 with the plane and stands 420 points above its resting place at (270, 180). A
// bullet and an enemy both put here overlap centre on centre, while a whole update() finds nothing
// of theirs on the plane.
const engine::Vec2 kSpot{270, 600};  // far above the resting plane

// A kind-1 enemy added without a life count starts at 3, so the lives read 2, 1 and 0 after the
// three bullets. The check is called by hand with no host frame in between, so nothing flies on
// and the explosion starts only with the third call. The 2 points come with the kill, not with the
// hits before it.
TEST(BattleHitRules, ThreeBulletsDestroyASmallEnemyOnTheThird) {
    Battle<MainScene> b;
    b.freeze();
    Enemy* enemy = b.addEnemy(1, kSpot);
    b.addBullet(kSpot);
    b.battle->isBulletAndEnemy();
    EXPECT_EQ(enemy->getLife(), 2);
    EXPECT_TRUE(b.battle->bulletLayer->bullets.empty()) << "a bullet that takes a life is spent";
    EXPECT_EQ(b.battle->score, 0);

    b.addBullet(kSpot);
    b.battle->isBulletAndEnemy();
    EXPECT_EQ(enemy->getLife(), 1);
    EXPECT_FALSE(exploding(enemy));
    EXPECT_EQ(b.host.audio().playCount("sound/enemy1_down.mp3"), 0u);

    b.addBullet(kSpot);
    b.battle->isBulletAndEnemy();
    EXPECT_EQ(enemy->getLife(), 0);
    EXPECT_TRUE(b.battle->bulletLayer->bullets.empty());
    EXPECT_EQ(b.battle->score, 2);
    EXPECT_EQ(hudNumber(b.battle->controlLayer), "2");
    EXPECT_EQ(b.host.audio().playCount("sound/enemy1_down.mp3"), 1u);
    EXPECT_TRUE(exploding(enemy));
    EXPECT_TRUE(b.enemies()->enemies1.contains(enemy)) << "the wreck stays in its array while it explodes";
    // At 60 frames a second the explosion takes 30 frames; 32 leaves two to spare for its removal.
    b.host.step(32);
    EXPECT_TRUE(b.enemies()->enemies1.empty()) << "gone once the 0.5 s explosion has ended";
}

// Both bullets are handled by one call. The first takes the only life of the enemy in front, which
// stays in enemies1 at 0 lives. The second bullet's walk ends at the first enemy it overlaps, that
// wreck, so it neither reaches the live enemy behind nor is used up.
TEST(BattleHitRules, SecondBulletOfAFrameMeetsTheWreckAndFliesOn) {
    Battle<MainScene> b;
    b.freeze();
    Enemy* first = b.addEnemy(1, kSpot, 1);
    Enemy* behind = b.addEnemy(1, kSpot);  // later in enemies1, under both bullets too
    engine::Sprite* one = b.addBullet(kSpot);
    engine::Sprite* two = b.addBullet(kSpot);
    b.battle->isBulletAndEnemy();
    EXPECT_EQ(first->getLife(), 0);
    EXPECT_EQ(behind->getLife(), 3) << "the wreck stopped the second bullet's walk";
    EXPECT_FALSE(b.battle->bulletLayer->bullets.contains(one));
    EXPECT_TRUE(b.battle->bulletLayer->bullets.contains(two)) << "not spent on a wreck";
    EXPECT_EQ(b.battle->score, 2);
}

TEST(BattleHitRules, SingleShotsTestTheMediumKindFirst) {
    Battle<MainScene> b;
    b.freeze();
    // The two kinds are kept in separate arrays, so which one takes the bullet is settled by the
    // order in which SingleBulletCrash goes through the kinds. Kind 2 starts with 10 lives, hence
    // 9 after the hit.
    Enemy* medium = b.addEnemy(2, kSpot);
    Enemy* small = b.addEnemy(1, kSpot);
    b.addBullet(kSpot);
    b.battle->SingleBulletCrash();
    EXPECT_EQ(medium->getLife(), 9);
    EXPECT_EQ(small->getLife(), 3) << "the bullet was spent on the kind-2 enemy before the kind-1 check";
    EXPECT_TRUE(b.battle->bulletLayer->bullets.empty());
}

// A bullet over enemies of two kinds is spent on the kind its stream checks first: single shots
// check 2, 1, 3; double shots 1, 2, 3.
struct OrderCase {
    // Becomes the last part of the test's name. GoogleTest wants these unique within a suite and
    // made of letters, digits or underscores.
    const char* name;
    // Picks the stream: true goes through addMutiBullet and MutiBulletCrash, false through
    // addBullet and SingleBulletCrash.
    bool muti;
    int checkedFirst, checkedLater;
};

// Carries nothing but the parameter. The battle is built inside the test body, so no case inherits
// enemies or bullets from another.
class BattleCheckOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BattleCheckOrder, TheBulletIsSpentOnTheKindCheckedFirst) {
    const OrderCase& c = GetParam();
    Battle<MainScene> b;
    b.freeze();
    // Two lives on both enemies: one hit shows as a 1, and neither turns into a wreck, which would
    // stop bullets by a different rule.
    Enemy* first = b.addEnemy(c.checkedFirst, kSpot, 2);
    Enemy* later = b.addEnemy(c.checkedLater, kSpot, 2);
    if (c.muti) {
        b.addMutiBullet(kSpot);
        b.battle->MutiBulletCrash();
    } else {
        b.addBullet(kSpot);
        b.battle->SingleBulletCrash();
    }
    EXPECT_EQ(first->getLife(), 1);
    EXPECT_EQ(later->getLife(), 2) << "the bullet was already spent";
}

// Single shots need just the pair 1 before 3 here, since SingleShotsTestTheMediumKindFirst covers
// 2 before 1; together they fix the order 2, 1, 3. The double shots get all three pairs of 1, 2,
// 3.
INSTANTIATE_TEST_SUITE_P(Streams, BattleCheckOrder,
                         ::testing::Values(OrderCase{"Single1Before3", false, 1, 3},
                                           OrderCase{"Muti1Before2", true, 1, 2}, OrderCase{"Muti2Before3", true, 2, 3},
                                           OrderCase{"Muti1Before3", true, 1, 3}),
                         [](const ::testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

// One frame runs both bullet streams, single shots first, then both carrier checks.
TEST(BattleHitRules, OneFrameRunsTheBulletAndCarrierChecks) {
    Battle<MainScene> b;
    b.freeze();
    // One life, so the single shot makes it a wreck before the double-shot stream gets its turn in
    // the same update. Were the streams run the other way round, the double shot would make the
    // kill and be spent, and the single shot would be the one left over.
    Enemy* small = b.addEnemy(1, kSpot, 1);
    Enemy* big = b.addEnemy(3, {90, 600});
    b.addBullet(kSpot);
    engine::Sprite* onTheWreck = b.addMutiBullet(kSpot);
    // The big enemy stands 180 points left of kSpot, so this double shot meets it alone and takes
    // it from 50 lives to 49. It shows that the wreck held up one bullet and not the whole stream.
    b.addMutiBullet({90, 600});
    // Both carriers sit 35 points above the plane's centre, inside its reach. One is a bomb and
    // one a double-shot carrier, so both carrier checks have something to catch in this one
    // update.
    b.addCarrier(true, {270, 215});
    b.addCarrier(false, {270, 215});

    b.battle->update(0);
    EXPECT_EQ(small->getLife(), 0);
    // The sound tells the streams apart: a kind-1 kill by a double shot is silent (see the Muti1
    // case of BattleKills), so one play of it can come only from the single shot.
    EXPECT_EQ(b.host.audio().playCount("sound/enemy1_down.mp3"), 1u) << "the single shot made the kill";
    EXPECT_TRUE(b.battle->bulletLayer->bullets.empty());
    EXPECT_EQ(big->getLife(), 49) << "the double shot hit";
    ASSERT_EQ(b.battle->mutiBulletsLayer->bullets.size(), 1u);
    EXPECT_TRUE(b.battle->mutiBulletsLayer->bullets.contains(onTheWreck)) << "it met the wreck, not spent";
    EXPECT_EQ(b.battle->bigBoomCount, 1);
    EXPECT_TRUE(b.battle->ufoLayer->bigBoomItems.empty());
    EXPECT_TRUE(b.battle->ufoLayer->mutiBulletsItems.empty());
    EXPECT_TRUE(b.battle->mutiBulletsLayer->isScheduled(&MutiBullets::AddBullet)) << "a burst started";
    EXPECT_TRUE(b.battle->planeLayer->isAlive);
}

// A transition moves the whole scene (the menu slides a battle in from above for a second); the
// battle's hits and steering happen where its own objects stand, whatever the scene's offset.
TEST(BattleHitRules, HitsAndSteeringAreTestedInTheBattlesOwnSpaceWhereverTheSceneStands) {
    for (const engine::Vec2 offset : {engine::Vec2(0, 0), engine::Vec2(0, 480), engine::Vec2(0, 959)}) {
        SCOPED_TRACE("scene at " + std::to_string(offset.y));
        {
            // The braces end this battle and its host before the steering half builds its own, so
            // the plane destroyed here has no part in the drag below.
            Battle<MainScene> b;
            b.freeze();
            b.scene->setPosition(offset);
            Enemy* hit = b.addEnemy(3, kSpot);
            Enemy* beside = b.addEnemy(3, {kSpot.x - 200, kSpot.y});
            b.addBullet(kSpot);
            b.addBullet({kSpot.x - 200, kSpot.y + 200});  // above the second enemy, not on it
            b.addCarrier(true, {270, 215});
            b.battle->update(0);
            EXPECT_EQ(hit->getLife(), 49);
            EXPECT_EQ(beside->getLife(), 50);
            EXPECT_EQ(b.battle->bigBoomCount, 1) << "the carrier over the plane is caught";
            EXPECT_TRUE(b.battle->planeLayer->isAlive);
            // Placed only after the first update: once the plane is destroyed the per-frame checks
            // stop, so the bullet hit and the caught carrier have to be seen while it is still
            // alive.
            b.addEnemy(1, {270, 215});
            b.battle->update(0);
            EXPECT_FALSE(b.battle->planeLayer->isAlive) << "the enemy over the plane destroys it";
        }
        {
            Battle<MainScene> b;
            b.freeze();
            b.scene->setPosition(offset);
            // The finger presses where the plane is seen and drags 40 points to the right.
            const engine::Vec2 seen = b.plane()->getPosition() + offset;
            // Touches are dispatched in stage coordinates, the plane's position is in the
            // battle's. With the scene at y 480 the finger goes from (270, 660) to (310, 660);
            // taking the offset off again gives (310, 180), the same result as with the scene at
            // rest.
            b.host.stage().dispatchTouch(engine::TouchPhase::Began, 1, seen);
            b.host.stage().dispatchTouch(engine::TouchPhase::Moved, 1, seen + engine::Vec2(40, 0));
            EXPECT_EQ(b.plane()->getPosition(), engine::Vec2(310, 180));
        }
    }
}

// Small enemies are 60 wide, so these two span x 230..290 and 250..310 and the bullet at 270 lies
// over both. The one added first comes first in enemies1, takes the hit and uses up the bullet,
// which is why the second keeps its 3 lives.
TEST(BattleHitRules, ABulletOverTwoEnemiesHitsTheEarlierOnly) {
    Battle<MainScene> b;
    b.freeze();
    Enemy* earlier = b.addEnemy(1, {260, 600});
    Enemy* later = b.addEnemy(1, {280, 600});
    b.addBullet({270, 600});
    b.battle->isBulletAndEnemy();
    EXPECT_EQ(earlier->getLife(), 2);
    EXPECT_EQ(later->getLife(), 3);
}

// An enemy without a picture cannot explode, so its kill takes it out of its array at once: the
// next bullet of the frame still finds the enemy under it, not the one that took its place.
TEST(BattleHitRules, AnEnemyTakenAwayAtOnceLeavesTheOthersWhereTheyAre) {
    Battle<MainScene> b;
    b.freeze();
    auto bare = Enemy::create();
    // No picture and one life: the first bullet kills it, and with nothing to explode it leaves
    // the array during the call rather than 0.5 s later.
    bare->bindSprite(nullptr, 1);
    bare->setPosition({100, 600});
    b.enemies()->addChild(bare, 0);
    // Put together by hand, so it has to be entered twice: as a child of the layer, and in
    // enemies1, the array the bullet check goes through. It goes in first, so its removal shifts
    // the two enemies added next.
    b.enemies()->enemies1.pushBack(bare);
    Enemy* middle = b.addEnemy(1, {270, 600});
    Enemy* last = b.addEnemy(1, {440, 600});
    b.addBullet({100, 600});
    // When this bullet's turn comes, the bare enemy is gone and the middle one has moved from
    // index 1 to 0, the last from 2 to 1. A check still using the old index 1 would hit the last
    // enemy, or miss, instead of the one under the bullet.
    b.addBullet({270, 600});
    b.battle->isBulletAndEnemy();
    EXPECT_FALSE(b.enemies()->enemies1.contains(bare.get())) << "taken away at once";
    EXPECT_EQ(middle->getLife(), 2) << "the bullet over it hit it";
    EXPECT_EQ(last->getLife(), 3);
    EXPECT_TRUE(b.battle->bulletLayer->bullets.empty());
}

// Kills by kind and stream: points, sound, explosion.
struct KillCase {
    const char* name;
    int kind;
    bool muti;
    // Depends on the kind alone: 2, 5 and 10 for kinds 1, 2 and 3, from either stream. Only the
    // sound differs between the streams.
    int points;
    const char* sound;  // nullptr: none
};

class BattleKills : public ::testing::TestWithParam<KillCase> {};

// The enemy is given a single life whatever its kind's usual count, so one bullet is the killing
// one and the score afterwards is exactly one payment. The number on the HUD is read as well, as
// it has to follow the score in the same call.
TEST_P(BattleKills, LastLifePaysItsPointsAndExplodes) {
    const KillCase& c = GetParam();
    Battle<MainScene> b;
    b.freeze();
    Enemy* enemy = b.addEnemy(c.kind, kSpot, 1);
    if (c.muti) {
        b.addMutiBullet(kSpot);
        b.battle->MutiBulletCrash();
        EXPECT_TRUE(b.battle->mutiBulletsLayer->bullets.empty());
    } else {
        b.addBullet(kSpot);
        b.battle->SingleBulletCrash();
        EXPECT_TRUE(b.battle->bulletLayer->bullets.empty());
    }
    EXPECT_EQ(enemy->getLife(), 0);
    EXPECT_EQ(b.battle->score, c.points);
    EXPECT_EQ(hudNumber(b.battle->controlLayer), std::to_string(c.points));
    EXPECT_TRUE(exploding(enemy));
    // Both sounds are added up so that a wrong one shows too. With c.sound played once and the sum
    // at 1, the other sound cannot have played; for the silent cases the sum has to be 0.
    size_t sounds =
        b.host.audio().playCount("sound/enemy1_down.mp3") + b.host.audio().playCount("sound/enemy3_down.mp3");
    if (c.sound) {
        EXPECT_EQ(b.host.audio().playCount(c.sound), 1u);
        EXPECT_EQ(sounds, 1u);
    } else {
        EXPECT_EQ(sounds, 0u);
    }
}

// Kind 2 dies without a sound from either stream, and double shots kill every kind without one, so
// just the first and third rows name a file.
INSTANTIATE_TEST_SUITE_P(KindsAndStreams, BattleKills,
                         ::testing::Values(KillCase{"Single1", 1, false, 2, "sound/enemy1_down.mp3"},
                                           KillCase{"Single2", 2, false, 5, nullptr},
                                           KillCase{"Single3", 3, false, 10, "sound/enemy3_down.mp3"},
                                           KillCase{"Muti1", 1, true, 2, nullptr},
                                           KillCase{"Muti2", 2, true, 5, nullptr},
                                           KillCase{"Muti3", 3, true, 10, nullptr}),
                         [](const ::testing::TestParamInfo<KillCase>& i) { return std::string(i.param.name); });

// The constructor's false turns the effects off. The score is checked next to the sound to show
// that the kill did happen, so the silence comes from the switch and not from a missed bullet.
TEST(BattleHitRules, KillSoundsFollowTheEffectsSwitch) {
    Battle<MainScene> b(false);
    b.freeze();
    b.addEnemy(1, kSpot, 1);
    b.addBullet(kSpot);
    b.battle->isBulletAndEnemy();
    EXPECT_EQ(b.battle->score, 2);
    EXPECT_EQ(b.host.audio().playCount("sound/enemy1_down.mp3"), 0u);
}

TEST(BattleHitRules, AnEnemyExplodingFromABombPaysNothingMoreToBullets) {
    for (const bool muti : {false, true}) {
        Battle<MainScene> b;
        b.freeze();
        Enemy* enemy = b.addEnemy(1, kSpot, 2);
        b.enemies()->enemy1Blowup(enemy);  // as a bomb or a collision does
        b.host.step(2);
        // Three shots against an enemy added with two lives. If bullets still counted on an
        // exploding enemy, the second one would bring it to 0 and pay 2 points; instead all three
        // stay in their array.
        for (int shot = 0; shot < 3; ++shot) {
            if (muti) {
                b.addMutiBullet(kSpot);
                b.battle->MutibulletAndEnemy();
            } else {
                b.addBullet(kSpot);
                b.battle->isBulletAndEnemy();
            }
        }
        EXPECT_EQ(b.battle->score, 0) << "muti " << muti;
        EXPECT_EQ(b.host.audio().playCount("sound/enemy1_down.mp3"), 0u);
        EXPECT_EQ(muti ? b.battle->mutiBulletsLayer->bullets.size() : b.battle->bulletLayer->bullets.size(), 3u)
            << "the wreck spends no bullet";
        // The first explosion is not restarted: it ends 0.5 s after it began.
        b.host.step(29);
        // By now 2 + 29 = 31 frames have passed since the explosion began, one more than its 30.
        // Had a bullet restarted it after frame 2, it would run to about frame 32 and the enemy
        // would still be in the array.
        EXPECT_FALSE(b.enemies()->enemies1.contains(enemy));
    }
}

TEST(BattleHitRules, AWreckStillDestroysThePlane) {
    Battle<MainScene> b;
    b.freeze();
    // Zero lives make it a wreck from the outset. Bullets treat it differently from a live enemy,
    // but the plane's check goes by overlap and not by lives, so it is as deadly as one with 3.
    b.addEnemy(1, {270, 215}, 0);
    b.battle->update(0);
    EXPECT_FALSE(b.battle->planeLayer->isAlive);
}

TEST(BattleHitRules, TouchingEdgesCountAsOverlap) {
    Battle<MainScene> b;
    b.freeze();
    // The plane's hit rectangle at (270, 180) spans x 250..290; a 60-wide enemy centred at 320
    // spans 290..350.
    const engine::Rect hit = b.battle->planeLayer->getBoundingBox();
    Enemy* enemy = b.addEnemy(1, {hit.getMaxX() + 30, 215});
    // Demands exact equality, 290 on both sides. If the picture's width changed, the boxes would
    // overlap or stand apart, and the test would no longer say anything about edges that just
    // touch.
    ASSERT_EQ(enemy->getBoundingBox().getMinX(), hit.getMaxX());
    b.battle->playerAndEnemy();
    EXPECT_FALSE(b.battle->planeLayer->isAlive);
}

// --- the plane against enemies --------------------------------------------------------------

TEST(BattleHitRules, ClassicSmallAndBigEnemyOnThePlaneInOneFrame) {
    Battle<MainScene> b;
    // placePlane instead of freeze keeps the battle's timers scheduled, and the checks on
    // cancelled timers below need them running. The assertion on produceGameItem before the update
    // guards that: without it, "not scheduled" afterwards would prove nothing.
    b.placePlane({270, 180});
    // Held here: the big enemy's check destroys the small ones.
    engine::Ref<Enemy> small = b.addEnemy(1, {270, 215});
    Enemy* big = b.addEnemy(3, {270, 300});
    engine::Ref<Enemy> elsewhere = b.addEnemy(1, {100, 800});
    ASSERT_TRUE(b.battle->isScheduled(&MainScene::produceGameItem));

    // Two separate effects meet in this update. Alone, a small enemy cancels the spawn timers but
    // takes no enemy away, and a big one takes the small ones away but cancels nothing (see
    // ModesAndKinds). Seeing both means that the first collision did not end the frame's checks.
    b.battle->update(0);
    EXPECT_FALSE(b.battle->planeLayer->isAlive);
    EXPECT_FALSE(b.battle->isScheduled(&MainScene::produceGameItem));
    EXPECT_FALSE(b.battle->isScheduled(&MainScene::produceGameItem2));
    EXPECT_TRUE(b.battle->isScheduled(&MainScene::isGameOver)) << "the 8-s check ends the battle";
    // The big enemy's check takes every live small one away; the small collider is a wreck by
    // then and finishes its explosion.
    EXPECT_EQ(elsewhere->getParent(), nullptr);
    EXPECT_FALSE(b.enemies()->enemies1.contains(elsewhere.get()));
    EXPECT_TRUE(exploding(small.get()));
    EXPECT_TRUE(b.enemies()->enemies3.contains(big));
    EXPECT_TRUE(exploding(big));
    EXPECT_EQ(b.battle->score, 0) << "collisions pay nothing";
    EXPECT_TRUE(b.host.audio().loopingEffects().empty()) << "the firing sound stopped";

    // The plane layer leaves the scene after its explosion; the battle still reads it.
    b.host.step(50);
    // 50 frames are about 0.83 s, just past the plane's 0.8-s explosion. The battle keeps its own
    // reference to the layer, so isAlive can still be read after it has left the tree.
    EXPECT_EQ(b.battle->planeLayer->getParent(), nullptr);
    EXPECT_FALSE(b.battle->planeLayer->isAlive);
    // One more update, then two host frames, with the plane layer detached: the per-frame step has
    // to cope with a layer that has no parent any more, since the battle goes on until the 8-s
    // check.
    b.battle->update(0);
    b.host.step(2);
}

// One enemy alone meets the plane while both streams fire.
struct CrashCase {
    const char* name;
    // True runs the case in GameSpeed, false in MainScene.
    bool timed;
    int kind;
    // cancelsSpawns: both spawn timers stop at the collision. takesSmallOnesAway: live kind-1
    // enemies anywhere leave the layer at once, without an explosion.
    bool cancelsSpawns, takesSmallOnesAway;
};

// Runs one collision in battle class T and checks the same list of effects each time; the two
// flags of the case turn the expectations that differ. Firing stops in both streams, the 8-s check
// stays scheduled and the plane explodes whatever the mode or kind.
template <class T>
void crashAlone(const CrashCase& c) {
    Battle<T> b;
    b.placePlane({270, 180});
    b.battle->mutiBulletsLayer->StartShoot(0.1f);
    // Ten frames, about 0.17 s, take the double shots past their 0.1-s interval, so both streams
    // are really firing when the plane is hit.
    b.host.step(10);
    ASSERT_FALSE(b.battle->mutiBulletsLayer->bullets.empty());
    Enemy* collider = b.addEnemy(c.kind, c.kind == 1 ? engine::Vec2(270, 215) : engine::Vec2(270, 300));
    // Held by a Ref because a classic big collider removes it from the layer and the array; a
    // plain pointer might dangle by the time its parent is read.
    engine::Ref<Enemy> elsewhere = b.addEnemy(1, {100, 800});

    b.battle->update(0);
    EXPECT_FALSE(b.battle->planeLayer->isAlive);
    EXPECT_TRUE(exploding(collider));
    EXPECT_FALSE(b.battle->bulletLayer->isScheduled(&BulletLayer::AddBullet));
    EXPECT_FALSE(b.battle->mutiBulletsLayer->isScheduled(&MutiBullets::AddBullet));
    EXPECT_TRUE(b.host.audio().loopingEffects().empty()) << "the firing sound stopped";
    EXPECT_EQ(b.battle->isScheduled(&BattleLayer::produceGameItem), !c.cancelsSpawns);
    EXPECT_EQ(b.battle->isScheduled(&BattleLayer::produceGameItem2), !c.cancelsSpawns);
    EXPECT_TRUE(b.battle->isScheduled(&BattleLayer::isGameOver)) << "the 8-s check ends the battle";
    // GameTime is looked up in GameSpeed only. As the condition depends on T, the branch is
    // dropped when this is built for MainScene.
    if constexpr (std::is_same_v<T, GameSpeed>) {
        EXPECT_TRUE(b.battle->isScheduled(&GameSpeed::GameTime));
    }
    if (c.takesSmallOnesAway) {
        EXPECT_EQ(elsewhere->getParent(), nullptr);
        EXPECT_FALSE(b.enemies()->enemies1.contains(elsewhere));
    } else {
        EXPECT_TRUE(b.enemies()->enemies1.contains(elsewhere));
        EXPECT_FALSE(exploding(elsewhere));
    }

    // The plane explodes for 0.8 s, then its layer leaves the scene.
    b.host.step(40);
    // 40 frames are 0.67 s, short of the 0.8 s, so the layer must still be there. The next ten
    // bring it to 0.83 s and it must be gone: the two reads bracket the length of the explosion.
    EXPECT_NE(b.battle->planeLayer->getParent(), nullptr);
    b.host.step(10);
    EXPECT_EQ(b.battle->planeLayer->getParent(), nullptr);
}

class BattleCrash : public ::testing::TestWithParam<CrashCase> {};

// The mode is known only at run time while crashAlone needs its type at compile time, so both
// versions are built and the flag picks one.
TEST_P(BattleCrash, OneEnemyAloneDestroysThePlane) {
    if (GetParam().timed)
        crashAlone<GameSpeed>(GetParam());
    else
        crashAlone<MainScene>(GetParam());
}

// The modes part here. In the classic battle a small collider cancels the spawn timers and a big
// one clears the small enemies; in the timed battle neither does either.
INSTANTIATE_TEST_SUITE_P(ModesAndKinds, BattleCrash,
                         ::testing::Values(CrashCase{"ClassicSmall", false, 1, true, false},
                                           CrashCase{"ClassicBig", false, 3, false, true},
                                           CrashCase{"TimedSmall", true, 1, false, false},
                                           CrashCase{"TimedBig", true, 3, false, false}),
                         [](const ::testing::TestParamInfo<CrashCase>& i) { return std::string(i.param.name); });

TEST(BattleHitRules, TimedSmallAndBigEnemyOnThePlaneInOneFrame) {
    Battle<GameSpeed> b;
    b.placePlane({270, 180});
    Enemy* small = b.addEnemy(1, {270, 215});
    Enemy* big = b.addEnemy(3, {270, 300});
    Enemy* elsewhere = b.addEnemy(1, {100, 800});

    b.battle->update(0);
    EXPECT_FALSE(b.battle->planeLayer->isAlive);
    EXPECT_TRUE(b.battle->isScheduled(&GameSpeed::produceGameItem)) << "no timer is cancelled";
    EXPECT_TRUE(b.battle->isScheduled(&GameSpeed::produceGameItem2));
    EXPECT_TRUE(b.battle->isScheduled(&GameSpeed::GameTime));
    EXPECT_TRUE(b.enemies()->enemies1.contains(elsewhere)) << "no enemy is taken away";
    EXPECT_TRUE(exploding(small));
    EXPECT_TRUE(exploding(big));
    EXPECT_FALSE(exploding(elsewhere));
    EXPECT_TRUE(b.host.audio().loopingEffects().empty());
}

// The enemy stands at (270, 215), the spot where a small one destroys the plane in the tests
// above, so it is the kind that spares the plane and not the distance.
TEST(BattleHitRules, MediumEnemiesNeverTouchThePlane) {
    Battle<MainScene> b;
    b.freeze();
    b.addEnemy(2, {270, 215});
    b.battle->update(0);
    EXPECT_TRUE(b.battle->planeLayer->isAlive);
}

TEST(BattleHitRules, NothingIsCheckedOnceThePlaneIsGone) {
    Battle<MainScene> b;
    b.freeze();
    // Set by hand, so no collision has run and nothing but this flag can hold the checks back. The
    // one-life enemy under a bullet and the carrier over the plane would both show a change if any
    // of them ran.
    b.battle->planeLayer->isAlive = false;
    Enemy* enemy = b.addEnemy(1, kSpot, 1);
    b.addBullet(kSpot);
    b.addCarrier(true, {270, 215});
    b.battle->update(0);
    EXPECT_EQ(enemy->getLife(), 1);
    EXPECT_EQ(b.battle->bigBoomCount, 0);
}

// --- carriers -------------------------------------------------------------------------------

TEST(BattleHitRules, OneBombCarrierIsCaughtPerFrame) {
    Battle<MainScene> b;
    b.freeze();
    engine::Sprite* first = b.addCarrier(true, {270, 215});
    // Also within the plane's reach, but 5 points to the right: the place of the bomb word, x 270
    // against 275, then tells which carrier was caught. The first in the array wins and the check
    // stops there, leaving this one for the second call.
    engine::Sprite* second = b.addCarrier(true, {275, 215});
    b.battle->planeAndUFOBoomCrash();
    EXPECT_EQ(b.battle->bigBoomCount, 1);
    EXPECT_FALSE(b.battle->ufoLayer->bigBoomItems.contains(first));
    EXPECT_TRUE(b.battle->ufoLayer->bigBoomItems.contains(second));
    EXPECT_EQ(b.host.audio().playCount("sound/get_bomb.mp3"), 1u);
    EXPECT_NE(b.battle->getChildByTag(BattleLayer::kBigBoomMenuTag), nullptr);
    // The first bomb brings the button without a number. The count label comes with the second,
    // after the next call, and reads 2.
    EXPECT_EQ(b.battle->getChildByTag(BattleLayer::kBigBoomCountTag), nullptr);
    engine::Sprite* word = spriteFrom(b.battle->planeLayer, "word_anhei.png");
    ASSERT_NE(word, nullptr) << "the bomb word";
    EXPECT_EQ(word->getPosition(), engine::Vec2(270, 215)) << "where the carrier was caught";
    EXPECT_EQ(spriteFrom(b.battle->planeLayer, "word_wuqi.png"), nullptr);

    b.battle->planeAndUFOBoomCrash();
    EXPECT_EQ(b.battle->bigBoomCount, 2);
    EXPECT_TRUE(b.battle->ufoLayer->bigBoomItems.empty());
    ASSERT_NE(b.battle->bigBoomCountLabel, nullptr);
    EXPECT_EQ(b.battle->bigBoomCountLabel->getString(), "2");
    EXPECT_EQ(b.battle->score, 0) << "carriers pay nothing";
}

TEST(BattleHitRules, ADoubleShotCarrierStartsABurst) {
    Battle<MainScene> b;
    b.freeze();
    engine::Sprite* carrier = b.addCarrier(false, {270, 215});
    // A second carrier over the plane, which has to stay: as with bombs, one call catches one
    // carrier.
    b.addCarrier(false, {265, 215});
    b.battle->planeAndUFOCrash();
    EXPECT_FALSE(b.battle->ufoLayer->mutiBulletsItems.contains(carrier));
    EXPECT_EQ(b.battle->ufoLayer->mutiBulletsItems.size(), 1u);
    EXPECT_EQ(b.host.audio().playCount("sound/get_bomb.mp3"), 1u);
    engine::Sprite* word = spriteFrom(b.battle->planeLayer, "word_wuqi.png");
    ASSERT_NE(word, nullptr) << "the weapon word";
    EXPECT_EQ(word->getPosition(), engine::Vec2(270, 215)) << "where the carrier was caught";
    EXPECT_EQ(spriteFrom(b.battle->planeLayer, "word_anhei.png"), nullptr);
    // Eight frames are 0.13 s, enough for the burst's first shot at 0.1 s.
    b.host.step(8);
    EXPECT_GE(b.battle->mutiBulletsLayer->bullets.size(), 2u) << "the double shots fly after 0.1 s";
    EXPECT_EQ(b.battle->bigBoomCount, 0);
}

TEST(BattleHitRules, CarriersAwayFromThePlaneStay) {
    Battle<MainScene> b;
    b.freeze();
    b.addCarrier(true, {100, 700});
    b.addCarrier(false, {400, 700});
    b.battle->update(0);
    EXPECT_EQ(b.battle->ufoLayer->bigBoomItems.size(), 1u);
    EXPECT_EQ(b.battle->ufoLayer->mutiBulletsItems.size(), 1u);
}

// --- the timed battle pays nothing ---------------------------------------------------------

TEST(BattleHitRules, TimedKillsAndBombsLeaveTheDistanceAlone) {
    Battle<GameSpeed> b;
    b.freeze();
    // The distance and the number on the HUD are set separately, both to 120, so a change to
    // either one by a kill or a bomb shows by itself.
    b.battle->distance = 120;
    b.battle->controlLayer->updateScore(120);
    // Any update replaces the label, even with the same number; held, so no new label takes its address.
    engine::Ref<engine::Node> shown(b.battle->controlLayer->getChildByTag(ControlLayer::kScoreLabelTag));
    // The kind that pays most in the classic battle, 10 points, and one bullet away from its kill:
    // a payment by mistake would turn 120 into 130.
    Enemy* enemy = b.addEnemy(3, kSpot, 1);
    b.addBullet(kSpot);
    b.battle->SingleBulletCrash();
    EXPECT_EQ(hudNumber(b.battle->controlLayer), "120") << "a kill leaves the display alone";
    EXPECT_EQ(b.battle->controlLayer->getChildByTag(ControlLayer::kScoreLabelTag), shown.get());
    EXPECT_EQ(enemy->getLife(), 0);
    EXPECT_TRUE(exploding(enemy));
    EXPECT_EQ(b.host.audio().playCount("sound/enemy3_down.mp3"), 1u) << "sounds as in the classic battle";
    EXPECT_TRUE(b.battle->bulletLayer->bullets.empty());

    b.addEnemy(1, {100, 700});
    b.addEnemy(1, {300, 700});
    b.battle->bigBoomCount = 1;
    // The count alone does not make the button; this call brings the HUD in line with it before
    // the callback is run as a tap would run it.
    b.battle->updateBigBoomItem(1);
    b.battle->menuBigBoomCallback(nullptr);
    EXPECT_EQ(b.battle->bigBoomCount, 0);
    EXPECT_EQ(b.battle->distance, 120);
    EXPECT_EQ(hudNumber(b.battle->controlLayer), "120") << "nor does a bomb";
    EXPECT_EQ(b.battle->controlLayer->getChildByTag(ControlLayer::kScoreLabelTag), shown.get());
}

// Crowds are checked through a grid over the enemies' boxes; the outcome must be the walk's: each
// bullet against the first enemy in array order that it overlaps, wrecks stopping it unspent.
TEST(BattleHitRules, ACrowdComesOutAsTheWalkOfTheArrays) {
    Battle<MainScene> b(false);
    b.freeze();
    // The fixed seed repeats the same crowd from run to run. The standard leaves the
    // distribution's exact output to each library, so another library may lay out another crowd;
    // the expected values are worked out from whatever was laid out.
    std::mt19937 rng(3);
    // A 10-point lattice, so that many boxes meet exactly at an edge.
    auto lattice = [&](int lo, int hi) { return float(std::uniform_int_distribution<int>(lo, hi)(rng) * 10); };
    std::vector<Enemy*> enemies;
    std::vector<int> lives;
    for (int i = 0; i < 300; ++i) {
        // Lives from 0 to 3, so some enemies are wrecks from the start and others become wrecks as
        // earlier bullets hit them.
        const int life = std::uniform_int_distribution<int>(0, 3)(rng);
        enemies.push_back(b.addEnemy(1, {lattice(3, 51), lattice(40, 90)}, life));
        lives.push_back(life);
    }
    std::vector<engine::Sprite*> bullets;
    for (int i = 0; i < 400; ++i) bullets.push_back(b.addBullet({lattice(3, 51), lattice(40, 90)}));

    std::vector<engine::Sprite*> left;
    int score = 0;
    // The expected outcome, worked out by a plain walk before the real check changes anything.
    // Bullets go in the order they were added and lives carry over: with 1 life left, one bullet
    // kills an enemy and the next one over it is stopped by the wreck.
    for (engine::Sprite* bullet : bullets) {
        const engine::Rect r = bullet->getBoundingBox();
        size_t i = 0;
        while (i < enemies.size() && !r.intersectsRect(enemies[i]->getBoundingBox())) ++i;
        // No enemy under the bullet, or a wreck first in line: the bullet flies on. The size test
        // has to come first, as lives[i] would be out of range when the walk found nothing.
        if (i == enemies.size() || lives[i] <= 0) {
            left.push_back(bullet);
            continue;
        }
        if (--lives[i] == 0) score += 2;
    }
    // Both outcomes must occur in the crowd, at least one kill and one bullet left, or the
    // comparisons below would pass without testing them.
    ASSERT_GT(score, 0);
    ASSERT_FALSE(left.empty());

    b.battle->isBulletAndEnemy();
    // The plain pointers still hold here: killed enemies stay in their array while they explode,
    // and no host frame has run to end an explosion.
    for (size_t i = 0; i < enemies.size(); ++i) EXPECT_EQ(enemies[i]->getLife(), lives[i]) << "enemy " << i;
    EXPECT_EQ(b.battle->score, score);
    const auto& flying = b.battle->bulletLayer->bullets;
    ASSERT_EQ(flying.size(), left.size());
    // Compared place by place, so taking spent bullets out must also keep the others in their
    // order.
    for (size_t i = 0; i < left.size(); ++i) EXPECT_EQ(flying.at(i), left[i]) << "bullet " << i;
    // The bullets live in two places, the array and the batch that draws them. A spent one left in
    // the batch would stay on the screen without being able to hit anything.
    EXPECT_EQ(b.battle->bulletLayer->bulletBatch->getChildrenCount(), left.size());
}

}  // namespace
