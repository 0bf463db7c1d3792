// The shared game state: one instance, and a pace reset that leaves everything else alone.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "battlefield/GameData.h"
#include "support/GameTestSupport.h"

namespace {

// Fills the shared GameData with values far from its defaults, calls resetSpeed, and checks that
// the five pace fields go back while mode, bests and switches stay as planted. Each parameter set
// supplies those untouched values, so one test body serves both.
struct Others {
    int gameMode, bestScore, bestKm;
    bool effectOn, bgMusicOn;
};

// GoogleTest finds this by argument lookup and prints a failing parameter set as text instead of
// raw bytes.
void PrintTo(const Others& o, std::ostream* os) {
    *os << "mode " << o.gameMode << ", bests " << o.bestScore << "/" << o.bestKm << ", effects " << o.effectOn
        << ", music " << o.bgMusicOn;
}

class GameDataReset : public ::testing::TestWithParam<Others> {};

TEST_P(GameDataReset, RestoresThePaceOnly) {
    const Others& o = GetParam();
    GameData* d = GameData::Inst();
    EXPECT_EQ(GameData::Inst(), d);
    EXPECT_EQ(GameData::s_pcIf, d);
    // A timed battle's last pace step, and a mode, bests and switches of its own.
    d->enemyMinTime = 0.5f;
    d->enemyMaxTime = 2.5f;
    d->bigEnemyMinTime = 5.5f;
    d->bigEnemyMaxTime = 7.5f;
    d->scrollStep = 11;
    d->gameMode = o.gameMode;
    d->bestScore = o.bestScore;
    d->bestKm = o.bestKm;
    d->effectOn = o.effectOn;
    d->bgMusicOn = o.bgMusicOn;

    d->resetSpeed();
    EXPECT_EQ(d->enemyMinTime, 5.0f);
    EXPECT_EQ(d->enemyMaxTime, 10.0f);
    EXPECT_EQ(d->bigEnemyMinTime, 15.0f);
    EXPECT_EQ(d->bigEnemyMaxTime, 25.0f);
    EXPECT_EQ(d->scrollStep, 1);
    EXPECT_EQ(d->gameMode, o.gameMode);
    EXPECT_EQ(d->bestScore, o.bestScore);
    EXPECT_EQ(d->bestKm, o.bestKm);
    EXPECT_EQ(d->effectOn, o.effectOn);
    EXPECT_EQ(d->bgMusicOn, o.bgMusicOn);
    // The instance outlives the test, so the planted values must not stay in it for later tests.
    gametest::resetGameData(false, false);
}

// The two sets take opposite switch values, so a reset that forced either switch on or off would
// fail one. Names come from gameMode, so each set needs its own mode.
INSTANTIATE_TEST_SUITE_P(Fields, GameDataReset,
                         ::testing::Values(Others{1, 120, 35, true, false}, Others{0, 7, 900, false, true}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.gameMode); });

}  // namespace
