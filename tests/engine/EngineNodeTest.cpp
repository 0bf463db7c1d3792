// Node geometry, tree order, draw order and the running state.
#include <gtest/gtest.h>

#include <type_traits>

#include <functional>

#include "engine/DrawList.h"
#include "engine/Layer.h"
#include "support/EngineProbe.h"
#include "support/EngineStage.h"

using namespace engine;

namespace {

// Slack for points that went through a matrix; cases with plain numbers compare rectangles
// exactly.
constexpr float kTol = 1e-3f;

void expectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, kTol);
    EXPECT_NEAR(a.y, b.y, kTol);
}

// A bare node with a size. Its anchor stays at the default middle, so a 100 by 50 box at (200,
// 300) starts at (150, 275).
Ref<Node> box(float w, float h) {
    auto n = Node::create();
    n->setContentSize(Size(w, h));
    return n;
}

TEST(EngineNodeGeometry, AnchorScaleAndBoundingBox) {
    auto n = box(100, 50);
    n->setPosition(200, 300);
    EXPECT_EQ(n->getBoundingBox(), Rect(150, 275, 100, 50));
    n->setAnchorPoint({0, 0});
    EXPECT_EQ(n->getBoundingBox(), Rect(200, 300, 100, 50));
    n->setAnchorPoint({0.5f, 0.5f});
    n->setScale(2);
    // Scaling works about the anchor: 200 by 100 around (200, 300) starts at (100, 250).
    EXPECT_EQ(n->getBoundingBox(), Rect(100, 250, 200, 100));
    n->setScaleX(0.5f);
    n->setScaleY(1);
    // The axes scale separately: 100 * 0.5 wide and 50 * 1 high, still centred on (200, 300).
    EXPECT_EQ(n->getBoundingBox(), Rect(175, 275, 50, 50));
}

TEST(EngineNodeGeometry, RotationIsClockwiseOnScreen) {
    auto n = box(100, 50);
    n->setPosition(200, 300);
    n->setRotation(90);
    // The right edge's middle turns to point down.
    expectNear(n->convertToWorldSpace({100, 25}), {200, 250});
    // The bounding box is upright in the parent's space, so a quarter turn swaps the sides: 50
    // wide and 100 high, starting at (175, 250).
    Rect b = n->getBoundingBox();
    EXPECT_NEAR(b.getMinX(), 175, kTol);
    EXPECT_NEAR(b.getMinY(), 250, kTol);
    EXPECT_NEAR(b.size.width, 50, kTol);
    EXPECT_NEAR(b.size.height, 100, kTol);
    // -40 tilts the top to the left.
    n->setRotation(-40);
    // The top's middle is 25 above the centre; tilted by 40 degrees it lands near (184, 319),
    // which is left of 190 and above 300.
    Vec2 top = n->convertToWorldSpace({50, 50});
    EXPECT_LT(top.x, 200 - 10);
    EXPECT_GT(top.y, 300);
}

TEST(EngineNodeGeometry, IgnoreAnchorPlacesTheOriginAndSpacesRoundTrip) {
    // The stage must exist before the layer is made, since the layer takes its size from it.
    enginetest::EngineStage env;
    auto layer = Layer::create();
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getContentSize(), env.stage().getWinSize());
    layer->setPosition(10, 20);
    // With the anchor ignored, the position places the lower left corner; otherwise the origin
    // would be shifted by half the window, 270 and 480.
    expectNear(layer->convertToWorldSpace({0, 0}), {10, 20});
    EXPECT_EQ(layer->getBoundingBox(), Rect(10, 20, 540, 960));

    auto child = box(40, 40);
    child->setPosition(100, 100);
    child->setRotation(30);
    child->setScale(1.5f);
    layer->addChild(child);
    auto grandchild = box(10, 10);
    grandchild->setPosition(5, 7);
    child->addChild(grandchild);
    Vec2 world = grandchild->convertToWorldSpace({3, 4});
    // Going to world space and back crosses a rotated and scaled parent, so the inverse must undo
    // the whole chain, not just the node's own offset.
    expectNear(grandchild->convertToNodeSpace(world), {3, 4});
    // The child's centre (its anchor) sits at its position in the layer.
    expectNear(child->convertToWorldSpace({20, 20}), {110, 120});
}

