/*
 * Builds an animation by taking over the frame list, so a list moved in is not copied.
 */
#include "engine/Animation.h"

#include "engine/FrameCache.h"

namespace engine {

Ref<Animation> Animation::create(std::vector<Ref<SpriteFrame>> frames, float delayPerUnit, uint32_t loops) {
    Ref<Animation> a(new Animation());
    a->frames_ = std::move(frames);
    a->delay_ = delayPerUnit;
    a->loops_ = loops;
    return a;
}

}  // namespace engine
