// The battle layer and its session: the battle starts from the session's seed, hands it every touch
// it receives and a checksum of its state every few seconds, so that seed and touches give the
// battle again and a replay that parts from its battle says where.
#include <cmath>

#include "battle/BattleLayer.h"
#include "engine/Stage.h"

namespace {

// FNV-1a over 32-bit words.
struct Checksum {
    uint32_t h = 2166136261u;
    void add(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 16777619u;
        }
    }
    void add(int32_t v) { add(static_cast<uint32_t>(v)); }
    // Places to 1/64 point: what decides a hit, and the same on every backend.
    void add(const engine::Vec2& p) {
        add(static_cast<int32_t>(std::lround(double(p.x) * 64)));
        add(static_cast<int32_t>(std::lround(double(p.y) * 64)));
    }
    template <class Array>
    void addNodes(const Array& nodes) {
        add(static_cast<uint32_t>(nodes.size()));
        for (const auto& n : nodes) add(n->getPosition());
    }
};

}  // namespace

void BattleLayer::beginBattle(int mode, engine::Ref<BattleSession> session) {
    session_ = session ? session : BattleSession::play(mode);
}

uint32_t BattleLayer::battleFrame() const {
    if (!entered_) return 0;
    return static_cast<uint32_t>(engine::Stage::current()->getFrameCount() - startFrame_);
}

uint32_t BattleLayer::stateChecksum() const {
    Checksum c;
    const engine::Node* plane = planeLayer ? planeLayer->getPlayerPlane() : nullptr;
    c.add(plane ? plane->getPosition() : engine::Vec2());
    c.add(static_cast<uint32_t>(planeLayer && planeLayer->isAlive));
    for (const auto* enemies : {&enemyLayer->enemies1, &enemyLayer->enemies2, &enemyLayer->enemies3}) {
        c.add(static_cast<uint32_t>(enemies->size()));
        for (const auto& e : *enemies) {
            c.add(e->getPosition());
            c.add(static_cast<int32_t>(e->getLife()));
        }
    }
    c.addNodes(bulletLayer->bullets);
    c.addNodes(mutiBulletsLayer->bullets);
    c.addNodes(ufoLayer->mutiBulletsItems);
    c.addNodes(ufoLayer->bigBoomItems);
    c.add(battleValue());
    c.add(bigBoomCount);
    return c.h;
}

void BattleLayer::onEnter() {
    engine::Layer::onEnter();
    if (entered_) return;
    // The battle's first frame is the tick in which it comes on the stage: from then on its
    // actions and timers run, whether a transition still shows it sliding in or not.
    entered_ = true;
    engine::Stage* stage = engine::Stage::current();
    startFrame_ = stage->getFrameCount();
    session_->begin(stage->getWinSize());
    if (session_->isReplay()) return;
    recording_ = true;
    stage->setTouchObserver([this](engine::TouchPhase phase, int id, engine::Vec2& at) {
        at = {snapToReplayGrid(at.x), snapToReplayGrid(at.y)};
        ReplayTouch t;
        t.frame = battleFrame();
        t.phase = phase;
        t.finger = id;
        t.at = at;
        session_->touched(t);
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
