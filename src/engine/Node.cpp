/*
 * Holds a tree of nodes and works out where each one sits, who is running and in what order they
 * draw. Parents own their children through Ref, while parent_ is a plain back pointer that add,
 * remove and destruction keep in step. Local transforms are cached per node, and world transforms
 * are checked against one process-wide epoch that transform and tree changes advance. Entering,
 * leaving and clean-up run down the tree over copies of the child list, since call-backs may edit
 * it. Actions, timers and touch listeners live in the current Stage's services, and registered_
 * remembers which of them may know this node.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/Action.h"
#include "engine/Log.h"
#include "engine/Stage.h"
#include "engine/Touch.h"

namespace engine {

namespace {
// Global arrival counter: equal z-orders draw in the order the children were added.
unsigned s_arrival = 0;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

Ref<Node> Node::create() { return engine::create<Node>(); }

Node::Node() = default;

Node::~Node() {
    // A child may outlive its parent when someone else holds a Ref to it, so its back pointer must
    // not dangle. The epoch then moves on, because its cached world transform still includes this
    // node.
    for (auto& child : children_) child->parent_ = nullptr;
    if (!children_.empty()) treeChanged();
    // cleanup() clears these bits, so a node that was cleaned up, or never registered, skips the
    // stage lookup. Otherwise each set bit names a service that must forget this pointer before
    // the memory goes.
    if (registered_ == 0) return;
    Stage* stage = Stage::current();
    if (!stage) return;
    if (registered_ & kHasActions) stage->getActionManager().removeAllForTarget(this);
    if (registered_ & kHasTimers) stage->getScheduler().unscheduleAllForTarget(this);
    if (registered_ & kHasUpdate) stage->getScheduler().unscheduleUpdate(this);
    if (registered_ & kHasListeners) stage->getTouchDispatcher().removeForOwner(this);
}

// --- transform ---------------------------------------------------------------------------

Affine Node::getNodeToParentTransform() const {
    if (localKnown_) return local_;
    const float ax = anchor_.x * contentSize_.width;
    const float ay = anchor_.y * contentSize_.height;
    // Clockwise on screen with y up is a negative mathematical angle.
    const double radians = -double(rotation_) * kPi / 180.0;
    const float c = rotation_ == 0.f ? 1.f : float(std::cos(radians));
    const float s = rotation_ == 0.f ? 0.f : float(std::sin(radians));
    Affine t;
    t.a = c * scaleX_;
    t.b = s * scaleX_;
    t.c = -s * scaleY_;
    t.d = c * scaleY_;
    // The anchor is the pivot of rotation and scale; without ignoreAnchor it also sits at position.
    float px = position_.x, py = position_.y;
    if (ignoreAnchor_) {
        px += ax;
        py += ay;
    }
    // Chosen so that the anchor lands on (px, py) after rotation and scale. For a 100 by 40 node
    // with anchor (0.5, 0.5), scale 2 and position (200, 100), ax is 50 and ay is 20, so the
    // origin goes to (100, 60) and the box runs to (300, 140). With ignoreAnchor_ the pivot is
    // (250, 120) and the origin (150, 80): position matches the origin only while the node is
    // unscaled and unrotated.
    t.tx = px - (t.a * ax + t.c * ay);
    t.ty = py - (t.b * ax + t.d * ay);
    local_ = t;
    // The box of the content rectangle in the parent's space, while the numbers are at hand.
    const Vec2 corners[4] = {t.apply({0, 0}), t.apply({contentSize_.width, 0}),
                             t.apply({contentSize_.width, contentSize_.height}), t.apply({0, contentSize_.height})};
    box_ = Rect::bounding(corners);
    localKnown_ = true;
    return t;
}

Affine Node::getNodeToWorldTransform() const {
    // worldEpoch_ starts at 0 and the epoch at 1, so the first call has to compute. Later, a
    // change to an unrelated node also forces one recomputation.
    if (worldEpoch_ == transformEpoch_) return world_;
    // Composed from this node upwards, as always: the same rounding as an uncached walk.
    Affine t = getNodeToParentTransform();
    // The parent goes on the left, so a point passes through this node's transform first and the
    // root's last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    world_ = t;
    worldEpoch_ = transformEpoch_;
    return t;
}

Affine Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Rect Node::getBoundingBox() const {
    // Called for its side effect: computing the transform also fills box_.
    if (!localKnown_) getNodeToParentTransform();
    return box_;
}

// --- tree ------------------------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->zOrder_ : 0); }

// Keeps the child's present tag. A null child is passed on with -1, so that the three-argument
// overload reports it.
void Node::addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child ? child->tag_ : -1); }

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) {
        logError("Node::addChild: null child ignored");
        return;
    }
    if (child->parent_ || child == this) {
        logError("Node::addChild: the child already has a parent; ignored");
        return;
    }
    child->tag_ = tag;
    child->parent_ = this;
    treeChanged();
    insertChild(child, localZOrder);
    // Comes last, so the child's onEnter already finds its parent and its place in the list. Under
    // a parent that is not running, the child waits for the parent's own onEnter.
    if (running_ && !child->running_) child->onEnter();
}

// Needs children_ sorted by z-order and keeps it so, which visit() relies on. With z-orders 0, 0,
// 1, a new child of 0 goes in at index 2, before the 1.
void Node::insertChild(Node* child, int z) {
    child->zOrder_ = z;
    child->arrival_ = ++s_arrival;
    // After every child of the same or lower z-order, so equal z-orders keep arrival order.
    auto it = std::upper_bound(children_.begin(), children_.end(), z,
                               [](int zz, const Ref<Node>& n) { return zz < n->zOrder_; });
    children_.insert(it, Ref<Node>(child));
}

void Node::setLocalZOrder(int z) {
    if (z == zOrder_) return;
    if (!parent_) {
        zOrder_ = z;
        return;
    }
    Node* p = parent_;
    auto it =
        std::find_if(p->children_.begin(), p->children_.end(), [&](const Ref<Node>& n) { return n.get() == this; });
    if (it == p->children_.end()) {
        zOrder_ = z;
        return;
    }
    // Erasing drops the parent's Ref, which may be the last one, so this hold keeps the node alive
    // until it is back in the list. Reinsertion puts it after siblings of equal z-order, as if
    // newly added.
    Ref<Node> keep(this);
    p->children_.erase(it);
    p->insertChild(this, z);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    // Keeps the child alive through its call-backs and the erase below, even if the list held the
    // last Ref.
    Ref<Node> keep(child);
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    // The call-backs above may have moved the child already.
    if (child->parent_ != this) return;
    child->parent_ = nullptr;
    treeChanged();
    // Searched only now, because the call-backs may have changed children_ and made an earlier
    // iterator invalid.
    auto it = std::find_if(children_.begin(), children_.end(), [&](const Ref<Node>& n) { return n.get() == child; });
    if (it != children_.end()) children_.erase(it);
}

void Node::removeChildren(const std::vector<Node*>& leaving, bool cleanup) {
    std::vector<Ref<Node>> keep;
    keep.reserve(leaving.size());
    for (Node* child : leaving) {
        if (!child || child->parent_ != this) continue;
        keep.emplace_back(child);
        if (child->running_) child->onExit();
        if (cleanup) child->cleanup();
        // The call-backs above may have moved the child already.
        if (child->parent_ == this) child->parent_ = nullptr;
    }
    if (keep.empty()) return;
    treeChanged();
    // keep still holds the removed children, so destructors run only after children_ is consistent
    // again.
    children_.erase(
        std::remove_if(children_.begin(), children_.end(), [this](const Ref<Node>& n) { return n->parent_ != this; }),
        children_.end());
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // removeChild edits children_, so the loop walks a copy. Children that a call-back has already
    // moved away are skipped there, and ones added meanwhile stay.
    std::vector<Ref<Node>> copy = children_;
    for (auto& child : copy) removeChild(child.get(), cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    // The parent may hold the last Ref, so this node can be gone when the call returns; touch no
    // member after it.
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    // Looks at direct children only, lowest z-order first, and returns the first match. Untagged
    // children all carry -1.
    for (auto& child : children_)
        if (child->tag_ == tag) return child.get();
    return nullptr;
}

// --- lifecycle -------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the walk, so a child added by a call-back is entered by addChild at once; the
    // running_ test below then keeps it from entering twice. An override must call this version,
    // or its children are not entered.
    running_ = true;
    std::vector<Ref<Node>> copy = children_;
    for (auto& child : copy)
        if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onExit() {
    running_ = false;
    std::vector<Ref<Node>> copy = children_;
    for (auto& child : copy)
        if (child->parent_ == this && child->running_) child->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    removeTouchListeners();
    std::vector<Ref<Node>> copy = children_;
    for (auto& child : copy) child->cleanup();
}

// --- actions ---------------------------------------------------------------------------------

Action* Node::runAction(Ref<Action> action) {
    if (!action) return nullptr;
    Stage* stage = Stage::current();
    if (!stage) {
        logError("Node::runAction: no stage installed; action dropped");
        return nullptr;
    }
    // Taken before the move below empties the Ref. The caller gets a plain pointer that does not
    // keep the action alive.
    Action* raw = action.get();
    action->startWithTarget(this);
    registered_ |= kHasActions;
    stage->getActionManager().add(this, std::move(action));
    return raw;
}

void Node::stopAllActions() {
    if (!(registered_ & kHasActions)) return;
    if (Stage* stage = Stage::current()) stage->getActionManager().removeAllForTarget(this);
    registered_ &= ~kHasActions;
}

void Node::stopAction(Action* action) {
    if (!action || !(registered_ & kHasActions)) return;
    // The bit stays set, since other actions may remain. It means the manager may know this node,
    // not that an action is running.
    if (Stage* stage = Stage::current()) stage->getActionManager().remove(this, action);
}

size_t Node::getNumberOfRunningActions() const {
    if (!(registered_ & kHasActions)) return 0;
    Stage* stage = Stage::current();
    return stage ? stage->getActionManager().countForTarget(this) : 0;
}

// --- timers ----------------------------------------------------------------------------------

void Node::scheduleUpdate() {
    Stage* stage = Stage::current();
    if (!stage) {
        logError("Node::scheduleUpdate: no stage installed; ignored");
        return;
    }
    registered_ |= kHasUpdate;
    stage->getScheduler().scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    if (!(registered_ & kHasUpdate)) return;
    if (Stage* stage = Stage::current()) stage->getScheduler().unscheduleUpdate(this);
    registered_ &= ~kHasUpdate;
}

void Node::scheduleTimer(const TimerKey& key, std::function<void(float)> fn, float interval, unsigned repeat,
                         float delay) {
    Stage* stage = Stage::current();
    if (!stage) {
        logError("Node::schedule: no stage installed; ignored");
        return;
    }
    registered_ |= kHasTimers;
    stage->getScheduler().schedule(this, key, std::move(fn), interval, repeat, delay);
}

void Node::unscheduleTimer(const TimerKey& key) {
    if (!(registered_ & kHasTimers)) return;
    if (Stage* stage = Stage::current()) stage->getScheduler().unschedule(key);
}

double Node::timerTimeToNextCall(const TimerKey& key) const {
    // -1 stands for no answer: no timer was registered since the last full unscheduling, or no
    // stage is installed.
    if (!(registered_ & kHasTimers)) return -1;
    Stage* stage = Stage::current();
    return stage ? stage->getScheduler().timeToNextCall(key) : -1;
}

bool Node::isTimerScheduled(const TimerKey& key) const {
    if (!(registered_ & kHasTimers)) return false;
    Stage* stage = Stage::current();
    return stage && stage->getScheduler().isScheduled(key);
}

void Node::unscheduleAllCallbacks() {
    Stage* stage = Stage::current();
    // Both calls test the bits, so the mask is cleared only after them.
    if (stage && (registered_ & kHasTimers)) stage->getScheduler().unscheduleAllForTarget(this);
    if (stage && (registered_ & kHasUpdate)) stage->getScheduler().unscheduleUpdate(this);
    registered_ &= ~(kHasTimers | kHasUpdate);
}

// --- touch -----------------------------------------------------------------------------------

void Node::addTouchListener(Ref<TouchListener> listener) {
    if (!listener) return;
    Stage* stage = Stage::current();
    if (!stage) {
        logError("Node::addTouchListener: no stage installed; ignored");
        return;
    }
    registered_ |= kHasListeners;
    stage->getTouchDispatcher().add(this, std::move(listener));
}

void Node::removeTouchListeners() {
    if (!(registered_ & kHasListeners)) return;
    if (Stage* stage = Stage::current()) stage->getTouchDispatcher().removeForOwner(this);
    registered_ &= ~kHasListeners;
}

// --- drawing ---------------------------------------------------------------------------------

void Node::visit(DrawList& out, const Affine& parentToWorld, float parentOpacity) const {
    if (!visible_) return;
    const Affine toWorld = parentToWorld * getNodeToParentTransform();
    // An opacity_ of 128 under a parent fraction of 0.5 gives about 0.25.
    const float opacity = parentOpacity * (float(opacity_) / 255.f);
    size_t i = 0;
    // The sorted list lets one index split the walk: with z-orders -1, 0, 2 it stops at 1, the
    // node draws itself, then 0 and 2 follow on top. The walk uses the live list, so draw() must
    // not add or remove children.
    for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i) children_[i]->visit(out, toWorld, opacity);
    draw(out, toWorld, opacity);
    for (; i < children_.size(); ++i) children_[i]->visit(out, toWorld, opacity);
}

}  // namespace engine
