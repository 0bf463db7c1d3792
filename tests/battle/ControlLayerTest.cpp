// The heads-up display: its layout, the number by tag with its pulse and range, the km mark of
// the timed battle, and the pause button.
#include <gtest/gtest.h>

#include <string>

#include "BattleTestSupport.h"

using battletest::countCalls;
using battletest::hudNumber;

namespace {

// Runs the HUD layer alone in a scene on a headless host, with no battle behind it, and checks its
// tagged children, its public pointers and the recorded audio calls. The order of set-up matters:
// game data is reset to the wanted mode before the host is built, and a stage that should start
// paused is paused before the layer is created. Tests then call updateScore directly and step
// frames by hand to follow the pulse. Pausing is driven by taps on the button or by its callback.
struct Hud {
    // Declared first, so it is built before the scene and destroyed after the scene has been
    // released.
    platform::headless::HeadlessHost host;
    engine::Ref<engine::Scene> scene;
    // A plain pointer that owns nothing: the layer lives as a child of the scene held above.
    ControlLayer* hud = nullptr;

    explicit Hud(int mode, bool pausedFirst = false) : host(prepare(mode)) {
        // Has to come before the layer is created, because the button picks its face from the
        // stage's state at that moment.
        if (pausedFirst) host.stage().pause();
        auto layer = ControlLayer::create();
        hud = layer;
        scene = engine::Scene::create();
        scene->addChild(layer);
        host.stage().runWithScene(scene);
    }
    // Static because it runs inside the host's initialiser, before the other members exist.
    static platform::headless::HeadlessConfig prepare(int mode) {
        battletest::resetGameData(true, mode);
        return battletest::config();
    }
    // Counts matches instead of looking one up: getChildByTag returns a single node and would hide
    // a leftover duplicate.
    size_t tagged(int tag) const {
        size_t n = 0;
        for (const auto& c : hud->getChildren())
            if (c->getTag() == tag) ++n;
        return n;
    }
    engine::Size size(const char* file) { return engine::Sprite::create(file)->getContentSize(); }
};

TEST(ControlLayerLayout, PanelAndButtonInTheTopLeftCorner) {
    Hud h(0);
    const float H = h.host.stage().getWinSize().height;
    const engine::Size p = h.size("normalpause.png");
    // For the 48 x 48 picture this is (34, H - 34), a margin of 10 points to the left and top
    // edges.
    EXPECT_EQ(h.hud->pauseToggle->getPosition(), engine::Vec2(p.width / 2 + 10, H - p.height / 2 - 10));
    engine::Sprite* panel = nullptr;
    for (const auto& c : h.hud->getChildren())
        if (auto* s = dynamic_cast<engine::Sprite*>(c.get()); s && s->getSourceName() == "scorebg.png") panel = s;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getAnchorPoint(), engine::Vec2(0, 0));
    // The height used is the button's, not the panel's. With 48 the panel's lower edge is at H -
    // 74, and its own height of 56 takes it up to H - 18.
    EXPECT_EQ(panel->getPosition(), engine::Vec2(6, H - p.height / 2 - 50));
    EXPECT_EQ(h.tagged(ControlLayer::kScoreLabelTag), 0u) << "no number before the first update";
}

TEST(ControlLayerLayout, ButtonFaceMatchesTheStageAtCreation) {
    Hud running(0);
    // A running stage shows presspause.png and a paused one normalpause.png. Tests that check the
    // face depend on this pairing.
    EXPECT_EQ(running.hud->pauseToggle->getNormalImageName(), "presspause.png");
    Hud paused(0, true);
    EXPECT_EQ(paused.hud->pauseToggle->getNormalImageName(), "normalpause.png");
}

struct ValueCase {
    int value;
    const char* shown;  // "" for an empty display
};

class ControlLayerRange : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ControlLayerRange, ShowsOnlyValuesFromOneTo9999998) {
    // Both modes are tried because the limits on the number are shared, while the km mark belongs
    // to mode 1 only.
    for (int mode : {0, 1}) {
        Hud h(mode);
        h.hud->updateScore(42);  // something to clear first
        h.hud->updateScore(GetParam().value);
        EXPECT_EQ(hudNumber(h.hud), GetParam().shown) << "mode " << mode;
        const bool shown = *GetParam().shown != '\0';
        EXPECT_EQ(h.tagged(ControlLayer::kScoreLabelTag), shown ? 1u : 0u);
        // A value out of range has to take the km mark away together with the number, or a unit
        // would stand there alone.
        EXPECT_EQ(h.tagged(ControlLayer::kKmTag), shown && mode == 1 ? 1u : 0u);
    }
}

