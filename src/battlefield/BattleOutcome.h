#pragma once
// What a battle came to and what of it was kept. The battle's session fills it as the battle ends
// (it alone writes player data); the results panel, the driver and the hosts only show it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct BattleOutcome {
    int32_t mode = 0;    // 0 classic, 1 timed
    int32_t day = 0;     // YYYYMMDD (UTC) for the battle of that day, else 0
    int32_t result = 0;  // score or distance
    // What the battle knows of itself.
    uint32_t frames = 0;                     // from the battle's first frame to its end
    std::array<int32_t, 4> kills{0, 0, 0, 0};  // destroyed enemies by kind (1 small, 2 medium, 3 big)
    int32_t bombsUsed = 0;
    // The record: the result stored, and the best as the store read it (-1: none could be read).
    bool resultSaved = false;
    std::string resultProblem;  // a few words when not saved ("disk full")
    int32_t best = -1;
    bool newBest = false;
    // The battle's replay file and its row in the list of best battles.
    bool replayKept = false;
    std::string replayProblem;
    std::string replayPath;  // for --verbose, the driver and the README; not for the panel
    bool listed = false;
    std::string listProblem;
    // The race against the best battle of the mode (or the day) kept before this one: whether
    // there was one with a pace line, the frames this battle was ahead of it and behind it.
    bool raced = false;
    uint32_t aheadFrames = 0, behindFrames = 0;
    // Medals this battle earned for the first time (names as kMedals has them), as stored.
    std::vector<std::string> firstMedals;
    std::string medalsProblem;  // a few words when the medals earned could not be stored
    // A replay played back: the first frame at which its state parted from the recorded battle's
    // (0: it never did, or the recording holds no checks).
    bool replayed = false;
    uint32_t partedAt = 0;
};