// Transforms are remembered between changes: every change that moves a node, an ancestor, or its
// place in the tree must show in the next answer.
TEST(EngineNodeGeometry, RememberedTransformsFollowEveryChange) {
    // Root and parent have no size and a corner anchor, so their position and scale act on the
    // child with no further offset. The child alone starts at (-10, -5), half its size from its
    // anchor.
    auto root = box(0, 0);
    root->setAnchorPoint({0, 0});
    auto parent = box(0, 0);
    parent->setAnchorPoint({0, 0});
    root->addChild(parent);
    auto child = box(20, 10);
    parent->addChild(child);
    auto worldOrigin = [&] { return child->convertToWorldSpace({0, 0}); };
    expectNear(worldOrigin(), {-10, -5});
    // The steps build on each other and cannot be reordered. Origin is in world space, box in the
    // space of the child's parent, so moving or scaling an ancestor changes the first and leaves
    // the second alone.
    const struct {
        const char* change;
        std::function<void()> apply;
        Vec2 origin;
        Rect box;
    } steps[] = {
        {"child moves", [&] { child->setPosition(100, 50); }, {90, 45}, Rect(90, 45, 20, 10)},
        {"parent moves", [&] { parent->setPosition(1, 2); }, {91, 47}, Rect(90, 45, 20, 10)},
        {"grandparent scales", [&] { root->setScale(2); }, {182, 94}, Rect(90, 45, 20, 10)},
        {"content grows", [&] { child->setContentSize(Size(40, 10)); }, {162, 94}, Rect(80, 45, 40, 10)},
        {"anchor moves",
         [&] {
             // The corner now sits on the position: (100 + 1) * 2 = 202 and (50 + 2) * 2 = 104.
             // The half turn that follows pivots on this corner, so the origin stays while the box
             // flips to (60, 40).
             child->setAnchorPoint({0, 0});
         },
         {202, 104},
         Rect(100, 50, 40, 10)},
        {"rotated half a turn", [&] { child->setRotation(180); }, {202, 104}, Rect(60, 40, 40, 10)},
        {"taken out of the tree", [&] { parent->removeChild(child, false); }, {100, 50}, Rect(60, 40, 40, 10)},
        {"put under the root", [&] { root->addChild(child); }, {200, 100}, Rect(60, 40, 40, 10)},
        {"root destroyed",
         [&] {
             root->removeChild(child, false);
             // Drops the last handle to the root. The child, held by the test, must answer from
             // its own transform alone and not through its former parent.
             root = nullptr;
         },
         {100, 50},
         Rect(60, 40, 40, 10)},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.change);
        s.apply();
        // Asking after each step also makes the node remember a result, which the next change then
        // has to invalidate.
        expectNear(worldOrigin(), s.origin);
        EXPECT_EQ(child->getBoundingBox(), s.box);
    }
}

// Draws one solid quad whose red channel is its id.
class Marker : public Node {
public:
    static Ref<Marker> make(uint8_t id) {
        auto m = engine::create<Marker>();
        m->id = id;
        m->setContentSize(Size(1, 1));
        return m;
    }
    void draw(DrawList& out, const Affine& toWorld, float opacity) const override {
        DrawQuad q{};
        Vec2 p = toWorld.apply({0, 0});
        // All four corners share one point, as only colour and order are examined. Opacity from 0
        // to 1 is rounded to a byte by adding a half.
        for (auto& v : q.v) v = DrawVertex{p.x, p.y, 0, 0, Color4B(id, 0, 0, uint8_t(opacity * 255 + 0.5f))};
        out.add(q);
    }
    uint8_t id = 0;
};

// Visits the tree as a frame would and returns the ids in the order drawn, read from the first
// corner of each quad.
std::vector<int> drawnIds(const Node& root) {
    DrawList list;
    root.visit(list, Affine::identity(), 1.f);
    std::vector<int> ids;
    for (auto& q : list.quads()) ids.push_back(q.v[0].color.r);
    return ids;
}

