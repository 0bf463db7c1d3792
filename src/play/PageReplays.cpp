#include "play/PageReplays.h"

#include "battle/BattleLayer.h"
#include "battle/Replay.h"
#include "battle/WatchLayer.h"
#include "engine/Stage.h"
#include "play/ReplayFile.h"
#include "play/SceneProbe.h"

namespace pagereplays {

const int kNoResult = WatchLayer::kNoResult;

void onBattleRecorded(std::function<void(const std::string&, const std::string&)> recorded) {
    BattleLayer::onBattleRecorded = [recorded = std::move(recorded)](const Replay& r) {
        if (recorded) recorded(BattleLayer::lastReplayFile(r.mode), replayFileName(r));
    };
}

void setReducedMotion(bool reduced) { BattleLayer::reducedMotion = reduced; }

std::string watch(engine::Stage& stage, const std::string& bytes, std::function<void(int)> ended, bool& started) {
    started = false;
    ReplayRead read = decodeReplay(bytes);
    if (!read.ok()) return read.error;
    if (std::string problem = replayVersionProblem(read.replay); !problem.empty()) return problem;
    std::string warning;
    if (int(stage.getWinSize().height) != read.replay.designHeight)
        warning = "recorded on a screen of another shape: it may play differently";
    if (stage.hasPushedScene() || SceneProbe::battle(stage)) return "not during a battle";
    if (!WatchLayer::watchOver(read.replay, std::move(ended))) return "the battle could not be made";
    started = true;
    return warning;
}

}  // namespace pagereplays
