// The scrolling starfield: set-up, the per-step pace and the wrap-around.
#include "battlefield/GameScene.h"

#include "battlefield/BattlefieldTestSupport.h"

namespace {

using battlefield_test::BattlefieldTest;

// Checks how two background copies and two star copies scroll down and take turns at the top. The
// fixture puts a new layer into the base class's scene, so stepping the host drives its timer.
// Some tests go through that timer, while others call the move methods directly to trace exact
// positions. The pace comes from the scrollStep in the shared GameData, which multiplies each
// picture's own speed.
class GameSceneTest : public BattlefieldTest {
protected:
    void SetUp() override {
        BattlefieldTest::SetUp();
        layer = GameScene::create();
        ASSERT_TRUE(layer);
        scene->addChild(layer);
    }
    engine::Ref<GameScene> layer;
};

TEST_F(GameSceneTest, BuildsTwoStackedCopiesOfEachPicture) {
    ASSERT_EQ(layer->getChildrenCount(), 4u);
    // Background first, stars after it: the stars draw over the background.
    EXPECT_EQ(layer->getChildren()[0].get(), layer->bg1);
    EXPECT_EQ(layer->getChildren()[1].get(), layer->bg2);
    EXPECT_EQ(layer->getChildren()[2].get(), layer->star1);
    EXPECT_EQ(layer->getChildren()[3].get(), layer->star2);
    EXPECT_EQ(layer->bg1->getSourceName(), "bg1.png");
    EXPECT_EQ(layer->bg2->getSourceName(), "bg2.png");
    EXPECT_EQ(layer->star1->getSourceName(), "star1.png");
    EXPECT_EQ(layer->star2->getSourceName(), "star1.png");

    ASSERT_EQ(layer->bgArray.size(), 2u);
    EXPECT_EQ(layer->bgArray.at(0), layer->bg1);
    EXPECT_EQ(layer->bgArray.at(1), layer->bg2);
    ASSERT_EQ(layer->starArray.size(), 2u);
    EXPECT_EQ(layer->starArray.at(0), layer->star1);
    EXPECT_EQ(layer->starArray.at(1), layer->star2);

    // The height is read from the loaded picture, so the checks below hold for whatever size it
    // has.
    const float h = layer->bg1->getContentSize().height;
    EXPECT_GT(h, 0.f);
    EXPECT_EQ(layer->bgHeight, h);
    EXPECT_EQ(layer->bgSpeed, -1.0f);
    EXPECT_EQ(layer->starSpeed, -2.0f);
    // With the anchor in the corner, a copy's y is its lower edge and y plus the height its upper
    // edge, which the wrap arithmetic relies on.
    for (engine::Sprite* s : {layer->bg1, layer->bg2, layer->star1, layer->star2})
        EXPECT_EQ(s->getAnchorPoint(), engine::Vec2(0, 0));
    EXPECT_EQ(layer->bg1->getPosition(), engine::Vec2(0, 0));
    EXPECT_EQ(layer->star1->getPosition(), engine::Vec2(0, 0));
    // The upper copy starts 2 points lower than a full height, so the pictures overlap and no seam
    // shows.
    EXPECT_EQ(layer->bg2->getPosition(), engine::Vec2(0, h - 2));
    EXPECT_EQ(layer->star2->getPosition(), engine::Vec2(0, h - 2));
}

TEST_F(GameSceneTest, ScrollsOncePerFrameAtTheScrollStepPace) {
    const float star2y = layer->star2->getPositionY();
    // The first frame only starts the 0.01 s timer; then it runs once a frame.
    host.step(11);
    // Ten moves follow the starting frame: 10 x -1 for the background and 10 x -2 for the stars,
    // at scroll step 1.
    EXPECT_EQ(layer->bg1->getPositionY(), -10.f);
    EXPECT_EQ(layer->star1->getPositionY(), -20.f);
    EXPECT_EQ(layer->star2->getPositionY(), star2y - 20.f);
    EXPECT_EQ(layer->bg1->getPositionX(), 0.f);

    // The new pace counts from the next move, without a restart: two frames add 2 x -1 x 3 = -6 to
    // the background and 2 x -2 x 3 = -12 to the stars.
    GameData::Inst()->scrollStep = 3;
    host.step(2);
    EXPECT_EQ(layer->bg1->getPositionY(), -16.f);
    EXPECT_EQ(layer->star1->getPositionY(), -32.f);

    stage().pause();
    host.step(5);
    EXPECT_EQ(layer->bg1->getPositionY(), -16.f);
    stage().resume();
}

TEST_F(GameSceneTest, CopiesWrapAlternatingTwoPointsOfOverlapAndNone) {
    // A fixed height replaces the picture's own, so the positions below can be written as plain
    // numbers.
    layer->bgHeight = 960;
    layer->bg1->setPositionY(0);
    layer->bg2->setPositionY(958);
    // Direct calls leave the timer out, so one call is exactly one step of 1 point.
    for (int i = 0; i < 960; ++i) layer->backgroundMove(0);
    EXPECT_EQ(layer->bg1->getPositionY(), -960.f);  // exactly at -bgHeight: no wrap yet
    layer->backgroundMove(0);                       // step 961
    // The step gives -961, and the wrap adds 2 x 960 - 2 = 1918. The other copy is at 958 - 961 =
    // -3, so its upper edge is at 957 too.
    EXPECT_EQ(layer->bg1->getPositionY(), 957.f);
    EXPECT_EQ(layer->bg2->getPositionY(), -3.f);  // touching, no overlap
    // These 958 calls bring the second copy from -3 to -961, which wraps to 957. The first drops
    // from 957 to -1, with its upper edge at 959.
    for (int i = 961; i < 1919; ++i) layer->backgroundMove(0);
    EXPECT_EQ(layer->bg2->getPositionY(), 957.f);  // step 1919
    EXPECT_EQ(layer->bg1->getPositionY(), -1.f);   // 2 points of overlap again
}

TEST_F(GameSceneTest, WrapAddsTwiceTheHeightLessTwoAtEveryPace) {
    struct Case {
        bool star;
        float y;
        float factor;
        float expected;
    };
    const Case cases[] = {
        {false, -959, 1, -960},  // reaches -bgHeight exactly: stays
        {false, -960, 1, 957},   // first step below wraps
        {false, -955, 11, 952},  // -966 + 1918, however far below
        {true, -959, 1, 957},    // stars move 2 per step: -961 wraps
        {true, -940, 11, -962 + 1918}, {true, 100, 1, 98},
    };
    layer->bgHeight = 960;
    // Every case sets its own start position, so no result depends on the case before it.
    for (const Case& c : cases) {
        engine::Sprite* node = c.star ? layer->star1 : layer->bg1;
        node->setPosition(0, c.y);
        if (c.star)
            layer->movingBackgroundStar(node, c.factor);
        else
            layer->movingBackground(node, c.factor);
        EXPECT_EQ(node->getPositionY(), c.expected) << (c.star ? "star" : "bg") << " from " << c.y << " x" << c.factor;
        EXPECT_EQ(node->getPositionX(), 0.f);
    }
    // Anything that is not a node is ignored.
    engine::Ref<engine::Object> plain(new engine::Object());
    // No check follows because returning normally is the expected result.
    layer->movingBackground(plain.get(), 1);
}

}  // namespace
