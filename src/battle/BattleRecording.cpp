// The battle layer's recording and replaying: every battle starts its draws from a seed of its
// own and keeps the touches it receives, so that seed and touches give the battle again.
#include <ctime>
#include <memory>

#include "battle/BattleLayer.h"
#include "battlefield/GameData.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Stage.h"
#include "engine/Storage.h"
#include "store/BattleStore.h"

namespace {

std::unique_ptr<Replay> s_next;  // the replay the next battle plays
Replay s_last;
bool s_haveLast = false;

}  // namespace

std::function<void(const Replay&)> BattleLayer::onBattleRecorded;

const char* BattleLayer::lastReplayFile(int mode) { return mode == 0 ? "replay-classic.zrpl" : "replay-timed.zrpl"; }

void BattleLayer::replayNext(const Replay& replay) { s_next = std::make_unique<Replay>(replay); }
const Replay& BattleLayer::lastBattle() { return s_last; }
bool BattleLayer::hasLastBattle() { return s_haveLast; }

void BattleLayer::forgetBattles() {
    s_next.reset();
    s_last = Replay();
    s_haveLast = false;
    onBattleRecorded = nullptr;
}

void BattleLayer::beginBattle(int mode) {
    outcome = BattleOutcome();
    outcome.mode = mode;
    engine::Random& random = engine::gameRandom();
    if (s_next) {
        replaying_ = true;
        record_ = *s_next;
        s_next.reset();
    } else {
        record_ = Replay();
        record_.mode = mode;
        // A battle right after the process seeded the generator plays from that seed itself (so a
        // seeded run's first battle is what it always was); a later one draws its seed.
        record_.seed = random.isFresh() ? random.lastSeed() : static_cast<uint32_t>(random.next());
        record_.version = gameVersion();
        const engine::Size win = engine::Stage::current()->getWinSize();
        record_.designWidth = static_cast<int32_t>(win.width);
        record_.designHeight = static_cast<int32_t>(win.height);
    }
    battleSeed = record_.seed;
    random.seed(battleSeed);
}

uint32_t BattleLayer::battleFrame() const {
    if (!entered_) return 0;
    return static_cast<uint32_t>(engine::Stage::current()->getFrameCount() - startFrame_);
}

void BattleLayer::onEnter() {
    engine::Layer::onEnter();
    if (entered_) return;
    // The battle's first frame is the tick in which it comes on the stage: from then on its
    // actions and timers run, whether a transition still shows it sliding in or not.
    entered_ = true;
    engine::Stage* stage = engine::Stage::current();
    startFrame_ = stage->getFrameCount();
    if (replaying_) return;
    recording_ = true;
    stage->setTouchObserver([this](engine::TouchPhase phase, int id, engine::Vec2& at) {
        at = {snapToReplayGrid(at.x), snapToReplayGrid(at.y)};
        ReplayTouch t;
        t.frame = battleFrame();
        t.phase = phase;
        t.finger = id;
        t.at = at;
        record_.touches.push_back(t);
    });
}

void BattleLayer::onExit() {
    stopRecording();
    engine::Layer::onExit();
}

void BattleLayer::stopRecording() {
    if (!recording_) return;
    recording_ = false;
    if (engine::Stage* stage = engine::Stage::current()) stage->setTouchObserver(nullptr);
}

bool BattleLayer::finishBattle(int result) {
    if (replaying_) {
        if (onReplayEnded) {
            auto ended = onReplayEnded;  // it may take this battle off the stage
            ended(result);
        }
        return true;
    }
    stopRecording();
    record_.result = result;
    record_.endFrame = battleFrame();
    record_.when = static_cast<int64_t>(std::time(nullptr));
    s_last = record_;
    s_haveLast = true;
    const std::string bytes = encodeReplay(record_);
    BattleStore::add(record_.when, record_.mode, record_.result, bytes);
    // The latest battle of each mode is also a file of its own, to be shared or watched elsewhere.
    engine::Storage& storage = engine::Stage::current()->getStorage();
    outcome.replayKept = storage.writeAtomically(storage.getPath() + lastReplayFile(record_.mode), bytes);
    if (outcome.replayKept) storage.commit();
    if (onBattleRecorded) onBattleRecorded(record_);
    return false;
}
