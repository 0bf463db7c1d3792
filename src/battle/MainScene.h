#pragma once
// The classic battle: the battlefield, its timers and steering, the hit rules and the bomb, scored
// 2, 5 or 10 points per enemy kind; ends with the results panel showing the score.
#include <cstdint>

#include "engine/Layer.h"

#include "battle/BattleLayer.h"

class MainScene : public BattleLayer {
public:
    // With the session of the battle to fight (none: a new battle of its own).
    static engine::Ref<engine::Scene> scene(engine::Ref<BattleSession> session = {});
    static engine::Ref<MainScene> create(engine::Ref<BattleSession> session = {});
    bool init() override { return init(nullptr); }
    bool init(engine::Ref<BattleSession> session);
    int32_t battleValue() const override { return score; }

    void GameStart() override;
    void GameStop() override;
    void GameOver() override;
    // A collision ends the plane; a kind-1 enemy also cancels the spawn timers, a kind-3 one takes
    // the live small enemies away at once.
    void playerAndEnemy() override;
    void playerAndEnemy3() override;

    int32_t score = 0;

protected:
    void payPoints(int points) override;
};
