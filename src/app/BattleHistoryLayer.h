#pragma once
// The best battles of each mode, from the battles kept beside the player record: result and date,
// best first, each one a button that watches its replay. Reached from the main menu; BACK leads
// back to it.
#include <cstdint>
#include <vector>

#include "engine/Label.h"
#include "engine/Layer.h"
#include "store/BattleStore.h"

class BattleHistoryLayer : public engine::Layer {
public:
    static engine::Ref<engine::Scene> scene(int mode = 0);
    static engine::Ref<BattleHistoryLayer> create(int mode);
    bool init() override;

    void showClassicCallback(engine::Object* sender);
    void showTimedCallback(engine::Object* sender);
    void backCallback(engine::Object* sender);
    // Watches the battle of the row that was tapped.
    void watchCallback(engine::Object* sender);

    int mode = 0;
    std::vector<StoredBattle> battles;
    // A line for what could not be done (a replay that no longer reads).
    engine::TextLabel* note = nullptr;
};
