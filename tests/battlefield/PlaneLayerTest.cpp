// The player plane: entry, steering bounds, hit rectangle, explosion and self-removal, jump words.
#include "battlefield/PlaneLayer.h"

#include <cmath>

#include "battlefield/BattlefieldTestSupport.h"
#include "engine/Animation.h"
#include "engine/Log.h"

namespace {

using battlefield_test::BattlefieldTest;

class PlaneLayerTest : public BattlefieldTest {
protected:
    void SetUp() override {
        BattlefieldTest::SetUp();
        layer = PlaneLayer::create();
        ASSERT_TRUE(layer);
        scene->addChild(layer);
        plane = layer->getPlayerPlane();
        ASSERT_NE(plane, nullptr);
    }
    // A resting plane of the given size (its running entry and flight would reset the size).
    void restPlane(float w, float h, engine::Vec2 at) {
        plane->stopAllActions();
        plane->setContentSize({w, h});
        plane->setPosition(at);
    }
    engine::Ref<PlaneLayer> layer;
    engine::Sprite* plane = nullptr;
};

TEST_F(PlaneLayerTest, CreationSetsUpThePlaneAndPointsSharedPlaneAtTheNewLayer) {
    EXPECT_EQ(PlaneLayer::sharedPlane, layer.get());
    EXPECT_TRUE(layer->isAlive);
    EXPECT_EQ(layer->getChildByTag(1), plane);
    EXPECT_EQ(plane->getLocalZOrder(), 1);
    EXPECT_EQ(plane->getSourceName(), "plane1.png");
    const engine::Size s = plane->getContentSize();
    EXPECT_GT(s.width, 60.f);
    EXPECT_GT(s.height, 70.f);
    EXPECT_EQ(plane->getPosition(), engine::Vec2(win().width / 2, s.height / 2));

    // Entry: up to the centre in 1 s, then 300 points back down by 1.8 s.
    host.step(60);
    EXPECT_NEAR(plane->getPositionY(), win().height / 2, 1e-3);
    host.step(48);
    EXPECT_NEAR(plane->getPositionY(), win().height / 2 - 300, 1e-3);
    EXPECT_EQ(plane->getPositionX(), win().width / 2);
    EXPECT_TRUE(plane->isVisible());  // the blink has ended and restored it

    // The flight animation keeps cycling the two plane frames.
    std::set<std::string> shown;
    for (int i = 0; i < 12; ++i) {
        host.step(1);
        shown.insert(plane->getFrameName());
    }
    EXPECT_EQ(shown, (std::set<std::string>{"plane1.png", "plane2.png"}));

    // A new battle's plane repoints sharedPlane; destroying the layer it names clears it.
    {
        engine::Ref<PlaneLayer> next = PlaneLayer::create();
        EXPECT_EQ(PlaneLayer::sharedPlane, next.get());
    }
    EXPECT_EQ(PlaneLayer::sharedPlane, nullptr);
}

TEST_F(PlaneLayerTest, FlightAnimationShowsTheSecondFrameAfterATenthOfASecond) {
    // At 2, 9 and 15 frames: first, second, first again.
    host.step(2);
    EXPECT_EQ(plane->getFrameName(), "plane1.png");
    host.step(7);
    EXPECT_EQ(plane->getFrameName(), "plane2.png");
    host.step(6);
    EXPECT_EQ(plane->getFrameName(), "plane1.png");
}

TEST_F(PlaneLayerTest, HitRectangleIsInsetFromThePicture) {
    restPlane(100, 124, {270, 180});
    const engine::Rect r = layer->getBoundingBox();
    EXPECT_EQ(r.origin, engine::Vec2(250, 188));
    EXPECT_EQ(r.size, engine::Size(40, 54));
    // Its top edge is the top of the picture.
    EXPECT_EQ(r.getMaxY(), 180.f + 62.f);
}

TEST_F(PlaneLayerTest, MoveToKeepsTheWholePictureInsideTheWindow) {
    const float W = win().width, H = win().height;
    struct Case {
        engine::Vec2 wanted, expected;
    };
    const Case cases[] = {
        {{10, 500}, {50, 500}},
        {{W + 50, 500}, {W - 50, 500}},
        {{270, 10}, {270, 62}},
        {{270, H + 5}, {270, H - 62}},
        {{-400, -400}, {50, 62}},
        {{50, 62}, {50, 62}},  // exactly on the bounds: unchanged
        {{W - 50, H - 62}, {W - 50, H - 62}},
        {{300, 400}, {300, 400}},
    };
    restPlane(100, 124, {270, 180});
    for (const Case& c : cases) {
        layer->MoveTo(c.wanted);
        EXPECT_EQ(plane->getPosition(), c.expected) << c.wanted.x << "," << c.wanted.y;
    }
}

TEST_F(PlaneLayerTest, MoveToDoesNothingWhilePausedOrDestroyed) {
    restPlane(100, 124, {270, 180});
    stage().pause();
    layer->MoveTo({300, 400});
    EXPECT_EQ(plane->getPosition(), engine::Vec2(270, 180));
    stage().resume();

    layer->isAlive = false;
    layer->MoveTo({300, 400});
    EXPECT_EQ(plane->getPosition(), engine::Vec2(270, 180));

    layer->isAlive = true;
    layer->MoveTo({300, 400});
    EXPECT_EQ(plane->getPosition(), engine::Vec2(300, 400));
}

TEST_F(PlaneLayerTest, ExplosionPlaysThenTheLayerLeavesTheScene) {
    layer->PlayerBlowup(layer->getPlayerPlane());
    engine::Animation* a = stage().getAnimationCache().getAnimation("PlaneBlowup");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->getFrames().size(), 4u);
    EXPECT_EQ(a->getFrames()[0]->getName(), "pb1.png");
    EXPECT_EQ(a->getFrames()[3]->getName(), "pb4.png");
    EXPECT_FLOAT_EQ(a->getDelayPerUnit(), 0.2f);
    EXPECT_EQ(a->getLoops(), 1u);

