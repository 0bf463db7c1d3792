#pragma once
// The audio player over SDL_mixer: one music stream and effects on mixer channels.
// Needs an opened audio device (open() fails without one); pitch is not supported, pan is.
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/AudioPlayer.h"
#include "engine/ResourceSource.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace platform::sdl {

class SdlAudioPlayer : public engine::AudioPlayer {
public:
    // Opens the device (44.1 kHz stereo); null, with the reason in `error`, when that fails.
    // Sounds are read from `sounds`, which must outlive the player.
    static std::unique_ptr<SdlAudioPlayer> open(const engine::ResourceSource& sounds, std::string& error);
    ~SdlAudioPlayer() override;

    bool isBackgroundMusicPlaying() const override;
    void playBackgroundMusic(const std::string& file, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void rewindBackgroundMusic() override;
    void setBackgroundMusicVolume(float volume) override;
    float getBackgroundMusicVolume() const override { return volume_; }

    void preloadEffect(const std::string& file) override;
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned id) override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void unloadEffect(const std::string& file) override;

    // Length of the fade that every pause and resume makes on the mixed output, so nothing clicks.
    static constexpr double kFadeSeconds = 0.005;

private:
    explicit SdlAudioPlayer(const engine::ResourceSource& sounds) : sounds_(sounds) {}
    // The mixed output's gain, moved towards its target a sample at a time on the audio thread.
    static void applyFade(void* self, uint8_t* stream, int bytes);
    // Fades the output to silence and waits (a few tens of milliseconds at most) until the audio
    // thread has mixed the fade, so that a pause after it stops silence.
    void fadeOutAndWait();
    void fadeIn() { fadeTarget_ = 1.f; }
    // Whether anything would still be heard: music or an effect playing and not paused.
    bool audible() const;
    Mix_Chunk* chunk(const std::string& file);
    void reportMissing(const std::string& file, const char* what, const char* reason);

    const engine::ResourceSource& sounds_;
    Mix_Music* music_ = nullptr;
    std::string musicBytes_;  // SDL_mixer streams the music from these while it plays
    std::string musicFile_;
    bool musicLoop_ = false, musicStarted_ = false, musicPaused_ = false;
    float volume_ = 1.f;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::set<std::string> missing_;     // logged once each
    std::vector<unsigned> channelIds_;  // effect id now (or last) on each channel
    unsigned nextId_ = 1;
    std::atomic<float> fadeTarget_{1.f};
    std::atomic<float> fadeGain_{1.f};  // written by the audio thread only
    float fadeStep_ = 1.f;              // gain change per sample frame
    int fadeChannels_ = 2;
    bool fadeOn_ = false;  // the output format is one the fade can work on
};

}  // namespace platform::sdl
