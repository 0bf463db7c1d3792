// The SDL_mixer player on SDL's dummy sound driver (no sound card): effect ids, stop by id, unload
// halting what plays, music state, and one log line per missing file.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <cstring>

#include "engine/Log.h"
#include "platform/MediaFixtures.h"
#include "platform/sdl/SdlAudioPlayer.h"

using platform::sdl::SdlAudioPlayer;

namespace {

// One second of 16-bit mono silence as a WAV file.
std::string silentWav() {
    const uint32_t rate = 44100, samples = rate, dataBytes = samples * 2;
    std::string w;
    auto u32 = [&](uint32_t v) { w.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { w.append(reinterpret_cast<const char*>(&v), 2); };
    w += "RIFF";
    u32(36 + dataBytes);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    w += "data";
    u32(dataBytes);
    w.append(dataBytes, '\0');
    return w;
}

struct SdlAudioPlayerTest : ::testing::Test {
    media_test::TempDir res;
    engine::DirectorySource sounds{res.path()};
    std::unique_ptr<SdlAudioPlayer> player;
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        media_test::writeFile(res.file("sound/hit.wav"), silentWav());
        std::string error;
        player = SdlAudioPlayer::open(sounds, error);
        ASSERT_TRUE(player) << error;
        // SDL_mixer marks a paused channel with the tick count, which is 0 within the first
        // millisecond after SDL starts; step past it so pausing is seen.
        SDL_Delay(2);
        engine::Log::take();
    }
};

TEST_F(SdlAudioPlayerTest, EffectsHaveIdsAndStopByIdOnly) {
    unsigned a = player->playEffect("sound/hit.wav", true, 1, 0, 1);
    unsigned b = player->playEffect("sound/hit.wav", true, 1, 0.5f, 0.5f);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(Mix_Playing(-1), 2);
    player->stopEffect(a);
    EXPECT_EQ(Mix_Playing(-1), 1);
    player->stopEffect(a);  // already stopped: the other effect plays on
    EXPECT_EQ(Mix_Playing(-1), 1);
    player->pauseAllEffects();
    EXPECT_EQ(Mix_Paused(-1), 1);
    player->resumeAllEffects();
    EXPECT_EQ(Mix_Paused(-1), 0);
    player->unloadEffect("sound/hit.wav");  // halts the channel still using it
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_NE(player->playEffect("sound/hit.wav", true, 1, 0, 1), 0u);  // loads again
}

TEST_F(SdlAudioPlayerTest, MissingFilesAreSilentWithOneLogLineEach) {
    EXPECT_EQ(player->playEffect("sound/none.mp3", false, 1, 0, 1), 0u);
    EXPECT_EQ(player->playEffect("sound/none.mp3", false, 1, 0, 1), 0u);
    player->preloadEffect("sound/none.mp3");
    EXPECT_EQ(media_test::logLinesNaming("'sound/none.mp3'"), 1);
    player->playBackgroundMusic("sound/nomusic.mp3", true);
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    EXPECT_EQ(media_test::logLinesNaming("'sound/nomusic.mp3'"), 1);
}

TEST_F(SdlAudioPlayerTest, MusicPlaysPausesResumesRewindsAndStops) {
    player->setBackgroundMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(player->getBackgroundMusicVolume(), 0.25f);
    player->playBackgroundMusic("sound/hit.wav", true);
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 4);
    player->pauseBackgroundMusic();
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    player->resumeBackgroundMusic();
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
    player->pauseBackgroundMusic();
    player->rewindBackgroundMusic();  // paused music starts again from the beginning
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
    player->stopBackgroundMusic();
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    player->rewindBackgroundMusic();  // stopped music stays stopped, as on every backend
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

}  // namespace
