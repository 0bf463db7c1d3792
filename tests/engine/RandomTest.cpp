// The game's generator against the C library's rand(), where that is glibc's: the same numbers
// for the same seed, so seeded runs draw what they drew before.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Random.h"

#ifdef __GLIBC__
TEST(Random, GivesGlibcRandSequence) {
    for (unsigned seed : {0u, 1u, 2u, 5u, 42u, 2024u, 123456789u, 2147483647u, 2147483648u, 4294967295u}) {
        engine::Random r(seed);
        std::srand(seed);
        for (int i = 0; i < 2000; ++i) {
            const int expected = std::rand();
            ASSERT_EQ(r.next(), expected) << "seed " << seed << " draw " << i;
        }
    }
}
#endif

TEST(Random, ReseedingRestartsTheSequence) {
    engine::Random r(7);
    const int a = r.next();
    const int b = r.next();
    r.seed(7);
    EXPECT_EQ(r.next(), a);
    EXPECT_EQ(r.next(), b);
    // Seed 0 behaves as seed 1, as srand(0) does.
    engine::Random zero(0), one(1);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(zero.next(), one.next());
}

TEST(Random, KnowsWhetherItWasDrawnFromSinceSeeding) {
    engine::Random r(0);
    EXPECT_TRUE(r.isFresh());
    EXPECT_EQ(r.lastSeed(), 1u);
    r.next();
    EXPECT_FALSE(r.isFresh());
    r.seed(9);
    EXPECT_TRUE(r.isFresh());
    EXPECT_EQ(r.lastSeed(), 9u);
}
