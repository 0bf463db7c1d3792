// Action timing (no zero first tick, carried time in sequences), call-backs that remove their own
// node, clean-up of descendants, blink and animate.
#include <gtest/gtest.h>

#include "engine/Action.h"
#include "engine/Animation.h"
#include "engine/FrameCache.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "support/EngineProbe.h"
#include "support/EngineStage.h"

using namespace engine;
using enginetest::Probe;

namespace {

using Frames = std::vector<uint64_t>;

class EngineActions : public ::testing::Test {
protected:
    enginetest::EngineStage env;
    Scene* scene = env.runScene();

    Ref<Probe> addProbe(Node* parent = nullptr) {
        auto p = Probe::make();
        (parent ? parent : scene)->addChild(p);
        return p;
    }
    // A call step that records the frame it ran in.
    static Ref<Call> mark(Frames& out) {
        return Call::create([&out](Node*, void*) { out.push_back(Probe::frame()); });
    }
};

TEST_F(EngineActions, MoveStartedInFrameKEndsInFrameKPlus30) {
    auto p = addProbe();
    p->setPosition(0, 0);
    env.step(5);
    p->runAction(MoveTo::create(0.5, Vec2(300, 600)));  // between frames 5 and 6, like a frame-5 timer
    env.step(1);
    EXPECT_FLOAT_EQ(p->getPositionX(), 10.f);  // the first advance is a whole frame
    env.step(28);
    EXPECT_LT(p->getPositionY(), 600.f);
    EXPECT_EQ(p->getNumberOfRunningActions(), 1u);
    env.step(1);  // frame 35
    EXPECT_EQ(p->getPosition(), Vec2(300, 600));
    EXPECT_EQ(p->getNumberOfRunningActions(), 0u);
}

TEST_F(EngineActions, ActionRunFromACallBackStartsNextFrame) {
    auto p = addProbe();
    Frames moved;
    Probe* raw = p.get();
    p->runAction(Sequence::create({Delay::create(0.05), Call::create([raw](Node*, void*) {
                                       raw->runAction(MoveBy::create(1.0 / 60.0, Vec2(6, 0)));
                                   })}));
    env.step(3);  // the delay ends in frame 3 and starts the move
    EXPECT_EQ(p->getPositionX(), 0.f);
    env.step(1);
    EXPECT_FLOAT_EQ(p->getPositionX(), 6.f);
}

// The node the call-back starts a move on comes later in the walk and already has an action of its
// own: the new move still waits for the next frame.
TEST_F(EngineActions, ActionRunFromACallBackOnALaterNodeStartsNextFrame) {
    auto first = addProbe();
    auto later = addProbe();
    Probe* raw = later.get();
    first->runAction(Sequence::create({Delay::create(0.05), Call::create([raw](Node*, void*) {
                                           raw->runAction(MoveBy::create(2.0 / 60.0, Vec2(12, 0)));
                                       })}));
    later->runAction(Delay::create(10));
    env.step(3);
    EXPECT_EQ(later->getPositionX(), 0.f);
    env.step(1);
    EXPECT_FLOAT_EQ(later->getPositionX(), 6.f);
}

// An action run from a call-back is already counted as running, and can be stopped again, before
// the walk ends; stopped so, it never moves its node.
TEST_F(EngineActions, ActionRunAndStoppedWithinOneWalkNeverAdvances) {
    auto p = addProbe();
    Probe* raw = p.get();
    size_t counted = 0;
    p->runAction(Sequence::create({Delay::create(0.05), Call::create([&](Node*, void*) {
                                       auto move = MoveBy::create(1.0, Vec2(60, 0));
                                       raw->runAction(move);
                                       counted = raw->getNumberOfRunningActions();
                                       raw->stopAction(move.get());
                                   })}));
    env.step(10);
    EXPECT_EQ(counted, 2u);  // the sequence (still on its call step) and the new move
    EXPECT_EQ(p->getPositionX(), 0.f);
    EXPECT_EQ(p->getNumberOfRunningActions(), 0u);
}

// A node moved by someone else while its move runs (a plane steered during its entry) keeps that
// movement; the rest of the path shifts with it.
TEST_F(EngineActions, MovesStackWithOtherMovement) {
    auto p = addProbe();
    p->setPosition(0, 0);
    p->runAction(MoveTo::create(1.0, Vec2(0, 600)));
    p->runAction(MoveBy::create(1.0, Vec2(60, 0)));
    env.step(30);
    EXPECT_FLOAT_EQ(p->getPositionY(), 300.f);
    p->setPosition(p->getPosition() + Vec2(100, 50));  // steered
    env.step(30);
    EXPECT_FLOAT_EQ(p->getPositionX(), 160.f);
    EXPECT_FLOAT_EQ(p->getPositionY(), 650.f);
}

TEST_F(EngineActions, SequenceCarriesLeftoverTimeIntoTheNextStep) {
    auto p = addProbe();
    Frames calls;
    // With 0.1 s frames: the first delay ends 0.05 s into frame 3, which covers the second one too.
    p->runAction(Sequence::create({Delay::create(0.25), mark(calls), Delay::create(0.04), mark(calls),
                                   MoveBy::create(1.0, Vec2(100, 0)), mark(calls)}));
    for (int i = 0; i < 3; ++i) env.stage().tick(0.1);
    EXPECT_EQ(calls, (Frames{3, 3}));
    EXPECT_NEAR(p->getPositionX(), 1.f, 1e-3);  // the move got the last 0.01 s of frame 3
    for (int i = 0; i < 9; ++i) env.stage().tick(0.1);
    EXPECT_EQ(calls, (Frames{3, 3}));
    env.stage().tick(0.1);
    EXPECT_EQ(calls, (Frames{3, 3, 13}));
    EXPECT_EQ(p->getPositionX(), 100.f);
}

TEST_F(EngineActions, CallBackRemovingItsOwnNodeEndsEverything) {
    bool gone = false;
    Frames after, timer;
    {
        auto p = addProbe();
        p->destroyed = &gone;
        p->runAction(Sequence::create(
            {Delay::create(0.1), Call::create([](Node* n, void*) { n->removeFromParent(); }), mark(after)}));
        p->runAction(Sequence::create({Delay::create(0.2), mark(after)}));
        p->runAction(MoveBy::create(1.0, Vec2(10, 10)));
        p->schedule(&Probe::onTimer, 0.5f);
    }
    env.step(6);
    EXPECT_TRUE(gone);
    env.step(60);
    EXPECT_TRUE(after.empty());
    EXPECT_EQ(env.stage().getScheduler().timerCount(), 0u);
}

TEST_F(EngineActions, CallBackRemovingItsParentAndAnotherNodesActions) {
    bool parentGone = false, childGone = false;
    Frames later;
    auto parent = addProbe();
    auto child = addProbe(parent);
    auto other = addProbe();
    parent->destroyed = &parentGone;
    child->destroyed = &childGone;
    Probe* otherRaw = other.get();
    child->runAction(Sequence::create({Delay::create(0.1), Call::create([otherRaw](Node* n, void*) {
                                           otherRaw->stopAllActions();
                                           n->getParent()->removeFromParent();
                                       }),
                                       mark(later)}));
    other->runAction(Sequence::create({Delay::create(0.1), mark(later)}));
    parent.reset();
    child.reset();
    env.step(20);
    EXPECT_TRUE(parentGone);
    EXPECT_TRUE(childGone);
    EXPECT_TRUE(later.empty());
}

TEST_F(EngineActions, RemovalWithCleanupStopsDescendantsPendingCallBacks) {
    Frames calls;
    auto parent = addProbe();
    auto child = addProbe(parent);
    auto grandchild = addProbe(child);
    child->runAction(Sequence::create({Delay::create(0.5), mark(calls)}));
    grandchild->runAction(RepeatForever::create(Sequence::create({Delay::create(0.1), mark(calls)})));
    env.step(10);
    ASSERT_EQ(calls, (Frames{6}));
    scene->removeChild(parent, true);
    scene->addChild(parent);  // stopped, not paused: coming back brings nothing back
    env.step(60);
    EXPECT_EQ(calls, (Frames{6}));
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
}

TEST_F(EngineActions, RemovalWithoutCleanupPausesActions) {
    auto p = addProbe();
    p->runAction(MoveBy::create(0.5, Vec2(30, 0)));
    env.step(10);
    p->removeFromParentAndCleanup(false);
    env.step(100);
    EXPECT_FLOAT_EQ(p->getPositionX(), 10.f);
    scene->addChild(p);
    env.step(20);
    EXPECT_FLOAT_EQ(p->getPositionX(), 30.f);
}

TEST_F(EngineActions, StopActionAndFadeAndScale) {
    auto p = addProbe();
    Frames calls;
    Action* seq = p->runAction(Sequence::create({Delay::create(0.1), mark(calls)}));
    p->runAction(FadeOut::create(0.5));
    p->runAction(ScaleTo::create(0.5, 3.f));
    env.step(3);
    p->stopAction(seq);
    env.step(12);  // half way
    EXPECT_EQ(p->getOpacity(), 128);
    EXPECT_FLOAT_EQ(p->getScale(), 2.f);
    env.step(15);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(p->getOpacity(), 0);
    EXPECT_EQ(p->getScaleY(), 3.f);
}

TEST_F(EngineActions, BlinkTogglesAndRestoresVisibility) {
    auto p = addProbe();
    p->runAction(Blink::create(1.0, 2));  // slices of 0.5 s: hidden, then shown, twice
    std::vector<bool> seen;
    for (int f : {10, 20, 40, 50}) {
        env.step(f - int(env.stage().getFrameCount()));
        seen.push_back(p->isVisible());
    }
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true}));
    env.step(10);
    EXPECT_TRUE(p->isVisible());

    p->runAction(Blink::create(1.0, 2));
    env.step(10);
    ASSERT_FALSE(p->isVisible());
    p->stopAllActions();
    EXPECT_TRUE(p->isVisible());

    p->setVisible(false);  // blinking a hidden node leaves it hidden at the end
    p->runAction(Blink::create(0.5, 5));
    env.step(40);
    EXPECT_FALSE(p->isVisible());
}

