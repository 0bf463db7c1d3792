#pragma once
// One battle, from its start to what it left behind. Whoever starts a battle makes its session (the
// menu, RETRY, WATCH, BEST BATTLES, a replay opened on the command line or on the page) and hands
// it to the battle. The session holds the battle's seed and its two generators: the rules
// generator draws everything that changes the battle (spawns, carriers), the effects generator
// everything that only shows (the bonus stars' scatter), so a cosmetic change never changes a
// battle. It records the touches and the state checks of a battle played, or compares those of a
// replay played back, and at the end it keeps what is kept: the result in the player record, the
// battle in the list of best battles, the latest replay file of its mode, and the cues the host
// gives (a vibration). Views only show its outcome; none of them writes player data.
#include <cstdint>
#include <functional>
#include <string>

#include "battle/Replay.h"
#include "battlefield/BattleOutcome.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {
class Scene;
}

class BattleSession : public engine::Object {
public:
    // A state check every two seconds of battle.
    static constexpr uint32_t kCheckEvery = 120;
    // What the host is asked to vibrate, with the effects on.
    static constexpr int kPlaneDestroyedBuzz = 250, kBombBuzz = 120;

    // A new battle of `mode` (0 classic, 1 timed). Its seed comes from the game's generator: a
    // battle right after the process seeded it plays that very seed, a later one draws its own.
    static engine::Ref<BattleSession> play(int mode);
    // The battle of `replay` again, from its seed and its touches; it keeps nothing at its end.
    // Null for a replay of other rules (cannotWatch says why).
    static engine::Ref<BattleSession> watch(const Replay& replay);
    // RETRY: a new battle of this one's mode.
    engine::Ref<BattleSession> again() const { return play(mode_); }
    // The battle itself, with this session handed to it: the classic or the timed battle in a scene
    // of its own. Null when it cannot be made.
    engine::Ref<engine::Scene> scene();

    int mode() const { return mode_; }
    uint32_t seed() const { return record_.seed; }
    bool isReplay() const { return replaying_; }
    engine::Random& rules() { return rules_; }
    engine::Random& effects() { return effects_; }
    // The battle as recorded so far (whole once it ended), or the replay being played.
    const Replay& replay() const { return record_; }

    // --- while the battle runs (the battle layer tells it) ---------------------------------------
    // The battle came on the stage in a window of `win` design points.
    void begin(engine::Size win);
    // A touch the battle received (recorded for a battle played).
    void touched(const ReplayTouch& touch);
    // The battle's state checksum at `frame`: kept for a battle played, compared for a replay.
    void check(uint32_t frame, uint32_t state);
    // The first frame at which a replay's state parted from the recorded one (0: none so far).
    uint32_t partedAt() const { return outcome_.partedAt; }
    void killed(int kind);
    void bombUsed();
    void planeDestroyed();
    // The first drag of the first battle after install: the hint is not shown again.
    void dragHintSeen();

    // The battle's end, once (later calls change nothing): the outcome filled; for a battle played,
    // the result stored in the record, the battle listed, its replay file written, the host offered
    // the file. A replay only tells its watcher (onReplayEnded).
    const BattleOutcome& finish(int result, uint32_t frames);
    bool ended() const { return ended_; }
    const BattleOutcome& outcome() const { return outcome_; }
    // The watcher of a replay hears its end here, with the replayed result.
    std::function<void(int result)> onReplayEnded;

    // The file in the writable directory that holds the latest battle of a mode.
    static const char* lastReplayFile(int mode);
    // The name a player keeps a battle's file under: zorvane-classic-20261225-143012.zrpl (UTC).
    static std::string keepAsName(const Replay& replay);
    // Empty when this build plays `replay` by the rules it was played by; else the one line that says
    // it cannot be watched. A replay is never played by other rules than its own.
    static std::string cannotWatch(const Replay& replay);
    // The record's part of a battle's end: `outcome.result` of `outcome.mode` stored in one
    // transaction against the best on record; fills resultSaved/resultProblem, best (-1 when none
    // could be read) and newBest, and the game's bests in memory with what the record holds.
    static void keepResult(BattleOutcome& outcome);

private:
    void keepBattle();

    Replay record_;
    engine::Random rules_, effects_;
    BattleOutcome outcome_;
    int mode_ = 0;
    size_t nextCheck_ = 0;
    bool replaying_ = false, ended_ = false;
};
