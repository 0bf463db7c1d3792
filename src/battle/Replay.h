#pragma once
// A battle as data: its mode, the seed the battle started its draws from, the game's version, the
// design size it ran at and every touch it received (finger, phase, place in design points, frame
// counted from the battle's first frame). Seed and touches determine the battle, so replaying them
// gives it again frame for frame; the recorded result and end frame let a replay check itself.
//
// The file form is small and self-checking: a magic word, a format number, the length of the body,
// the body (the touches packed against a prediction of each finger's next place, then the state
// checks), a CRC-32 of all that. A file has one form only: a replay read encodes back to the same
// bytes. Reading refuses with one line a file that is cut, damaged, of a newer format, or larger in
// any field than a battle can be, and takes memory in proportion to what the file can hold.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Touch.h"
#include "engine/Types.h"

struct ReplayTouch {
    uint32_t frame = 0;  // from the battle's first frame (1 is the earliest a touch can reach it)
    engine::TouchPhase phase = engine::TouchPhase::Began;
    int32_t finger = 0;
    engine::Vec2 at;  // design points, on the 1/16-point grid

    bool operator==(const ReplayTouch& o) const {
        return frame == o.frame && phase == o.phase && finger == o.finger && at.x == o.at.x && at.y == o.at.y;
    }
};

// A checksum of the battle's state at a frame, so a replay that parts from its battle says where.
struct ReplayCheck {
    uint32_t frame = 0;
    uint32_t state = 0;
    bool operator==(const ReplayCheck& o) const { return frame == o.frame && state == o.state; }
};

// The version of the battle's rules (what spawns, moves, hits and scores). It changes only when a
// rule changes, never with the release or a cosmetic change; a replay is played only by its own rules.
inline constexpr uint32_t kRulesVersion = 2;

struct Replay {
    // 2 added the rules version and the state checks; files of format 1 read as rules 1, no checks.
    static constexpr uint8_t kFormat = 2;
    // No battle needs more: ten hours of touches in every frame stay far below it.
    static constexpr uint32_t kLargestBody = 16u << 20;
    // The whole file at most (head, body, checksum): the one limit of the game and the page.
    static constexpr uint32_t kLargestFile = kLargestBody + 13;
    // Over nine hours of a finger moving every frame. It bounds what a file can make the reader
    // hold: a largest file takes about four times its size as a replay.
    static constexpr uint32_t kMostTouches = 1u << 21;

    int32_t mode = 0;  // 0 classic, 1 timed
    uint32_t seed = 0;
    std::string version;  // the game's version that recorded it
    int32_t designWidth = 0, designHeight = 0;
    int64_t when = 0;                  // seconds since 1970 (UTC) when the battle ended
    int32_t result = 0;                // score or distance
    uint32_t endFrame = 0;             // the frame that ended the battle
    std::vector<ReplayTouch> touches;  // in order of frame
    uint32_t rules = kRulesVersion;    // the rules it was played by (files of format 1: rules 1)
    std::vector<ReplayCheck> checks;   // the battle's state every few seconds, frames rising

    bool operator==(const Replay& o) const {
        return mode == o.mode && seed == o.seed && version == o.version && designWidth == o.designWidth &&
               designHeight == o.designHeight && when == o.when && result == o.result && endFrame == o.endFrame &&
               touches == o.touches && rules == o.rules && checks == o.checks;
    }
};

// The grid touches are kept on while a battle records them: what the battle receives is exactly
// what the file can hold.
float snapToReplayGrid(float v);

std::string encodeReplay(const Replay& replay);

struct ReplayRead {
    Replay replay;
    std::string error;  // empty when the bytes were a whole replay
    bool ok() const { return error.empty(); }
};
ReplayRead decodeReplay(const std::string& bytes);
// The same checks, but only what comes before the touches (no touches are read): for lists.
ReplayRead decodeReplayHead(const std::string& bytes);
// A whole file around `body`: the head of `format` and the checksum, as the game writes them (for
// tests and fuzzing that build a body field by field).
std::string sealReplay(uint8_t format, std::string body);
// Empty when a file of `size` bytes may be a replay; else the one line refusing it unread.
std::string replaySizeProblem(unsigned long long size);

// The version this build records and replays.
const char* gameVersion();

// The file extension and media type of a replay file.
inline constexpr const char* kReplayExtension = ".zrpl";
inline constexpr const char* kReplayMediaType = "application/x-zorvane-replay";
