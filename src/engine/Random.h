#pragma once
// The game's random generator: the additive-feedback generator behind glibc's random() and rand()
// (x[i] = x[i-3] + x[i-31] over 32-bit words, output the top 31 bits), seeded as glibc's srandom
// seeds it. One seed thus gives one sequence on every C library, the browser's included, and the
// desktop's seeded runs keep the numbers they drew from rand().
#include <cstdint>

namespace engine {

class Random {
public:
    static constexpr int kMax = 0x7fffffff;  // results lie in [0, kMax], as rand()'s do

    explicit Random(uint32_t seed = 1) { this->seed(seed); }

    // As srand(seed): 0 counts as 1.
    void seed(uint32_t seed);
    // The next number in [0, kMax], as rand().
    int next();
    // The seed in effect (0 reads as 1) and whether nothing was drawn since it was given.
    uint32_t lastSeed() const { return seed_; }
    bool isFresh() const { return fresh_; }

private:
    static constexpr int kDegree = 31;
    static constexpr int kSeparation = 3;
    uint32_t state_[kDegree] = {};
    int front_ = kSeparation;
    int rear_ = 0;
    uint32_t seed_ = 1;
    bool fresh_ = true;
};

// The game's one generator, drawn from in a fixed order by the battlefield; the process seeds it
// (--seed, the page's seed) and every battle reseeds it with a seed of its own.
Random& gameRandom();

}  // namespace engine
