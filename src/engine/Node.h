#pragma once
// The scene-graph node: transform, tree, z-order, actions, timers, touch listeners, drawing.
// Removal with clean-up stops the actions and timers of the node and all its descendants;
// their pending call-backs never come.
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Ref.h"
#include "engine/Scheduler.h"
#include "engine/Types.h"

namespace engine {

class Action;
class DrawList;
class TouchListener;

class Node : public Object {
public:
    static Ref<Node> create();
    virtual bool init() { return true; }
    ~Node() override;

    // --- transform -------------------------------------------------------------------
    virtual void setPosition(const Vec2& p) {
        position_ = p;
        transformChanged();
    }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }

    // Anchor in fractions of the content size; (0.5, 0.5) by default.
    void setAnchorPoint(const Vec2& a) {
        anchor_ = a;
        transformChanged();
    }
    const Vec2& getAnchorPoint() const { return anchor_; }
    // When set (layers, scenes, menus), the position places the node's origin, not its anchor.
    void setIgnoreAnchorPointForPosition(bool v) {
        ignoreAnchor_ = v;
        transformChanged();
    }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    void setScale(float s) {
        scaleX_ = scaleY_ = s;
        transformChanged();
    }
    void setScaleX(float s) {
        scaleX_ = s;
        transformChanged();
    }
    void setScaleY(float s) {
        scaleY_ = s;
        transformChanged();
    }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise (as seen on screen).
    void setRotation(float degrees) {
        rotation_ = degrees;
        transformChanged();
    }
    float getRotation() const { return rotation_; }

    virtual void setContentSize(const Size& s) {
        contentSize_ = s;
        transformChanged();
    }
    const Size& getContentSize() const { return contentSize_; }

    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // Opacity multiplies down to the children.
    void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    void setColor(const Color3B& c) { color_ = c; }
    const Color3B& getColor() const { return color_; }

    // Local to parent space. Transforms and the bounding box are remembered until any node's
    // transform or place in a tree changes: between the moves of a frame the hit rules, touches
    // and the autopilot ask for the same boxes many times.
    Affine getNodeToParentTransform() const;
    Affine getNodeToWorldTransform() const;
    Affine getWorldToNodeTransform() const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    // The content rectangle (0, 0, w, h) carried into the parent's space (axis-aligned hull).
    virtual Rect getBoundingBox() const;

    // --- tree ------------------------------------------------------------------------
    // Equal z-orders keep the order in which the children were added.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    // As removeChild for each of them, in this order, with one pass over the children however many
    // leave. Their call-backs (onExit, clean-up) must not add any of them back to this node.
    void removeChildren(const std::vector<Node*>& leaving, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);

    Node* getChildByTag(int tag) const;
    const std::vector<Ref<Node>>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return zOrder_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& getName() const { return name_; }

    // --- lifecycle -------------------------------------------------------------------
    // Running means: part of the scene the stage shows. Only running nodes advance their
    // actions and timers and receive touches.
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops actions and timers of this node and its descendants, and drops their touch listeners.
    virtual void cleanup();

