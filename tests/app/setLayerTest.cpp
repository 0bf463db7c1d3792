// The settings panel: markers from the switches, each button's effect on the audio player, GameData
// and the store, the closing tap with its shrink, and the clean-up when it leaves the stage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "AppTestSupport.h"
#include "app/GameApp.h"
#include "app/WelcomeLayer.h"
#include "app/setLayer.h"
#include "battlefield/GameData.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Storage.h"

using apptest::countCalls;
using apptest::worldOf;
using platform::headless::HeadlessHost;

namespace {

// One pair of switches and the marker positions it must give, in the picture's coordinates. The x
// tells on (335) from off (415), and the y tells the music row (130) from the effects row (90).
struct MarkerCase {
    bool music, effects;
    engine::Vec2 musicAt, effectAt;
};

class setLayerMarkers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(setLayerMarkers, PlacedFromTheSwitches) {
    const MarkerCase& c = GetParam();
    // The switches must be set before create(), because the marker positions are read straight
    // after it, with no tap or frame in between.
    apptest::resetGameData(c.music, c.effects);
    HeadlessHost host(apptest::config());
    auto panel = setLayer::create();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->musicMarker->getPosition(), c.musicAt);
    EXPECT_EQ(panel->effectMarker->getPosition(), c.effectAt);
    // Markers live in the picture, after the buttons' menu, so they draw over the buttons.
    engine::Sprite* bg = panel->background;
    // This stops the test before the indexed reads below could run past the end. Another child
    // added to the picture needs a new count here.
    ASSERT_EQ(bg->getChildrenCount(), 3u);
    EXPECT_NE(dynamic_cast<engine::Menu*>(bg->getChildren()[0].get()), nullptr);
    EXPECT_EQ(bg->getChildren()[1].get(), panel->musicMarker);
    EXPECT_EQ(bg->getChildren()[2].get(), panel->effectMarker);
}

// The four rows cover both values of both switches. In the first, music on puts its marker at
// (335, 130) and effects off puts the other at (415, 90).
INSTANTIATE_TEST_SUITE_P(Switches, setLayerMarkers,
                         ::testing::Values(MarkerCase{true, false, {335, 130}, {415, 90}},
                                           MarkerCase{false, true, {415, 130}, {335, 90}},
                                           MarkerCase{true, true, {335, 130}, {335, 90}},
                                           MarkerCase{false, false, {415, 130}, {415, 90}}),
                         [](const auto& info) {
                             // Names such as MusicOnEffectsOff are built from the two switches.
                             // gtest needs them unique, so a second row with the same pair would
                             // clash.
                             return std::string(info.param.music ? "MusicOn" : "MusicOff") +
                                    (info.param.effects ? "EffectsOn" : "EffectsOff");
                         });

// A panel open on a plain scene, at full size.
class setLayerTest : public ::testing::Test {
protected:
    // Both switches start on, so a tap on an off button is a real change. They are set before
    // create() because the panel takes its markers from them.
    void SetUp() override {
        apptest::resetGameData(true, true);
        auto p = setLayer::create();
        ASSERT_TRUE(p);
        panel = p;
        auto scene = engine::Scene::create();
        scene->addChild(p);
        host.stage().runWithScene(scene);
        host.step(1);
    }
    // A closed panel has been taken out of its parent, so the parent pointer is the sign of being
    // open. It can still be read after closing because the fixture holds a reference.
    bool open() const { return panel->getParent() != nullptr; }
    // A fresh store is built on the same file, so this sees what was flushed and not what the
    // running store holds in memory. A missing key also reads as false, so a check for a stored
    // "off" needs storedHas() beside it.
    bool stored(const char* key) {
        return engine::KeyValueStore(host.stage().getKeyValueStore().getFilePath()).getBoolForKey(key);
    }
    bool storedHas(const char* key) {
        return engine::KeyValueStore(host.stage().getKeyValueStore().getFilePath()).hasKey(key);
    }
    // A running total for the whole test, so later checks in a test include the earlier taps.
    size_t bombs() { return host.audio().playCount("sound/get_bomb.mp3"); }

    // Declared before the panel so that it is built first and destroyed last: the panel reference
    // is released while the host still exists.
    HeadlessHost host{apptest::config()};
    engine::Ref<setLayer> panel;
};

