// The results panel over a headless stage with the real resources and a record file of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/WelcomeLayer.h"
#include "battle/BattleLayer.h"
#include "battle/BattleSession.h"
#include "battle/MainScene.h"
#include "battle/Replay.h"
#include "battlefield/GameData.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Touch.h"
#include "overlays/GameoverLayer.h"
#include "platform/headless/HeadlessHost.h"
#include "store/DBUtil.h"
#include "store/UserVO.h"
#include "support/GameTestSupport.h"

namespace {

using platform::headless::HeadlessHost;

template <class T>
std::vector<T*> childrenOf(engine::Node* node) {
    std::vector<T*> out;
    for (const auto& c : node->getChildren())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

class GameoverLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameData* d = GameData::Inst();
        d->gameMode = 0;
        d->bestScore = 0;
        d->bestKm = 0;
        d->effectOn = false;
        d->bgMusicOn = false;
        d->recordUnread = false;
        DBUtil::closeDB();
        logStart = engine::Log::all().size();
        W = host.stage().getWinSize().width;
        H = host.stage().getWinSize().height;
    }
    void TearDown() override { DBUtil::closeDB(); }

    // A record as the main menu leaves it, then the given values on disk.
    void makeRecord(int lastscore, int bestscore, int lastkm, int bestkm) {
        DBUtil::initDB(userInfoPath().c_str());
        DBUtil::createTable(kCreateUserInfo, kUserInfoTable);
        DBUtil::insertData(kInsertFirstRow);
        DBUtil::updateData("update userInfo set lastscore=" + std::to_string(lastscore) +
                           ",bestscore=" + std::to_string(bestscore) + ",lastkm=" + std::to_string(lastkm) +
                           ",bestkm=" + std::to_string(bestkm) + ";");
        DBUtil::closeDB();
    }
    UserVO readRecord() {
        UserVO user;
        DBUtil::initDB(userInfoPath().c_str());
        DBUtil::getDataInfo(kSelectUserInfo, &user);
        DBUtil::closeDB();
        return user;
    }
    // A battle of the current mode ending with `value`: the session's keeping of the result, then
    // the panel over a plain scene, one frame run.
    GameoverLayer* show(int value) {
        scene = engine::Scene::create();
        auto panel = GameoverLayer::create(kept(value));
        if (!panel) return nullptr;
        scene->addChild(panel);
        host.stage().runWithScene(scene);
        host.step(1);
        return panel.get();
    }
    static BattleOutcome kept(int value) {
        BattleOutcome o;
        o.mode = GameData::Inst()->gameMode;
        o.result = value;
        BattleSession::keepResult(o);
        return o;
    }
    int logged(const std::string& needle) const {
        const auto& all = engine::Log::all();
        return int(std::count_if(all.begin() + long(logStart), all.end(),
                                 [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
    }

    HeadlessHost host{{ZORVANE_RESOURCES, ""}};
    engine::Ref<engine::Scene> scene;
    size_t logStart = 0;
    float W = 0, H = 0;
};

// Which statement ran shows on disk: the sentinel values on the other columns stay when they should.
// The best that decides is the one on disk, read in the transaction that stores the result, whatever
// the menu read before the battle (another copy of the game may have raised or set it since).
TEST_F(GameoverLayerTest, RecordsTheResultAgainstTheStoredBest) {
    struct Case {
        const char* what;
        int mode, menuBest, value;
        int wantBest;  // in GameData and on the best digits
        int wantLit;
        bool wantNewBest;
        UserVO wantDisk;
    };
    auto row = [](int ls, int bs, int lk, int bk) {
        UserVO u;
        u.lastscore = ls;
        u.bestscore = bs;
        u.lastkm = lk;
        u.bestkm = bk;
        return u;
    };
    // Disk starts as lastscore 11, bestscore 777, lastkm 22, bestkm 888.
    const Case cases[] = {
        {"classic equal: last score only", 0, 777, 777, 777, 5, false, row(777, 777, 22, 888)},
        {"classic below: last score only", 0, 777, 120, 777, 0, false, row(120, 777, 22, 888)},
        {"classic above: best and last score", 0, 777, 850, 850, 5, true, row(850, 850, 22, 888)},
        {"classic above the menu's best, below the stored one", 0, 300, 700, 777, 4, false, row(700, 777, 22, 888)},
        {"classic above a stored best the menu never saw", 0, 900, 800, 800, 5, true, row(800, 800, 22, 888)},
        {"timed equal: last distance only", 1, 888, 888, 888, 5, false, row(11, 777, 888, 888)},
        {"timed above: best and last distance", 1, 888, 900, 900, 5, true, row(11, 777, 900, 900)},
        {"timed above the menu's best, below the stored one", 1, 40, 65, 888, 0, false, row(11, 777, 65, 888)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeRecord(11, 777, 22, 888);
        GameData* d = GameData::Inst();
        d->gameMode = c.mode;
        d->bestScore = c.mode == 0 ? c.menuBest : 5;
        d->bestKm = c.mode == 0 ? 5 : c.menuBest;
        GameoverLayer* panel = show(c.value);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(c.mode == 0 ? d->bestScore : d->bestKm, c.wantBest);
        EXPECT_EQ(c.mode == 0 ? d->bestKm : d->bestScore, c.mode == 0 ? 888 : 777);  // as read with it
        EXPECT_EQ(panel->resultValue, c.value);
        ASSERT_NE(panel->resultLabel, nullptr);
        ASSERT_NE(panel->bestLabel, nullptr);
        EXPECT_EQ(panel->resultLabel->getString(), std::to_string(c.value));
        EXPECT_EQ(panel->bestLabel->getString(), std::to_string(c.wantBest));
        EXPECT_EQ(panel->litStars, c.wantLit);
        EXPECT_EQ(panel->darkStars, 5 - c.wantLit);
        EXPECT_EQ(panel->getChildByTag(GameoverLayer::kNewBestTag) != nullptr, c.wantNewBest);
        EXPECT_EQ(panel->getChildByTag(GameoverLayer::kNotSavedTag), nullptr);
        EXPECT_EQ(DBUtil::pDB, nullptr);  // closed within the set-up
        UserVO disk = readRecord();
        EXPECT_EQ(disk.lastscore, c.wantDisk.lastscore);
        EXPECT_EQ(disk.bestscore, c.wantDisk.bestscore);
        EXPECT_EQ(disk.lastkm, c.wantDisk.lastkm);
        EXPECT_EQ(disk.bestkm, c.wantDisk.bestkm);
        std::remove(userInfoPath().c_str());
    }
    EXPECT_EQ(logged("失败"), 0);
}

TEST_F(GameoverLayerTest, StarRatingAgainstTheBestAndTheStarRow) {
    struct Case {
        int mode, value, lit;
    };
    // A result exactly on 0.8, 0.6 or 0.4 of the best takes the lower rating.
    const Case cases[] = {{0, 1000, 5}, {0, 850, 4}, {0, 800, 3}, {0, 650, 3}, {0, 600, 2}, {0, 450, 2},
                          {0, 400, 1},  {0, 250, 1}, {0, 200, 0}, {0, 0, 0},   {1, 850, 4}, {1, 800, 3},
                          {1, 600, 2},  {1, 400, 1}, {1, 250, 1}, {1, 1200, 5}};
    makeRecord(0, 1000, 0, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ":" + std::to_string(c.value));
        GameData::Inst()->gameMode = c.mode;
        GameData::Inst()->bestScore = c.mode == 0 ? 1000 : 5;  // the other mode's best plays no part
        GameData::Inst()->bestKm = c.mode == 0 ? 5 : 1000;
        GameoverLayer* panel = show(c.value);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->litStars, c.lit);
        EXPECT_EQ(panel->darkStars, 5 - c.lit);

        std::vector<std::string> names;
        std::vector<float> xs;
        for (engine::Sprite* s : childrenOf<engine::Sprite>(panel)) {
            if (s->getSourceName() != "starPf.png" && s->getSourceName() != "starPf_an.png") continue;
            names.push_back(s->getSourceName());
            xs.push_back(s->getPositionX());
            EXPECT_FLOAT_EQ(s->getPositionY(), H / 2 + 45);
            EXPECT_FLOAT_EQ(s->getScale(), 0.8f);
        }
        std::vector<std::string> want(size_t(c.lit), "starPf.png");
        want.resize(5, "starPf_an.png");
        EXPECT_EQ(names, want);
        EXPECT_EQ(xs, (std::vector<float>{70, 114, 158, 202, 246}));
        // The fifth star ends well clear of the result's digits.
        EXPECT_GE(panel->resultLabel->getBoundingBox().getMinX() - (xs.back() + 12), 40.f);
    }
}

// Results of one to six digits, a new best or not: at every frame of the pulse the result, and the
// best, stay inside the panel's inner box and clear of the stars and the captions.
TEST_F(GameoverLayerTest, NumbersStayInsideThePanelAndClearOfStarsAndCaptions) {
    // The inner box of "gamestore.png" centred on the window.
    const engine::Rect inner(44, H / 2 - 220, 452, 362);
    struct Case {
        int mode, best, value;
    };
    const Case cases[] = {{0, 0, 7},      {0, 1000, 604}, {0, 0, 604},        {0, 50, 99999},
                          {0, 0, 123456}, {1, 0, 12345},  {1, 999999, 999999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ":" + std::to_string(c.best) + ":" + std::to_string(c.value));
        makeRecord(0, c.best, 0, c.best);
        GameData::Inst()->gameMode = c.mode;
        GameData::Inst()->bestScore = c.best;
        GameData::Inst()->bestKm = c.best;
        GameoverLayer* panel = show(c.value);
        ASSERT_NE(panel, nullptr);

        std::vector<engine::Rect> keepOff;
        for (engine::Sprite* s : childrenOf<engine::Sprite>(panel))
            if (s->getSourceName() == "starPf.png" || s->getSourceName() == "starPf_an.png")
                keepOff.push_back(s->getBoundingBox());
        int newBest = 0;
        for (engine::TextLabel* l : childrenOf<engine::TextLabel>(panel)) {
            keepOff.push_back(l->getBoundingBox());
            if (l->getString() == "NEW BEST") ++newBest;
        }
        EXPECT_EQ(newBest, c.value > c.best ? 1 : 0);
        // The stars, the captions, the battle's two lines and NEW BEST.
        ASSERT_EQ(keepOff.size(), 5u + 2u + 2u + size_t(newBest));

        auto check = [&](engine::Node* number, int frame) {
            const engine::Rect r = number->getBoundingBox();
            EXPECT_TRUE(r.getMinX() >= inner.getMinX() && r.getMaxX() <= inner.getMaxX() &&
                        r.getMinY() >= inner.getMinY() && r.getMaxY() <= inner.getMaxY())
                << "frame " << frame << ": " << r.origin.x << "," << r.origin.y << " " << r.size.width << "x"
                << r.size.height;
            for (const engine::Rect& other : keepOff)
                EXPECT_FALSE(r.intersectsRect(other))
                    << "frame " << frame << " meets " << other.origin.x << "," << other.origin.y;
        };
        float peak = 0;
        for (int frame = 0; frame < 150 && !HasFailure(); ++frame) {
            check(panel->resultLabel, frame);
            check(panel->bestLabel, frame);
            peak = std::max(peak, panel->resultLabel->getScale());
            host.step(1);
        }
        // The pulse still triples the resting size and settles at 1.3 of it.
        EXPECT_NEAR(peak / panel->resultLabel->getScale(), 3.0f / 1.3f, 1e-3);
        std::remove(userInfoPath().c_str());
    }
}

// The battle's own lines: worded from the outcome, inside the inner box under the buttons, clear of
// every other element (NEW BEST, the buttons, the numbers at the top of their pulse).
TEST_F(GameoverLayerTest, TheBattleLinesSitInTheInnerBoxClearOfEverythingElse) {
    const engine::Rect inner(44, H / 2 - 220, 452, 362);
    makeRecord(0, 0, 0, 0);
    GameoverLayer* panel = show(123456);
    ASSERT_NE(panel, nullptr);
    BattleOutcome o;
    o.frames = 75 * 3600 + 59;
    o.kills = {0, 999, 12, 345};
    o.bombsUsed = 99;
    panel->showBattle(o);
    host.step(120);  // the result at the top of its pulse
    auto lineOf = [&](int tag) { return dynamic_cast<engine::TextLabel*>(panel->getChildByTag(tag)); };
    engine::TextLabel* time = lineOf(GameoverLayer::kTimeLineTag);
    engine::TextLabel* kills = lineOf(GameoverLayer::kKillsLineTag);
    ASSERT_TRUE(time && kills);
    EXPECT_EQ(time->getString(), "Time 75:00   \u00b7   Bombs used 99");
    EXPECT_EQ(kills->getString(), "Downed 999 small \u00b7 12 medium \u00b7 345 big");

    std::vector<engine::Rect> others;
    for (const auto& c : panel->getChildren()) {
        engine::Node* n = c.get();
        if (n == time || n == kills) continue;
        if (auto* m = dynamic_cast<engine::Menu*>(n)) {
            for (engine::MenuItem* item : m->getItems()) others.push_back(item->getBoundingBox());
        } else if (auto* sp = dynamic_cast<engine::Sprite*>(n); !sp || sp->getSourceName() != "gamestore.png") {
            others.push_back(n->getBoundingBox());
        }
    }
    for (engine::TextLabel* line : {time, kills}) {
        const engine::Rect r = line->getBoundingBox();
        EXPECT_TRUE(r.getMinX() >= inner.getMinX() && r.getMaxX() <= inner.getMaxX() &&
                    r.getMinY() >= inner.getMinY() && r.getMaxY() <= inner.getMaxY())
            << line->getString();
        for (const engine::Rect& box : others)
            EXPECT_FALSE(r.intersectsRect(box))
                << line->getString() << " meets a child at " << box.origin.x << "," << box.origin.y;
    }
}

TEST_F(GameoverLayerTest, CaptionsDigitsAndButtonsByMode) {
    struct Case {
        int mode;
        const char *score, *highest;
        float x;
    };
    for (const Case& c : {Case{0, "Score:", "Highest:", 80}, Case{1, "Score(km):", "Highest(km):", 130}}) {
        SCOPED_TRACE(c.score);
        makeRecord(0, 70, 0, 30);
        GameData::Inst()->gameMode = c.mode;
        GameData::Inst()->bestScore = 70;
        GameData::Inst()->bestKm = 30;
        GameoverLayer* panel = show(25);
        ASSERT_NE(panel, nullptr);

        // The captions, then the battle's two lines (placed and worded in their own test).
        auto labels = childrenOf<engine::TextLabel>(panel);
        ASSERT_EQ(labels.size(), 4u);
        labels.resize(2);
        EXPECT_EQ(labels[0]->getString(), c.score);
        EXPECT_EQ(labels[1]->getString(), c.highest);
        EXPECT_EQ(labels[0]->getPosition(), engine::Vec2(W / 2 + c.x, H / 2 + 90));
        EXPECT_EQ(labels[1]->getPosition(), engine::Vec2(W / 2 + c.x, H / 2 - 35));
        for (auto* l : labels) {
            EXPECT_EQ(l->getColor(), engine::Color3B(54, 179, 175));
            EXPECT_FLOAT_EQ(l->getFontSize(), 28);
        }

        EXPECT_EQ(panel->bestLabel->getString(), c.mode == 0 ? "70" : "30");
        EXPECT_EQ(panel->bestLabel->getImageFile(), "number_green.png");
        EXPECT_EQ(panel->resultLabel->getImageFile(), "number2.png");
        EXPECT_EQ(panel->bestLabel->getPosition(), engine::Vec2(W / 2 + 32, H / 2 - 70));
        EXPECT_EQ(panel->resultLabel->getPosition(), engine::Vec2(W / 2 + 32, H / 2 + 60));
        EXPECT_EQ(panel->resultLabel->getAnchorPoint(), engine::Vec2(0, 1));
        EXPECT_EQ(panel->bestLabel->getAnchorPoint(), engine::Vec2(0, 1));
        // Glyph cells are a tenth of the strip: two digits are two cells wide.
        auto strip = engine::Sprite::create("number2.png");
        EXPECT_FLOAT_EQ(panel->resultLabel->getContentSize().width,
                        2 * float(int(strip->getContentSize().width / 10 + 0.5f)));

        // The result pulses after 1 s and settles at 1.3 times the size it starts at.
        const float start = panel->resultLabel->getScale();
        host.step(50);
        EXPECT_FLOAT_EQ(panel->resultLabel->getScale(), start);
        host.step(60);
        EXPECT_GT(panel->resultLabel->getScale(), 2.0f * start);
        host.step(40);
        EXPECT_FLOAT_EQ(panel->resultLabel->getScale(), 1.3f * start);

        // MENU and SHARE in the panel's own menu; WATCH and RETRY in a row of their own under it.
        auto menus = childrenOf<engine::Menu>(panel);
        ASSERT_EQ(menus.size(), 2u);
        ASSERT_FALSE(menus[1]->getItems().empty());
        EXPECT_EQ(menus[1]->getItems().back()->getNormalImageName(), "btnretry1.png");
        EXPECT_LT(menus[1]->getItems().back()->getPosition().y +
                      menus[1]->getItems().back()->getContentSize().height / 2,
                  H / 2 - 2 * menus[0]->getItems()[0]->getContentSize().height - 19 - 28 - 40);
        auto items = menus[0]->getItems();
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0]->getNormalImageName(), "btnback1.png");
        EXPECT_EQ(items[1]->getNormalImageName(), "showshare1.png");
        const engine::Size b = items[0]->getContentSize();
        EXPECT_EQ(items[0]->getPosition(), engine::Vec2(W / 2 - b.width / 2 - 60, H / 2 - b.height / 2 - 10));
        EXPECT_EQ(items[1]->getPosition(), engine::Vec2(W / 2 - b.width / 2 - 60, H / 2 - 2 * b.height - 19));
        std::remove(userInfoPath().c_str());
    }
}

