#pragma once
// Frame-by-frame proof that a replay is the battle that was played. After every frame it takes a
// digest of the battle on screen (everything the rules decide: the plane, every enemy with its
// life, every bullet and carrier, the score or distance, the bombs held, the pause), keyed by the
// battle's own frame. A battle played keeps its digests under its mode and seed; a replay watched
// later in the run is compared with them as it goes, from the battle's first frame to its last.
// Nothing cosmetic is in the digest, so an effect that only shows never counts as a difference.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Stage;
}
class BattleLayer;

class BattleTrace {
public:
    // The digest of the battle's state now.
    static uint64_t digest(const BattleLayer& battle, bool paused);

    // After each frame.
    void afterFrame(const engine::Stage& stage);
    // Closes the battle or replay being followed (the run's end).
    void finish();

    int battlesPlayed() const { return played_; }
    // Battles played that had, somewhere in them, these moments.
    struct Moments {
        int paused = 0, bombed = 0, doubleShots = 0, background = 0;
    };
    const Moments& moments() const { return moments_; }
    int replaysWatched() const { return watched_; }
    int replaysAsPlayed() const { return asPlayed_; }
    // Replays of battles this run did not play (nothing to compare them with).
    int replaysUnknown() const { return unknown_; }
    // Battles played of which a replay parted.
    int battlesParted() const { return int(partedBattles_.size()); }
    // One line for each replay that parted from its battle (or ended before it did).
    const std::vector<std::string>& partings() const { return partings_; }

private:
    struct Followed {
        const BattleLayer* battle = nullptr;
        bool replay = false;
        int mode = 0;
        uint32_t seed = 0;
        uint32_t lastFrame = 0;
        bool ended = false;    // the played battle reached its results
        bool counted = false;  // not a battle met again after its end
        int bombs = 0;
        bool paused = false, bombed = false, doubleShots = false, background = false;
        std::vector<uint64_t> digests;  // by frame; 0: not seen (a frame run at a watcher's speed)
    };
    void close();
    void compare(const Followed& replay);

    Followed now_;
    std::map<std::pair<int, uint32_t>, std::vector<uint64_t>> played_battles_;
    Moments moments_;
    int played_ = 0, watched_ = 0, asPlayed_ = 0, unknown_ = 0;
    std::vector<std::string> partings_;
    std::set<std::pair<int, uint32_t>> partedBattles_;
};
