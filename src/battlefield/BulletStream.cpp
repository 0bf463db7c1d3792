#include "battlefield/BulletStream.h"

#include <unordered_set>

#include "battlefield/PlaneLayer.h"
#include "engine/Action.h"
#include "engine/Stage.h"

bool BulletStream::init() {
    if (!engine::Layer::init()) return false;
    engine::Ref<engine::BatchNode> batch = engine::BatchNode::create("shoot.png", 29);
    if (!batch) return false;
    addChild(batch);
    bulletBatch = batch;
    return true;
}

engine::Node* BulletStream::planePicture() {
    // No plane made yet, or its picture is gone after the explosion: nothing to fire from.
    if (!PlaneLayer::sharedPlane) return nullptr;
    return PlaneLayer::sharedPlane->getPlayerPlane();
}

engine::Ref<engine::Sprite> BulletStream::makeBullet(const char* frame, const engine::Vec2& start) {
    engine::Ref<engine::Sprite> bullet = engine::Sprite::createWithSpriteFrameName(frame);
    bulletBatch->addChild(bullet);
    bullet->setPosition(start);
    return bullet;
}

void BulletStream::launch(engine::Sprite* bullet, double duration) {
    const float winH = engine::Stage::current()->getWinSize().height;
    const engine::Vec2 end(bullet->getPositionX(), winH + bullet->getContentSize().height / 2);
    if (duration < 0) duration = 0;
    bullet->runAction(engine::Sequence::create(
        {engine::MoveTo::create(duration, end), engine::Call::create(this, &BulletStream::bulletMoveFinished)}));
    bullets.pushBack(bullet);
}

void BulletStream::bulletMoveFinished(engine::Node* bullet) {
    // Addresses are compared, nothing is dereferenced: the node may be gone already.
    for (const auto& b : bullets) {
        if (static_cast<engine::Node*>(b.get()) != bullet) continue;
        RemoveBullet(b.get());
        return;
    }
}

void BulletStream::RemoveBullet(engine::Sprite* bullet) {
    if (!bullet || !bullets.contains(bullet)) return;
    engine::Ref<engine::Sprite> keep(bullet);
    bullets.eraseObject(bullet);
    bulletBatch->removeChild(bullet, true);
}

void BulletStream::RemoveBullets(const engine::ObjectArray<engine::Sprite>& spent) {
    if (spent.empty()) return;
    // Each bullet in flight leaves once, in the order given; the rest are not ours, or gone already.
    std::vector<engine::Node*> leaving;
    leaving.reserve(spent.size());
    // The hit rules hand them over in the array's own order: then one walk of both finds them.
    auto next = bullets.begin();
    bool inOrder = true;
    for (const auto& b : spent) {
        while (next != bullets.end() && next->get() != b.get()) ++next;
        if (next == bullets.end()) {
            inOrder = false;
            break;
        }
        leaving.push_back(b.get());
        ++next;
    }
    if (inOrder) {
        size_t k = 0;
        bullets.eraseIf([&](engine::Sprite* b) {
            if (k == leaving.size() || leaving[k] != b) return false;
            ++k;
            return true;
        });
    } else {
        leaving.clear();
        std::unordered_set<const engine::Node*> inFlight;
        inFlight.reserve(bullets.size());
        for (const auto& b : bullets) inFlight.insert(b.get());
        for (const auto& b : spent)
            if (inFlight.erase(b.get())) leaving.push_back(b.get());
        if (leaving.empty()) return;
        const std::unordered_set<const engine::Node*> gone(leaving.begin(), leaving.end());
        bullets.eraseIf([&](engine::Sprite* b) { return gone.count(b) != 0; });
    }
    bulletBatch->removeChildren(leaving, true);
}
