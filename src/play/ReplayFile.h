#pragma once
// Replay files on the desktop: read whole (never more than a replay can be), checked, and written
// into the data directory when a battle is exported.
#include <string>

#include "battle/Replay.h"

// The replay in `path`; the error names what is wrong (missing, too large, cut, damaged, newer).
ReplayRead loadReplayFile(const std::string& path);
// The largest file a replay can be: what loadReplayFile reads and what the page accepts.
unsigned long long largestReplayFile();
// Empty when this build replays `replay` as it was played; else the one line saying why not.
std::string replayVersionProblem(const Replay& replay);
// "classic battle, score 604" / "timed battle, 1234 km".
std::string describeResult(int mode, int result);
// The file name a battle is exported under: zorvane-classic-20261225-143012.zrpl (UTC).
std::string replayFileName(const Replay& replay);
