// GameApp: launch (view, design size, first scene) and the background / foreground events.
#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"
#include "app/GameApp.h"
#include "app/logo.h"
#include "battlefield/GameData.h"
#include "engine/AudioPlayer.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/ResourceSource.h"
#include "engine/Runner.h"
#include "engine/Stage.h"
#include "store/DBUtil.h"

using apptest::countCalls;
using platform::headless::HeadlessHost;

namespace {

// Launches GameApp on a headless host and checks the view, window size and first scene it sets up,
// then sends background, foreground and focus events and compares the recorded audio calls and the
// frame counter with what each event should cause. The event tests first run the frames up to the
// menu, since by then the music and the stored switches are in force. GameData is shared by the
// whole process, so each test begins by resetting it. The last test does without a launch and
// hands the game settings and a record that a second writer put on disk.
struct DesignCase {
    // The frame size is the input and the window size the expected result. The design width is
    // held at 540 and the height follows the frame's shape: 2160 * 540 / 1080 gives 1080 for the
    // taller screen.
    int frameW, frameH;
    float winW, winH;
};

class GameAppDesignSize : public ::testing::TestWithParam<DesignCase> {};

TEST_P(GameAppDesignSize, LaunchSetsFixedWidthDesignSizeOnCreatedView) {
    apptest::resetGameData(false, false);
    auto cfg = apptest::config();
    cfg.frameWidth = GetParam().frameW;
    cfg.frameHeight = GetParam().frameH;
    HeadlessHost host(cfg);
    // Something else first, so only the launch can produce the expected size.
    host.stage().setDesignResolutionSize(100, 100, engine::ResolutionPolicy::FixedWidth);
    // A view present before the launch would be kept, so the name and size checks below would say
    // nothing about the one the app creates.
    ASSERT_EQ(host.stage().getView(), nullptr);

    GameApp app;
    ASSERT_TRUE(host.launch(app));
    ASSERT_NE(host.stage().getView(), nullptr);
    EXPECT_EQ(host.stage().getView()->getName(), "Zorvane");
    EXPECT_EQ(host.stage().getWinSize(), engine::Size(GetParam().winW, GetParam().winH));
    EXPECT_NE(apptest::childOf<logo>(host.stage().getRunningScene()), nullptr) << "the splash runs first";
}

INSTANTIATE_TEST_SUITE_P(Screens, GameAppDesignSize,
                         ::testing::Values(DesignCase{540, 960, 540, 960}, DesignCase{1080, 2160, 540, 1080}),
                         [](const auto& info) {
                             // The suffix must be unique within the suite and made of letters,
                             // digits and underscores, or gtest rejects it. The first case becomes
                             // Frame540x960.
                             return "Frame" + std::to_string(info.param.frameW) + "x" +
                                    std::to_string(info.param.frameH);
                         });

TEST(GameAppLaunch, KeepsAViewTheHostAlreadyMade) {
    apptest::resetGameData(false, false);
    HeadlessHost host(apptest::config());
    // Twice the design width of 540, so the scale is 2 and the height of 1920 comes out as 960.
    // The reference held here keeps the pointer valid for the identity check after the launch.
    engine::Ref<engine::View> own(new engine::View("host-made", engine::Size(1080, 1920)));
    host.stage().setView(own);
    GameApp app;
    ASSERT_TRUE(host.launch(app));
    EXPECT_EQ(host.stage().getView(), own.get());
    EXPECT_EQ(host.stage().getWinSize(), engine::Size(540, 960));
}

// A platform without a display: createView gives nothing.
class NoDisplay : public engine::Platform {
public:
    engine::Ref<engine::View> createView(const std::string&) override { return {}; }
};

TEST(GameAppLaunch, FailsWithALogLineWhenNoViewCanBeMade) {
    apptest::resetGameData(false, false);
    apptest::TempDir dir;
    NoDisplay platform;
    engine::RecordingAudioPlayer audio;
    engine::StageServices services;
    services.platform = &platform;
    services.audio = &audio;
    const engine::DirectorySource resources(ZORVANE_RESOURCES);
    services.resources = &resources;
    services.writablePath = dir.path;
    // The current stage is process-wide, so it is remembered here and put back at the end. The
    // platform, audio and resources are declared before the stage that points at them, and so
    // outlive it.
    engine::Stage* previous = engine::Stage::current();
    {
        engine::Stage stage(services);
        engine::Stage::install(&stage);
        const size_t logged = engine::Log::all().size();
        GameApp app;
        // The checks in this block are EXPECT rather than ASSERT: an early return would skip the
        // two install calls and leave a destroyed stage as the current one.
        EXPECT_FALSE(app.applicationDidFinishLaunching());
        EXPECT_EQ(stage.getRunningScene(), nullptr);
        EXPECT_GT(engine::Log::all().size(), logged);
        // Must come before the closing brace destroys the stage, so that the current stage does
        // not point at a dead object.
        engine::Stage::install(nullptr);
    }
    engine::Stage::install(previous);
}

// Background and foreground after a launch with the given stored switches.
struct SwitchCase {
    const char* name;
    bool music, effects;
    // Expected on return to the foreground: whether the music is rewound, and whether the effects
    // are resumed.
    bool rewound, effectsResumed;
};

class GameAppEvents : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(GameAppEvents, BackgroundQuietsAndForegroundFollowsTheMusicSwitch) {
    const SwitchCase& c = GetParam();
    // Memory starts with the opposite of what is stored. The check of bgMusicOn after the menu is
    // reached can then pass only if the stored value was taken up.
    apptest::resetGameData(!c.music, !c.effects);
    HeadlessHost host(apptest::config());
    auto& store = host.stage().getKeyValueStore();
    // Without this mark the launch would count as a first run, which stores settings of its own.
    store.setBoolForKey(kKeyHaveSaveFile, true);
    store.setBoolForKey(kKeyBgMusic, c.music);
    store.setBoolForKey(kKeyEffectMusic, c.effects);
    ASSERT_TRUE(store.flush());