// The values sit on both sides of the two limits: 0 and 1 below, 9999998 and 9999999 above.
INSTANTIATE_TEST_SUITE_P(Values, ControlLayerRange,
                         ::testing::Values(ValueCase{0, ""}, ValueCase{-5, ""}, ValueCase{1, "1"},
                                           ValueCase{1234, "1234"}, ValueCase{9999998, "9999998"},
                                           ValueCase{9999999, ""}),
                         [](const auto& info) {
                             const int v = info.param.value;
                             // Test names may not contain a minus sign, so -5 becomes Minus5.
                             return (v < 0 ? "Minus" : "Value") + std::to_string(v < 0 ? -v : v);
                         });

TEST(ControlLayerNumber, PlacedAfterTheButtonWithTheKmMarkBehindIt) {
    Hud h(1);
    h.hud->updateScore(360);
    const float H = h.host.stage().getWinSize().height;
    const engine::Size strip = h.size("number.png");
    auto* label = h.hud->scoreLabel;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label, h.hud->getChildByTag(ControlLayer::kScoreLabelTag));
    EXPECT_EQ(label->getImageFile(), "number.png");
    const float lw = label->getContentSize().width, lh = label->getContentSize().height;
    // The strip holds ten digits side by side, and the width of one is cut to a whole number: 220
    // / 10 = 22, so "360" is 66 wide. The content size leaves out the label's scale.
    EXPECT_EQ(lw, 3 * int(strip.width / 10));
    EXPECT_EQ(lh, int(strip.height));
    const float tw = h.hud->pauseToggle->getContentSize().width;
    EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0, 0.5f));
    EXPECT_EQ(label->getPosition(), engine::Vec2(tw + 15, H - lh / 2 - 35));
    auto* km = dynamic_cast<engine::Sprite*>(h.hud->getChildByTag(ControlLayer::kKmTag));
    ASSERT_NE(km, nullptr);
    EXPECT_EQ(km->getSourceName(), "km.png");
    EXPECT_EQ(km->getAnchorPoint(), engine::Vec2(0, 0.5f));
    // The label grows from its left edge and rests at scale 1.4, so its drawn width is what
    // counts: 48 + 15 + 1.4 x 66 = 155.4, and the gap comes on top.
    EXPECT_EQ(km->getPosition(), engine::Vec2(tw + 15 + 1.4f * lw + ControlLayer::kMarkGap, H - lh / 2 - 35));
}

TEST(ControlLayerNumber, TheKmMarkStaysClearOfThePulsingNumberUpToSevenDigits) {
    Hud h(1);
    const float W = h.host.stage().getWinSize().width;
    for (int v : {7, 604, 12345, 123456, 9999998}) {
        SCOPED_TRACE(v);
        h.hud->updateScore(v);
        // The pulse lasts 48 frames, so frames 0 to 50 cover the growth, the peak and the settling
        // before the next value replaces the label.
        for (int frame = 0; frame <= 50; ++frame) {
            auto* km = h.hud->getChildByTag(ControlLayer::kKmTag);
            ASSERT_NE(km, nullptr);
            const engine::Rect number = h.hud->scoreLabel->getBoundingBox();
            const engine::Rect mark = km->getBoundingBox();
            // Seven digits are the tightest case: 154 wide, the number reaches 63 + 2.5 x 154 =
            // 448 at its peak, and the mark must still fit between there and the window's edge.
            ASSERT_GT(mark.getMinX(), number.getMaxX()) << "frame " << frame;
            ASSERT_LE(mark.getMaxX(), W) << "frame " << frame;
            h.host.step(1);
        }
    }
}

TEST(ControlLayerNumber, EachUpdateReplacesTheLabelAndPulses) {
    Hud h(1);
    // Four updates without a frame between them must leave one number and one mark, so the old
    // ones have to go at once, not on a later step.
    for (int v : {2, 4, 6, 16}) h.hud->updateScore(v);
    EXPECT_EQ(h.tagged(ControlLayer::kScoreLabelTag), 1u);
    EXPECT_EQ(h.tagged(ControlLayer::kKmTag), 1u);
    auto* label = h.hud->scoreLabel;
    EXPECT_FLOAT_EQ(label->getScale(), 1.4f);
    h.host.step(36);  // 0.6 s: grown to 2.5
    EXPECT_NEAR(label->getScale(), 2.5f, 0.05f);
    h.host.step(12);  // 0.2 s more: settled at 1.4
    EXPECT_FLOAT_EQ(label->getScale(), 1.4f);

    h.hud->updateScore(18);
    h.host.step(18);
    h.hud->updateScore(20);  // during the pulse: a new label with a pulse of its own
    auto* fresh = h.hud->scoreLabel;
    EXPECT_EQ(hudNumber(h.hud), "20");
    EXPECT_EQ(h.tagged(ControlLayer::kScoreLabelTag), 1u);
    // A pulse carried over from the old label would be at frame 18 + 36 = 54, past its end and
    // back at 1.4. Reading 2.5 shows that the new label started from zero.
    h.host.step(36);
    EXPECT_NEAR(fresh->getScale(), 2.5f, 0.05f);
}

