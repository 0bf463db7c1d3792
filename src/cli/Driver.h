#pragma once
// The headless driver: runs the whole game on the fixed 1/60 s clock without a window or sound
// device, feeds it a script of touches and application events (or the autopilot), and writes
// state snapshots and PNG frames. The script is parsed in full before the first frame.
// Exit codes: 0 done, 1 the game could not start or a file could not be written, 2 bad script,
// 3 a wait-scene timed out or a tap-button found no such button.
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "battle/Replay.h"
#include "cli/Options.h"
#include "cli/Script.h"
#include "engine/Touch.h"
#include "engine/Types.h"

namespace platform::headless {
class HeadlessHost;
}
class Autopilot;
class BattleTrace;
class GameApp;
class KeyControls;
class Snapshot;
class TrialPlayer;

class Driver {
public:
    explicit Driver(Options options);
    ~Driver();

    // The whole run. Errors go to `err`, snapshots to the --dump target.
    int run(std::ostream& err);

    // Puts the process-wide game state back to its start values, as in a fresh process (so that
    // runs in one process replay like separate runs).
    static void resetGameState();

private:
    static constexpr int kScriptTouch = 0;

    bool start(std::ostream& err);
    // --replay: plays the file's battle through, prints the recorded and the replayed result.
    int replay(std::ostream& err);
    // A script touch, for the start of the next frame.
    void post(engine::TouchPhase phase, const engine::Vec2& at);
    void frame();
    void frames(int n);
    // -1 to go on, else the exit code.
    int execute(const ScriptCommand& c, std::ostream& err);
    // The script's play: the trial player plays until the results are up.
    int play(const ScriptCommand& c, std::ostream& err);
    // --check-replays: the figures on standard output, each parting on `err`; the exit code.
    int reportReplays(std::ostream& err);
    // Writes a snapshot; a failed write is reported once and stops the run (exit code 1).
    void dump(const std::string& label);
    // Closes the dump file; false (reported) when the close or an earlier write failed.
    bool finishDump();
    std::string dumpName() const;
    bool screenshot(const std::string& path, std::ostream& err, int line);

    Options options_;
    std::unique_ptr<platform::headless::HeadlessHost> host_;
    std::unique_ptr<GameApp> app_;
    std::unique_ptr<Autopilot> autopilot_;
    std::unique_ptr<Snapshot> snapshot_;
    std::unique_ptr<KeyControls> keys_;    // made for the first play by keys or pad
    std::unique_ptr<TrialPlayer> player_;  // during a play
    std::unique_ptr<BattleTrace> trace_;   // --check-replays
    std::unique_ptr<std::ofstream> dumpFile_;
    std::ostream* dumpOut_ = nullptr;
    std::ostream* err_ = nullptr;
    bool dumpFailed_ = false;
    long long framesRun_ = 0;
    Replay replay_;
};
