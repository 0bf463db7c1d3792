// Enemy waves: the enemy node, spawn columns and crossing times, the array-and-layer invariant,
// explosions and their removal, bombs, the immediate take-aways, and the bonus stars.
#include "battlefield/Enemy.h"
#include "battlefield/EnemyLayer.h"

#include <cmath>
#include <cstdlib>
#include <set>

#include "battlefield/BattlefieldTestSupport.h"
#include "engine/Animation.h"
#include "engine/Random.h"

namespace {

using battlefield_test::BattlefieldTest;

// Life is a plain counter that goes below zero when a hit is larger than what is left, here 0 - 2
// = -2. The enemy has no picture until one is bound, and no stage is needed to make it.
TEST(EnemyTest, StartsEmptyAndLosesLifeWithoutClamping) {
    engine::Ref<Enemy> e = Enemy::create();
    EXPECT_EQ(e->getSprite(), nullptr);
    EXPECT_EQ(e->getLife(), 0);
    EXPECT_EQ(e->getChildrenCount(), 0u);
    e->lostLife(2);
    EXPECT_EQ(e->getLife(), -2);
}

// Gives the tests one set of calls for the three enemy kinds, which the layer keeps in separate
// arrays with separate methods. Kinds are numbered 1 to 3, for small, medium and big.
class EnemyLayerTest : public BattlefieldTest {
protected:
    void SetUp() override {
        BattlefieldTest::SetUp();
        layer = EnemyLayer::create();
        ASSERT_TRUE(layer);
        scene->addChild(layer);
    }

    engine::ObjectArray<Enemy>& enemies(int kind) {
        return kind == 1 ? layer->enemies1 : kind == 2 ? layer->enemies2 : layer->enemies3;
    }
    // Relies on the layer adding new enemies at the end of the array. The returned pointer holds
    // no reference, so a test that looks at the enemy after its removal must keep a Ref of its
    // own.
    Enemy* spawn(int kind) {
        if (kind == 1) layer->addEnemy1(1.0f);
        if (kind == 2) layer->addEnemy2(1.0f);
        if (kind == 3) layer->addEnemy3(1.0f);
        return enemies(kind).at(enemies(kind).size() - 1);
    }
    void blowup(int kind, Enemy* e) {
        if (kind == 1) layer->enemy1Blowup(e);
        if (kind == 2) layer->enemy2Blowup(e);
        if (kind == 3) layer->enemy3Blowup(e);
    }

    // Every enemy on the layer is in exactly one array, and every array entry is on the layer.
    void expectArraysMatchChildren() {
        // A multiset keeps repeats, so an enemy listed twice, or in two arrays, shows up as a
        // count of 2. A plain set would hide that.
        std::multiset<const engine::Node*> listed;
        for (int kind = 1; kind <= 3; ++kind)
            for (const auto& e : enemies(kind)) {
                EXPECT_EQ(e->getParent(), layer.get()) << "kind " << kind << " enemy listed but not drawn";
                listed.insert(e.get());
            }
        size_t onLayer = 0;
        for (const auto& c : layer->getChildren()) {
            // The star batch is a child of the layer too but belongs to no enemy array.
            if (c.get() == layer->starBatch) continue;
            ++onLayer;
            EXPECT_EQ(listed.count(c.get()), 1u) << "enemy drawn but not listed once";
        }
        // The loop above starts from the children and the first one from the arrays; equal totals
        // close the gap between them.
        EXPECT_EQ(onLayer, listed.size());
    }

