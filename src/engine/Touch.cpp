#include "engine/Touch.h"

#include <algorithm>
#include <unordered_map>

#include "engine/Node.h"

namespace engine {

Ref<TouchListener> TouchListener::create() { return Ref<TouchListener>(new TouchListener()); }

void TouchDispatcher::add(Node* owner, Ref<TouchListener> listener) {
    if (!owner || !listener) return;
    if (std::any_of(listeners_.begin(), listeners_.end(), [&](const Ref<TouchListener>& l) { return l == listener; }))
        return;
    listener->owner_ = owner;
    listeners_.push_back(std::move(listener));
}

void TouchDispatcher::removeForOwner(const Node* owner) {
    auto it = std::remove_if(listeners_.begin(), listeners_.end(), [&](const Ref<TouchListener>& l) {
        if (l->owner_ != owner) return false;
        l->owner_ = nullptr;  // marks it dead for walks in progress
        return true;
    });
    listeners_.erase(it, listeners_.end());
}

namespace {

using ListenerMap = std::unordered_map<const Node*, std::vector<TouchListener*>>;

// Reverse draw order: children of z >= 0 from the last drawn, then the node's own listeners,
// then its negative-z children, again from the last drawn.
void collect(const Node* node, const ListenerMap& byOwner, std::vector<Ref<TouchListener>>& out) {
    if (!node->isRunning()) return;
    const auto& children = node->getChildren();
    size_t firstNonNegative = 0;
    while (firstNonNegative < children.size() && children[firstNonNegative]->getLocalZOrder() < 0) ++firstNonNegative;
    for (size_t i = children.size(); i > firstNonNegative; --i) collect(children[i - 1].get(), byOwner, out);
    auto it = byOwner.find(node);
    if (it != byOwner.end())
        for (TouchListener* l : it->second) out.emplace_back(l);
    for (size_t i = firstNonNegative; i > 0; --i) collect(children[i - 1].get(), byOwner, out);
}

bool deliverable(const TouchListener* l) { return l->getOwner() && l->getOwner()->isRunning() && l->isEnabled(); }

}  // namespace

void TouchDispatcher::dispatch(Node* root, TouchPhase phase, int id, const Vec2& location, float viewHeight) {
    if (phase == TouchPhase::Began) {
        // A new touch with an id still claimed replaces the stale claim; its listeners hear it cancelled,
        // so none is left waiting for an end that never comes (a menu would refuse every later tap).
        auto stale = std::find_if(claims_.begin(), claims_.end(), [&](const Claim& c) { return c.id == id; });
        if (stale != claims_.end()) {
            Claim old = std::move(*stale);
            claims_.erase(stale);
            deliver(old.claimedBy, TouchPhase::Cancelled, *old.touch);
        }
        if (!root || listeners_.empty()) return;
        ListenerMap byOwner;
        for (auto& l : listeners_)
            if (l->owner_) byOwner[l->owner_].push_back(l.get());
        std::vector<Ref<TouchListener>> order;
        collect(root, byOwner, order);
        if (order.empty()) return;

        auto touch = std::make_shared<Touch>(id, location, viewHeight);
        std::vector<Ref<TouchListener>> claimedBy;
        for (auto& l : order) {
            // A listener whose node left meanwhile is skipped (its owner is cleared or not running).
            if (!deliverable(l.get()) || !l->onTouchBegan) continue;
            auto began = l->onTouchBegan;  // the call-back may replace the listener's functions
            KeepAlive hold(l->getOwner());
            if (!began(touch.get())) continue;
            claimedBy.push_back(l);
            if (l->isSwallowTouches()) break;
        }
        if (!claimedBy.empty()) claims_.push_back(Claim{id, touch, std::move(claimedBy)});
        return;
    }

    auto it = std::find_if(claims_.begin(), claims_.end(), [&](const Claim& c) { return c.id == id; });
    if (it == claims_.end()) return;
    std::shared_ptr<Touch> touch = it->touch;
    std::vector<Ref<TouchListener>> claimedBy = it->claimedBy;
    if (phase != TouchPhase::Moved) claims_.erase(it);  // the touch is over whatever the call-backs do
    touch->moveTo(location);
    deliver(claimedBy, phase, *touch);
}

void TouchDispatcher::deliver(const std::vector<Ref<TouchListener>>& claimedBy, TouchPhase phase, Touch& touch) {
    for (auto& l : claimedBy) {
        if (!deliverable(l.get())) continue;
        std::function<void(Touch*)> fn;
        switch (phase) {
            case TouchPhase::Moved: fn = l->onTouchMoved; break;
            case TouchPhase::Ended: fn = l->onTouchEnded; break;
            case TouchPhase::Cancelled: fn = l->onTouchCancelled; break;
            case TouchPhase::Began: break;
        }
        if (!fn) continue;
        KeepAlive hold(l->getOwner());
        fn(&touch);
    }
}

void TouchDispatcher::cancelAll() {
    // Taken out first (the PendingList pattern): a listener may claim a new touch meanwhile.
    std::vector<Claim> claims = std::move(claims_);
    claims_.clear();
    for (auto& c : claims) deliver(c.claimedBy, TouchPhase::Cancelled, *c.touch);
}

}  // namespace engine
