#pragma once
// One battle, from its start to what it left behind. Whoever starts a battle makes its session (the
// menu, RETRY, WATCH, BEST BATTLES, a replay opened on the command line or on the page) and hands
// it to the battle. The session holds the battle's seed and its two generators: the rules
// generator draws everything that changes the battle (spawns, carriers), the effects generator
// everything that only shows (the bonus stars' scatter), so a cosmetic change never changes a
// battle. It records the touches and the state checks of a battle played, or compares those of a
// replay played back; it races a battle played against the best one kept of its mode (or day),
// frame by frame; and at the end it keeps what is kept: the result in the player record, the medals
// earned, the battle in the list of best battles, the latest replay file of its mode, and the cues the host
// gives (a vibration). Views only show its outcome; none of them writes player data.
#include <cstdint>
#include <functional>
#include <string>

#include "battle/PaceLine.h"
#include "battle/Replay.h"
#include "battlefield/BattleOutcome.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {
class Scene;
}

// A feat the rules already hold, kept in the record the first time a battle played shows it.
struct Medal {
    const char* name;   // as stored
    const char* title;  // as shown
};
inline constexpr Medal kMedals[] = {{"bigEnemy", "BIG ONE DOWN"},
                                    {"tenInABomb", "TEN IN ONE BOMB"},
                                    {"fiveMinutes", "FIVE MINUTES"},
                                    {"noBomb", "NO BOMB NEEDED"}};

class BattleSession : public engine::Object {
public:
    // A state check every two seconds of battle.
    static constexpr uint32_t kCheckEvery = 120;
    // What the host is asked to vibrate, with the effects on.
    static constexpr int kPlaneDestroyedBuzz = 250, kBombBuzz = 120;
    // The feats: enemies one bomb must destroy, frames to survive (five minutes), and the least
    // battle that counts as one without a bomb (a minute: a battle lost at once needed none).
    static constexpr int kBombCrowd = 10;
    static constexpr uint32_t kFiveMinutes = 5 * 60 * 60, kNoBombLeast = 60 * 60;

    // A new battle of `mode` (0 classic, 1 timed). Its seed comes from the game's generator: a
    // battle right after the process seeded it plays that very seed, a later one draws its own.
    static engine::Ref<BattleSession> play(int mode);
    // The battle of the day `day` (YYYYMMDD, UTC): a classic battle on that day's seed.
    static engine::Ref<BattleSession> playDay(int32_t day);
    // The seed of the battle of `day`: the same on every copy, a function of the date alone.
    static uint32_t daySeed(int32_t day);
    // The calendar day (UTC) of `unixTime`, as YYYYMMDD.
    static int32_t dayOf(int64_t unixTime);
    // Today's battle of the day: GameData's fixed day when one is set, else today by the clock (UTC).
    static int32_t today();
    // "2027-01-04".
    static std::string dayText(int32_t day);
    // The battle of `replay` again, from its seed and its touches; it keeps nothing at its end.
    // Null for a replay of other rules, or one of a day it was not played on (cannotWatch says why).
    static engine::Ref<BattleSession> watch(const Replay& replay);
    // RETRY: a new battle of this one's mode.
    engine::Ref<BattleSession> again() const { return day_ ? playDay(day_) : play(mode_); }
    // The battle itself, with this session handed to it: the classic or the timed battle in a scene
    // of its own. Null when it cannot be made.
    engine::Ref<engine::Scene> scene();

    int mode() const { return mode_; }
    int32_t day() const { return day_; }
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
    // A bomb that destroyed `enemies`.
    void bombUsed(int enemies = 0);
    // The battle's score or distance at `frame`, every frame: recorded, and raced against the best.
    void progressed(uint32_t frame, int32_t value);
    // Whether there is a best battle to race (one kept with its pace line, for a battle played), and
    // this battle's lead on it at the last frame it progressed.
    bool racing() const { return !best_.empty(); }
    int32_t lead() const { return lead_; }
    const PaceLine& pace() const { return pace_; }
    // The medals a battle played earned (kMedals' names, in their order); nothing for a replay.
    static std::vector<std::string> medalsOf(const BattleOutcome& outcome, int mostOnOneBomb);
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
    static const char* lastReplayFile(int mode, int32_t day = 0);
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
    // A battle to play of `mode` on `seed` (of the battle of `day`, when not 0).
    static engine::Ref<BattleSession> fight(int mode, uint32_t seed, int32_t day);
    void keepBattle();
    void keepMedals();
    // The best battle of this mode (or day) in the list, its pace line to race.
    void findBest();

    Replay record_;
    engine::Random rules_, effects_;
    BattleOutcome outcome_;
    PaceLine pace_, best_;
    int32_t lead_ = 0, dayBest_ = -1;
    int mostOnOneBomb_ = 0;
    int mode_ = 0;
    int32_t day_ = 0;
    size_t nextCheck_ = 0;
    bool replaying_ = false, ended_ = false;
};