    // --- actions ---------------------------------------------------------------------
    Action* runAction(Ref<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    size_t getNumberOfRunningActions() const;

    // --- timers ----------------------------------------------------------------------
    // The per-frame step: update(dt) once a frame while scheduled.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}

    // Timers are identified by this node and the member function; scheduling the same one again
    // only sets its interval. repeat n gives n + 1 calls; kRepeatForever never ends.
    template <class T>
    void schedule(void (T::*fn)(float), float interval, unsigned repeat = kRepeatForever, float delay = 0.f) {
        T* self = static_cast<T*>(this);
        scheduleTimer(
            TimerKey::of(this, fn), [self, fn](float dt) { (self->*fn)(dt); }, interval, repeat, delay);
    }
    template <class T>
    void schedule(void (T::*fn)(), float interval, unsigned repeat = kRepeatForever, float delay = 0.f) {
        T* self = static_cast<T*>(this);
        scheduleTimer(
            TimerKey::of(this, fn), [self, fn](float) { (self->*fn)(); }, interval, repeat, delay);
    }
    template <class T>
    void scheduleOnce(void (T::*fn)(float), float delay) {
        schedule(fn, 0.f, 0, delay);
    }
    template <class T>
    void scheduleOnce(void (T::*fn)(), float delay) {
        schedule(fn, 0.f, 0, delay);
    }
    template <class T>
    void unschedule(void (T::*fn)(float)) {
        unscheduleTimer(TimerKey::of(this, fn));
    }
    template <class T>
    void unschedule(void (T::*fn)()) {
        unscheduleTimer(TimerKey::of(this, fn));
    }
    template <class T>
    bool isScheduled(void (T::*fn)(float)) const {
        return isTimerScheduled(TimerKey::of(this, fn));
    }
    template <class T>
    bool isScheduled(void (T::*fn)()) const {
        return isTimerScheduled(TimerKey::of(this, fn));
    }
    template <class T>
    double timeToNextCall(void (T::*fn)(float)) const {
        return timerTimeToNextCall(TimerKey::of(this, fn));
    }
    void unscheduleAllCallbacks();

    // --- touch -----------------------------------------------------------------------
    // Registers a listener with this node's scene-graph priority (drawn on top, asked first).
    void addTouchListener(Ref<TouchListener> listener);
    void removeTouchListeners();

    // --- drawing ---------------------------------------------------------------------
    // Walks the subtree in draw order (negative z-order children, the node itself, then the
    // rest); reads state, never changes it. Invisible nodes are skipped with their subtrees.
    // Opacity here is a fraction in [0, 1]: parentOpacity times getOpacity() / 255 down the tree.
    void visit(DrawList& out, const Affine& parentToWorld, float parentOpacity) const;
    // Draws this node alone (children are drawn by visit). toWorld maps the node's content space
    // (0, 0, w, h) to design points; opacity is the node's effective opacity in [0, 1].
    virtual void draw(DrawList& /*out*/, const Affine& /*toWorld*/, float /*opacity*/) const {}

public:
    Node();

protected:
    void scheduleTimer(const TimerKey& key, std::function<void(float)> fn, float interval, unsigned repeat,
                       float delay);
    void unscheduleTimer(const TimerKey& key);
    bool isTimerScheduled(const TimerKey& key) const;
    double timerTimeToNextCall(const TimerKey& key) const;

private:
    void insertChild(Node* child, int z);
    // The local transform and the box depend on this node alone; the world transform also on its
    // ancestors and its place in the tree, so it is good while one count for the whole process
    // stands, which every change anywhere moves on.
    void transformChanged() {
        localKnown_ = false;
        treeChanged();
    }
    static void treeChanged() { ++transformEpoch_; }
    static inline uint64_t transformEpoch_ = 1;
    mutable bool localKnown_ = false;
    mutable uint64_t worldEpoch_ = 0;
    mutable Affine local_, world_;
    mutable Rect box_;

    Vec2 position_;
    Vec2 anchor_{0.5f, 0.5f};
    bool ignoreAnchor_ = false;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    float rotation_ = 0.f;
    Size contentSize_;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_;
    int tag_ = -1;
    int zOrder_ = 0;
    unsigned arrival_ = 0;
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<Ref<Node>> children_;
    bool running_ = false;
    // Which stage services know this node, so destruction only unregisters where needed.
    enum : unsigned char { kHasActions = 1, kHasTimers = 2, kHasUpdate = 4, kHasListeners = 8 };
    unsigned char registered_ = 0;
    friend class ActionManager;
    friend class TouchDispatcher;
};

// Holds a node and its ancestors while a call-back runs, so a call-back that removes them (its own
// layer, say) can still finish its code; they go when the hold ends.
class KeepAlive {
public:
    explicit KeepAlive(Node* node) {
        for (Node* n = node; n; n = n->getParent()) chain_.emplace_back(n);
    }

private:
    std::vector<Ref<Node>> chain_;
};

}  // namespace engine