TEST(ControlLayerNumber, NoKmMarkInTheClassicBattle) {
    Hud h(0);
    for (int v : {1, 100, 9999998}) {
        h.hud->updateScore(v);
        EXPECT_EQ(h.tagged(ControlLayer::kKmTag), 0u);
    }
    // Searches by picture as well, so a mark added under another tag would be found too.
    for (const auto& c : h.hud->getChildren()) {
        auto* s = dynamic_cast<engine::Sprite*>(c.get());
        EXPECT_FALSE(s && s->getSourceName() == "km.png");
    }
}

TEST(ControlLayerPause, TapsPauseAndResumeStageMusicAndEffects) {
    Hud h(0);
    // Resuming depends on this switch: with it off, as in the next case, the music stays silent.
    GameData::Inst()->bgMusicOn = true;
    auto& audio = h.host.audio();
    audio.playBackgroundMusic("sound/game_music.mp3", true);
    const engine::Vec2 button = h.hud->pauseToggle->getPosition();

    h.host.tap(button);
    EXPECT_TRUE(h.host.stage().isPaused());
    EXPECT_TRUE(audio.musicPaused());
    EXPECT_TRUE(audio.effectsPaused());
    EXPECT_EQ(h.hud->pauseToggle->getNormalImageName(), "normalpause.png");
    // Dimmed and saying so, under the HUD's own pictures (the resume button stays clear).
    auto* dim = h.hud->getChildByTag(ControlLayer::kDimTag);
    auto* word = dynamic_cast<engine::TextLabel*>(h.hud->getChildByTag(ControlLayer::kPausedWordTag));
    ASSERT_NE(dim, nullptr);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->getString(), "PAUSED");
    // Drawing order is compared between siblings, so the dimming is measured against the toggle's
    // parent, not the toggle itself.
    EXPECT_LT(dim->getLocalZOrder(), h.hud->pauseToggle->getParent()->getLocalZOrder());
    EXPECT_FALSE(word->getBoundingBox().intersectsRect(h.hud->pauseToggle->getBoundingBox()));

    h.host.tap(button);
    EXPECT_FALSE(h.host.stage().isPaused());
    EXPECT_FALSE(audio.musicPaused());
    EXPECT_FALSE(audio.effectsPaused());
    EXPECT_EQ(countCalls(audio, "resumeBackgroundMusic"), 1u) << "on from where it was paused";
    EXPECT_EQ(h.hud->getChildByTag(ControlLayer::kDimTag), nullptr);
    EXPECT_EQ(h.hud->getChildByTag(ControlLayer::kPausedWordTag), nullptr);
    EXPECT_EQ(countCalls(audio, "rewindBackgroundMusic"), 0u);
    EXPECT_EQ(h.hud->pauseToggle->getNormalImageName(), "presspause.png");
}

TEST(ControlLayerPause, MusicSwitchedOffStaysOffAcrossPauseAndResume) {
    Hud h(0);
    auto& audio = h.host.audio();
    // Music played at the menu, then the settings switched it off (which pauses it).
    audio.playBackgroundMusic("sound/game_music.mp3", true);
    GameData::Inst()->bgMusicOn = false;
    audio.pauseBackgroundMusic();
    // With effects switched off, pausing and resuming still reach the effects player, once for
    // each.
    GameData::Inst()->effectOn = false;
    // The same callback does both jobs: this call pauses the running stage and the next one
    // resumes it.
    h.hud->menuPauseCallback(nullptr);
    EXPECT_TRUE(h.host.stage().isPaused());
    EXPECT_EQ(countCalls(audio, "pauseAllEffects"), 1u);
    h.hud->menuPauseCallback(nullptr);
    EXPECT_FALSE(h.host.stage().isPaused());
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(countCalls(audio, "resumeAllEffects"), 1u);
}

}  // namespace
