#pragma once
// Replays as a host offers them beside the game (a file opened on the page): the latest battle's
// file announced once it is stored, and a replay watched over what is on screen. The game's classes
// stay behind these calls.
#include <functional>
#include <string>

namespace engine {
class Stage;
}

namespace pagereplays {

// What a watched replay ends with when the player left it early.
extern const int kNoResult;

// After each stored battle: `file`, the latest replay of its mode (a name in the writable
// directory), and `keepAs`, the name a player keeps it under.
void onBattleRecorded(std::function<void(const std::string& file, const std::string& keepAs)> recorded);
// Battles leave out their shake (the player asked for reduced motion).
void setReducedMotion(bool reduced);
// Watches the replay in `bytes` over what is on screen; its end or BACK calls `ended` with the
// replayed result (kNoResult after BACK) and comes back. Empty when it started; else the one line to
// show: why it did not start, or a warning when it started anyway (`started` says which).
std::string watch(engine::Stage& stage, const std::string& bytes, std::function<void(int)> ended, bool& started);

}  // namespace pagereplays
