#pragma once
// The random column at which enemies and carriers enter: x in [w/2, W - w/2) for a picture w wide,
// from one draw of the battle's rules generator. A picture as wide as the window would leave no range: one column then.

#include "engine/Random.h"
#include "engine/Stage.h"

inline int spawnColumn(engine::Random& rules, float pictureWidth) {
    const float winW = engine::Stage::current()->getWinSize().width;
    const int minX = static_cast<int>(pictureWidth / 2);
    const int maxX = static_cast<int>(winW - pictureWidth / 2);
    const int range = maxX - minX > 0 ? maxX - minX : 1;
    return rules.next() % range + minX;
}
