// Both bullet streams: start and end points, flight times, fire timing, the burst length, the
// firing sound, removal, and the guards for a missing plane.
#include "battlefield/BulletLayer.h"
#include "battlefield/MutiBullets.h"

#include "battlefield/BattlefieldTestSupport.h"

namespace {

using battlefield_test::BattlefieldTest;

// Puts a plane layer and both bullet layers on one running scene, so a test can fire a stream by
// hand with AddBullet or on a timer with StartShoot, then step the host and look at the layer's
// array and batch node. The plane's size and place are pinned, which lets the tests state start
// points as plain numbers.
class BulletTest : public BattlefieldTest {
protected:
    // The base SetUp must run first: it clears the shared plane and starts the scene that the
    // three layers are added to. Making the plane layer before it would have the new plane
    // forgotten again.
    void SetUp() override {
        BattlefieldTest::SetUp();
        planeLayer = PlaneLayer::create();
        scene->addChild(planeLayer);
        single = BulletLayer::create();
        scene->addChild(single);
        muti = MutiBullets::create();
        scene->addChild(muti);
        // A plane 124 points high resting at (270, 180).
        engine::Sprite* plane = planeLayer->getPlayerPlane();
        // A running action could move the plane away from the pinned place. With these figures the
        // nose is at 180 + 124 / 2 = 242, the start height of a single bullet.
        plane->stopAllActions();
        plane->setContentSize({100, 124});
        plane->setPosition(270, 180);
    }

    // Bullets fired this frame: they still stand at their start height.
    template <class L>
    int firedNow(L& layer, float startY) {
        // The exact float comparison works because a bullet has not moved in the frame that fires
        // it. One frame later a single bullet is already 2500 / 60, about 41.7 points, higher, so
        // no bullet is counted twice.
        int n = 0;
        for (const auto& b : layer->bullets)
            if (b->getPositionY() == startY) ++n;
        return n;
    }