    engine::Ref<EnemyLayer> layer;
};

// The node's position is the picture's centre, so the box starts half a picture to the left and
// below: 200 - 30 = 170 and 700 - 20 = 680. The box takes its size from the bound picture.
TEST_F(EnemyLayerTest, BoundingBoxIsThePictureCentredOnTheEnemy) {
    engine::Ref<Enemy> e = Enemy::create();
    engine::Ref<engine::Sprite> picture = fixtureSprite(60, 40);
    e->bindSprite(picture, 3);
    EXPECT_EQ(e->getSprite(), picture.get());
    EXPECT_EQ(picture->getParent(), e.get());
    EXPECT_EQ(e->getLife(), 3);
    e->setPosition(200, 700);
    layer->addChild(e);
    const engine::Rect r = e->getBoundingBox();
    EXPECT_EQ(r.origin, engine::Vec2(170, 680));
    EXPECT_EQ(r.size, engine::Size(60, 40));
}

// Children added later draw on top, so the batch has to be there before the first enemy. An enemy
// spawned afterwards must not take its place at index 0.
TEST_F(EnemyLayerTest, SetUpAddsTheStarBatchFirst) {
    ASSERT_EQ(layer->getChildrenCount(), 1u);
    EXPECT_EQ(layer->getChildren()[0].get(), layer->starBatch);
    EXPECT_EQ(layer->lastBlowupPos, engine::Vec2(0, 0));
    spawn(1);
    EXPECT_EQ(layer->getChildren()[0].get(), layer->starBatch);  // enemies draw over the stars
}

TEST_F(EnemyLayerTest, SpawnTakesTheColumnThenTheCrossingTimeFromRand) {
    struct Kind {
        int kind;
        const char* picture;
        int life;
        int minTime, range;
    };
    const Kind kinds[] = {{1, "diji1_1.png", 3, 5, 5}, {2, "diji2_1.png", 10, 5, 5}, {3, "diji3_1.png", 50, 15, 10}};
    const float W = win().width, H = win().height;
    for (const Kind& k : kinds) {
        for (unsigned seed : {1u, 7u, 12345u}) {
            // Seeding before the spawn and again after it lets the test draw the same two numbers
            // itself. A swapped order or an extra draw in the layer would make the column or the
            // speed differ.
            engine::gameRandom().seed(seed);
            Enemy* e = spawn(k.kind);
            const engine::Size es = e->getSprite()->getContentSize();
            engine::gameRandom().seed(seed);
            const int first = engine::gameRandom().next();
            const int second = engine::gameRandom().next();
            // The column keeps the whole picture inside the window. In a 540-point window a
            // 60-point picture gives minX 30 and maxX 510, and the remainder then yields 30 to
            // 509.
            const int minX = int(es.width / 2), maxX = int(W - es.width / 2);
            const int x = first % (maxX - minX) + minX;
            // The remainder makes the upper bound exclusive: small and medium enemies take 5 to 9
            // s, big ones 15 to 24 s.
            const int t = second % k.range + k.minTime;

            EXPECT_EQ(e->getSprite()->getSourceName(), k.picture);
            EXPECT_EQ(e->getLife(), k.life);
            EXPECT_EQ(e->getParent(), layer.get());
            EXPECT_EQ(e->getPosition(), engine::Vec2(float(x), H + es.height / 2)) << k.kind << "/" << seed;
            // The flight is on the node, the flight animation on the picture.
            EXPECT_EQ(e->getNumberOfRunningActions(), 1u);
            EXPECT_EQ(e->getSprite()->getNumberOfRunningActions(), 1u);
            host.step(1);
            // One frame's drop times 60 is the speed in points per second, negated because y
            // falls. The whole path is the window plus one picture height, from just above the top
            // to just below the bottom.
            const double speed = (e->getPosition().y - (H + es.height / 2)) * -60.0;
            EXPECT_NEAR(speed, (H + es.height) / t, 1e-2) << "kind " << k.kind << " seed " << seed;
        }
    }
    expectArraysMatchChildren();
}

TEST_F(EnemyLayerTest, CrossingEndsJustBelowTheWindowAndTakesTheEnemyAway) {
    struct Kind {
        int kind;
        int minTime, range;
    };
    for (const Kind& k : {Kind{1, 5, 5}, Kind{2, 5, 5}, Kind{3, 15, 10}}) {
        engine::gameRandom().seed(3);
        Enemy* e = spawn(k.kind);
        engine::gameRandom().seed(3);
        // The first draw is the column, which does not matter here; it is thrown away so that the
        // next one is the crossing time.
        engine::gameRandom().next();
        const int t = engine::gameRandom().next() % k.range + k.minTime;
        const float eh = e->getSprite()->getContentSize().height;
        // The layer lets go of the enemy when it lands, and the checks after that still read its
        // parent and position.
        engine::Ref<Enemy> keep(e);
        // This stops one frame short of landing, so the enemy must be listed and one frame's
        // travel above its end point. For 5 s that is frame 299, and frame 300 takes it away.
        host.step(t * 60 - 1);
        EXPECT_TRUE(enemies(k.kind).contains(e)) << "kind " << k.kind;
        EXPECT_NEAR(e->getPositionY(), -eh / 2 + (win().height + eh) / t / 60, 1e-2) << "kind " << k.kind;
        host.step(1);
        EXPECT_FALSE(enemies(k.kind).contains(e)) << "kind " << k.kind;
        EXPECT_EQ(e->getParent(), nullptr) << "kind " << k.kind;
        EXPECT_EQ(e->getPositionY(), -eh / 2);
        expectArraysMatchChildren();
    }
}

// The bounds are read at each spawn: a flight keeps the time it was given.
TEST_F(EnemyLayerTest, CrossingTimeFollowsTheCurrentBoundsForLaterSpawnsOnly) {
    // GameData is shared, and the layer reads these bounds at the moment of the spawn. A maximum
    // of 3 with a minimum of 1 allows only 1 and 2 s, as the upper bound is not included.
    GameData* d = GameData::Inst();
    d->enemyMinTime = 1;
    d->enemyMaxTime = 3;
    d->bigEnemyMinTime = 6;
    d->bigEnemyMaxTime = 12;
    const float H = win().height;
    engine::gameRandom().seed(11);
    // The arrays are indexed by kind, so entry 0 stays empty. The references keep the enemies
    // readable after they have landed.
    std::vector<engine::Ref<Enemy>> early[4];
    std::vector<float> startY[4];
    for (int kind = 1; kind <= 3; ++kind)
        for (int i = 0; i < 15; ++i) {
            early[kind].push_back(spawn(kind));
            startY[kind].push_back(early[kind].back()->getPositionY());
        }
    host.step(1);
    std::set<int> seen[4];
    for (int kind = 1; kind <= 3; ++kind)
        for (size_t i = 0; i < early[kind].size(); ++i) {
            Enemy* e = early[kind][i];
            const double speed = (startY[kind][i] - e->getPositionY()) * 60.0;
            // The crossing time is worked back from the speed of the first frame. It must come out
            // as a whole number of seconds, because the layer draws it as an integer.
            const double t = (H + e->getSprite()->getContentSize().height) / speed;
            EXPECT_NEAR(t, std::round(t), 1e-3) << "kind " << kind;
            seen[kind].insert(int(std::lround(t)));
        }
    EXPECT_EQ(seen[1], (std::set<int>{1, 2}));
    EXPECT_EQ(seen[2], (std::set<int>{1, 2}));
    EXPECT_GE(*seen[3].begin(), 6);
    EXPECT_LE(*seen[3].rbegin(), 11);
    // Fifteen draws from six possible values with a fixed seed must show some spread; a constant
    // time inside the range would pass the two checks above.
    EXPECT_GE(seen[3].size(), 3u);

    // Going back to the default bounds changes only later spawns. The early flights must still end
    // on the times they were given.
    d->resetSpeed();
    Enemy* later1 = spawn(1);
    Enemy* later3 = spawn(3);
    host.step(120);  // 2 s after the early spawns: every early small and medium enemy has landed
    for (int kind = 1; kind <= 2; ++kind)
        for (const auto& e : early[kind]) EXPECT_EQ(e->getParent(), nullptr) << "kind " << kind;
    EXPECT_TRUE(layer->enemies1.contains(later1));  // 5 s at least
    EXPECT_TRUE(layer->enemies2.empty());
    // The early big enemies have now flown 661 frames, just over their longest time of 11 s. The
    // later big one has flown 660 and needs at least 900.
    host.step(540);  // 11 s
    for (const auto& e : early[3]) EXPECT_EQ(e->getParent(), nullptr);
    ASSERT_EQ(layer->enemies3.size(), 1u);  // 15 s at least
    EXPECT_EQ(layer->enemies3.at(0), later3);
}

TEST_F(EnemyLayerTest, FlightAnimationsAlternateTheKindsTwoFramesEveryTenthOfASecond) {
    const char* frames[][2] = {
        {"diji1_1.png", "diji1_2.png"}, {"diji2_1.png", "diji2_2.png"}, {"diji3_1.png", "diji3_2.png"}};
    Enemy* e[3] = {spawn(1), spawn(2), spawn(3)};
    // At 2, 9 and 15 frames: first, second, first again.
    const int at[] = {2, 9, 15};
    // Each picture shows for 6 frames. Frames 2, 9 and 15 lie inside the first, second and third
    // stretch, away from the moments of change, and the third shows that the animation repeats.
    const int shown[] = {0, 1, 0};
    int stepped = 0;
    for (int i = 0; i < 3; ++i) {
        host.step(at[i] - stepped);
        stepped = at[i];
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(e[k]->getSprite()->getFrameName(), frames[k][shown[i]]) << "kind " << k + 1 << " frame " << at[i];
    }
}

TEST_F(EnemyLayerTest, ColumnsOfASixtyPointPictureLieFrom30To509) {
    // The picture is replaced in the texture cache before any spawn, so the column range follows
    // from 60 points and not from the real picture's width.
    fixtureImage("diji1_1.png", 60, 46);
    engine::gameRandom().seed(99);
    int lo = 1000, hi = -1;
    for (int i = 0; i < 400; ++i) {
        Enemy* e = spawn(1);
        // Confirms that the spawn really used the replacement; the limits below would mean nothing
        // for another width.
        ASSERT_EQ(e->getSprite()->getContentSize().width, 60.f);
        lo = std::min(lo, int(e->getPositionX()));
        hi = std::max(hi, int(e->getPositionX()));
    }
    EXPECT_GE(lo, 30);
    EXPECT_LE(hi, 509);
    // The draws must also come within 30 points of either end of the range. Without this, a layer
    // that always used one column would pass.
    EXPECT_LT(lo, 60);
    EXPECT_GT(hi, 480);
}

TEST_F(EnemyLayerTest, ExplosionPlaysItsFramesThenRemovesTheEnemy) {
    struct Kind {
        int kind;
        const char* cacheName;
        const char* firstFrame;
        float perFrame;
        int frames;  // length in frames of 1/60 s
        size_t stars;
    };
    // Each explosion has five pictures, so 0.1 s each makes 0.5 s or 30 frames, and 0.2 s each
    // makes 60 frames.
    const Kind kinds[] = {{1, "Enemy1Blowup", "b1.png", 0.1f, 30, 2},
                          {2, "Enemy2Blowup", "d2b1.png", 0.2f, 60, 3},
                          {3, "Enemy3Blowup", "d3b1.png", 0.1f, 30, 5}};
    for (const Kind& k : kinds) {
        Enemy* e = spawn(k.kind);
        engine::Ref<Enemy> keep(e);
        host.step(5);
        // Stars fly for 1.1 s, longer than the 0.5 s explosion, so those of the previous kind may
        // still be in the array. Only the increase is checked.
        const size_t starsBefore = layer->stars.size();
        const int lifeBefore = e->getLife();
        const engine::Vec2 at = e->getPosition();
        blowup(k.kind, e);
        EXPECT_EQ(layer->lastBlowupPos, at);
        EXPECT_EQ(layer->stars.size(), starsBefore + k.stars);
        ASSERT_GT(lifeBefore, 0);
        // The enemy took no hit here, so the explosion itself must set the life to 0. The bomb and
        // the immediate removals use that value to tell wrecks from live enemies.
        EXPECT_EQ(e->getLife(), 0) << "a wreck has no life left";

        engine::Animation* a = stage().getAnimationCache().getAnimation(k.cacheName);
        ASSERT_NE(a, nullptr) << k.cacheName;
        EXPECT_EQ(a->getFrames().size(), 5u);
        EXPECT_EQ(a->getFrames()[0]->getName(), k.firstFrame);
        EXPECT_FLOAT_EQ(a->getDelayPerUnit(), k.perFrame);
        EXPECT_EQ(a->getLoops(), 1u);
        // Only the explosion runs on the picture now; the node keeps falling.
        EXPECT_EQ(e->getSprite()->getNumberOfRunningActions(), 1u);

        host.step(1);
        EXPECT_EQ(e->getSprite()->getFrameName(), k.firstFrame);
        EXPECT_LT(e->getPositionY(), at.y);
        // Together with the step before, this reaches the last frame before the explosion's end,
        // 29 of 30 or 59 of 60. The enemy stays listed until the next step.
        host.step(k.frames - 2);
        EXPECT_TRUE(enemies(k.kind).contains(e)) << k.cacheName;
        host.step(1);
        EXPECT_FALSE(enemies(k.kind).contains(e)) << k.cacheName;
        EXPECT_EQ(e->getParent(), nullptr);
        expectArraysMatchChildren();
    }
}

TEST_F(EnemyLayerTest, ASecondExplosionRestartsTheFirstAndItsPendingRemoval) {
    Enemy* e = spawn(1);
    engine::Ref<Enemy> keep(e);
    host.step(2);
    layer->enemy1Blowup(e);
    // The first explosion is now 20 frames old and would remove the enemy 10 frames from here.
    host.step(20);
    EXPECT_EQ(layer->stars.size(), 2u);
    const engine::Vec2 now = e->getPosition();
    layer->enemy1Blowup(e);  // asked for directly: the layer restarts it
    EXPECT_EQ(layer->lastBlowupPos, now);
    EXPECT_EQ(layer->stars.size(), 4u);
    EXPECT_EQ(e->getSprite()->getNumberOfRunningActions(), 1u);
    host.step(1);
    EXPECT_EQ(e->getSprite()->getFrameName(), "b1.png");  // from the first frame again
    // This is 21 frames after the restart and 41 after the first start. The enemy is still there
    // only if the removal of the first explosion was cancelled with it.
    host.step(20);                                        // past the first explosion's end
    EXPECT_TRUE(layer->enemies1.contains(e));
    EXPECT_EQ(e->getParent(), layer.get());
    // The restarted explosion reaches its full 30 frames, 1 + 20 + 9, and its own removal takes
    // the enemy.
    host.step(9);
    EXPECT_FALSE(layer->enemies1.contains(e));
    expectArraysMatchChildren();
}

TEST_F(EnemyLayerTest, LateAndStaleRemovalCallsChangeNothing) {
    Enemy* a = spawn(1);
    Enemy* b = spawn(2);
    Enemy* c = spawn(3);
    engine::Ref<Enemy> keepA(a);
    // The enemy to remove is the second argument. With null there nothing happens, even though the
    // first argument is a listed enemy.
    layer->removeEnemy1(a, nullptr);
    layer->removeEnemy2(b, nullptr);
    layer->removeEnemy3(c, nullptr);
    EXPECT_EQ(layer->enemies1.size() + layer->enemies2.size() + layer->enemies3.size(), 3u);
    // The wrong kind's call-back does not touch another kind's array.
    layer->removeEnemy1(nullptr, b);
    layer->enemy3MoveFinished(a);
    EXPECT_TRUE(layer->enemies2.contains(b));
    EXPECT_TRUE(layer->enemies1.contains(a));
    expectArraysMatchChildren();

    // The flight ends while the enemy explodes: its removal call-back never comes after.
    layer->enemy1Blowup(a);
    // Landing takes the wreck away at once and stops the picture's actions. The explosion's
    // removal is one of those, so it cannot run later for an enemy that has left.
    layer->enemy1MoveFinished(a);
    EXPECT_FALSE(layer->enemies1.contains(a));
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->getSprite()->getNumberOfRunningActions(), 0u);
    // Forty frames are more than the 30 of the explosion, so a surviving call-back would have
    // fired by now.
    host.step(40);
    // A call-back for the enemy that is already gone, and an explosion asked for it: nothing.
    layer->removeEnemy1(nullptr, a);
    layer->enemy1MoveFinished(a);
    const size_t stars = layer->stars.size();
    // An enemy that is no longer listed is refused before any star is released.
    layer->enemy1Blowup(a);
    EXPECT_EQ(layer->stars.size(), stars);
    EXPECT_EQ(layer->enemies1.size(), 0u);
    expectArraysMatchChildren();
}