    // The explosion does not touch the alive flag; the battle scene does that.
    EXPECT_TRUE(layer->isAlive);
    // Every frame of the explosion shows: no flight frame or blink comes between them.
    for (int frame = 1; frame <= 47; ++frame) {
        host.step(1);
        ASSERT_EQ(plane->getFrameName().rfind("pb", 0), 0u) << plane->getFrameName() << " at frame " << frame;
        ASSERT_TRUE(plane->isVisible()) << "frame " << frame;
    }
    EXPECT_EQ(layer->getParent(), scene.get());
    EXPECT_EQ(layer->getChildByTag(1), plane);
    host.step(1);  // 0.8 s
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_EQ(layer->getChildByTag(1), nullptr);
    EXPECT_EQ(layer->getPlayerPlane(), nullptr);
    // The battle keeps the layer and keeps reading it.
    EXPECT_TRUE(layer->isAlive);
    host.step(60);
}

TEST_F(PlaneLayerTest, ASecondExplosionOfTheSamePlaneRemovesTheLayerOnce) {
    // Both plane checks of one frame may explode the plane.
    layer->PlayerBlowup(plane);
    host.step(10);
    layer->PlayerBlowup(plane);
    host.step(38);
    EXPECT_EQ(layer->getParent(), nullptr);
    // The second explosion went with the sprite's clean-up: nothing more comes.
    host.step(60);
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(PlaneLayerTest, RemovePlaneWithoutParentOrDataIsSafe) {
    engine::Ref<PlaneLayer> loose = PlaneLayer::create();
    engine::Log::clear();
    loose->removePlane(nullptr, nullptr);
    loose->removePlane(nullptr, loose->getPlayerPlane());
    EXPECT_EQ(loose->getChildByTag(1), nullptr);
    EXPECT_TRUE(engine::Log::all().empty());

    // A sprite that is not (or no longer) on the layer is left alone.
    engine::Ref<engine::Sprite> stranger = fixtureSprite(10, 10);
    layer->removePlane(nullptr, stranger.get());
    EXPECT_EQ(layer->getChildByTag(1), plane);
    EXPECT_EQ(layer->getParent(), nullptr);
}

TEST_F(PlaneLayerTest, CarrierWordsStayWholeOnScreenNearEveryEdge) {
    const engine::Size win = stage().getWinSize();
    const engine::Vec2 spots[] = {{5, 300}, {win.width - 3, 300}, {270, win.height - 10}, {2, win.height}, {270, 4}};
    for (const engine::Vec2& at : spots) {
        layer->addJumpWord1(at);
        layer->addJumpWord2(at);
    }
    for (int frame = 0; frame < 30; ++frame) {
        for (const auto& c : layer->getChildren()) {
            if (c.get() == plane) continue;
            const engine::Rect r = c->getBoundingBox();
            ASSERT_TRUE(r.getMinX() >= 0 && r.getMaxX() <= win.width && r.getMinY() >= 0 && r.getMaxY() <= win.height)
                << "frame " << frame << " at " << r.origin.x << "," << r.origin.y;
        }
        host.step(1);
    }
}

TEST_F(PlaneLayerTest, WeaponWordRisesAndFadesBombWordVanishesAtOnce) {
    const size_t before = layer->getChildrenCount();
    layer->addJumpWord1({200, 300});
    layer->addJumpWord2({400, 300});
    ASSERT_EQ(layer->getChildrenCount(), before + 2);
    engine::Node* word1 = nullptr;
    engine::Node* word2 = nullptr;
    for (const auto& c : layer->getChildren()) {
        auto* s = dynamic_cast<engine::Sprite*>(c.get());
        if (s && s->getSourceName() == "word_wuqi.png") word1 = s;
        if (s && s->getSourceName() == "word_anhei.png") word2 = s;
    }
    ASSERT_NE(word1, nullptr);
    ASSERT_NE(word2, nullptr);
    // Below the plane.
    EXPECT_EQ(word1->getLocalZOrder(), 0);
    EXPECT_EQ(layer->getChildren().back().get(), plane);

    engine::Ref<engine::Node> keep2(word2);
    host.step(15);
    EXPECT_NEAR(word2->getPositionY(), 350, 1e-3);
    host.step(14);
    EXPECT_EQ(layer->getChildrenCount(), before + 2);
    EXPECT_EQ(word2->getOpacity(), 255);
    host.step(1);  // 0.5 s: the bomb word is gone without fading, 100 points up
    EXPECT_EQ(layer->getChildrenCount(), before + 1);
    EXPECT_EQ(word2->getParent(), nullptr);
    EXPECT_NEAR(word2->getPositionY(), 400, 1e-3);
    EXPECT_EQ(word2->getPositionX(), 400);
    EXPECT_NEAR(word1->getPositionY(), 366, 1e-3);
    EXPECT_EQ(word1->getOpacity(), 255);
    host.step(15);
    EXPECT_NEAR(word1->getOpacity(), 128, 5);
    EXPECT_NEAR(word1->getPositionY(), 366, 1e-3);
    host.step(15);  // 1.0 s
    EXPECT_EQ(layer->getChildrenCount(), before);
}

}  // namespace
