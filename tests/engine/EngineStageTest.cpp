// The stage: design size, deferred scene replacement with clean-up, transitions, the loop switches.
#include <gtest/gtest.h>

#include "engine/DrawList.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "engine/Transition.h"
#include "support/EngineProbe.h"
#include "support/EngineStage.h"

using namespace engine;
using enginetest::Probe;

namespace {

// Steps the stage tick by tick and checks in which tick a scene change, transition, pause or stop
// takes effect. A scene asked for with replaceScene() only becomes the running one in a later
// tick, so the tests look at the stage both before and after stepping. Enter and exit counts, the
// frames a probe's timer recorded and a flag set on destruction tell whether a scene was entered
// once, cleaned up and freed. Where only the picture can tell, the test draws into a DrawList and
// reads its quads.
TEST(EngineDesignSize, FixedWidthPolicy) {
    struct Case {
        Size frame;
        float height;
    } cases[] = {{{1080, 2160}, 1080}, {{540, 960}, 960},   {{720, 1280}, 960},
                 {{1080, 1920}, 960},  {{1440, 2560}, 960}, {{750, 1334}, 961},
                 {{1242, 2688}, 1169}, {{1536, 2048}, 720}, {{270, 481}, 962}};
    for (auto& c : cases) {
        // The width stays 540 and the height is 540 * frame height / frame width, rounded up:
        // 750x1334 gives 960.48 and so 961, while 1080x2160 gives exactly 1080.
        Size s = fixedWidthDesignSize(c.frame, 540);
        EXPECT_EQ(s, Size(540, c.height)) << c.frame.width << "x" << c.frame.height;
    }
}

TEST(EngineDesignSize, StageUsesTheViewFrame) {
    enginetest::EngineStage env;
    EXPECT_EQ(env.stage().getWinSize(), Size(540, 960));
    env.stage().setView(Ref<View>(new View("Zorvane", Size(1080, 2160))));
    // The 960 passed here is not kept as the height: under FixedWidth it follows from the new
    // frame, 540 * 2160 / 1080 = 1080.
    env.stage().setDesignResolutionSize(540, 960, ResolutionPolicy::FixedWidth);
    EXPECT_EQ(env.stage().getWinSize(), Size(540, 1080));
    EXPECT_EQ(Layer::create()->getContentSize(), Size(540, 1080));
    // View points count y from the top and stage points from the bottom, so y becomes 1080 - 80 =
    // 1000 while x stays.
    EXPECT_EQ(env.stage().convertToGL({10, 80}), Vec2(10, 1000));
}

// A scene that counts its entries and exits and owns a probe with a timer and an action.
class CountingScene : public Scene {
public:
    static Ref<CountingScene> make() {
        auto s = engine::create<CountingScene>();
        auto p = Probe::make();
        // A plain pointer: the child list owns the probe, so it may be used only while the scene,
        // or a Ref taken by the test, keeps the probe alive.
        s->probe = p.get();
        s->addChild(p);
        s->probe->schedule(&Probe::onTimer, 0.f);
        // 60 units a second is one unit per 1/60 s frame, so the probe's x tells how many frames
        // the action has advanced.
        s->probe->runAction(RepeatForever::create(MoveBy::create(1.0, Vec2(60, 0))));
        return s;
    }
    ~CountingScene() override {
        if (destroyed) *destroyed = true;
    }
    void onEnter() override {
        Scene::onEnter();
        ++enters;
    }
    void onExit() override {
        Scene::onExit();
        ++exits;
    }
    Probe* probe = nullptr;
    int enters = 0, exits = 0;
    // Written from the destructor, so it must point to a bool that outlives the scene.
    bool* destroyed = nullptr;
};

class EngineStageScenes : public ::testing::Test {
protected:
    enginetest::EngineStage env;
    // Bound to env, which therefore has to be declared before it.
    Stage& stage = env.stage();
};

TEST_F(EngineStageScenes, ReplacementWaitsForTheNextTickAndCleansTheOldScene) {
    bool firstGone = false;
    auto first = CountingScene::make();
    first->destroyed = &firstGone;
    CountingScene* firstRaw = first.get();
    stage.runWithScene(first);
    // Gives up the test's own reference, so that firstGone can turn true as soon as the stage lets
    // go of the scene.
    first.reset();
    EXPECT_EQ(firstRaw->enters, 1);
    env.step(3);
    Ref<Probe> oldProbe(firstRaw->probe);  // keep it to see that it was cleaned, not just dropped
    auto second = CountingScene::make();
    stage.replaceScene(second);
    EXPECT_EQ(stage.getRunningScene(), firstRaw);
    EXPECT_EQ(stage.getTargetScene(), second.get());
    EXPECT_EQ(stage.getSceneChangeCount(), 0u);
    env.step(1);
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(stage.getRunningScene(), second.get());
    EXPECT_EQ(stage.getSceneChangeCount(), 1u);
    EXPECT_EQ(second->enters, 1);
    // The timer starts its count in frame 1 and fires in 2 and 3. Frame 4 brings the change, and
    // the old scene's timers no longer run in it.
    EXPECT_EQ(oldProbe->timerFrames, (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(oldProbe->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(oldProbe->isRunning());
    // The new scene's timer starts counting in the tick that brought it in.
    env.step(1);
    EXPECT_EQ(second->probe->timerFrames, (std::vector<uint64_t>{5}));
}

TEST_F(EngineStageScenes, ClaimedTouchesDoNotSurviveASceneChange) {
    stage.runWithScene(Scene::create());
    int ended = 0;
    // The test holds on to the layer, and the layer to its listener, so ended staying 0 means that
    // the claim was dropped and not that the listener was gone.
    auto layer = Layer::create();
    auto l = TouchListener::create();
    l->onTouchBegan = [](Touch*) { return true; };
    l->onTouchEnded = [&](Touch*) { ++ended; };
    layer->addTouchListener(l);
    stage.getRunningScene()->addChild(layer);
    stage.dispatchTouch(TouchPhase::Began, 0, {1, 1});
    stage.replaceScene(Scene::create());
    env.step();
    stage.dispatchTouch(TouchPhase::Ended, 0, {1, 1});
    EXPECT_EQ(ended, 0);
}

struct TransitionCase {
    const char* name;
    double seconds;
    bool fade;
};

class EngineTransitions : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(EngineTransitions, LastsExactlyItsLengthInFrames) {
    const TransitionCase& c = GetParam();
    enginetest::EngineStage env;
    Stage& stage = env.stage();
    bool outGone = false;
    auto out = CountingScene::make();
    out->destroyed = &outGone;
    CountingScene* outRaw = out.get();
    stage.runWithScene(out);
    env.step(2);

    auto in = CountingScene::make();
    // Both branches are turned into Ref<Scene> because the conditional operator needs one common
    // type.
    Ref<Scene> t = c.fade ? Ref<Scene>(TransitionFade::create(c.seconds, in))
                          : Ref<Scene>(TransitionSlideInT::create(c.seconds, in));
    ASSERT_TRUE(t);
    stage.replaceScene(t);
    // The target is the scene behind the transition, not the transition itself, which is what
    // getRunningScene() returns while it runs.
    EXPECT_EQ(stage.getTargetScene(), in.get());
    const int frames = int(std::lround(c.seconds * 60));

    // Touches are dropped while it runs.
    int began = 0;
    auto listener = TouchListener::create();
    // Counts the touch and claims it in one expression, as the incremented value is above 0.
    listener->onTouchBegan = [&](Touch*) { return ++began > 0; };
    in->addTouchListener(listener);

    env.step(1);  // frame 3: the transition starts and the incoming scene enters
    EXPECT_EQ(stage.getRunningScene(), t.get());
    EXPECT_EQ(in->enters, 1);
    EXPECT_TRUE(outRaw->isRunning());
    stage.dispatchTouch(TouchPhase::Began, 0, {1, 1});
    EXPECT_EQ(began, 0);

    // The tick that started the transition counts as its first frame, so frames / 2 - 1 more reach
    // the middle: 1 + 29 = 30 of 60.
    env.step(frames / 2 - 1);
    if (!c.fade) {
        EXPECT_NEAR(in->getPositionY(), stage.getWinSize().height / 2, 0.01);
    } else {
        DrawList list;
        stage.draw(list);
        ASSERT_FALSE(list.quads().empty());
        // The black cover is drawn over the scenes and is therefore the last quad in the list.
        const DrawQuad& black = list.quads().back();
        EXPECT_EQ(black.texture, nullptr);
        EXPECT_EQ(black.v[0].color.a, 255);  // fully black at half time
    }
    // Stops one frame short of the end: 1 + 29 + 29 = 59 of 60, or 1 + 14 + 14 = 29 of 30.
    env.step(frames - frames / 2 - 1);
    EXPECT_EQ(stage.getRunningScene(), t.get());
    EXPECT_FALSE(outGone);
    env.step(1);  // the frame-th frame of the transition ends it
    EXPECT_EQ(stage.getRunningScene(), in.get());
    EXPECT_EQ(in->enters, 1);  // not entered again
    EXPECT_EQ(in->exits, 0);
    EXPECT_EQ(in->getPosition(), Vec2(0, 0));
    EXPECT_EQ(outRaw->exits, 1);
    EXPECT_EQ(outRaw->probe->getNumberOfRunningActions(), 0u);  // cleaned up
    out.reset();
    EXPECT_TRUE(outGone);
    // Going into the transition and on to its incoming scene counts as one change, not two.
    EXPECT_EQ(stage.getSceneChangeCount(), 1u);
    // The incoming scene ran all along and keeps running; touches reach it again.
    // (its every-frame timer counted from the first of them)
    EXPECT_EQ(in->probe->timerFrames.size(), size_t(frames - 1));
    stage.dispatchTouch(TouchPhase::Began, 0, {1, 1});
    EXPECT_EQ(began, 1);
    DrawList list;
    stage.draw(list);
    EXPECT_TRUE(list.quads().empty());  // no black left over
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineTransitions,
                         ::testing::Values(TransitionCase{"FadeHalfSecond", 0.5, true},
                                           TransitionCase{"FadeOneSecond", 1.0, true},
                                           TransitionCase{"SlideOneSecond", 1.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fade shows the outgoing scene until its half-way point, then the incoming one.
TEST(EngineTransitionFade, ShowsTheOutgoingSceneThenTheIncomingOne) {
    enginetest::EngineStage env;
    Stage& stage = env.stage();
    const Color4B red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    auto sceneOf = [](const Color4B& c) {
        auto s = Scene::create();
        s->addChild(ColorLayer::create(c));
        return s;
    };
    // Looks for an untextured quad of the given red, green and blue. Alpha is ignored, and the
    // fade's black cover matches neither colour asked for.
    auto shows = [&](const Color4B& c) {
        DrawList list;
        stage.draw(list);
        for (const DrawQuad& q : list.quads())
            if (!q.texture && q.v[0].color.r == c.r && q.v[0].color.b == c.b && q.v[0].color.g == c.g) return true;
        return false;
    };
    stage.runWithScene(sceneOf(red));
    env.step(2);
    stage.replaceScene(TransitionFade::create(1.0, sceneOf(blue)));
    env.step(1);  // the transition starts
    for (int frame = 1; frame < 60; ++frame) {
        env.step(1);
        SCOPED_TRACE("frame " + std::to_string(frame) + " of 60");
        // Frames 29 to 31 are left unchecked, so the exact frame of the switch around the middle
        // stays open.
        if (frame < 29) {
            EXPECT_TRUE(shows(red));
            EXPECT_FALSE(shows(blue));
        } else if (frame > 31) {
            EXPECT_TRUE(shows(blue));
            EXPECT_FALSE(shows(red));
        }
    }
}

TEST_F(EngineStageScenes, ReplacingDuringATransitionCleansBothScenes) {
    bool outGone = false, inGone = false;
    auto out = CountingScene::make();
    out->destroyed = &outGone;
    stage.runWithScene(out);
    out.reset();
    {
        auto in = CountingScene::make();
        in->destroyed = &inGone;
        // The local reference ends with this block, so from here on the incoming scene lives only
        // as long as the transition that was given it.
        stage.replaceScene(TransitionFade::create(1.0, in));
    }
    env.step(10);
    // Only 10 of the 60 frames have run, so both scenes are still held by the transition and must
    // go together with it in the next tick.
    stage.replaceScene(Scene::create());
    env.step(1);
    EXPECT_TRUE(outGone);
    EXPECT_TRUE(inGone);
    EXPECT_EQ(stage.getSceneChangeCount(), 2u);
}

TEST_F(EngineStageScenes, StoppedLoopDoesNothingAndEndStopsForGood) {
    auto scene = CountingScene::make();
    stage.runWithScene(scene);
    env.step(2);
    stage.stopAnimation();
    auto next = Scene::create();
    stage.replaceScene(next);
    env.step(10);
    // Ticks of a stopped loop are not even counted, unlike those of a paused stage. The requested
    // scene waits and comes in with the first tick after startAnimation().
    EXPECT_EQ(stage.getFrameCount(), 2u);
    EXPECT_EQ(stage.getRunningScene(), scene.get());
    EXPECT_EQ(scene->probe->timerFrames.size(), 1u);
    stage.startAnimation();
    env.step(1);
    EXPECT_EQ(stage.getRunningScene(), next.get());
    stage.end();
    EXPECT_TRUE(stage.hasEnded());
    env.step(5);
    // Two frames before the stop and one after the restart; the 5 steps after end() add nothing.
    EXPECT_EQ(stage.getFrameCount(), 3u);
}

TEST_F(EngineStageScenes, PausedStageAppliesSceneChangesButAdvancesNothing) {
    auto scene = CountingScene::make();
    stage.runWithScene(scene);
    env.step(1);
    stage.pause();
    env.step(30);
    EXPECT_FLOAT_EQ(scene->probe->getPositionX(), 1.f);
    EXPECT_TRUE(scene->probe->timerFrames.empty());
    stage.resume();
    env.step(30);
    EXPECT_FLOAT_EQ(scene->probe->getPositionX(), 31.f);
    // Paused ticks still raise the frame number: 1 + 30 makes 31, so the first frame after resume
    // is 32. The timer began its count in frame 1 and fires there at once, and the action goes on
    // from x = 1.
    EXPECT_EQ(scene->probe->timerFrames.front(), 32u);
}

TEST(EngineColorLayer, DrawsItsColourUnlessTransparent) {
    enginetest::EngineStage env;
    DrawList list;
    auto clear = ColorLayer::create(Color4B(0, 0, 0, 0));
    // An alpha of 0 must add no quad at all, not an invisible one.
    clear->visit(list, Affine::identity(), 1.f);
    EXPECT_EQ(list.size(), 0u);
    auto dim = ColorLayer::create(Color4B(10, 20, 30, 128));
    dim->setPosition(0, 100);
    dim->visit(list, Affine::identity(), 1.f);
    ASSERT_EQ(list.size(), 1u);
    const DrawQuad& q = list.quads()[0];
    EXPECT_EQ(q.texture, nullptr);
    EXPECT_EQ(q.v[0].color, Color4B(10, 20, 30, 128));
    EXPECT_EQ(q.v[0].y, 100.f);
    EXPECT_EQ(q.v[2].x, 540.f);
    // v[0] and v[2] are opposite corners. The layer is as large as the stage, 540x960, and was
    // moved up by 100, so its top lies at 1060.
    EXPECT_EQ(q.v[2].y, 1060.f);
}

}  // namespace

// A picture only a scene that is gone drew leaves the cache; one held elsewhere stays, and a host
// may keep them all.
TEST_F(EngineStageScenes, PicturesOfAGoneSceneLeaveTheCache) {
    for (bool drops : {true, false}) {
        SCOPED_TRACE(drops ? "dropping" : "keeping");
        stage.setDropsUnusedPictures(drops);
        auto first = Scene::create();
        first->addChild(Sprite::create("bg1.png"));
        Ref<Sprite> held = Sprite::create("bg2.png");
        // This picture has two owners, the scene and the test's own reference, so it must outlive
        // the scene in both rounds.
        first->addChild(held);
        stage.replaceScene(first);
        env.step(2);
        // Without this the test itself would keep the scene, and with it bg1.png, in use.
        first.reset();
        stage.replaceScene(Scene::create());
        env.step(1);  // the first scene goes
        env.step(1);
        TextureCache& cache = stage.getTextureCache();
        // Covers both rounds in one line: the picture must be gone when dropping is on and still
        // be cached when it is off.
        EXPECT_EQ(cache.getTextureForKey("bg1.png") == nullptr, drops);
        EXPECT_NE(cache.getTextureForKey("bg2.png"), nullptr) << "still held by a sprite";
        held = nullptr;
        // Empties the cache so that the second round does not find pictures left by the first.
        stage.getTextureCache().removeAll();
    }
}
