#pragma once
// The driver's state snapshot: one JSON object a line, built from what the game's objects hold
// (never recomputed). Audio calls, played effects and log lines are those since the previous
// snapshot of this writer. Paths of the data directory and the resources in log lines are written
// as $DATA/ and $RESOURCES/, so runs in different temporary directories give the same bytes.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class RecordingAudioPlayer;
class Stage;
}  // namespace engine

class Snapshot {
public:
    Snapshot(engine::Stage& stage, engine::RecordingAudioPlayer& audio);
    // Directory prefixes to hide from log lines (a trailing '/' is added when missing).
    void setDataDir(const std::string& dir);
    void setResourceDir(const std::string& dir);
    // What a host that keeps and picks files was asked so far: the names of the files kept, and what
    // each picker offered. Set, the snapshot has a "host" key.
    struct HostFiles {
        std::vector<std::string> kept, picks;
    };
    void setHostFiles(std::function<HostFiles()> calls) { hostFiles_ = std::move(calls); }
    // One snapshot, without the newline.
    std::string capture(const std::string& label);

private:
    std::string alias(const std::string& line) const;
    engine::Stage& stage_;
    engine::RecordingAudioPlayer& audio_;
    size_t playedSeen_ = 0;
    size_t callsSeen_ = 0;
    std::vector<std::pair<std::string, std::string>> aliases_;
    std::function<HostFiles()> hostFiles_;
};
