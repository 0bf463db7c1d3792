#pragma once
// The best battles of each mode, from the battles kept beside the player record: result, length,
// date and feat, best first, each one a button that watches its replay; where the host can, a KEEP
// button on each row and OPEN FILE beside BACK; and the battle of the day, today's ten best and the
// button that plays it. Reached from the main menu; BACK leads back to it.
#include <cstdint>
#include <vector>

#include "engine/Label.h"
#include "engine/Layer.h"
#include "store/BattleStore.h"

class BattleHistoryLayer : public engine::Layer {
public:
    // The page of the battle of the day (the others are the modes, 0 and 1).
    static constexpr int kDayPage = 2;
    static engine::Ref<engine::Scene> scene(int mode = 0);
    static engine::Ref<BattleHistoryLayer> create(int mode);
    bool init() override;

    void showClassicCallback(engine::Object* sender);
    void showTimedCallback(engine::Object* sender);
    void showDayCallback(engine::Object* sender);
    // Today's battle of the day, from its start.
    void playDayCallback(engine::Object* sender);
    void backCallback(engine::Object* sender);
    // Watches the battle of the row that was tapped.
    void watchCallback(engine::Object* sender);
    // Hands the row's replay file to the host to keep (where it can).
    void keepCallback(engine::Object* sender);
    // Shows the host's picker for a replay file to watch (where it has one).
    void openCallback(engine::Object* sender);

    int mode = 0;
    int32_t day = 0;  // on the day's page: the day shown
    std::vector<StoredBattle> battles;
    // A line for what could not be done (a replay that no longer reads).
    engine::TextLabel* note = nullptr;
};
