#pragma once
// A node that records the frames in which its timers, per-frame step and call-backs ran.
#include <functional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Stage.h"

namespace enginetest {

class Probe : public engine::Node {
public:
    static engine::Ref<Probe> make() { return engine::create<Probe>(); }
    ~Probe() override {
        if (destroyed) *destroyed = true;
    }

    // The frame being run: 1 for the first tick.
    static uint64_t frame() { return engine::Stage::current()->getFrameCount() + 1; }

    void onTimer(float) {
        timerFrames.push_back(frame());
        if (onTimerCall) onTimerCall();
    }
    void otherTimer() { otherFrames.push_back(frame()); }
    void update(float) override {
        updateFrames.push_back(frame());
        if (onUpdateCall) onUpdateCall();
    }

    std::vector<uint64_t> timerFrames, otherFrames, updateFrames;
    std::function<void()> onTimerCall, onUpdateCall;
    bool* destroyed = nullptr;
};

}  // namespace enginetest