TEST_F(GameoverLayerTest, ShareCopiesTheResultWithABriefNotice) {
    struct Case {
        int mode, value;
        const char* line;
    };
    for (const Case& c : {Case{0, 604, "I scored 604 in Zorvane's classic battle"},
                          Case{1, 1234, "I flew 1234 km in Zorvane's timed battle"}}) {
        SCOPED_TRACE(c.line);
        makeRecord(0, 0, 0, 0);
        GameData::Inst()->gameMode = c.mode;
        GameoverLayer* panel = show(c.value);
        ASSERT_NE(panel, nullptr);
        const size_t before = host.sharedLines().size();
        panel->shareWeixin(nullptr);
        ASSERT_EQ(host.sharedLines().size(), before + 1);
        EXPECT_EQ(host.sharedLines().back(), c.line);
        auto* notice = dynamic_cast<engine::TextLabel*>(panel->getChildByTag(GameData::kShareNoticeTag));
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->getString(), "Copied to the clipboard");
        const engine::Rect inner(44, H / 2 - 220, 452, 362);
        EXPECT_TRUE(inner.containsPoint({notice->getBoundingBox().getMinX(), notice->getBoundingBox().getMinY()}));
        EXPECT_TRUE(inner.containsPoint({notice->getBoundingBox().getMaxX(), notice->getBoundingBox().getMaxY()}));
        host.step(125);
        EXPECT_EQ(panel->getChildByTag(GameData::kShareNoticeTag), nullptr);
        std::remove(userInfoPath().c_str());
    }
}

