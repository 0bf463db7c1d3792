// The splash: first-run settling of the stored sound settings, copying them on later runs, the
// 10 s fade-out and the 0.5 s fade into the main menu.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/GameApp.h"
#include "app/WelcomeLayer.h"
#include "app/logo.h"
#include "battlefield/GameData.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Transition.h"
#include "support/FileSizeLimit.h"

using platform::headless::HeadlessHost;

namespace {

TEST(logoSplash, VeryFirstLaunchStoresAllThreeKeysAndTheMenuStartsTheMusic) {
    apptest::resetGameData(false, false);
    HeadlessHost host(apptest::config());
    GameApp app;
    ASSERT_TRUE(host.launch(app));

    EXPECT_TRUE(GameData::Inst()->bgMusicOn);
    EXPECT_TRUE(GameData::Inst()->effectOn);
    // Read back from the file: every key was flushed, not only set in memory.
    engine::KeyValueStore onDisk(host.stage().getKeyValueStore().getFilePath());
    for (const char* key : {kKeyHaveSaveFile, kKeyBgMusic, kKeyEffectMusic}) {
        EXPECT_TRUE(onDisk.hasKey(key)) << key;
        EXPECT_TRUE(onDisk.getBoolForKey(key)) << key;
    }

    host.step(300);
    EXPECT_EQ(host.audio().musicStarts(), 0) << "the splash itself plays nothing";
    host.step(apptest::kFramesToMenu - 300);
    ASSERT_NE(apptest::runningLayer<WelcomeLayer>(host.stage()), nullptr);
    EXPECT_EQ(host.audio().musicStarts(), 1);
    EXPECT_EQ(host.audio().musicFile(), "sound/game_music.mp3");
    EXPECT_TRUE(host.audio().musicLooping());
    EXPECT_TRUE(host.audio().isBackgroundMusicPlaying());
}

// A first run whose settings do not all reach the disk (here a file size limit that lets a file with
// one key through but not one with three, as a nearly full disk would) must leave no marker behind:
// the next launch settles the first run again instead of reading the sound as switched off.
TEST(logoSplash, FirstRunThatCannotWriteItsSettingsLeavesNoMarker) {
    apptest::TempDir data;
    {
        apptest::resetGameData(false, false);
        HeadlessHost host(apptest::config(data.path));
        GameApp app;
        bool launched = false;
        {
            testsupport::FileSizeLimit nearlyFull(140);
            launched = host.launch(app);
        }
        ASSERT_TRUE(launched);
        EXPECT_TRUE(GameData::Inst()->bgMusicOn) << "this run still plays with the first-run switches";
        auto* splash = apptest::runningLayer<logo>(host.stage());
        ASSERT_NE(splash, nullptr);
        auto* line = dynamic_cast<engine::TextLabel*>(splash->getChildByTag(logo::kNotSavedTag));
        ASSERT_NE(line, nullptr) << "the failed save is said on screen";
        EXPECT_EQ(line->getString(), "Settings not saved: the disk is full");
    }
    engine::KeyValueStore onDisk(data.path + "/settings.xml");
    EXPECT_FALSE(onDisk.getBoolForKey(kKeyHaveSaveFile));

    apptest::resetGameData(false, false);
    HeadlessHost again(apptest::config(data.path));
    GameApp app;
    ASSERT_TRUE(again.launch(app));
    EXPECT_TRUE(GameData::Inst()->bgMusicOn);
    EXPECT_TRUE(GameData::Inst()->effectOn);
    EXPECT_EQ(apptest::runningLayer<logo>(again.stage())->getChildByTag(logo::kNotSavedTag), nullptr);
    engine::KeyValueStore settled(data.path + "/settings.xml");
    for (const char* key : {kKeyHaveSaveFile, kKeyBgMusic, kKeyEffectMusic})
        EXPECT_TRUE(settled.getBoolForKey(key)) << key;
}

// A later launch: what the store holds decides the switches, and the store is left as it was.
struct StoredCase {
    const char* name;
    bool hasMusicKey, music;
    bool hasEffectKey, effects;
};

class logoLaterLaunch : public ::testing::TestWithParam<StoredCase> {};

TEST_P(logoLaterLaunch, CopiesTheStoredSwitches) {
    const StoredCase& c = GetParam();
    // The opposite of what the store says, so the splash must set both.
    apptest::resetGameData(!(c.hasMusicKey && c.music), !(c.hasEffectKey && c.effects));
    HeadlessHost host(apptest::config());
    auto& store = host.stage().getKeyValueStore();
    store.setBoolForKey(kKeyHaveSaveFile, true);
    if (c.hasMusicKey) store.setBoolForKey(kKeyBgMusic, c.music);
    if (c.hasEffectKey) store.setBoolForKey(kKeyEffectMusic, c.effects);
    ASSERT_TRUE(store.flush());

    GameApp app;
    ASSERT_TRUE(host.launch(app));
    const bool music = c.hasMusicKey && c.music;
    const bool effects = c.hasEffectKey && c.effects;
    EXPECT_EQ(GameData::Inst()->bgMusicOn, music);
    EXPECT_EQ(GameData::Inst()->effectOn, effects);
    EXPECT_EQ(store.hasKey(kKeyBgMusic), c.hasMusicKey) << "a later launch writes nothing";

    host.step(apptest::kFramesToMenu);
    ASSERT_NE(apptest::runningLayer<WelcomeLayer>(host.stage()), nullptr);
    EXPECT_EQ(host.audio().musicStarts(), music ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, logoLaterLaunch,
                         ::testing::Values(StoredCase{"MusicOffEffectsOn", true, false, true, true},
                                           StoredCase{"MusicOnEffectsOff", true, true, true, false},
                                           StoredCase{"NoSwitchKeys", false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(logoSplash, FadesForTenSecondsThenFadesIntoTheMenuInHalfASecond) {
    apptest::resetGameData(false, false);
    HeadlessHost host(apptest::config());
    GameApp app;
    ASSERT_TRUE(host.launch(app));
    logo* splash = apptest::runningLayer<logo>(host.stage());
    ASSERT_NE(splash, nullptr);
    ASSERT_NE(splash->picture, nullptr);
    EXPECT_EQ(splash->picture->getSourceName(), "firstload.jpg");
    const engine::Size win = host.stage().getWinSize();
    EXPECT_EQ(splash->picture->getPosition(), engine::Vec2(win.width / 2, win.height / 2));

    host.step(300);  // half-way through the fade-out
    EXPECT_GT(splash->picture->getOpacity(), 100);
    EXPECT_LT(splash->picture->getOpacity(), 155);

    host.step(290);  // 9.83 s: still the splash, no transition yet
    EXPECT_EQ(apptest::runningLayer<logo>(host.stage()), splash);

    host.step(25);  // 10.25 s: the fade into the menu is running
    auto* fade = dynamic_cast<engine::TransitionFade*>(host.stage().getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->getDuration(), 0.5);
    EXPECT_NE(apptest::childOf<WelcomeLayer>(fade->getInScene()), nullptr);

    host.step(apptest::kFramesToMenu - 615);
    EXPECT_NE(apptest::runningLayer<WelcomeLayer>(host.stage()), nullptr) << "the menu is fully shown at 10.5 s";
    EXPECT_EQ(host.stage().getSceneChangeCount(), 1u);
}

}  // namespace
