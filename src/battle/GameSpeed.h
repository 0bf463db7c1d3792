#pragma once
// The timed battle: the classic battlefield flown for distance. A clock ticks every second, adds
// distance while the plane lives and raises the pace (enemy crossing times, scroll speed, distance
// per second) step by step. Destroyed enemies pay nothing; the result is the distance.
#include <cstdint>

#include "engine/Layer.h"

#include "battle/BattleLayer.h"

class GameSpeed : public BattleLayer {
public:
    // With the session of the battle to fight (none: a new battle of its own).
    static engine::Ref<engine::Scene> scene(engine::Ref<BattleSession> session = {});
    static engine::Ref<GameSpeed> create(engine::Ref<BattleSession> session = {});
    bool init() override { return init(nullptr); }
    bool init(engine::Ref<BattleSession> session);
    int32_t battleValue() const override { return distance; }

    void GameStart() override;
    void GameStop() override;
    void GameOver() override;
    // A collision with either kind ends the plane; no timer is cancelled, no enemy taken away.
    void playerAndEnemy() override;
    void playerAndEnemy3() override;
    // The clock, every 1.0 s.
    void GameTime(float dt);

    int32_t tickCount = 0;
    int32_t distance = 0;
    // Distance per tick; 10 once the battle is set up.
    int32_t distanceStep = 0;

protected:
    void payPoints(int points) override;
};