TEST_F(GameoverLayerTest, PausesAndUnloadsTheBattleEffects) {
    makeRecord(0, 0, 0, 0);
    host.audio().playBackgroundMusic("sound/game_music.mp3", true);
    host.audio().clearHistory();
    ASSERT_NE(show(3), nullptr);
    const std::vector<std::string> want = {
        "pauseAllEffects",
        "unloadEffect sound/enemy1_down.mp3",
        "unloadEffect sound/enemy3_down.mp3",
        "unloadEffect sound/big_spaceship_flying.mp3",
        "unloadEffect sound/game_over.mp3",
        "unloadEffect sound/get_bomb.mp3",
    };
    EXPECT_EQ(host.audio().calls(), want);
    EXPECT_TRUE(host.audio().isBackgroundMusicPlaying());
}

// A record gone or damaged since the menu is made whole before the result is stored, so the result
// is never lost to an update of no row.
TEST_F(GameoverLayerTest, MissingOrDamagedRecordIsMadeWholeAndTheResultStored) {
    struct Case {
        const char* what;
        int mode, best, value;
        int wantBestOnDisk, wantLastOnDisk;
    };
    const Case cases[] = {
        // The fresh record's best is 0, whatever the menu read before the file went.
        {"no file, classic best", 0, 100, 200, 200, 200}, {"no file, classic below the menu's", 0, 100, 50, 50, 50},
        {"no file, timed best", 1, 10, 20, 20, 20},       {"no file, timed 0", 1, 10, 0, 0, 0},
        {"not a database, classic", 0, 10, 5, 5, 5},      {"no row, classic best", 0, 0, 7, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(userInfoPath().c_str());
        if (std::string(c.what).rfind("not a database", 0) == 0) {
            FILE* f = std::fopen(userInfoPath().c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs(std::string(2048, '#').c_str(), f);
            std::fclose(f);
        } else if (std::string(c.what).rfind("no row", 0) == 0) {
            DBUtil::initDB(userInfoPath().c_str());
            DBUtil::createTable(kCreateUserInfo, kUserInfoTable);
            DBUtil::closeDB();
        }
        logStart = engine::Log::all().size();
        GameData::Inst()->gameMode = c.mode;
        GameData::Inst()->bestScore = c.best;
        GameData::Inst()->bestKm = c.best;
        GameoverLayer* panel = show(c.value);
        ASSERT_NE(panel, nullptr);
        const int best = c.mode == 0 ? GameData::Inst()->bestScore : GameData::Inst()->bestKm;
        EXPECT_EQ(best, c.wantBestOnDisk);  // the bests in memory are the record's
        EXPECT_EQ(panel->bestLabel->getString(), std::to_string(best));
        EXPECT_EQ(logged("失败"), 0);
        UserVO disk = readRecord();
        EXPECT_EQ(disk.mId, 1);
        EXPECT_EQ(c.mode == 0 ? disk.bestscore : disk.bestkm, c.wantBestOnDisk);
        EXPECT_EQ(c.mode == 0 ? disk.lastscore : disk.lastkm, c.wantLastOnDisk);
        EXPECT_EQ(DBUtil::pDB, nullptr);
        EXPECT_EQ(DBUtil::errMsg, nullptr);
    }
}

// Calls `then` on the error line that contains `needle`, as the line is written (the log echoes
// errors to stderr, which is swapped for a stream that watches them while this lives).
class OnErrorLine {
public:
    OnErrorLine(std::string needle, std::function<void()> then) : needle_(std::move(needle)), then_(std::move(then)) {
        echo_ = engine::Log::echo();
        engine::Log::setEcho(engine::Log::Echo::Errors);
        saved_ = stderr;
        cookie_io_functions_t io{};
        io.write = [](void* self, const char* bytes, size_t n) -> ssize_t {
            auto* me = static_cast<OnErrorLine*>(self);
            me->seen_.append(bytes, n);
            if (me->then_ && me->seen_.find(me->needle_) != std::string::npos) std::exchange(me->then_, nullptr)();
            return ssize_t(n);
        };
        stderr = fopencookie(this, "w", io);
        setvbuf(stderr, nullptr, _IONBF, 0);
    }
    ~OnErrorLine() {
        std::fclose(stderr);
        stderr = saved_;
        engine::Log::setEcho(echo_);
    }

private:
    std::string needle_, seen_;
    std::function<void()> then_;
    FILE* saved_ = nullptr;
    engine::Log::Echo echo_ = engine::Log::Echo::None;
};

// The menu could not read the record (another program held it): the panel reads it again before it
// decides, and while it still cannot, stores nothing, so the best on record never goes down; also
// when the other program lets the record go the moment the panel has given up reading it.
TEST_F(GameoverLayerTest, UnreadRecordIsReadAgainAndNeverOverwritten) {
    makeRecord(11, 700, 22, 888);
    GameData* d = GameData::Inst();
    d->recordUnread = true;
    d->bestScore = 0;  // what the menu had before it failed to read
    {
        gametest::RecordHeld other(userInfoPath());
        ASSERT_TRUE(other.held());
        OnErrorLine freed("is not stored", [&] { other.release(); });
        ASSERT_NE(show(4), nullptr);
        EXPECT_TRUE(d->recordUnread);
        EXPECT_EQ(logged("is not stored"), 1);
    }
    UserVO disk = readRecord();
    EXPECT_EQ(disk.bestscore, 700) << "a best never read was lowered";
    EXPECT_EQ(disk.bestkm, 888);
    EXPECT_EQ(disk.lastscore, 11);
}

// A record another program holds (the menu may have read it, or not): the result is shown, unrated,
// with no NEW BEST and a line saying it was not saved and why; the record is untouched. Free again, the
// stored best decides.
TEST_F(GameoverLayerTest, HeldRecordShowsTheResultUnratedAndSaysItWasNotSaved) {
    for (bool menuRead : {false, true}) {
        SCOPED_TRACE(menuRead ? "the menu read the record" : "the menu could not read it");
        makeRecord(11, 700, 22, 888);
        GameData* d = GameData::Inst();
        d->gameMode = 0;
        d->recordUnread = !menuRead;
        d->bestScore = menuRead ? 700 : 0;
        {
            gametest::RecordHeld other(userInfoPath());
            ASSERT_TRUE(other.held());
            logStart = engine::Log::all().size();
            GameoverLayer* panel = show(4);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->resultLabel->getString(), "4");
            // The best as the menu read it, or a dash when nothing could be read (never "0").
            if (menuRead) {
                ASSERT_NE(panel->bestLabel, nullptr);
                EXPECT_EQ(panel->bestLabel->getString(), "700");
                EXPECT_EQ(panel->getChildByTag(GameoverLayer::kNoBestTag), nullptr);
            } else {
                EXPECT_EQ(panel->bestLabel, nullptr);
                auto* dash = dynamic_cast<engine::TextLabel*>(panel->getChildByTag(GameoverLayer::kNoBestTag));
                ASSERT_NE(dash, nullptr);
                EXPECT_EQ(dash->getString(), "\u2014");
            }
            EXPECT_EQ(d->bestScore, menuRead ? 700 : 0);  // never raised by a result not stored
            EXPECT_EQ(d->recordUnread, !menuRead);
            EXPECT_EQ(panel->getChildByTag(GameoverLayer::kNewBestTag), nullptr);
            int stars = 0;
            for (engine::Sprite* s : childrenOf<engine::Sprite>(panel))
                if (s->getSourceName() == "starPf.png" || s->getSourceName() == "starPf_an.png") ++stars;
            EXPECT_EQ(stars, 0);
            auto* line = dynamic_cast<engine::TextLabel*>(panel->getChildByTag(GameoverLayer::kNotSavedTag));
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->getString(), "Result not saved:\nrecord in use elsewhere");
            const engine::Rect inner(44, H / 2 - 220, 452, 362);
            const engine::Rect box = line->getBoundingBox();
            EXPECT_TRUE(inner.containsPoint({box.getMinX(), box.getMinY()}) &&
                        inner.containsPoint({box.getMaxX(), box.getMaxY()}));
            EXPECT_EQ(logged("the result 4 is not stored"), 1);
        }
        UserVO disk = readRecord();
        EXPECT_EQ(disk.bestscore, 700);
        EXPECT_EQ(disk.lastscore, 11);

        d->bestScore = 4;
        GameoverLayer* panel = show(4);
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(d->recordUnread);
        EXPECT_EQ(d->bestScore, 700);
        EXPECT_EQ(panel->bestLabel->getString(), "700");
        EXPECT_EQ(panel->litStars, 0);
        EXPECT_EQ(panel->darkStars, 5);
        EXPECT_EQ(panel->getChildByTag(GameoverLayer::kNotSavedTag), nullptr);
        disk = readRecord();
        EXPECT_EQ(disk.bestscore, 700);
        EXPECT_EQ(disk.lastscore, 4);
        std::remove(userInfoPath().c_str());
    }
}

