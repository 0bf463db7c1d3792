#pragma once
// An erratic player for the replay trials: it plays a battle the many ways people do, so that a
// replay is tried against battles nothing like the autopilot's. Steered by a finger (moved every
// frame, lifted and pressed again, with stray taps), by keys or by a pad's stick, it chases
// enemies, flees them, runs for carriers or wanders; it pauses, fires bombs and sends the game to
// the background and back at random moments. Its choices come from a generator of its own, seeded
// per battle, so a trial is the same every run; it never draws from the game's.
#include <cstdint>
#include <vector>

#include "engine/Random.h"
#include "engine/Runner.h"
#include "engine/Types.h"

class BattleLayer;

class TrialPlayer {
public:
    enum class Hands { Touch, Keys, Pad };
    // Clear of the mouse (0), fingers, the script (0), the autopilot and the keys' own touches.
    static constexpr int kSteerTouch = 1201;
    static constexpr int kTapTouch = 1202;

    TrialPlayer(Hands hands, uint32_t seed) : hands_(hands), random_(seed) { careful_ = chance(2) == 0; }

    // The runner's frame hook while the player plays: acts on the battle in its hands, if any.
    void beforeFrame(engine::Runner& runner);
    // Lets go of every finger, key and stick, and comes back from the background or a pause.
    void handBack(engine::Runner& runner);

private:
    int chance(int n) { return random_.next() % n; }
    void touch(engine::Runner& runner, engine::TouchPhase phase, int id, const engine::Vec2& p);
    void tap(engine::Runner& runner, const engine::Vec2& p);
    void press(engine::Runner& runner, engine::Control c);
    void togglePause(engine::Runner& runner, BattleLayer& battle);
    void fireBomb(engine::Runner& runner);
    void chooseTarget(engine::Stage& stage, BattleLayer& battle);
    void steer(engine::Runner& runner, BattleLayer& battle);
    void steerByTouch(engine::Runner& runner, const engine::Vec2& plane, const engine::Vec2& grip);
    void steerByKeys(engine::Runner& runner, const engine::Vec2& plane);
    void steerByPad(engine::Runner& runner, const engine::Vec2& plane);
    void releaseSteering(engine::Runner& runner);

    Hands hands_;
    engine::Random random_;
    bool careful_ = false;  // half the players dodge every time and never chase an enemy low down
    engine::Vec2 target_;
    int targetFrames_ = 0;
    float pace_ = 8;
    bool steering_ = false;
    bool dodging_ = false;  // an enemy is about to come down on the plane
    bool noticed_ = false;  // and the player saw it
    engine::Vec2 finger_;
    bool tapDown_ = false;
    engine::Vec2 tapAt_;
    int held_ = 0;  // the direction keys down, as bits: left, right, up, down
    bool stickOut_ = false;
    int pausedFrames_ = 0;      // a pause of ours: frames left before resuming
    int backgroundFrames_ = 0;  // in the background: frames left before coming back
};
