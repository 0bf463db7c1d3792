/*
 * Starts a recorded battle, given as bytes, on the running stage. watch() decodes and checks it
 * before anything is shown; the string returned is a refusal if started is false and at most a
 * warning if it is true.
 */
#include "play/PageReplays.h"

#include "battle/BattleLayer.h"
#include "battle/BattleSession.h"
#include "battlefield/GameData.h"
#include "battle/Replay.h"
#include "battle/WatchLayer.h"
#include "engine/Stage.h"
#include "play/ReplayFile.h"
#include "play/SceneProbe.h"

namespace pagereplays {

const int kNoResult = WatchLayer::kNoResult;

void setReducedMotion(bool reduced) { GameData::Inst()->reducedMotion = reduced; }

std::string watch(engine::Stage& stage, const std::string& bytes, std::function<void(int, unsigned)> ended,
                  bool& started) {
    // Set first so that each early return below reports a refusal.
    started = false;
    ReplayRead read = decodeReplay(bytes);
    if (!read.ok()) return read.error;
    if (std::string problem = BattleSession::cannotWatch(read.replay); !problem.empty()) return problem;
    std::string warning;
    if (int(stage.getWinSize().height) != read.replay.designHeight)
        warning = "recorded on a screen of another shape: it may play differently";
    if (stage.hasPushedScene() || SceneProbe::battle(stage)) return "not during a battle";
    // The watcher is still on the stage when its end is heard.
    auto heard = [&stage, ended = std::move(ended)](int result) {
        // Looked up when the end is heard, not captured beforehand, because the watcher does not
        // exist yet here. Without a watcher or battle, 0 is passed on.
        const WatchLayer* w = WatchLayer::of(stage.getRunningScene());
        if (ended) ended(result, w && w->battle() ? w->battle()->session().partedAt() : 0u);
    };
    if (!WatchLayer::watchOver(read.replay, std::move(heard))) return "the battle could not be made";
    started = true;
    return warning;
}

}  // namespace pagereplays