// A listener below the panel counts the touches that reach it.
TEST_F(GameoverLayerTest, TapsNeverReachTheSceneBelow) {
    makeRecord(0, 0, 0, 0);
    scene = engine::Scene::create();
    auto below = engine::Layer::create();
    int reached = 0;
    auto l = engine::TouchListener::create();
    l->onTouchBegan = [&](engine::Touch*) {
        ++reached;
        return true;
    };
    below->addTouchListener(l);
    scene->addChild(below);
    host.stage().runWithScene(scene);
    host.step(1);
    const engine::Vec2 spots[] = {{W - 10, 10}, {W / 2, H - 10}, {W / 2, H / 2}};
    host.tap(spots[0]);
    ASSERT_EQ(reached, 1);  // the fixture's listener works

    const unsigned changes = host.stage().getSceneChangeCount();
    auto panel = GameoverLayer::create(kept(1));
    scene->addChild(panel);
    host.step(1);
    for (const auto& p : spots) host.tap(p);
    host.step(5);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(host.stage().getRunningScene(), scene.get());
    EXPECT_EQ(host.stage().getSceneChangeCount(), changes);
}

// A finger held on a button of the battle as the panel comes up is released over the panel: the
// button does not fire (it would pause the stage, and the back button's fade could never run).
TEST_F(GameoverLayerTest, ATouchHeldFromTheBattleEndsWithoutEffect) {
    makeRecord(0, 0, 0, 0);
    scene = engine::Scene::create();
    int presses = 0;
    auto button = engine::ImageButton::create("normalpause.png", "presspause.png", [&](engine::Object*) { ++presses; });
    button->setPosition(40, H - 40);
    scene->addChild(engine::Menu::create({button}));
    host.stage().runWithScene(scene);
    host.step(1);
    host.touchDown({40, H - 40});
    scene->addChild(GameoverLayer::create(kept(1)));
    host.step(1);
    host.touchUp({40, H - 40});
    EXPECT_EQ(presses, 0);
    host.tap({40, H - 40});  // and later taps stay with the panel
    EXPECT_EQ(presses, 0);
}