TEST_F(EnemyLayerTest, BombExplodesLiveEnemiesOnlyAndLeavesTheArraysAlone) {
    Enemy* live1 = spawn(1);
    Enemy* dead1 = spawn(1);
    Enemy* live2 = spawn(2);
    Enemy* live3 = spawn(3);
    // Three points are the whole life of a small enemy, so it stands at exactly 0 before its
    // explosion starts.
    dead1->lostLife(3);
    layer->enemy1Blowup(dead1);  // destroyed by a bullet, exploding
    // After 10 frames the wreck shows the second picture of its explosion. If the bomb restarted
    // it, the next frame would show b1.png again.
    host.step(10);
    const size_t stars = layer->stars.size();
    layer->removeAllEnemy();
    // 2 + 3 + 5 stars: the enemy already at life 0 is skipped.
    EXPECT_EQ(layer->stars.size(), stars + 10);
    // The bomb only starts explosions. Each enemy stays listed until its own explosion ends, so
    // the arrays are not changed while the bomb walks them.
    EXPECT_EQ(layer->enemies1.size(), 2u);
    EXPECT_EQ(layer->enemies2.size(), 1u);
    EXPECT_EQ(layer->enemies3.size(), 1u);
    host.step(1);
    EXPECT_EQ(live1->getSprite()->getFrameName(), "b1.png");
    EXPECT_EQ(live2->getSprite()->getFrameName(), "d2b1.png");
    EXPECT_EQ(live3->getSprite()->getFrameName(), "d3b1.png");
    EXPECT_NE(dead1->getSprite()->getFrameName(), "b1.png");  // still in its first explosion
    // A second bomb during the explosions finds only wrecks: nothing restarts, no new stars.
    const size_t starsAfter = layer->stars.size();
    layer->removeAllEnemy();
    EXPECT_EQ(layer->stars.size(), starsAfter);
    host.step(1);
    EXPECT_EQ(live1->getSprite()->getFrameName(), "b1.png");
    // The medium explosion is the longest with 60 frames, so by now all the wrecks must be gone.
    host.step(60);
    EXPECT_TRUE(layer->enemies1.empty());
    EXPECT_TRUE(layer->enemies2.empty());
    EXPECT_TRUE(layer->enemies3.empty());
    expectArraysMatchChildren();
}