TEST(EngineNodeTree, DrawOrderFollowsZThenArrival) {
    auto parent = Marker::make(100);
    parent->addChild(Marker::make(1), 1);
    parent->addChild(Marker::make(2), -1);
    parent->addChild(Marker::make(3), 0);
    parent->addChild(Marker::make(4));
    parent->addChild(Marker::make(5), 1, 55);
    parent->addChild(Marker::make(6), -3);
    // The parent (100) is drawn after its children with negative z and before those at zero or
    // more. Marker 4, added without a z, counts as 0 and follows 3, which came earlier.
    EXPECT_EQ(drawnIds(*parent), (std::vector<int>{6, 2, 100, 3, 4, 1, 5}));

    parent->getChildByTag(55)->setLocalZOrder(-2);
    EXPECT_EQ(drawnIds(*parent), (std::vector<int>{6, 5, 2, 100, 3, 4, 1}));
    parent->removeChildByTag(55);
    // Index 0 is marker 6 although it was added last: the child list itself is kept in draw order.
    parent->getChildren()[0]->setVisible(false);  // the -3 one
    EXPECT_EQ(drawnIds(*parent), (std::vector<int>{2, 100, 3, 4, 1}));
}

TEST(EngineNodeTree, OpacityMultipliesDown) {
    auto parent = Marker::make(1);
    auto child = Marker::make(2);
    parent->setOpacity(128);
    child->setOpacity(128);
    parent->addChild(child);
    DrawList list;
    parent->visit(list, Affine::identity(), 1.f);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.quads()[0].v[0].color.a, 128);
    // 128/255 is about 0.502; squared and multiplied by 255 it gives 64.25, which rounds to 64.
    EXPECT_EQ(list.quads()[1].v[0].color.a, 64);
}

// Counts how often a node enters and leaves the running scene, each after Node's own handling.
class Tracker : public Node {
public:
    void onEnter() override {
        Node::onEnter();
        ++enters;
    }
    void onExit() override {
        Node::onExit();
        ++exits;
    }
    int enters = 0, exits = 0;
};

TEST(EngineNodeTree, RunningStateFollowsTheRunningScene) {
    enginetest::EngineStage env;
    Scene* scene = env.runScene();
    auto parent = engine::create<Tracker>();
    auto child = engine::create<Tracker>();
    parent->addChild(child);
    EXPECT_FALSE(child->isRunning());
    scene->addChild(parent);
    // Only the parent was added to the scene; the child must start running with it.
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(child->enters, 1);
    scene->removeChild(parent, false);
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(child->exits, 1);
    EXPECT_EQ(parent->getParent(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 0u);

    auto other = Node::create();
    // No enter is counted yet, because this new parent is itself outside the scene; the second
    // comes when it is added.
    other->addChild(parent);
    scene->addChild(other);
    EXPECT_EQ(child->enters, 2);
    // A node with a parent is not taken by another.
    auto thief = Node::create();
    thief->addChild(parent);
    EXPECT_EQ(parent->getParent(), other.get());
    other->removeAllChildren();
    // Emptying the middle node takes the subtree out of the running scene, so the child exits a
    // second time.
    EXPECT_EQ(child->exits, 2);
}

TEST(EngineNodeTree, OwnershipReleasesChildrenAndSurvivingChildForgetsParent) {
    bool gone = false;
    Ref<Node> kept;
    {
        auto parent = Node::create();
        auto probe = enginetest::Probe::make();
        probe->destroyed = &gone;
        parent->addChild(probe);
        kept = Node::create();
        parent->addChild(kept);
        // One reference is the test's handle, the other the parent's.
        EXPECT_EQ(kept->getReferenceCount(), 2);
    }
    EXPECT_TRUE(gone);
    // The parent died at the end of the block; a child that outlives it must not keep a pointer to
    // it.
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1);
}

// A handle converts only where the pointer does (derived to base); the rest takes refCast, which
// checks.
static_assert(std::is_convertible_v<Ref<Layer>, Ref<Node>>);
static_assert(!std::is_convertible_v<Ref<Node>, Ref<Layer>>);
// Stricter than the check above, as is_constructible would also accept an explicit conversion.
static_assert(!std::is_constructible_v<Ref<Layer>, Ref<Node>>);
static_assert(!std::is_constructible_v<Ref<Scene>, Ref<Layer>>);

TEST(EngineRef, CheckedCastGivesTheObjectOrNothing) {
    Ref<Node> node = Layer::create();
    Ref<Layer> layer = refCast<Layer>(node);
    EXPECT_EQ(layer.get(), node.get());
    // The cast handle shares the object's count and adds its own reference.
    EXPECT_EQ(node->getReferenceCount(), 2);
    // A layer that is no scene gives an empty handle, and so does casting an empty one.
    EXPECT_FALSE(refCast<Scene>(node));
    EXPECT_FALSE(refCast<Layer>(Ref<Node>()));
}

}  // namespace