    GameApp app;
    ASSERT_TRUE(host.launch(app));
    host.step(apptest::kFramesToMenu);
    ASSERT_EQ(GameData::Inst()->bgMusicOn, c.music);

    auto& audio = host.audio();
    // Launch and menu make audio calls too; clearing them lets the counts below belong to the one
    // event.
    audio.clearHistory();
    host.background();
    EXPECT_FALSE(host.stage().isAnimating());
    EXPECT_EQ(countCalls(audio, "pauseBackgroundMusic"), 1u);
    EXPECT_EQ(countCalls(audio, "pauseAllEffects"), 1u);
    const uint64_t frames = host.stage().getFrameCount();
    host.step(10);
    EXPECT_EQ(host.stage().getFrameCount(), frames) << "the loop stands still in the background";

    audio.clearHistory();
    host.foreground();
    EXPECT_TRUE(host.stage().isAnimating());
    EXPECT_EQ(countCalls(audio, "rewindBackgroundMusic"), c.rewound ? 1u : 0u);
    // Expected in all three listed cases, also with the effects switched off: only the music
    // switch decides what the return to the foreground does differently.
    EXPECT_EQ(countCalls(audio, "resumeAllEffects"), c.effectsResumed ? 1u : 0u);
    EXPECT_EQ(countCalls(audio, "resumeBackgroundMusic"), 0u) << "rewind, not resume";
    if (!c.music) {
        EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, GameAppEvents,
                         ::testing::Values(SwitchCase{"MusicOffEffectsOn", false, true, false, true},
                                           SwitchCase{"MusicOnEffectsOff", true, false, true, true},
                                           SwitchCase{"BothOn", true, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Clicking another window freezes the game and its sound like the background does, but coming
// back resumes the music where it stopped instead of starting it again.
TEST(GameAppEvents, FocusChangesFreezeAndResumeTheMusicWhereItWas) {
    apptest::resetGameData(false, true);
    HeadlessHost host(apptest::config());
    GameApp app;
    ASSERT_TRUE(host.launch(app));
    host.step(apptest::kFramesToMenu);
    ASSERT_TRUE(GameData::Inst()->bgMusicOn);
    auto& audio = host.audio();
    ASSERT_TRUE(audio.isBackgroundMusicPlaying());
    audio.clearHistory();
    using T = engine::HostEvent::Type;
    host.runner().apply(engine::HostEvent::of(T::FocusLost));
    EXPECT_FALSE(host.stage().isAnimating());
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_TRUE(audio.effectsPaused());
    const uint64_t frames = host.stage().getFrameCount();
    host.step(10);
    EXPECT_EQ(host.stage().getFrameCount(), frames) << "frozen while another window has the focus";
    host.runner().apply(engine::HostEvent::of(T::FocusGained));
    EXPECT_TRUE(host.stage().isAnimating());
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_FALSE(audio.effectsPaused());
    EXPECT_EQ(countCalls(audio, "resumeBackgroundMusic"), 1u);
    EXPECT_EQ(countCalls(audio, "rewindBackgroundMusic"), 0u) << "on from where it was, not from the start";

    // Music switched off stays off when the focus comes back.
    GameData::Inst()->bgMusicOn = false;
    // Changing the flag alone does not stop the player, so the music is paused by hand. The two
    // focus events must then leave it silent.
    audio.pauseBackgroundMusic();
    host.runner().apply(engine::HostEvent::of(T::FocusLost));
    host.runner().apply(engine::HostEvent::of(T::FocusGained));
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

TEST(GameAppEvents, ForegroundDoesNotLiftAGamePause) {
    apptest::resetGameData(true, true);
    HeadlessHost host(apptest::config());
    GameApp app;
    ASSERT_TRUE(host.launch(app));
    host.step(apptest::kFramesToMenu);
    // Paused the way the battle's button does it.
    host.stage().pause();
    host.audio().pauseBackgroundMusic();
    host.audio().pauseAllEffects();
    // The game's own pause is already in force when the background event comes, so the foreground
    // event has to tell the two apart and undo only its own.
    host.background();
    host.foreground();
    EXPECT_TRUE(host.stage().isPaused());
    EXPECT_FALSE(host.audio().isBackgroundMusicPlaying()) << "no music over a paused battle";
    EXPECT_TRUE(host.audio().effectsPaused());
}

}  // namespace

namespace {

// Another copy (a browser tab) saved the settings and the record: the switches, the music and the
// bests are taken up from them.
TEST(GameAppStoredState, TakesUpWhatAnotherCopySaved) {
    apptest::resetGameData(true, true);
    HeadlessHost host(apptest::config());
    // Started by hand, since no app is launched here: there must be music playing for the stored
    // "off" switch to stop.
    host.audio().playBackgroundMusic("sound/game_music.mp3", true);
    {
        // A second store object on the same file, so the new values reach the game through the
        // disk and not through the host's own store.
        engine::KeyValueStore other(host.stage().getKeyValueStore().getFilePath());
        other.setBoolForKey(kKeyHaveSaveFile, true);
        other.setBoolForKey(kKeyBgMusic, false);
        other.setBoolForKey(kKeyEffectMusic, true);
        ASSERT_TRUE(other.flush());
        DBUtil::initDB(userInfoPath().c_str());
        // Makes the table and its one row first. The update has no where-clause and would change
        // nothing in an empty table.
        ASSERT_TRUE(DBUtil::makeRecordWhole());
        DBUtil::updateData("update userInfo set bestscore=55,bestkm=7;");
        // The connection is one static handle, so it is released before the game opens the record
        // through the same DBUtil.
        DBUtil::closeDB();
    }
    GameApp::storedStateChanged();
    const GameData* d = GameData::Inst();
    EXPECT_FALSE(d->bgMusicOn);
    EXPECT_TRUE(d->effectOn);
    EXPECT_FALSE(host.audio().isBackgroundMusicPlaying());
    EXPECT_EQ(d->bestScore, 55);
    EXPECT_EQ(d->bestKm, 7);
    EXPECT_EQ(DBUtil::pDB, nullptr);
}

}  // namespace
