// The bomb stock: the button and count label by stock, the bomb paying every enemy entry, and the
// cases where a bomb does nothing.
#include <gtest/gtest.h>

#include <array>

#include <string>

#include "BattleTestSupport.h"

using battletest::Battle;
using battletest::exploding;
using battletest::hudNumber;

namespace {

// Call this only once a Battle exists: its constructor loads shoot.plist into the stage's frame
// cache, which is where a sprite frame name is looked up.
engine::Size boomSize() { return engine::Sprite::createWithSpriteFrameName("boom.png")->getContentSize(); }

// One stock and what the battle should show for it. Button and label are separate because they
// follow different ranges: the button needs a stock of at least 1, the count shows from 2 to
// 10000.
struct StockCase {
    int stock;  // reached one step at a time from 0
    bool button;
    const char* label;  // nullptr: none
};

class BattleBombStock : public ::testing::TestWithParam<StockCase> {};

// Checks each child both by its tag and through the battle's own pointer, so a child removed while
// its pointer stays set, or the reverse, fails here.
TEST_P(BattleBombStock, ButtonAndLabelFollowTheStock) {
    const StockCase& c = GetParam();
    Battle<MainScene> b;
    b.freeze();
    // The stock passes 1 on its way, as catching carriers and firing bombs make it.
    std::vector<int> path = {1};
    // The path for stock 0 is 1, 0, so the button has to be taken away again rather than never
    // made. Stock 10001 walks 1, 2, 10001, so a label already put up at 2 has to go.
    if (c.stock == 0) path.push_back(0);
    if (c.stock >= 2) path.push_back(2);
    if (c.stock > 2) path.push_back(c.stock);
    for (int n : path) b.battle->updateBigBoomItem(n);
    b.battle->bigBoomCount = c.stock;

    engine::Node* menu = b.battle->getChildByTag(BattleLayer::kBigBoomMenuTag);
    auto* label = dynamic_cast<engine::TextLabel*>(b.battle->getChildByTag(BattleLayer::kBigBoomCountTag));
    EXPECT_EQ(menu != nullptr, c.button);
    // With no button both sides must be null, which catches a pointer left behind after the menu
    // is removed.
    EXPECT_EQ(b.battle->bigBoomMenu, menu);
    EXPECT_EQ(b.battle->bigBoomCountLabel, label);
    const engine::Size s = boomSize();
    if (c.button) {
        auto* m = dynamic_cast<engine::Menu*>(menu);
        ASSERT_NE(m, nullptr);
        // Stops the test before the indexing below if the menu holds no item.
        ASSERT_EQ(m->getItems().size(), 1u);
        EXPECT_EQ(m->getItems()[0]->getPosition(), engine::Vec2(s.width / 2 + 10, s.height / 2 + 10));
        EXPECT_EQ(m->getItems()[0]->getNormalImageName(), "boom.png");
    }
    if (c.label) {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), c.label);
        EXPECT_EQ(label->getPosition(), engine::Vec2(s.width + 15, s.height / 2 + 5));
        EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0, 0.5f));
        EXPECT_EQ(label->getColor(), BattleLayer::kBombCountColor);
        EXPECT_EQ(label->getChildrenCount(), 4u) << "a dark rim under the count";
        EXPECT_EQ(label->getFontSize(), 24);
    } else {
        EXPECT_EQ(label, nullptr);
    }
}

// The values sit on the edges of the two ranges: 0 and 1 for the button, 1 and 2 for the label's
// start, 10000 and 10001 for its end. The stock makes the test's name, so no stock may appear
// twice.
INSTANTIATE_TEST_SUITE_P(Stocks, BattleBombStock,
                         ::testing::Values(StockCase{0, false, nullptr}, StockCase{1, true, nullptr},
                                           StockCase{2, true, "2"}, StockCase{10000, true, "10000"},
                                           StockCase{10001, true, nullptr}),
                         [](const auto& info) { return "Stock" + std::to_string(info.param.stock); });

// Walks down across each edge by firing: 10001 to 10000 brings the label back, 2 to 1 drops it,
// and 1 to 0 drops the button. The callback has to refresh both by itself, since the test calls no
// update after a shot.
TEST(BattleBomb, FiringDownTheStock) {
    Battle<MainScene> b;
    b.freeze();
    b.battle->bigBoomCount = 1;
    b.battle->updateBigBoomItem(1);
    b.battle->bigBoomCount = 10001;
    b.battle->updateBigBoomItem(10001);
    b.battle->menuBigBoomCallback(nullptr);
    EXPECT_EQ(b.battle->bigBoomCount, 10000);
    ASSERT_NE(b.battle->bigBoomCountLabel, nullptr);
    EXPECT_EQ(b.battle->bigBoomCountLabel->getString(), "10000");

    b.battle->bigBoomCount = 2;
    b.battle->updateBigBoomItem(2);
    b.battle->menuBigBoomCallback(nullptr);
    EXPECT_EQ(b.battle->getChildByTag(BattleLayer::kBigBoomCountTag), nullptr) << "the label goes at 1";
    EXPECT_NE(b.battle->getChildByTag(BattleLayer::kBigBoomMenuTag), nullptr) << "the button stays";

    b.battle->menuBigBoomCallback(nullptr);
    EXPECT_EQ(b.battle->bigBoomCount, 0);
    EXPECT_EQ(b.battle->getChildByTag(BattleLayer::kBigBoomMenuTag), nullptr);
    EXPECT_EQ(b.battle->bigBoomMenu, nullptr);

    b.battle->menuBigBoomCallback(nullptr);
    EXPECT_EQ(b.battle->bigBoomCount, 0) << "an empty stock fires nothing";
    // A stock below zero counts as empty, so no button comes back.
    b.battle->updateBigBoomItem(-1);
    EXPECT_EQ(b.battle->getChildByTag(BattleLayer::kBigBoomMenuTag), nullptr);
}

