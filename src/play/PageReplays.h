#pragma once
// Replays as a host offers them beside the game (a file opened on the page): a replay watched over
// what is on screen. The game's classes stay behind these calls.
#include <functional>
#include <string>

namespace engine {
class Stage;
}

namespace pagereplays {

// What a watched replay ends with when the player left it early.
extern const int kNoResult;

// Battles leave out their shake (the player asked for reduced motion).
void setReducedMotion(bool reduced);
// Watches the replay in `bytes` over what is on screen; its end or BACK calls `ended` with the
// replayed result (kNoResult after BACK) and the frame at which it parted from its battle (0: it
// did not), and comes back. Empty when it started; else the one line to
// show: why it did not start, or a warning when it started anyway (`started` says which).
std::string watch(engine::Stage& stage, const std::string& bytes, std::function<void(int result, unsigned partedAt)> ended,
                  bool& started);

}  // namespace pagereplays