TEST_F(setLayerTest, ButtonsSitInThePicturesCoordinates) {
    EXPECT_EQ(panel->musicOnButton->getPosition(), engine::Vec2(335, 130));
    EXPECT_EQ(panel->musicOffButton->getPosition(), engine::Vec2(415, 130));
    EXPECT_EQ(panel->effectOnButton->getPosition(), engine::Vec2(335, 90));
    EXPECT_EQ(panel->effectOffButton->getPosition(), engine::Vec2(415, 90));
    const engine::Size win = host.stage().getWinSize();
    const engine::Size bg = panel->background->getContentSize();
    // The picture is centred, so its lower corner is half the window less half the picture. With a
    // window 800 wide and a picture 500 wide, x would be 150 and the button would show at 485.
    const engine::Vec2 origin(win.width / 2 - bg.width / 2, win.height / 2 - bg.height / 2);
    const engine::Vec2 onScreen = worldOf(panel->musicOnButton);
    EXPECT_NEAR(onScreen.x, origin.x + 335, 0.01);
    EXPECT_NEAR(onScreen.y, origin.y + 130, 0.01);
}

TEST_F(setLayerTest, MusicOffThenOnStoresEachChoiceAndDrivesThePlayer) {
    auto& audio = host.audio();
    // The panel is opened without the menu, so the test starts the music itself. Clearing the
    // history afterwards keeps this start out of the counts below, which would otherwise be one
    // too high.
    audio.playBackgroundMusic("sound/game_music.mp3", true);
    audio.clearHistory();

    host.tap(worldOf(panel->musicOffButton));
    EXPECT_EQ(panel->musicMarker->getPosition(), engine::Vec2(415, 130));
    EXPECT_FALSE(GameData::Inst()->bgMusicOn);
    EXPECT_TRUE(storedHas(kKeyBgMusic));
    EXPECT_FALSE(stored(kKeyBgMusic));
    EXPECT_EQ(countCalls(audio, "pauseBackgroundMusic"), 1u);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    // Paused music does not count as playing, so "on" starts it anew at half volume.
    host.tap(worldOf(panel->musicOnButton));
    EXPECT_EQ(panel->musicMarker->getPosition(), engine::Vec2(335, 130));
    EXPECT_TRUE(GameData::Inst()->bgMusicOn);
    EXPECT_TRUE(stored(kKeyBgMusic));
    EXPECT_EQ(countCalls(audio, "playBackgroundMusic sound/game_music.mp3"), 1u);
    EXPECT_TRUE(audio.musicLooping());
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 0.5f);

    // "On" while it plays only resumes.
    host.tap(worldOf(panel->musicOnButton));
    EXPECT_EQ(countCalls(audio, "playBackgroundMusic sound/game_music.mp3"), 1u);
    // One resume after two "on" taps shows that the first tap started the music anew without
    // resuming it.
    EXPECT_EQ(countCalls(audio, "resumeBackgroundMusic"), 1u);

    // Button taps neither close the panel nor make a sound.
    host.step(40);
    // The 40 frames, about 0.67 s, outlast the 0.4 s closing timer, so a close begun by one of the
    // taps would have shown by now.
    EXPECT_TRUE(open());
    EXPECT_EQ(audio.played().size(), 0u);
}

TEST_F(setLayerTest, EffectsOffPausesThemAndOnResumesThem) {
    auto& audio = host.audio();
    host.tap(worldOf(panel->effectOffButton));
    EXPECT_EQ(panel->effectMarker->getPosition(), engine::Vec2(415, 90));
    EXPECT_FALSE(GameData::Inst()->effectOn);
    EXPECT_TRUE(storedHas(kKeyEffectMusic));
    EXPECT_FALSE(stored(kKeyEffectMusic));
    EXPECT_TRUE(audio.effectsPaused());

    host.tap(worldOf(panel->effectOnButton));
    EXPECT_EQ(panel->effectMarker->getPosition(), engine::Vec2(335, 90));
    EXPECT_TRUE(GameData::Inst()->effectOn);
    EXPECT_TRUE(stored(kKeyEffectMusic));
    EXPECT_FALSE(audio.effectsPaused());
    EXPECT_EQ(countCalls(audio, "resumeAllEffects"), 1u);
}

