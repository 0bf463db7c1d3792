#pragma once
// A fair player for attract mode and long headless runs. It only looks at what is on screen and
// only acts through the runner's touch events, the path a finger takes, so the game's own rules apply:
// it opens the classic and the timed battle in turn from the main menu, steers the plane in small
// steps away from the enemies about to cross its column and toward falling carriers, fires a bomb
// when it holds one and the screen is crowded, and goes back from the results panel.
// Deterministic: it keeps no clock and draws no random numbers, so a seeded run replays exactly.
#include <string>
#include <vector>

#include "engine/Touch.h"
#include "engine/Types.h"

namespace engine {
class Node;
class Runner;
class Scene;
class Stage;
}  // namespace engine
class BattleLayer;

class Autopilot {
public:
    // Touch ids far above those of the mouse (0), real fingers (small ids) and the script (0), so the
    // autopilot's touches never meet theirs.
    static constexpr int kSteerTouch = 1001;  // held down on the plane during a battle
    static constexpr int kTapTouch = 1002;    // buttons
    static constexpr float kMaxStep = 12.f;
    static constexpr int kCrowd = 6;  // enemies on screen that make a bomb worth it

    // The runner's frame hook: looks at the stage and touches at once, before the frame's tick.
    void beforeFrame(engine::Runner& runner);
    // Lifts any finger it holds down, so the game can be handed back to a player.
    void handBack(engine::Runner& runner);

    int battlesStarted() const { return battles_; }

private:
    void touch(engine::TouchPhase phase, int id, const engine::Vec2& p);
    void tap(const engine::Vec2& p);
    bool tapButton(engine::Stage& stage, const std::string& image);
    void release();
    // What the screen shows, looked up again only when it can have changed: the scene's name and
    // battle layer when the scene changes, the results panel (a child of the battle layer) when
    // the battle layer's children change.
    void look(engine::Stage& stage);
    bool resultsShown(engine::Stage& stage);
    void steer(engine::Stage& stage, BattleLayer& battle);
    float chooseX(engine::Stage& stage, BattleLayer& battle) const;

    engine::Runner* runner_ = nullptr;  // during beforeFrame
    const engine::Scene* seenScene_ = nullptr;
    unsigned seenChanges_ = 0;
    const engine::Node* seenFirst_ = nullptr;
    std::string seenName_ = "none";
    BattleLayer* seenBattle_ = nullptr;
    bool lookedForResults_ = false;
    std::vector<const engine::Node*> seenBattleChildren_;
    bool seenResults_ = false;
    std::string scene_;
    int sceneFrames_ = 0;
    int resultsFrames_ = 0;
    bool acted_ = false;  // the menu's battle button or the panel's back button was tapped
    int battles_ = 0;
    bool tapDown_ = false;
    engine::Vec2 tapAt_;
    bool steering_ = false;
    engine::Vec2 finger_;
    int bombCooldown_ = 0;
};
