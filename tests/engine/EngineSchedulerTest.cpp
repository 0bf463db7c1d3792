// Timer and per-frame step rules: first frame starts the count, at most once a frame, intervals
// reached exactly, repeat n gives n + 1 calls, re-scheduling only sets the interval, pause.
#include <gtest/gtest.h>

#include <functional>

#include "engine/Layer.h"
#include "support/EngineProbe.h"
#include "support/EngineStage.h"

using namespace engine;
using enginetest::Probe;

namespace {

using Frames = std::vector<uint64_t>;

struct TimerCase {
    const char* name;
    float interval;
    unsigned repeat;
    float delay;
    double dt;
    int frames;
    Frames expected;
};

class EngineTimerTable : public ::testing::TestWithParam<TimerCase> {};

TEST_P(EngineTimerTable, FiresInTheExpectedFrames) {
    const TimerCase& c = GetParam();
    enginetest::EngineStage env;
    Scene* scene = env.runScene();
    auto p = Probe::make();
    scene->addChild(p);
    p->schedule(&Probe::onTimer, c.interval, c.repeat, c.delay);
    for (int i = 0; i < c.frames; ++i) env.stage().tick(c.dt);
    EXPECT_EQ(p->timerFrames, c.expected);
}

constexpr double k60 = 1.0 / 60.0;

INSTANTIATE_TEST_SUITE_P(Cases, EngineTimerTable,
                         ::testing::Values(
                             // 30 frames of 1/60 reach 0.5 s exactly; frame 1 only starts the count.
                             TimerCase{"HalfSecond", 0.5f, kRepeatForever, 0.f, k60, 91, {31, 61, 91}},
                             TimerCase{"EveryFrame", 0.f, kRepeatForever, 0.f, k60, 4, {2, 3, 4}},
                             // Shorter than a frame still fires once a frame, counting from 0 after each call.
                             TimerCase{"ShorterThanAFrame", 0.01f, kRepeatForever, 0.f, k60, 4, {2, 3, 4}},
                             TimerCase{"HugeFrameOncePerFrame", 0.1f, kRepeatForever, 0.f, 5.0, 4, {2, 3, 4}},
                             // A float interval (0.1f is a little above 0.1) is still reached by 6 frames.
                             TimerCase{"FloatTenth", 0.1f, kRepeatForever, 0.f, k60, 13, {7, 13}},
                             TimerCase{"RepeatTwoGivesThree", 0.f, 2, 0.f, k60, 10, {2, 3, 4}},
                             TimerCase{"RepeatZeroGivesOne", 0.25f, 0, 0.f, k60, 60, {16}},
                             TimerCase{"DelayThenInterval", 0.25f, kRepeatForever, 0.5f, k60, 61, {31, 46, 61}},
                             TimerCase{"DelayWithRepeat", 0.25f, 1, 0.5f, k60, 100, {31, 46}},
                             TimerCase{"Once", 0.f, 0, 0.5f, k60, 100, {31}}),
                         [](const auto& info) { return std::string(info.param.name); });

class EngineScheduler : public ::testing::Test {
protected:
    enginetest::EngineStage env;
    Scene* scene = env.runScene();
};

TEST_F(EngineScheduler, SchedulingAgainOnlySetsTheInterval) {
    auto p = Probe::make();
    scene->addChild(p);
    p->schedule(&Probe::onTimer, 1.0f);
    env.step(11);  // count started in frame 1, 10 frames counted
    // A new repeat and delay are ignored; the count goes on towards the new interval.
    p->schedule(&Probe::onTimer, 0.5f, 0, 5.f);
    env.step(50);
    EXPECT_EQ(p->timerFrames, (Frames{31, 61}));
    EXPECT_TRUE(p->isScheduled(&Probe::onTimer));
    EXPECT_EQ(env.stage().getScheduler().timerCount(), 1u);
}

TEST_F(EngineScheduler, TimeToNextCallCountsDownToTheCall) {
    auto p = Probe::make();
    scene->addChild(p);
    EXPECT_LT(p->timeToNextCall(&Probe::onTimer), 0);
    p->schedule(&Probe::onTimer, 1.0f, kRepeatForever, 0.5f);
    env.step(1);                                                 // starts the count
    EXPECT_NEAR(p->timeToNextCall(&Probe::onTimer), 0.5, 1e-6);  // the delay first
    env.step(15);
    EXPECT_NEAR(p->timeToNextCall(&Probe::onTimer), 0.25, 1e-6);
    env.step(15);
    ASSERT_EQ(p->timerFrames, (Frames{31}));
    EXPECT_NEAR(p->timeToNextCall(&Probe::onTimer), 1.0, 1e-6);  // then the interval, from 0
    env.step(30);
    EXPECT_NEAR(p->timeToNextCall(&Probe::onTimer), 0.5, 1e-6);
    p->unschedule(&Probe::onTimer);
    EXPECT_LT(p->timeToNextCall(&Probe::onTimer), 0);
}

TEST_F(EngineScheduler, TimersAreIdentifiedByFunction) {
    auto p = Probe::make();
    scene->addChild(p);
    p->schedule(&Probe::onTimer, 0.f);
    p->schedule(&Probe::otherTimer, 0.f);
    env.step(2);
    p->unschedule(&Probe::onTimer);
    env.step(2);
    EXPECT_EQ(p->timerFrames, (Frames{2}));
    EXPECT_EQ(p->otherFrames, (Frames{2, 3, 4}));
    EXPECT_FALSE(p->isScheduled(&Probe::onTimer));
    EXPECT_TRUE(p->isScheduled(&Probe::otherTimer));
}

TEST_F(EngineScheduler, TimerCancellingItselfAndSchedulingAnother) {
    auto p = Probe::make();
    scene->addChild(p);
    Probe* raw = p.get();
    p->onTimerCall = [raw] {
        raw->unschedule(&Probe::onTimer);
        raw->schedule(&Probe::otherTimer, 0.f);
    };
    p->schedule(&Probe::onTimer, 0.f);
    env.step(5);
    EXPECT_EQ(p->timerFrames, (Frames{2}));
    // Scheduled during frame 2's timers: frame 3 starts its count.
    EXPECT_EQ(p->otherFrames, (Frames{4, 5}));
}

// In frame 2 a call-back (a timer's, or a step's) stops a timer or step and starts
// it again at once: the old entry died in that frame, the new one runs from the next frame on, as
// one freshly scheduled does.
TEST_F(EngineScheduler, StoppedAndStartedAgainInOneFrameRunsOn) {
    struct Case {
        const char* what;
        bool fromStep;
        std::function<void(Probe& self, Probe& other)> again;
        std::function<const Frames&(Probe& self, Probe& other)> runs;
        Frames expected;
    } cases[] = {
        {"another node's timer", false,
         [](Probe&, Probe& o) {
             o.unschedule(&Probe::otherTimer);
             o.schedule(&Probe::otherTimer, 0.f);
         },
         [](Probe&, Probe& o) -> const Frames& { return o.otherFrames; }, Frames{2, 4, 5, 6}},
        {"all of another node's timers", false,
         [](Probe&, Probe& o) {
             o.unscheduleAllCallbacks();
             o.schedule(&Probe::otherTimer, 0.f);
         },
         [](Probe&, Probe& o) -> const Frames& { return o.otherFrames; }, Frames{2, 4, 5, 6}},
        {"its own timer", false,
         [](Probe& s, Probe&) {
             s.unschedule(&Probe::onTimer);
             s.schedule(&Probe::onTimer, 0.f);
         },
         [](Probe& s, Probe&) -> const Frames& { return s.timerFrames; }, Frames{2, 4, 5, 6}},
        {"another node's step, from a step", true,
         [](Probe&, Probe& o) {
             o.unscheduleUpdate();
             o.scheduleUpdate();
         },
         [](Probe&, Probe& o) -> const Frames& { return o.updateFrames; }, Frames{1, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto self = Probe::make();
        auto other = Probe::make();
        scene->addChild(self);
        scene->addChild(other);
        Probe *s = self.get(), *o = other.get();
        const uint64_t before = env.stage().getFrameCount();  // frames of this case count from 1
        auto inFrameTwo = [&c, s, o, before] {
            if (Probe::frame() == before + 2) c.again(*s, *o);
        };
        (c.fromStep ? s->onUpdateCall : s->onTimerCall) = inFrameTwo;
        other->schedule(&Probe::otherTimer, 0.f);
        self->schedule(&Probe::onTimer, 0.f);
        self->scheduleUpdate();
        other->scheduleUpdate();
        env.step(6);
        Frames ran = c.runs(*s, *o);
        for (uint64_t& f : ran) f -= before;
        EXPECT_EQ(ran, c.expected);
        self->removeFromParent();
        other->removeFromParent();
    }
}

TEST_F(EngineScheduler, CallBackDestroyingItsOwnTargetAndAnother) {
    bool firstGone = false, secondGone = false;
    auto a = Probe::make();
    auto b = Probe::make();
    a->destroyed = &firstGone;
    b->destroyed = &secondGone;
    scene->addChild(a);
    scene->addChild(b);
    Probe* ra = a.get();
    Probe* rb = b.get();
    a->schedule(&Probe::onTimer, 0.f);
    b->schedule(&Probe::onTimer, 0.f);
    a.reset();
    b.reset();
    ra->onTimerCall = [ra, rb, this] {
        scene->removeChild(rb);
        ra->removeFromParent();
    };
    env.step(4);
    EXPECT_TRUE(firstGone);
    EXPECT_TRUE(secondGone);
    EXPECT_EQ(env.stage().getScheduler().timerCount(), 0u);
}

// Game call-backs are member functions of the layer that owns the node; removing that layer must
// not pull the object out from under the rest of the call-back.
TEST_F(EngineScheduler, CallBackMayRemoveItsOwnLayerAndFinish) {
    struct Owner : Layer {
        int afterRemoval = 0;
        bool* gone = nullptr;
        ~Owner() override { *gone = true; }
        void check(float) {
            removeFromParent();
            ++afterRemoval;  // still this object's memory
        }
    };
    bool gone = false;
    auto layer = engine::create<Owner>();
    layer->gone = &gone;
    Owner* raw = layer.get();
    scene->addChild(layer);
    layer.reset();
    raw->schedule(&Owner::check, 0.f);
    env.step(2);
    EXPECT_TRUE(gone);
}

TEST_F(EngineScheduler, NodeNotRunningDoesNotAdvance) {
    auto p = Probe::make();
    // Scheduled in set-up, before the node joins the running scene.
    p->schedule(&Probe::onTimer, 0.5f);
    p->scheduleUpdate();
    env.step(40);
    EXPECT_TRUE(p->timerFrames.empty());
    EXPECT_TRUE(p->updateFrames.empty());
    scene->addChild(p);  // joins before frame 41: that frame starts the count
    env.step(31);
    EXPECT_EQ(p->timerFrames, (Frames{71}));
    EXPECT_EQ(p->updateFrames.front(), 41u);
    // Off the stage without clean-up: the count pauses and resumes.
    p->removeFromParentAndCleanup(false);
    env.step(100);
    scene->addChild(p);
    env.step(30);
    EXPECT_EQ(p->timerFrames, (Frames{71, 201}));
}

TEST_F(EngineScheduler, PausedStageAdvancesNothing) {
    auto p = Probe::make();
    scene->addChild(p);
    p->schedule(&Probe::onTimer, 0.f);
    p->scheduleUpdate();
    env.step(2);
    env.stage().pause();
    env.step(10);
    EXPECT_EQ(p->timerFrames, (Frames{2}));
    EXPECT_EQ(p->updateFrames, (Frames{1, 2}));
    env.stage().resume();
    env.step(1);
    EXPECT_EQ(p->timerFrames, (Frames{2, 13}));
    EXPECT_EQ(p->updateFrames, (Frames{1, 2, 13}));
}

TEST_F(EngineScheduler, PerFrameStepsRunInSchedulingOrderBeforeTimers) {
    std::vector<std::string> order;
    struct Stepper : Node {
        std::vector<std::string>* out = nullptr;
        std::string name;
        void update(float) override { out->push_back(name); }
        void tick(float) { out->push_back(name + "-timer"); }
    };
    Ref<Stepper> s[3];
    const char* names[3] = {"b", "a", "c"};
    for (int i = 0; i < 3; ++i) {
        s[i] = engine::create<Stepper>();
        s[i]->out = &order;
        s[i]->name = names[i];
        scene->addChild(s[i]);
    }
    s[0]->schedule(&Stepper::tick, 0.f);
    s[2]->scheduleUpdate();
    s[0]->scheduleUpdate();
    s[1]->scheduleUpdate();
    s[0]->scheduleUpdate();  // again: no second entry
    env.step(2);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a", "c", "b", "a", "b-timer"}));
}

TEST_F(EngineScheduler, RemovalWithCleanupStopsTimersOfDescendants) {
    auto parent = Probe::make();
    auto child = Probe::make();
    parent->addChild(child);
    scene->addChild(parent);
    child->schedule(&Probe::onTimer, 0.f);
    child->scheduleUpdate();
    env.step(2);
    scene->removeChild(parent);  // clean-up by default
    env.step(5);
    scene->addChild(parent);  // back on stage: the timers are gone, not paused
    env.step(5);
    EXPECT_EQ(child->timerFrames, (Frames{2}));
    EXPECT_EQ(child->updateFrames, (Frames{1, 2}));
    EXPECT_FALSE(child->isScheduled(&Probe::onTimer));
}

}  // namespace