TEST(BattleBomb, PaysForTheEnemiesItExplodesAndNeverForAWreck) {
    Battle<MainScene> b;
    b.freeze();
    Enemy* a = b.addEnemy(1, {100, 700});
    Enemy* c = b.addEnemy(1, {200, 700});
    // Only a negative life makes addEnemy use the kind's own, so this 0 is kept as given.
    Enemy* wreck = b.addEnemy(1, {300, 700}, 0);  // already destroyed by a bullet, still exploding
    Enemy* big = b.addEnemy(3, {400, 500});
    b.battle->bigBoomCount = 1;
    b.battle->updateBigBoomItem(1);

    // The stock is raised to 2 so that one bomb is left for the second shot below.
    b.battle->bigBoomCount = 2;
    b.battle->updateBigBoomItem(2);

    b.battle->menuBigBoomCallback(nullptr);
    EXPECT_EQ(b.battle->score, 14) << "2 + 2 + 10: the wreck already paid";
    EXPECT_EQ(hudNumber(b.battle->controlLayer), "14");
    EXPECT_TRUE(exploding(a));
    EXPECT_TRUE(exploding(c));
    EXPECT_TRUE(exploding(big));
    EXPECT_FALSE(exploding(wreck)) << "life 0: not exploded again";
    // The index is the enemy's kind: two of kind 1, one of kind 3, and slot 0 stays unused.
    EXPECT_EQ(b.battle->session().outcome().kills, (std::array<int32_t, 4>{0, 2, 0, 1})) << "the wreck is no kill of the bomb";
    EXPECT_EQ(b.battle->session().outcome().bombsUsed, 1);

    // A second bomb while they all still explode pays nothing and restarts nothing.
    b.host.step(3);
    // Counted right before the second shot with no step in between, so a difference could only
    // come from that bomb.
    const size_t stars = b.enemies()->stars.size();
    b.battle->menuBigBoomCallback(nullptr);
    EXPECT_EQ(b.battle->score, 14);
    EXPECT_EQ(b.enemies()->stars.size(), stars);
    EXPECT_EQ(b.battle->bigBoomCount, 0);
    EXPECT_EQ(b.battle->getChildByTag(BattleLayer::kBigBoomMenuTag), nullptr);
    EXPECT_EQ(b.battle->session().outcome().kills, (std::array<int32_t, 4>{0, 2, 0, 1}));
    EXPECT_EQ(b.battle->session().outcome().bombsUsed, 2) << "a bomb on wrecks alone is still a bomb used";
}

TEST(BattleBomb, FlashesTheScreenBriefly) {
    Battle<MainScene> b;
    b.freeze();
    b.battle->bigBoomCount = 1;
    b.battle->updateBigBoomItem(1);
    b.battle->menuBigBoomCallback(nullptr);
    auto* flash = b.battle->getChildByTag(BattleLayer::kBombFlashTag);
    ASSERT_NE(flash, nullptr);
    EXPECT_GT(flash->getLocalZOrder(), 0) << "over the battlefield";
    EXPECT_LT(flash->getLocalZOrder(), b.battle->controlLayer->getLocalZOrder()) << "under the HUD";
    // The flash is held by a plain pointer, so it must outlast these 10 steps to be read below; it
    // has to be gone by step 25.
    b.host.step(10);
    EXPECT_LT(flash->getOpacity(), 255);
    b.host.step(15);
    EXPECT_EQ(b.battle->getChildByTag(BattleLayer::kBombFlashTag), nullptr);
}

TEST(BattleBomb, StillPaysAfterThePlaneIsGone) {
    Battle<MainScene> b;
    b.freeze();
    // Only the flag is cleared, so the plane's own destruction plays no part in the score.
    b.battle->planeLayer->isAlive = false;
    b.addEnemy(3, {400, 500});
    b.battle->bigBoomCount = 1;
    b.battle->updateBigBoomItem(1);
    b.battle->menuBigBoomCallback(nullptr);
    EXPECT_EQ(b.battle->score, 10);
}

TEST(BattleBomb, TheButtonFiresByTapButNotWhilePaused) {
    Battle<MainScene> b;
    b.freeze();
    b.addEnemy(1, {100, 700});
    b.battle->bigBoomCount = 1;
    b.battle->updateBigBoomItem(1);
    b.battle->bigBoomCount = 2;
    b.battle->updateBigBoomItem(2);
    const engine::Size s = boomSize();
    // The centre of the button's item, the same position the stock test expects.
    const engine::Vec2 button{s.width / 2 + 10, s.height / 2 + 10};

    b.host.stage().pause();
    b.host.tap(button);
    EXPECT_EQ(b.battle->bigBoomCount, 2);
    EXPECT_EQ(b.battle->score, 0);
    b.host.stage().resume();

    // The same tap now fires, which shows that the earlier one hit the button and was held back by
    // the pause alone.
    b.host.tap(button);
    EXPECT_EQ(b.battle->bigBoomCount, 1);
    EXPECT_EQ(b.battle->score, 2);
}

}  // namespace
