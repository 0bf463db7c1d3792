// Power-up carriers: the drop column, the dip-bounce-fall path, the looping animation, removal.
#include "battlefield/UFOLayer.h"

#include <cstdlib>
#include <set>

#include "battlefield/BattlefieldTestSupport.h"
#include "engine/Animation.h"
#include "engine/Random.h"

namespace {

using battlefield_test::BattlefieldTest;

// Follows power-up carriers of two kinds from the drop to their removal, either at the end of the
// fall or when caught. One flag selects the kind: drop adds a carrier and items returns the array
// that holds it, so the same steps can check both. Carriers move only as the host is stepped, at
// 60 frames a second. A carrier that leaves must go from its array and from the layer, and its
// actions must stop.
class UFOLayerTest : public BattlefieldTest {
protected:
    void SetUp() override {
        BattlefieldTest::SetUp();
        layer = UFOLayer::create();
        ASSERT_TRUE(layer);
        scene->addChild(layer);
    }
    void drop(bool bomb) {
        if (bomb)
            layer->AddBigBoomItem(0.1f);
        else
            layer->AddMutiBullets(0.1f);
    }
    // Returned by reference, so callers see carriers come and go as the layer changes the array.
    engine::ObjectArray<engine::Sprite>& items(bool bomb) {
        return bomb ? layer->bigBoomItems : layer->mutiBulletsItems;
    }
    engine::Ref<UFOLayer> layer;
};

TEST_F(UFOLayerTest, CarrierDipsBouncesAndFallsAcrossTheWindowIn3_8Seconds) {
    // The heights below are worked out for a window 960 points high, so any other size stops the
    // test here.
    ASSERT_EQ(win().height, 960.f);
    for (bool bomb : {false, true}) {
        // A frame of known size fixes the start: a carrier 80 high, centred at 1000, has its lower
        // edge at 960, the top of the window.
        fixtureFrame(bomb ? "san2.png" : "san1.png", 60, 80);
        drop(bomb);
        ASSERT_EQ(items(bomb).size(), 1u);
        // This reference keeps the sprite alive after the layer lets it go, so its last position
        // and parent can still be read.
        engine::Ref<engine::Sprite> c = items(bomb).at(0);
        EXPECT_EQ(c->getParent(), layer.get());
        EXPECT_EQ(c->getLocalZOrder(), 0);
        EXPECT_EQ(c->getPositionY(), 1000.f);
        const float x = c->getPositionX();
        // The dip takes 30 frames, 0.5 s, from 1000 to 850. The bounce then takes 18 frames, 0.3
        // s, back up to 950.
        host.step(30);
        EXPECT_NEAR(c->getPositionY(), 850, 1e-3);
        host.step(18);
        EXPECT_NEAR(c->getPositionY(), 950, 1e-3);
        host.step(90);
        // Half of the 3.0 s fall has passed: 950 - 500 = 450.
        EXPECT_NEAR(c->getPositionY(), 450, 1e-3);  // 1000 points in 3.0 s
        // About 90 more frames are due, for 228 in all or 3.8 s. The limit of 200 ends the wait if
        // the carrier is never removed.
        const int more = stepUntil([&] { return items(bomb).empty(); }, 200);
        EXPECT_NEAR((48 + 90 + more) / 60.0, 3.8, 1.0 / 60);
        EXPECT_EQ(c->getPositionY(), -50.f);
        EXPECT_EQ(c->getPositionX(), x);
        EXPECT_EQ(c->getParent(), nullptr);
        EXPECT_EQ(c->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(UFOLayerTest, ColumnComesFromTheFirstDraw) {
    fixtureFrame("san1.png", 60, 80);
    fixtureFrame("san2.png", 60, 80);
    engine::gameRandom().seed(11);
    int lo = 1000, hi = -1;
    for (int i = 0; i < 300; ++i) {
        drop(i % 2 == 1);
        // No frame is stepped in this loop, so nothing leaves the arrays and the last element is
        // the carrier just dropped.
        const engine::Sprite* c = items(i % 2 == 1).at(items(i % 2 == 1).size() - 1);
        lo = std::min(lo, int(c->getPositionX()));
        hi = std::max(hi, int(c->getPositionX()));
    }
    // The remainder runs from 0 to 479, so columns run from 30 to 509. That keeps a picture 60
    // wide inside the window.
    EXPECT_GE(lo, 30);
    EXPECT_LE(hi, 509);

    engine::gameRandom().seed(5);
    drop(false);
    // Seeding again replays the same sequence, so the number drawn here equals the one the drop
    // used. An extra draw before the column would break the match.
    engine::gameRandom().seed(5);
    const int x = engine::gameRandom().next() % (510 - 30) + 30;
    EXPECT_EQ(layer->mutiBulletsItems.at(layer->mutiBulletsItems.size() - 1)->getPositionX(), float(x));
}

TEST_F(UFOLayerTest, CarriersLoopTheirThreeFrames) {
    struct Kind {
        bool bomb;
        const char* frame;
        const char* cacheName;
        std::set<std::string> frames;
    };
    const Kind kinds[] = {{false, "san1.png", "ZidanAnimation", {"zd1.png", "zd2.png", "zd3.png"}},
                          {true, "san2.png", "AnheiAnimation", {"an1.png", "an2.png", "an3.png"}}};
    for (const Kind& k : kinds) {
        drop(k.bomb);
        engine::Sprite* c = items(k.bomb).at(0);
        EXPECT_EQ(c->getSourceName(), k.frame);
        engine::Animation* a = stage().getAnimationCache().getAnimation(k.cacheName);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->getFrames().size(), 3u);
        EXPECT_FLOAT_EQ(a->getDelayPerUnit(), 0.1f);
        EXPECT_EQ(a->getLoops(), 0xFFFFFFFFu);
        std::set<std::string> shown;
        // One cycle of three 0.1 s frames lasts 0.3 s, so 60 frames cover more than three cycles
        // and the set must hold exactly the three names.
        for (int i = 0; i < 60; ++i) {
            host.step(1);
            shown.insert(c->getFrameName());
        }
        EXPECT_EQ(shown, k.frames);
        // Rebuilt at every drop.
        drop(k.bomb);
        EXPECT_NE(stage().getAnimationCache().getAnimation(k.cacheName), a);
    }
}

TEST_F(UFOLayerTest, CaughtCarrierIsGoneAndItsFallEndNeverComes) {
    // Two carriers of one kind are dropped so that one stays behind to show that removing the
    // other leaves it alone.
    drop(false);
    drop(false);
    drop(true);
    engine::Ref<engine::Sprite> caught = layer->mutiBulletsItems.at(0);
    engine::Ref<engine::Sprite> bomb = layer->bigBoomItems.at(0);
    layer->RemoveMutiBullets(caught);
    layer->RemoveBigBoomItem(bomb);
    EXPECT_FALSE(layer->mutiBulletsItems.contains(caught));
    EXPECT_EQ(caught->getParent(), nullptr);
    EXPECT_EQ(caught->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(layer->bigBoomItems.empty());
    EXPECT_EQ(layer->getChildrenCount(), 1u);

    // Repeated, late or cross-kind calls change nothing.
    layer->RemoveMutiBullets(caught);
    layer->mutiBulletsMoveFinished(caught);
    // The carrier passed here is of the other kind, so the bomb handler must leave it on the
    // layer.
    layer->bigBoomItemMoveFinished(layer->mutiBulletsItems.at(0));
    layer->RemoveBigBoomItem(nullptr);
    layer->RemoveMutiBullets(nullptr);
    EXPECT_EQ(layer->mutiBulletsItems.size(), 1u);
    EXPECT_EQ(layer->getChildrenCount(), 1u);
    // 240 frames are 4.0 s, longer than the 3.8 s path, so the remaining carrier finishes its fall
    // and leaves by itself.
    host.step(240);
    EXPECT_TRUE(layer->mutiBulletsItems.empty());
    EXPECT_EQ(layer->getChildrenCount(), 0u);
}

}  // namespace
