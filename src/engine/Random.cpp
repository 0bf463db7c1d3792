#include "engine/Random.h"

namespace engine {

void Random::seed(uint32_t seed) {
    if (seed == 0) seed = 1;
    state_[0] = seed;
    // The Lehmer generator x * 16807 mod (2^31 - 1) by Schrage's method, on a signed 32-bit word
    // exactly as glibc computes it (a seed above 2^31 - 1 starts negative there).
    int32_t word = static_cast<int32_t>(seed);
    for (int i = 1; i < kDegree; ++i) {
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        int64_t next = 16807 * lo - 2836 * hi;
        if (next < 0) next += 2147483647;
        word = static_cast<int32_t>(next);
        state_[i] = static_cast<uint32_t>(word);
    }
    front_ = kSeparation;
    rear_ = 0;
    // The first 310 outputs are discarded, as glibc does, to stir the linear start away.
    for (int i = 0; i < 10 * kDegree; ++i) next();
    seed_ = seed;
    fresh_ = true;
}

int Random::next() {
    fresh_ = false;
    state_[front_] += state_[rear_];
    const int result = static_cast<int>(state_[front_] >> 1);
    if (++front_ == kDegree) front_ = 0;
    if (++rear_ == kDegree) rear_ = 0;
    return result;
}

Random& gameRandom() {
    static Random generator;
    return generator;
}

}  // namespace engine