TEST_F(EnemyLayerTest, RemoveAllEnemyNow1TakesEveryLiveSmallEnemyAtOnce) {
    // Five live enemies in a row make a removal that skips the next entry while walking the array
    // show up as a survivor.
    for (int i = 0; i < 5; ++i) spawn(1);
    Enemy* exploding = spawn(1);
    exploding->lostLife(3);
    layer->enemy1Blowup(exploding);
    Enemy* big = spawn(3);
    const size_t stars = layer->stars.size();
    // The enemy at life 0 is left alone so that its explosion can play to the end and remove it.
    layer->removeAllEnemyNow1();
    ASSERT_EQ(layer->enemies1.size(), 1u);
    EXPECT_EQ(layer->enemies1.at(0), exploding);
    EXPECT_EQ(layer->enemies3.size(), 1u);
    EXPECT_EQ(big->getParent(), layer.get());
    EXPECT_EQ(layer->stars.size(), stars);  // no explosion, no stars
    expectArraysMatchChildren();
}

TEST_F(EnemyLayerTest, RemoveAllEnemyNow3TakesLiveMediumEnemiesFromArrayAndLayerAndSparesBigOnes) {
    spawn(2);
    spawn(2);
    Enemy* exploding = spawn(2);
    // Only the life is taken and no explosion is started, so it is the life value alone that
    // spares this enemy.
    exploding->lostLife(10);
    Enemy* big1 = spawn(3);
    Enemy* big2 = spawn(3);
    // The plane check calls it while walking enemies3.
    int walked = 0;
    // The call inside the loop must not change enemies3, or this walk would run on a changed
    // array. The second round also covers a call that finds no live medium enemy left.
    for (const auto& big : layer->enemies3) {
        ++walked;
        layer->removeAllEnemyNow3();
        EXPECT_EQ(big->getParent(), layer.get());
    }
    EXPECT_EQ(walked, 2);
    ASSERT_EQ(layer->enemies2.size(), 1u);  // no ghost left behind
    EXPECT_EQ(layer->enemies2.at(0), exploding);
    ASSERT_EQ(layer->enemies3.size(), 2u);
    EXPECT_EQ(layer->enemies3.at(0), big1);
    EXPECT_EQ(layer->enemies3.at(1), big2);
    expectArraysMatchChildren();

    // A fresh live enemy beside the spared one shows that removeAllEnemyNow2 works on the same
    // array with the same rule: one goes and one stays.
    spawn(2);
    layer->removeAllEnemyNow2();
    EXPECT_EQ(layer->enemies2.size(), 1u);
    expectArraysMatchChildren();
}