TEST_F(GameoverLayerTest, BackLeadsToTheMenuThroughAFadeWithSoundOnlyWhenEffectsAreOn) {
    for (bool effects : {false, true}) {
        SCOPED_TRACE(effects ? "effects on" : "effects off");
        makeRecord(0, 0, 0, 0);
        GameData::Inst()->effectOn = effects;
        GameoverLayer* panel = show(0);
        ASSERT_NE(panel, nullptr);
        auto items = childrenOf<engine::Menu>(panel).at(0)->getItems();
        const unsigned changes = host.stage().getSceneChangeCount();
        host.audio().clearHistory();

        // Share: pressed face while held, nothing on release.
        host.touchDown(items[1]->getPosition());
        auto* share = dynamic_cast<engine::ImageButton*>(items[1]);
        ASSERT_NE(share, nullptr);
        EXPECT_TRUE(share->getPressedImage()->isVisible());
        EXPECT_FALSE(share->getNormalImage()->isVisible());
        host.step(1);
        host.touchUp(items[1]->getPosition());
        host.step(5);
        EXPECT_EQ(host.stage().getRunningScene(), scene.get());
        EXPECT_EQ(host.audio().playCount("sound/button.mp3"), 0u);

        host.tap(items[0]->getPosition());
        EXPECT_EQ(host.audio().playCount("sound/button.mp3"), effects ? 1u : 0u);
        host.step(30);
        EXPECT_NE(host.stage().getRunningScene(), scene.get());  // the fade shows both scenes
        host.step(40);
        engine::Scene* running = host.stage().getRunningScene();
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(childrenOf<WelcomeLayer>(running).size(), 1u);
        EXPECT_EQ(host.stage().getSceneChangeCount(), changes + 1);
        scene.reset();
        DBUtil::closeDB();
        std::remove(userInfoPath().c_str());
    }
}