TEST_F(EngineActions, RepeatForeverCarriesTimeAcrossRounds) {
    auto p = addProbe();
    Frames calls;
    p->runAction(RepeatForever::create(Sequence::create({Delay::create(0.25), mark(calls)})));
    for (int i = 0; i < 10; ++i) env.stage().tick(0.1);
    EXPECT_EQ(calls, (Frames{3, 5, 8, 10}));
}

TEST_F(EngineActions, ActionsAdvanceInTheOrderNodesFirstGotOne) {
    std::vector<int> order;
    auto a = addProbe();
    auto b = addProbe();
    b->runAction(Sequence::create({Delay::create(0.01), Call::create([&](Node*, void*) { order.push_back(2); })}));
    a->runAction(Sequence::create({Delay::create(0.01), Call::create([&](Node*, void*) { order.push_back(1); })}));
    b->runAction(Sequence::create({Delay::create(0.01), Call::create([&](Node*, void*) { order.push_back(3); })}));
    env.step(1);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
}

TEST_F(EngineActions, AnimateShowsEachFrameForItsDelayOverAllLoops) {
    auto tex = Texture::createWithPixels(2, 2, std::vector<uint8_t>(16, 255), "anim-test");
    std::vector<Ref<SpriteFrame>> frames;
    for (const char* name : {"f0", "f1", "f2"}) frames.push_back(SpriteFrame::createWithTexture(tex, name));
    auto sprite = Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(tex, "still"));
    ASSERT_TRUE(sprite);
    scene->addChild(sprite);
    sprite->runAction(Animate::create(Animation::create(frames, 0.1f, 2)));  // 6 frames of 0.1 s
    std::vector<std::string> shown;
    for (int i = 0; i < 7; ++i) {
        env.step(6);  // exactly on each frame boundary
        shown.push_back(sprite->getFrameName());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"f1", "f2", "f0", "f1", "f2", "f2", "f2"}));
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);

    // Practically endless loops still step through the frames.
    sprite->runAction(Animate::create(Animation::create(frames, 0.1f, 0xFFFFFFFFu)));
    env.step(3);
    EXPECT_EQ(sprite->getFrameName(), "f0");
    env.step(6);
    EXPECT_EQ(sprite->getFrameName(), "f1");
    env.step(12);
    EXPECT_EQ(sprite->getFrameName(), "f0");
}

}  // namespace