TEST_F(setLayerTest, TapOutsideClosesAfterTheShrinkWithTheBombSound) {
    const engine::Size win = host.stage().getWinSize();
    engine::Ref<setLayer> keep(panel);
    host.tap({20, win.height - 20});
    EXPECT_EQ(bombs(), 1u);
    // Steps of 0.1 s: 0.8, 0.6 and 0.3 at 6, 12 and 18 frames.
    for (const float want : {0.8f, 0.6f, 0.3f}) {
        host.step(6);
        EXPECT_NEAR(panel->getScale(), want, 0.005f);
        EXPECT_TRUE(open());
    }
    // 18 + 5 frames is about 0.383 s, one frame short of the 24 that make 0.4 s. The two frames
    // after it carry the count past the timer.
    host.step(5);  // 23 frames: still shrinking
    EXPECT_TRUE(open());
    host.step(2);  // 25 frames: the 0.4 s timer has fired
    EXPECT_FALSE(open());
    EXPECT_EQ(panel->getChildrenCount(), 0u) << "children removed as it left the stage";
    // The marker belonged to the removed children, so the panel must clear its pointer to it. The
    // reference held here keeps the panel itself readable.
    EXPECT_EQ(panel->musicMarker, nullptr);
}

TEST_F(setLayerTest, TapOutsideWithEffectsOffClosesSilently) {
    // Changed after the panel was created and without its button, so the panel has to look at the
    // switch when the tap comes.
    GameData::Inst()->effectOn = false;
    host.tap({20, 20});
    host.step(30);
    EXPECT_FALSE(open());
    EXPECT_EQ(bombs(), 0u);
}

TEST_F(setLayerTest, PanelPointInsideTheMusicOnRectangleKeepsItOpen) {
    // The rectangle is the music-on button's, in the picture's coordinates, tested against the
    // panel-space point as it is: around (335, 130) of the panel, not where the button shows.
    const engine::Size b = panel->musicOnButton->getContentSize();
    // The second tap lies one unit inside the left edge. A button no wider than 2 would put that
    // point at or beyond the centre, and the edge would go untested.
    ASSERT_GT(b.width, 2.f);
    host.tap({335, 130});
    // Near a corner of the rectangle. A 60 by 30 button would span x 305 to 365 and y 115 to 145,
    // which puts this tap at (306, 144).
    host.tap({335 - b.width / 2 + 1, 130 + b.height / 2 - 1});
    // Button taps are silent, so two sounds show that both taps reached the panel itself. A tap
    // inside the rectangle sounds too, although it closes nothing.
    EXPECT_EQ(bombs(), 2u);
    EXPECT_TRUE(GameData::Inst()->bgMusicOn) << "no button was hit";
    host.step(40);
    EXPECT_TRUE(open());

    host.tap({335 + b.width / 2 + 2, 130});  // just right of the rectangle
    EXPECT_EQ(bombs(), 3u);
    host.step(30);
    EXPECT_FALSE(open());
}

TEST_F(setLayerTest, TapWhileScaledIsTestedInThePanelsOwnSpace) {
    panel->setScale(0.6f);  // as during the grow
    const engine::Vec2 at(335, 130);
    const engine::Size b = panel->musicOnButton->getContentSize();
    const engine::Rect r(at.x - b.width / 2, at.y - b.height / 2, b.width, b.height);
    // Inside R in the panel's space but not on the screen, and the reverse.
    const engine::Vec2 panelInside = panel->convertToWorldSpace(at);
    const engine::Vec2 sceneInside = at;
    // These two checks guard the premise. If a point fell inside the rectangle in both spaces, or
    // in neither, its tap could not tell which space the panel uses.
    ASSERT_FALSE(r.containsPoint(panelInside));
    ASSERT_FALSE(r.containsPoint(panel->convertToNodeSpace(sceneInside)));
    // Neither lands on a button.
    for (engine::ImageButton* button :
         {panel->musicOnButton, panel->musicOffButton, panel->effectOnButton, panel->effectOffButton}) {
        const engine::Vec2 c = worldOf(button);
        const engine::Size s = button->getContentSize();
        // The button as it shows at scale 0.6: 0.3 of its size to either side of the centre. A 60
        // wide button covers 36, from 18 left to 18 right.
        const engine::Rect shown(c.x - s.width * 0.3f, c.y - s.height * 0.3f, s.width * 0.6f, s.height * 0.6f);
        ASSERT_FALSE(shown.containsPoint(panelInside));
        ASSERT_FALSE(shown.containsPoint(sceneInside));
    }
    host.tap(panelInside);
    host.step(30);
    EXPECT_TRUE(open());
    host.tap(sceneInside);
    host.step(30);
    EXPECT_FALSE(open());
    EXPECT_EQ(bombs(), 2u);
}