    // These references keep the layers alive for the whole test, apart from the scene's own hold
    // on them.
    engine::Ref<PlaneLayer> planeLayer;
    engine::Ref<BulletLayer> single;
    engine::Ref<MutiBullets> muti;
};

TEST_F(BulletTest, SingleShotFliesFromTheNoseOutOfTheWindowAt2500PointsPerSecond) {
    EXPECT_EQ(single->getChildrenCount(), 1u);
    EXPECT_EQ(single->getChildren()[0].get(), single->bulletBatch);
    single->AddBullet(0);
    ASSERT_EQ(single->bullets.size(), 1u);
    engine::Sprite* b = single->bullets.at(0);
    EXPECT_EQ(b->getParent(), single->bulletBatch);
    EXPECT_EQ(b->getSourceName(), "zidan1.png");
    EXPECT_EQ(b->getPosition(), engine::Vec2(270, 242));

    const float H = win().height;
    const float bh = b->getContentSize().height;
    // The flight ends with the bullet's centre half a bullet above the top edge, so the picture
    // has fully left the window when it is removed.
    const double endY = H + bh / 2;
    const double duration = (endY - 242) / 2500;  // 728 / 2500 = 0.2912 s with H 960 and a 20-point bullet
    // The literal figures hold only for this window and picture height. With other sizes the test
    // relies on the formulas alone.
    if (H == 960 && bh == 20) {
        EXPECT_DOUBLE_EQ(endY, 970);
        EXPECT_NEAR(duration, 0.2912, 1e-9);
    }
    // Six frames are 0.1 s, so the bullet has climbed 250 points to 492 and is still in flight.
    // The pointer b is not used after the flight ends, because the layer may then have dropped the
    // last reference.
    host.step(6);
    EXPECT_NEAR(b->getPositionY(), 242 + 2500.0 * 6 / 60, 1e-2);
    EXPECT_EQ(b->getPositionX(), 270);
    // The six frames stepped above are added back. A flight of 0.2912 s is 17.5 frames, so it ends
    // on frame 18, or 0.3 s, which is within the one frame allowed.
    const int frames = stepUntil([&] { return single->bullets.empty(); }, 120) + 6;
    EXPECT_NEAR(frames / 60.0, duration, 1.0 / 60);
    EXPECT_EQ(single->bulletBatch->getChildrenCount(), 0u);
}

// The two bullets start 46 points to either side of the plane's centre at 270 and 48 points above
// it. One call adds the pair, left bullet first.
TEST_F(BulletTest, DoubleShotLeavesBothSidesOfThePlaneAt2200PointsPerSecond) {
    muti->AddBullet(0);
    ASSERT_EQ(muti->bullets.size(), 2u);
    engine::Sprite* left = muti->bullets.at(0);
    engine::Sprite* right = muti->bullets.at(1);
    EXPECT_EQ(left->getSourceName(), "zidan2.png");
    EXPECT_EQ(left->getPosition(), engine::Vec2(224, 228));
    EXPECT_EQ(right->getPosition(), engine::Vec2(316, 228));
    EXPECT_EQ(left->getParent(), muti->bulletBatch);
    EXPECT_EQ(right->getParent(), muti->bulletBatch);

    const float H = win().height;
    const double duration = (H + left->getContentSize().height / 2 - 228) / 2200;  // 742 / 2200 ≈ 0.3373 s
    host.step(10);
    EXPECT_NEAR(left->getPositionY(), 228 + 2200.0 * 10 / 60, 1e-2);
    // Both bullets start in the same call with the same distance and time, so their heights must
    // agree exactly and no tolerance is needed.
    EXPECT_EQ(left->getPositionY(), right->getPositionY());
    EXPECT_EQ(right->getPositionX(), 316);
    const int frames = stepUntil([&] { return muti->bullets.empty(); }, 120) + 10;
    EXPECT_NEAR(frames / 60.0, duration, 1.0 / 60);
    EXPECT_EQ(muti->bulletBatch->getChildrenCount(), 0u);
}

// MoveTo holds the plane back at its upper bound, where the nose touches the top edge, so the
// bullet starts at the window's height. Its end point is still half a bullet higher, which keeps
// the flight upward and longer than zero.
TEST_F(BulletTest, BulletFromThePlaneAtTheTopBoundStillFliesUp) {
    planeLayer->MoveTo({270, 5000});
    single->AddBullet(0);
    // The reference keeps the bullet readable after the layer has let go of it at the end of its
    // flight.
    engine::Ref<engine::Sprite> b = single->bullets.at(0);
    EXPECT_EQ(b->getPositionY(), win().height);
    host.step(1);  // half a bullet at 2500 points/s: done within the frame
    EXPECT_EQ(b->getPositionY(), win().height + b->getContentSize().height / 2);
    EXPECT_TRUE(single->bullets.empty());
}

TEST_F(BulletTest, SingleShotFiresAfterTheDelayThenEveryFiveFramesWithALoopingSound) {
    // The shared SetUp turns effects off, so a test about sound has to turn them on before
    // StartShoot.
    GameData::Inst()->effectOn = true;
    single->StartShoot(0.1f);
    ASSERT_EQ(host.audio().played().size(), 1u);
    const auto& sound = host.audio().played()[0];
    EXPECT_EQ(sound.file, "sound/bullet.wav");
    EXPECT_TRUE(sound.loop);
    EXPECT_NE(sound.id, 0u);
    EXPECT_EQ(single->shootSoundId, sound.id);
    EXPECT_EQ(host.audio().loopingEffects(), std::set<unsigned>{sound.id});

    std::vector<int> fireFrames;
    for (int f = 1; f <= 40; ++f) {
        host.step(1);
        const int n = firedNow(single, 242);
        // Two bullets at the start height in one frame would mean that the timer ran twice or that
        // two timers are active.
        ASSERT_LE(n, 1) << "frame " << f;
        if (n) fireFrames.push_back(f);
    }
    // 0.1 s after the first frame's start of the count, then 0.08 s rounded up to whole frames.
    EXPECT_EQ(fireFrames, (std::vector<int>{7, 12, 17, 22, 27, 32, 37}));

    single->StopShoot();
    EXPECT_TRUE(host.audio().loopingEffects().empty());
    // A flight lasts about 18 frames, so the bullets fired at frames 27, 32 and 37 are still up at
    // frame 40. StopShoot ends the firing but leaves these to finish.
    const size_t inFlight = single->bullets.size();
    EXPECT_GT(inFlight, 0u);
    host.step(40);
    EXPECT_TRUE(single->bullets.empty());  // flights ended, nothing new fired

    // Off already: nothing to cancel, no sound to stop.
    host.audio().clearHistory();
    single->StopShoot();
    EXPECT_TRUE(host.audio().calls().empty());
}

// A second StartShoot leaves the running timer as it is but plays the sound again and stores the
// new id.
TEST_F(BulletTest, StartShootWhileFiringKeepsTheTimerAndReplacesTheSoundId) {
    GameData::Inst()->effectOn = true;
    single->StartShoot(0.1f);
    const unsigned first = single->shootSoundId;
    host.step(8);  // first bullet at frame 7
    // This is frame 8 and the next shot is due at frame 12. Three more frames must show nothing
    // and the fourth must show one bullet; a restarted timer with the 0.5 s delay would fire much
    // later.
    single->StartShoot(0.5f);
    EXPECT_NE(single->shootSoundId, first);
    EXPECT_EQ(host.audio().playCount("sound/bullet.wav"), 2u);
    // The new delay has no effect: the next bullet still comes 5 frames after the last.
    host.step(3);
    EXPECT_EQ(firedNow(single, 242), 0);
    host.step(1);
    EXPECT_EQ(firedNow(single, 242), 1);
    single->StopShoot();
    EXPECT_EQ(host.audio().loopingEffects(), std::set<unsigned>{first});
}

// StopShoot drops the timer with its progress. If the old count went on, the first shot here would
// come at frame 3, which is 17 - 14, and not at frame 7.
TEST_F(BulletTest, StopThenStartShootBeginsAFreshDelay) {
    single->StartShoot(0.1f);
    host.step(14);  // fired at 7 and 12; the next would come at 17
    single->StopShoot();
    single->StartShoot(0.1f);
    std::vector<int> fireFrames;
    for (int f = 1; f <= 20; ++f) {
        host.step(1);
        if (firedNow(single, 242)) fireFrames.push_back(f);
    }
    EXPECT_EQ(fireFrames, (std::vector<int>{7, 12, 17}));
    single->StopShoot();
}

// With effects off the bullets still fly on the same schedule, and neither StartShoot nor
// StopShoot makes an audio call.
TEST_F(BulletTest, NoSoundWhenEffectsAreOff) {
    single->StartShoot(0.1f);
    EXPECT_EQ(host.audio().playCount("sound/bullet.wav"), 0u);
    host.step(7);
    EXPECT_EQ(single->bullets.size(), 1u);
    single->StopShoot();
    EXPECT_TRUE(host.audio().calls().empty());
}

TEST_F(BulletTest, RemoveBulletTakesItOutOfBothAndItsFlightEndNeverComes) {
    single->RemoveBullet(nullptr);
    single->AddBullet(0);
    single->AddBullet(0);
    // Without this reference the removed bullet could be destroyed, and the checks and repeated
    // calls below would use a dangling pointer.
    engine::Ref<engine::Sprite> spent = single->bullets.at(0);
    single->RemoveBullet(spent);
    EXPECT_FALSE(single->bullets.contains(spent));
    EXPECT_EQ(spent->getParent(), nullptr);
    EXPECT_EQ(spent->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(single->bullets.size(), 1u);
    // A late or repeated call for the spent bullet changes nothing.
    single->bulletMoveFinished(spent);
    single->RemoveBullet(spent);
    EXPECT_EQ(single->bullets.size(), 1u);
    EXPECT_EQ(single->bulletBatch->getChildrenCount(), 1u);
    // The second bullet was not touched, so its own flight end must still remove it.
    host.step(40);
    EXPECT_TRUE(single->bullets.empty());

    muti->AddBullet(0);
    engine::Ref<engine::Sprite> left = muti->bullets.at(0);
    muti->RemoveBullet(nullptr);
    muti->RemoveBullet(left);
    muti->bulletMoveFinished(left);
    EXPECT_EQ(muti->bullets.size(), 1u);
    EXPECT_EQ(muti->bulletBatch->getChildrenCount(), 1u);
    EXPECT_EQ(left->getParent(), nullptr);
}

// Many at once, in any order, with repeats and strangers: as RemoveBullet one after the other.
TEST_F(BulletTest, RemoveBulletsLeavesWhatRemoveBulletOneByOneWould) {
    for (int i = 0; i < 5; ++i) single->AddBullet(0);
    muti->AddBullet(0);
    const size_t mutiFlying = muti->bullets.size();
    // The copies hold a reference to each bullet, so the raw pointers in the table stay valid
    // after the layer has removed them.
    std::vector<engine::Ref<engine::Sprite>> b;
    for (const auto& r : single->bullets) b.push_back(r);
    // The cases run one after the other on the same layer, so each starts from what the last one
    // left: five bullets become three, then one, and the last case changes nothing.
    const struct {
        const char* name;
        std::vector<engine::Sprite*> spent;
        std::vector<engine::Sprite*> left;
    } cases[] = {
        {"in the array's order", {b[1], b[3]}, {b[0], b[2], b[4]}},
        {"out of order, repeated, one not ours", {b[4], muti->bullets.at(0), b[0], b[4]}, {b[2]}},
        {"already gone", {b[1], b[0]}, {b[2]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ObjectArray<engine::Sprite> spent;
        for (engine::Sprite* s : c.spent) spent.pushBack(s);
        single->RemoveBullets(spent);
        ASSERT_EQ(single->bullets.size(), c.left.size());
        // Comparing index by index checks the order too: the survivors must keep their relative
        // order both in the array and among the batch node's children.
        for (size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(single->bullets.at(i), c.left[i]);
            EXPECT_EQ(single->bulletBatch->getChildren()[i].get(), c.left[i]);
        }
        EXPECT_EQ(single->bulletBatch->getChildrenCount(), c.left.size());
    }
    for (engine::Sprite* gone : {b[0].get(), b[1].get(), b[3].get(), b[4].get()}) {
        EXPECT_EQ(gone->getParent(), nullptr);
        EXPECT_EQ(gone->getNumberOfRunningActions(), 0u);
    }
    EXPECT_EQ(muti->bullets.size(), mutiFlying) << "the other stream's bullet is not this stream's to remove";
}

TEST_F(BulletTest, NoBulletWithoutAPlaneToAimFrom) {
    // AddBullet reads the plane through this shared pointer, so clearing it is enough to leave the
    // bullets without a start point, even though the layer is still in the scene.
    PlaneLayer::sharedPlane = nullptr;
    single->AddBullet(0);
    muti->AddBullet(0);
    EXPECT_TRUE(single->bullets.empty());
    EXPECT_TRUE(muti->bullets.empty());

    // The plane's picture is gone after its explosion while the layer lives on.
    PlaneLayer::sharedPlane = planeLayer.get();
    // Here the shared pointer is valid but the layer has no picture left, so AddBullet needs a
    // second check besides the one for the layer.
    planeLayer->removePlane(nullptr, planeLayer->getPlayerPlane());
    single->AddBullet(0);
    muti->AddBullet(0);
    EXPECT_TRUE(single->bullets.empty());
    EXPECT_TRUE(muti->bullets.empty());
    EXPECT_EQ(single->bulletBatch->getChildrenCount(), 0u);
}

// The first volley comes at frame 7 and the others every 4 frames, so the last of the 101 falls on
// frame 407. The loop runs to 600 to show that nothing follows it.
TEST_F(BulletTest, BurstIs101VolleysAndASecondStartDoesNotLengthenIt) {
    muti->StartShoot(0.1f);
    EXPECT_TRUE(host.audio().calls().empty());  // silent
    std::vector<int> volleys;
    for (int f = 1; f <= 600; ++f) {
        host.step(1);
        const int n = firedNow(muti, 228);
        ASSERT_TRUE(n == 0 || n == 2) << "frame " << f;
        if (n) volleys.push_back(f);
        // The second start neither moves the rhythm nor adds to the count; the even gaps and the
        // total below would both show it.
        if (f == 100) muti->StartShoot(0.1f);  // a second carrier caught mid-burst
    }
    ASSERT_EQ(volleys.size(), 101u);
    EXPECT_EQ(volleys.front(), 7);
    for (size_t i = 1; i < volleys.size(); ++i) EXPECT_EQ(volleys[i] - volleys[i - 1], 4) << i;
    EXPECT_GE(volleys.back() / 60.0, 6.1);
    // The timer must have removed itself after its last volley, or the next StartShoot would find
    // it still running and give no new burst.
    EXPECT_FALSE(muti->isScheduled(&MutiBullets::AddBullet));

    // Once it has ended, a new start gives a fresh burst; StopShoot cuts it short.
    muti->StopShoot();
    muti->StartShoot(0.1f);
    int fresh = 0;
    for (int f = 1; f <= 50; ++f) {
        host.step(1);
        // Each volley is two bullets, hence the division.
        fresh += firedNow(muti, 228) / 2;
    }
    EXPECT_EQ(fresh, 11);  // frames 7, 11, ..., 47
    muti->StopShoot();
    // Fifty frames are longer than both the gap between volleys and a flight, so an empty array
    // proves that the firing stopped.
    host.step(50);
    EXPECT_EQ(firedNow(muti, 228), 0);
    EXPECT_TRUE(muti->bullets.empty());
}

}  // namespace