TEST_F(EnemyLayerTest, StarsPopUpDropBounceAndFlyToTheScorePanel) {
    Enemy* big = spawn(3);
    // The flight is stopped so that the enemy stands at exact figures; the stars take their
    // release points from where it is when it explodes.
    big->stopAllActions();
    big->setPosition(300, 500);
    engine::gameRandom().seed(2024);
    layer->enemy3Blowup(big);
    engine::gameRandom().seed(2024);
    ASSERT_EQ(layer->stars.size(), 5u);
    std::vector<engine::Vec2> release;
    for (size_t i = 0; i < 5; ++i) {
        // Each star draws its height first and its column second. The offsets are 80 to 119 up and
        // 30 to 69 to the right, which gives the ranges checked below for an enemy at (300, 500).
        const int dy = engine::gameRandom().next() % 40 + 80;
        const int dx = engine::gameRandom().next() % 40 + 30;
        engine::Sprite* s = layer->stars.at(i);
        EXPECT_EQ(s->getPosition(), engine::Vec2(300.f + dx, 500.f + dy)) << i;
        EXPECT_EQ(s->getParent(), layer->starBatch);
        EXPECT_EQ(s->getSourceName(), "star.png");
        EXPECT_GE(s->getPositionX(), 330);
        EXPECT_LE(s->getPositionX(), 369);
        EXPECT_GE(s->getPositionY(), 580);
        EXPECT_LE(s->getPositionY(), 619);
        release.push_back(s->getPosition());
    }
    // After 0.5 s every star is 150 points below its release point; 0.3 s later it has bounced
    // back up by 100.
    host.step(30);
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(layer->stars.at(i)->getPositionY(), release[i].y - 150, 1e-3);
    host.step(18);  // 0.8 s
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(layer->stars.at(i)->getPositionY(), release[i].y - 50, 1e-3);
        EXPECT_NEAR(layer->stars.at(i)->getPositionX(), release[i].x, 1e-3);
    }
    // The layer drops the stars when they arrive, so these references are needed to read their
    // last position.
    std::vector<engine::Ref<engine::Sprite>> kept(layer->stars.begin(), layer->stars.end());
    const engine::Vec2 panel(100, win().height - 60);
    // The last leg takes 0.3 s or 18 frames at an even speed, so after 9 frames a star is at the
    // midpoint between its bounce and the panel.
    host.step(9);  // halfway along the last leg
    for (size_t i = 0; i < 5; ++i) {
        const engine::Vec2 bounced(release[i].x, release[i].y - 50);
        EXPECT_NEAR(kept[i]->getPositionX(), (bounced.x + panel.x) / 2, 1e-2) << i;
        EXPECT_NEAR(kept[i]->getPositionY(), (bounced.y + panel.y) / 2, 1e-2) << i;
    }
    // This is frame 17 of the leg's 18, and all the stars must still be listed.
    host.step(8);
    ASSERT_EQ(layer->stars.size(), 5u);
    host.step(1);  // 1.1 s: at (100, H - 60) and gone
    EXPECT_TRUE(layer->stars.empty());
    EXPECT_EQ(layer->starBatch->getChildrenCount(), 0u);
    for (const auto& s : kept) {
        EXPECT_EQ(s->getPosition(), panel);
        EXPECT_EQ(s->getParent(), nullptr);
    }
}