// KEEP beside WATCH and RETRY only where the host keeps files; it hands over the battle just played
// as a replay file, and the panel says so under the buttons.
TEST(GameoverKeep, KeepHandsTheBattlesReplayToAHostThatKeepsFiles) {
    // The design heights of a tall phone, a tablet held upright (777) and the shortest screen.
    const struct {
        bool hostFiles;
        int height;
    } cases[] = {{false, 960}, {true, 960}, {true, 777}, {true, 720}, {false, 720}};
    for (const auto& k : cases) {
        const bool hostFiles = k.hostFiles;
        SCOPED_TRACE(std::string(hostFiles ? "a phone's page" : "the desktop") + " at " + std::to_string(k.height));
        gametest::resetGameData(false, false, 0);
        platform::headless::HeadlessConfig c;
        c.resources = ZORVANE_RESOURCES;
        c.hostFiles = hostFiles;
        c.frameHeight = k.height;
        HeadlessHost host(c);
        host.stage().getFrameCache().addSpriteFramesWithFile("shoot.plist");
        auto scene = MainScene::scene();
        MainScene* battle = nullptr;
        for (const auto& ch : scene->getChildren())
            if (auto* m = dynamic_cast<MainScene*>(ch.get())) battle = m;
        ASSERT_NE(battle, nullptr);
        host.stage().runWithScene(scene);
        host.step(30);
        battle->GameOver();
        host.step(30);
        GameoverLayer* panel = nullptr;
        for (const auto& ch : battle->getChildren())
            if (auto* g = dynamic_cast<GameoverLayer*>(ch.get())) panel = g;
        ASSERT_NE(panel, nullptr);
        std::map<std::string, engine::MenuItem*> items;
        for (const auto& ch : panel->getChildren())
            if (auto* m = dynamic_cast<engine::Menu*>(ch.get()))
                for (engine::MenuItem* i : m->getItems()) items[i->getNormalImageName()] = i;
        ASSERT_TRUE(items.count("btnwatch1.png") && items.count("btnretry1.png"));
        const float W = host.stage().getWinSize().width;
        auto* kept = dynamic_cast<engine::TextLabel*>(panel->getChildByTag(GameoverLayer::kReplayKeptTag));
        ASSERT_NE(kept, nullptr) << "a battle whose replay and listing were kept says so, and no path";
        EXPECT_EQ(kept->getString(), "Replay kept");
        // The line is whole on screen and clear of the row of buttons, however short the screen.
        const engine::Rect said = kept->getBoundingBox();
        EXPECT_GE(said.getMinY(), 0.f);
        for (const auto& [face, item] : items)
            EXPECT_FALSE(item->getBoundingBox().intersectsRect(said)) << face;
        if (!hostFiles) {
            EXPECT_EQ(items.count("btnkeep1.png"), 0u);
            EXPECT_FLOAT_EQ(items["btnwatch1.png"]->getPositionX(), W / 2 - 90);
            EXPECT_FLOAT_EQ(items["btnretry1.png"]->getPositionX(), W / 2 + 90);
            continue;
        }
        ASSERT_EQ(items.count("btnkeep1.png"), 1u);
        engine::MenuItem* keep = items["btnkeep1.png"];
        // One row, none over another, all on screen.
        for (const auto& [face, item] : items) {
            if (item == keep || item->getPositionY() != keep->getPositionY()) continue;
            EXPECT_FALSE(item->getBoundingBox().intersectsRect(keep->getBoundingBox())) << face;
        }
        EXPECT_LE(keep->getBoundingBox().getMaxX(), W);
        host.tap(panel->convertToWorldSpace(keep->getPosition()));
        host.step(1);
        ASSERT_EQ(host.keptFiles().size(), 1u);
        EXPECT_EQ(host.keptFiles()[0].mediaType, kReplayMediaType);
        ASSERT_NE(panel->session, nullptr);
        EXPECT_EQ(host.keptFiles()[0].name, BattleSession::keepAsName(panel->session->replay()));
        EXPECT_EQ(host.keptFiles()[0].bytes, encodeReplay(panel->session->replay()));
        auto* line = dynamic_cast<engine::TextLabel*>(panel->getChildByTag(GameoverLayer::kReplayKeptTag));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->getString(), "Replay file handed over");
    }
}

}  // namespace
