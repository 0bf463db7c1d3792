// The SDL_mixer player on SDL's dummy sound driver (no sound card): effect ids, stop by id, unload
// halting what plays, music state as the mixer holds it, and one log line per missing file; on the
// disk driver, what the fades do to the mixed output.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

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
        {"sound/cut.wav", good.substr(0, 30)},              // the fmt chunk cut short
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
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_PausedMusic(), 0) << "the mixer still holds the rewound music paused";
    player->stopBackgroundMusic();
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    player->rewindBackgroundMusic();  // stopped music stays stopped, as on every backend
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

// A half-scale 50 Hz tone (a sample moves at most about 120 from the one before; its peak is 16384).
std::string toneWav() {
    return monoWav(2.0, [](uint32_t i) { return int(std::lround(16384 * std::sin(2 * M_PI * 50 * i / 44100.0))); });
}

// A player on SDL's disk driver: what it mixes is written to a file, as fast as the machine mixes.
struct DiskOutput {
    media_test::TempDir res;
    std::string out = res.file("out.raw");
    std::unique_ptr<SdlAudioPlayer> player;
    engine::DirectorySource sounds{res.path()};

    DiskOutput() {
        media_test::writeFile(res.file("sound/tone.wav"), toneWav());
        media_test::writeFile(res.file("sound/silence.wav"), silentWav());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        std::string error;
        player = SdlAudioPlayer::open(sounds, error);
        EXPECT_TRUE(player) << error;
    }
    ~DiskOutput() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    // Waits (a bounded while) until the device has written this many more frames; the byte offset
    // where they end.
    uintmax_t mixMore(uintmax_t frames) {
        std::error_code ec;
        const uintmax_t until = std::filesystem::file_size(out, ec) + frames * 4;
        for (int i = 0; i < 4000 && std::filesystem::file_size(out, ec) < until; ++i) SDL_Delay(1);
        return until;
    }
    // The left channel of what was mixed, once the player is closed.
    std::vector<int16_t> left() {
        player.reset();
        const std::string raw = media_test::readFile(out);
        const auto* s = reinterpret_cast<const int16_t*>(raw.data());
        std::vector<int16_t> l(raw.size() / 4);
        for (size_t f = 0; f < l.size(); ++f) l[f] = s[2 * f];
        return l;
    }
};

constexpr uintmax_t kTenth = 4410;  // frames

// Pausing and resuming music and effects fades the output over a few milliseconds, so the waveform
// never jumps (a cut at any phase of a loud tone would).
TEST(SdlAudioPlayerFade, PauseAndResumeNeverCutTheWaveform) {
    DiskOutput disk;
    ASSERT_TRUE(disk.player);
    SdlAudioPlayer& player = *disk.player;
    player.playBackgroundMusic("sound/tone.wav", true);
    disk.mixMore(kTenth);
    for (int round = 0; round < 2; ++round) {
        player.pauseBackgroundMusic();
        disk.mixMore(kTenth);
        player.resumeBackgroundMusic();
        disk.mixMore(kTenth);
    }
    player.stopBackgroundMusic();
    player.playEffect("sound/tone.wav", true, 1, 0, 1);
    disk.mixMore(kTenth);
    for (int round = 0; round < 2; ++round) {
        player.pauseAllEffects();
        disk.mixMore(kTenth);
        player.resumeAllEffects();
        disk.mixMore(kTenth);
    }
    player.pauseAllEffects();
    disk.mixMore(kTenth);
    const std::vector<int16_t> s = disk.left();
    ASSERT_GT(s.size(), size_t(44100));
    int jump = 0, loud = 0;
    size_t quietRun = 0, longestQuiet = 0;
    for (size_t f = 1; f < s.size(); ++f) {
        jump = std::max(jump, std::abs(int(s[f]) - int(s[f - 1])));
        if (std::abs(s[f]) > 12000) ++loud;
        quietRun = s[f] == 0 ? quietRun + 1 : 0;
        longestQuiet = std::max(longestQuiet, quietRun);
    }
    EXPECT_GT(loud, 1000) << "the tone played";
    EXPECT_GT(longestQuiet, size_t(4410)) << "and was paused";
    EXPECT_LT(jump, 1000) << "no sample jumps: every stop and start is a fade";
}

// After each fade the output is back at its full level, the tone's own peak: an effect under music
// that pauses and resumes, and music that resumes after a pause.
TEST(SdlAudioPlayerFade, EveryFadeInEndsAtTheFullLevel) {
    DiskOutput disk;
    ASSERT_TRUE(disk.player);
    SdlAudioPlayer& player = *disk.player;
    // The peak of the last tenth of each stretch: long after its fade (5 ms) and a mixer buffer.
    std::vector<std::pair<const char*, uintmax_t>> stretches;
    auto stretch = [&](const char* what, const std::function<void()>& change) {
        change();
        stretches.emplace_back(what, disk.mixMore(3 * kTenth));
    };
    unsigned effect = 0;
    stretch("an effect under music", [&] {
        player.playBackgroundMusic("sound/silence.wav", true);
        effect = player.playEffect("sound/tone.wav", true, 1, 0, 1);
    });
    stretch("the effect while the music is paused", [&] { player.pauseBackgroundMusic(); });
    stretch("the effect once the music is back", [&] { player.resumeBackgroundMusic(); });
    stretch("music alone", [&] {
        player.stopEffect(effect);
        player.playBackgroundMusic("sound/tone.wav", true);
    });
    stretch("the music paused", [&] { player.pauseBackgroundMusic(); });
    stretch("the music resumed", [&] { player.resumeBackgroundMusic(); });
    const std::vector<int16_t> s = disk.left();
    for (const auto& [what, end] : stretches) {
        SCOPED_TRACE(what);
        const size_t to = std::min<size_t>(end / 4, s.size());
        ASSERT_GT(to, kTenth);
        int peak = 0;
        for (size_t f = to - kTenth; f < to; ++f) peak = std::max(peak, std::abs(int(s[f])));
        EXPECT_EQ(peak, std::string(what) == "the music paused" ? 0 : 16384);
    }
}

}  // namespace