TEST_F(EnemyLayerTest, StarFinisedIgnoresAStarThatIsAlreadyGone) {
    // starsJump releases its stars around this position, which an explosion would otherwise have
    // set.
    layer->lastBlowupPos = {100, 100};
    layer->starsJump(2);
    engine::Ref<engine::Sprite> first = layer->stars.at(0);
    layer->starFinised(first);
    // The second call finds the star gone and must not take the other one in its place; null is
    // ignored in the same way.
    layer->starFinised(first);
    layer->starFinised(nullptr);
    EXPECT_EQ(layer->stars.size(), 1u);
    EXPECT_EQ(layer->starBatch->getChildrenCount(), 1u);
    // The remaining star needs 66 frames to reach the panel, and its own arrival must remove it.
    host.step(70);
    EXPECT_TRUE(layer->stars.empty());
}

TEST_F(EnemyLayerTest, TimedBattleExplosionsReleaseNoStars) {
    // The mode is set before the explosions because it decides whether stars are released at all.
    // The rest of the explosion is unchanged: the wrecks still leave after 30 frames.
    GameData::Inst()->gameMode = 1;
    Enemy* e1 = spawn(1);
    Enemy* e3 = spawn(3);
    layer->enemy1Blowup(e1);
    layer->enemy3Blowup(e3);
    layer->removeAllEnemy();
    EXPECT_TRUE(layer->stars.empty());
    EXPECT_EQ(layer->starBatch->getChildrenCount(), 0u);
    host.step(31);
    EXPECT_TRUE(layer->enemies1.empty());
    EXPECT_TRUE(layer->enemies3.empty());
}

}  // namespace
