#pragma once
// Frame animations and the cache that stores them by name (storing again replaces).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class SpriteFrame;

class Animation : public Object {
public:
    // loops: how many times all frames are played; 0xFFFFFFFF plays (practically) without end.
    static Ref<Animation> create(std::vector<Ref<SpriteFrame>> frames, float delayPerUnit, uint32_t loops = 1);
    const std::vector<Ref<SpriteFrame>>& getFrames() const { return frames_; }
    float getDelayPerUnit() const { return delay_; }
    uint32_t getLoops() const { return loops_; }
    void setLoops(uint32_t loops) { loops_ = loops; }
    double getDuration() const { return double(delay_) * double(frames_.size()) * double(loops_); }

private:
    Animation() = default;
    std::vector<Ref<SpriteFrame>> frames_;
    float delay_ = 0;
    uint32_t loops_ = 1;
};

class AnimationCache {
public:
    void addAnimation(Animation* animation, const std::string& name) { animations_[name] = animation; }
    Animation* getAnimation(const std::string& name) const {
        auto it = animations_.find(name);
        return it == animations_.end() ? nullptr : it->second.get();
    }
    void removeAll() { animations_.clear(); }

private:
    std::map<std::string, Ref<Animation>> animations_;
};

}  // namespace engine
