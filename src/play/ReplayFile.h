#pragma once
// Replay files on the desktop: read whole (never more than a replay can be), checked, and written
// into the data directory when a battle is exported.
#include <string>

#include "battle/Replay.h"

// The replay in `path`; the error names what is wrong (missing, too large, cut, damaged, newer).
ReplayRead loadReplayFile(const std::string& path);
// The largest file a replay can be: what loadReplayFile reads and what the page accepts.
unsigned long long largestReplayFile();
// "classic battle, score 604" / "timed battle, 1234 km".
std::string describeResult(int mode, int result);