TEST_F(setLayerTest, LeavingWithTheSceneRemovesItsChildren) {
    engine::Ref<setLayer> keep(panel);
    // No tap and no closing timer here: the clean-up must come from leaving the stage, whichever
    // way the panel leaves.
    host.stage().replaceScene(engine::Scene::create());
    host.step(1);
    EXPECT_FALSE(panel->isRunning());
    EXPECT_EQ(panel->getChildrenCount(), 0u);
    EXPECT_EQ(panel->background, nullptr);
}

TEST(setLayerRestart, StoredChoicesHoldAcrossARestart) {
    apptest::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    {
        // The inner block destroys the first app and host before the second pair opens the same
        // directory. Both switches start off, so the first run has to turn them on.
        apptest::resetGameData(false, false);
        HeadlessHost host(apptest::config(dir.path));
        GameApp app;
        ASSERT_TRUE(host.launch(app));  // first run: both on
        host.step(apptest::kFramesToMenu);
        WelcomeLayer* menu = apptest::runningLayer<WelcomeLayer>(host.stage());
        ASSERT_NE(menu, nullptr);
        host.tap(worldOf(menu->setItem));
        // Gives the panel time to finish growing before the positions of its buttons are worked
        // out for the taps.
        host.step(30);
        setLayer* panel = apptest::childOf<setLayer>(menu);
        ASSERT_NE(panel, nullptr);
        host.tap(worldOf(panel->musicOffButton));
        host.tap(worldOf(panel->effectOffButton));
        // Effects go off and then on again, so the file must hold the last choice: music off,
        // effects on.
        host.tap(worldOf(panel->effectOnButton));
    }
    // The opposite of the stored choices, so the launch passes only if it overwrites both
    // switches.
    apptest::resetGameData(true, false);
    HeadlessHost host(apptest::config(dir.path));
    GameApp app;
    ASSERT_TRUE(host.launch(app));
    EXPECT_FALSE(GameData::Inst()->bgMusicOn);
    EXPECT_TRUE(GameData::Inst()->effectOn);
    host.step(apptest::kFramesToMenu);
    EXPECT_EQ(host.audio().musicStarts(), 0);
    auto panel = setLayer::create();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->musicMarker->getPosition(), engine::Vec2(415, 130));
    EXPECT_EQ(panel->effectMarker->getPosition(), engine::Vec2(335, 90));
}

}  // namespace

namespace {

// A switch that cannot be saved (here the data directory is gone) says so on the panel, in a few
// words; the next save that works takes the line away.
TEST_F(setLayerTest, AFailedSaveShowsALineOnThePanel) {
    const std::string data = host.stage().getStorage().getPath();
    // The folder goes while the host is running, so the next save has nowhere to write. The quotes
    // keep a path with spaces in one piece for the shell.
    ASSERT_EQ(std::system(("rm -rf '" + data + "'").c_str()), 0);
    host.tap(worldOf(panel->musicOffButton));
    EXPECT_FALSE(GameData::Inst()->bgMusicOn);  // the switch still acts for this run
    auto* line = dynamic_cast<engine::TextLabel*>(panel->background->getChildByTag(setLayer::kNotSavedTag));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getString(), "Settings not saved: the folder is missing");
    const engine::Size bg = panel->background->getContentSize();
    // The line is a child of the picture, so both widths are in the same units and can be compared
    // directly.
    EXPECT_LE(line->getContentSize().width, bg.width);

    // The folder comes back empty, so the last check of this test also shows that the save wrote
    // the settings file anew.
    ASSERT_EQ(std::system(("mkdir -p '" + data + "'").c_str()), 0);
    host.tap(worldOf(panel->musicOnButton));
    EXPECT_EQ(panel->background->getChildByTag(setLayer::kNotSavedTag), nullptr);
    EXPECT_TRUE(stored(kKeyBgMusic));
}

}  // namespace
