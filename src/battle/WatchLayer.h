#pragma once
// Watching a replay: the recorded battle runs in a scene of its own, from its seed, and gets its
// recorded touches at their frames; this layer above it takes every real touch instead (a tap
// switches 1x, 2x and 4x; BACK leaves) so the player cannot change what is replayed. The battle's
// end, or BACK, calls the watcher's `onEnd` with the replayed result (or kNoResult after BACK).
#include <cstdint>
#include <functional>

#include "battle/Replay.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Touch.h"

class BattleLayer;

class WatchLayer : public engine::Layer {
public:
    static constexpr int kNoResult = -1;
    // Replayed fingers are numbered from here, apart from any real finger.
    static constexpr int kReplayFingerBase = 1000;
    // A replay whose battle goes this long past its recorded end has come apart from it.
    static constexpr uint32_t kOverrunFrames = 60 * 20;
    static constexpr int kWatchTag = 9;

    // A scene showing `replay` from its start; `onEnd` hears its end. Null when the battle cannot
    // be made, or was played by other rules (BattleSession::cannotWatch). The game's mode is the
    // replay's while it runs.
    static engine::Ref<engine::Scene> scene(const Replay& replay, std::function<void(int result)> onEnd,
                                            bool controls = true);
    // Shows `replay` over what is on screen and comes back to it at the replay's end or BACK, with
    // the game's mode as it was; then `ended` hears the result. False when the battle cannot be made.
    static bool watchOver(const Replay& replay, std::function<void(int result)> ended = {});
    // The watch layer of a running scene, or null.
    static WatchLayer* of(engine::Node* scene);

    void onEnter() override;
    void onExit() override;

    // 1, 2 or 4 battle frames per frame shown.
    int speed() const { return speed_; }
    void switchSpeed();
    void back(engine::Object* sender);
    BattleLayer* battle() const { return battle_; }
    // The line that says at which frame the replay parted from its battle (null until it did).
    engine::TextLabel* partedLine() const { return partedLabel_; }

private:
    void feed();
    void finish(int result);

    Replay replay_;
    BattleLayer* battle_ = nullptr;
    std::function<void(int)> onEnd_;
    size_t next_ = 0;
    int speed_ = 1;
    bool over_ = false;
    engine::TextLabel* speedLabel_ = nullptr;
    engine::TextLabel* partedLabel_ = nullptr;
    bool controls_ = true;
};
