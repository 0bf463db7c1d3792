#pragma once
// Single touches and their listeners. Listeners are asked in scene-graph order (the node drawn on
// top first); touch-began claims; only claimed touches get moved and ended; a swallowing listener
// that claims hides the touch from those below.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Node;

class Touch {
public:
    Touch(int id, const Vec2& location, float viewHeight)
        : id_(id), location_(location), previous_(location), start_(location), viewHeight_(viewHeight) {}
    int getId() const { return id_; }
    // Scene coordinates (design points, y up).
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    // View coordinates (design points, y down from the top edge); Stage::convertToGL maps back.
    Vec2 getLocationInView() const { return {location_.x, viewHeight_ - location_.y}; }
    Vec2 getPreviousLocationInView() const { return {previous_.x, viewHeight_ - previous_.y}; }
    void moveTo(const Vec2& p) {
        previous_ = location_;
        location_ = p;
    }

private:
    int id_;
    Vec2 location_, previous_, start_;
    float viewHeight_;
};

class TouchListener : public Object {
public:
    static Ref<TouchListener> create();
    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }
    Node* getOwner() const { return owner_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

private:
    friend class TouchDispatcher;
    friend class Node;
    bool swallow_ = false;
    bool enabled_ = true;
    Node* owner_ = nullptr;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class TouchDispatcher {
public:
    void add(Node* owner, Ref<TouchListener> listener);
    void removeForOwner(const Node* owner);
    // Delivers one event to the listeners of running nodes under `root`, in scene-graph order.
    void dispatch(Node* root, TouchPhase phase, int id, const Vec2& location, float viewHeight);
    // Ends every claimed touch: its listeners get touch-cancelled (scene changes).
    void cancelAll();
    size_t listenerCount() const { return listeners_.size(); }

private:
    struct Claim {
        int id;
        std::shared_ptr<Touch> touch;  // shared: a listener may outlive the claim
        std::vector<Ref<TouchListener>> claimedBy;
    };
    static void deliver(const std::vector<Ref<TouchListener>>& claimedBy, TouchPhase phase, Touch& touch);
    std::vector<Ref<TouchListener>> listeners_;
    std::vector<Claim> claims_;
};

}  // namespace engine
