#pragma once
// The best battles of each mode, from the battles kept beside the player record: result, length,
// date and feat, best first, each one a button that watches its replay; where the host can, a KEEP
// button on each row and OPEN FILE beside BACK. Reached from the main menu; BACK leads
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
    // Hands the row's replay file to the host to keep (where it can).
    void keepCallback(engine::Object* sender);
    // Shows the host's picker for a replay file to watch (where it has one).
    void openCallback(engine::Object* sender);

    int mode = 0;
    std::vector<StoredBattle> battles;
    // A line for what could not be done (a replay that no longer reads).
    engine::TextLabel* note = nullptr;
};
