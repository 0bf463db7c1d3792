// The digest that proves a replay is its battle: every change the rules make moves it, and nothing
// that only shows does (so a cosmetic change can never pass for a battle that parted).
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "battle/BattleTestSupport.h"
#include "play/BattleTrace.h"

namespace {

using battletest::Battle;

// One battle takes the changes in turn and is never reset, so each digest is of the state left by
// the rows before it. The effects run last, on a battle that already carries every rule change.
TEST(BattleTrace, EveryRuleChangeMovesTheDigestAndNoEffectDoes) {
    Battle<MainScene> b;
    b.freeze({270, 180});
    Enemy* enemy = b.addEnemy(1, {270, 600});
    engine::Sprite* carrier = b.addCarrier(true, {100, 700});
    engine::Sprite* bullet = nullptr;
    auto digest = [&](bool paused = false) { return BattleTrace::digest(*b.battle, paused); };

    // The untouched battle's digest goes in first, so the first change has to move it too. An
    // insert that finds its value already there fails, which catches a return to any earlier
    // digest and not just to the last one.
    std::set<uint64_t> seen{digest()};
    const struct {
        const char* change;
        std::function<void()> apply;
    } rules[] = {
        {"the plane moves",
         [&] {
             b.placePlane({271, 180});
         }},
        {"an enemy moves", [&] { enemy->setPosition(270, 599.5f); }},
        {"an enemy loses a life", [&] { enemy->lostLife(1); }},
        {"an enemy comes",
         [&] {
             b.addEnemy(3, {90, 800});
         }},
        {"a bullet flies",
         [&] {
             // Fills the pointer that the next row moves. It is null until this row has run, so
             // the two must keep their order.
             bullet = b.addBullet({270, 300});
         }},
        {"a bullet moves", [&] { bullet->setPosition(270, 310); }},
        {"a double shot flies",
         [&] {
             b.addMutiBullet({250, 300});
         }},
        {"a carrier falls", [&] { carrier->setPosition(100, 690); }},
        {"the score", [&] { b.battle->score += 2; }},
        {"a bomb is held", [&] { b.battle->bigBoomCount += 1; }},
        {"the plane is destroyed", [&] { b.battle->planeLayer->isAlive = false; }},
    };
    for (const auto& r : rules) {
        r.apply();
        EXPECT_TRUE(seen.insert(digest()).second) << r.change;
    }
    EXPECT_NE(digest(true), digest()) << "a pause";

    // Taken once, after the rules. An effect that moved the digest would also fail the rows after
    // it, as they compare with this same value.
    const uint64_t before = digest();
    const struct {
        const char* effect;
        std::function<void()> apply;
    } effects[] = {
        {"a hit flash and spark",
         [&] {
             b.battle->showHit(enemy, {270, 570});
         }},
        {"a bonus star", [&] { b.enemies()->addStar(0); }},
        {"the shake", [&] { b.battle->shakeBattlefield(); }},
    };
    for (const auto& e : effects) {
        e.apply();
        EXPECT_EQ(digest(), before) << e.effect;
    }
}

}  // namespace
