// The SDL_mixer player on SDL's dummy sound driver (no sound card): effect ids, stop by id, unload
// halting what plays, music state, and one log line per missing file.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/Log.h"
#include "platform/MediaFixtures.h"
#include "platform/sdl/SdlAudioPlayer.h"

using platform::sdl::SdlAudioPlayer;

namespace {

// A 16-bit mono WAV file of `seconds`, each sample from `sample(i)`.
template <class Sample>
std::string monoWav(double seconds, Sample sample) {
    const uint32_t rate = 44100, samples = uint32_t(rate * seconds), dataBytes = samples * 2;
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
    for (uint32_t i = 0; i < samples; ++i) u16(uint16_t(int16_t(sample(i))));
    return w;
}

// One second of silence.
std::string silentWav() {
    return monoWav(1.0, [](uint32_t) { return 0; });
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

// WAV files whose chunks claim more bytes than the file has (or than any file could) are refused like
// every other bad sound: silent, one line naming the file and why, whether asked as effect or music.
TEST_F(SdlAudioPlayerTest, WavWithImpossibleChunkSizesIsOneLine) {
    const std::string good = silentWav();
    auto patched = [&](size_t at, uint32_t v) {
        std::string w = good;
        std::memcpy(&w[at], &v, 4);
        return w;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"sound/fmt_huge.wav", patched(16, 0xfffffff0u)},   // the fmt chunk's size
        {"sound/data_huge.wav", patched(40, 0x7ffffff0u)},  // the data chunk's size
        {"sound/riff_huge.wav", patched(4, 0xfffffff8u)},   // the whole file's size
        {"sound/cut.wav", good.substr(0, 30)},               // the fmt chunk cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        media_test::writeFile(res.file(c.name), c.bytes);
        engine::Log::take();
        EXPECT_EQ(player->playEffect(c.name, false, 1, 0, 1), 0u);
        player->playBackgroundMusic(c.name, false);
        EXPECT_FALSE(player->isBackgroundMusicPlaying());
        EXPECT_EQ(media_test::logLinesNaming(std::string("'") + c.name + "' (not a WAV sound"), 1);
    }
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

// Through SDL's disk driver: pausing and resuming music and effects fades the output over a few
// milliseconds, so the waveform never jumps (a cut at any phase of a loud tone would).
TEST(SdlAudioPlayerFade, PauseAndResumeNeverCutTheWaveform) {
    media_test::TempDir res;
    // Half-scale 50 Hz: a sample moves at most about 120 from the one before.
    media_test::writeFile(res.file("sound/tone.wav"), monoWav(2.0, [](uint32_t i) {
        return int(std::lround(16384 * std::sin(2 * M_PI * 50 * i / 44100.0)));
    }));
    const std::string out = res.file("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as the machine mixes
    {
        std::string error;
        engine::DirectorySource sounds{res.path()};
        auto player = SdlAudioPlayer::open(sounds, error);
        ASSERT_TRUE(player) << error;
        // Waits (a bounded while) until the device has written this much more audio.
        auto mixMore = [&](uintmax_t bytes) {
            std::error_code ec;
            const uintmax_t from = std::filesystem::file_size(out, ec);
            for (int i = 0; i < 4000 && std::filesystem::file_size(out, ec) < from + bytes; ++i) SDL_Delay(1);
        };
        const uintmax_t aTenth = 44100 * 4 / 10;
        player->playBackgroundMusic("sound/tone.wav", true);
        mixMore(aTenth);
        for (int round = 0; round < 2; ++round) {
            player->pauseBackgroundMusic();
            mixMore(aTenth);
            player->resumeBackgroundMusic();
            mixMore(aTenth);
        }
        player->stopBackgroundMusic();
        player->playEffect("sound/tone.wav", true, 1, 0, 1);
        mixMore(aTenth);
        for (int round = 0; round < 2; ++round) {
            player->pauseAllEffects();
            mixMore(aTenth);
            player->resumeAllEffects();
            mixMore(aTenth);
        }
        player->pauseAllEffects();
        mixMore(aTenth);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string raw = media_test::readFile(out);
    const auto* s = reinterpret_cast<const int16_t*>(raw.data());
    const size_t frames = raw.size() / 4;
    ASSERT_GT(frames, size_t(44100));
    int jump = 0, loud = 0;
    size_t quietRun = 0, longestQuiet = 0;
    for (size_t f = 1; f < frames; ++f) {
        jump = std::max(jump, std::abs(int(s[2 * f]) - int(s[2 * f - 2])));
        if (std::abs(s[2 * f]) > 12000) ++loud;
        quietRun = s[2 * f] == 0 ? quietRun + 1 : 0;
        longestQuiet = std::max(longestQuiet, quietRun);
    }
    EXPECT_GT(loud, 1000) << "the tone played";
    EXPECT_GT(longestQuiet, size_t(4410)) << "and was paused";
    EXPECT_LT(jump, 1000) << "no sample jumps: every stop and start is a fade";
}

}  // namespace
