// The game's sounds as SDL_mixer decodes them for the device (44.1 kHz, 16-bit stereo): the music
// loops without a gap, a kill stands well above the bed of the music (at the game's half volume)
// and the firing loop, and that bed with any one effect over it stays under full scale.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr float kMusicVolume = 0.5f;  // the menu sets it

struct Decoded {
    std::vector<float> left, right;  // full scale 1
    size_t frames() const { return left.size(); }
    float peak() const {
        float p = 0;
        for (size_t i = 0; i < frames(); ++i) p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
        return p;
    }
    // Root mean square of the whole sound (mono sum), or of its loudest 50-ms window.
    float rms(bool loudestWindow = false) const {
        const size_t win = loudestWindow ? kRate / 20 : frames();
        float best = 0;
        for (size_t start = 0; start + win <= frames(); start += loudestWindow ? win / 4 : win) {
            double acc = 0;
            for (size_t i = start; i < start + win; ++i) {
                const double m = (left[i] + right[i]) / 2;
                acc += m * m;
            }
            best = std::max(best, float(std::sqrt(acc / double(win))));
        }
        return best;
    }
};

class SoundMix : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Mix_Init(MIX_INIT_MP3);
        ASSERT_EQ(Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    }
    void TearDown() override {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    static Decoded decode(const std::string& name) {
        Decoded d;
        Mix_Chunk* c = Mix_LoadWAV((std::string(ZORVANE_RESOURCES) + "/" + name).c_str());
        EXPECT_NE(c, nullptr) << name << ": " << Mix_GetError();
        if (!c) return d;
        const auto* s = reinterpret_cast<const Sint16*>(c->abuf);
        for (Uint32 i = 0; i + 1 < c->alen / 2; i += 2) {
            d.left.push_back(s[i] / 32768.f);
            d.right.push_back(s[i + 1] / 32768.f);
        }
        Mix_FreeChunk(c);
        return d;
    }
};

float dB(float ratio) { return 20 * std::log10(ratio); }

TEST_F(SoundMix, TheMusicLoopsWithoutAGap) {
    const Decoded music = decode("sound/game_music.mp3");
    // 16 bars at 120 BPM, exactly: no encoder delay or padding is left in front or behind.
    EXPECT_EQ(music.frames(), size_t(32 * kRate));
    // The end runs straight into the start: no near-silence at either side of the seam.
    auto loud = [&](size_t i) { return std::fabs(music.left[i]) + std::fabs(music.right[i]) > 0.003f; };
    size_t quiet = 0, longest = 0;
    for (size_t k = 0; k < size_t(kRate / 5); ++k) {
        const size_t i = (music.frames() - kRate / 10 + k) % music.frames();
        quiet = loud(i) ? 0 : quiet + 1;
        longest = std::max(longest, quiet);
    }
    EXPECT_LE(longest, size_t(kRate * 2 / 1000)) << "at most 2 ms of near-silence at the seam";
}

TEST_F(SoundMix, KillsStandAboveTheBedAndNothingClips) {
    const Decoded music = decode("sound/game_music.mp3"), firing = decode("sound/bullet.wav");
    ASSERT_GT(music.frames(), 0u);
    ASSERT_GT(firing.frames(), 0u);
    const float bedRms = std::hypot(kMusicVolume * music.rms(), firing.rms());
    const float bedPeak = kMusicVolume * music.peak() + firing.peak();
    for (const char* name : {"sound/enemy1_down.mp3", "sound/enemy3_down.mp3"}) {
        SCOPED_TRACE(name);
        const Decoded kill = decode(name);
        EXPECT_GE(dB(kill.rms(true) / bedRms), 6.f) << "a kill is clearly heard over the music and the firing";
    }
    for (const char* name : {"sound/enemy1_down.mp3", "sound/enemy3_down.mp3", "sound/get_bomb.mp3",
                             "sound/game_over.mp3", "sound/button.mp3", "sound/big_spaceship_flying.mp3"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(bedPeak + decode(name).peak(), 1.f) << "the bed and this effect at their peaks together";
    }
    // The firing is a bed under everything: well below the music.
    EXPECT_LT(dB(firing.rms() / (kMusicVolume * music.rms())), -3.f);
}

}  // namespace
