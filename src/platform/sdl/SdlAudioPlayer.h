#pragma once
// The audio player over SDL_mixer: one music stream and effects on mixer channels.
// Needs an opened audio device (open() fails without one); pitch is not supported, pan is.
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

private:
    explicit SdlAudioPlayer(const engine::ResourceSource& sounds) : sounds_(sounds) {}
    Mix_Chunk* chunk(const std::string& file);
    void reportMissing(const std::string& file, const char* what, const char* reason);

    const engine::ResourceSource& sounds_;
    Mix_Music* music_ = nullptr;
    std::string musicBytes_;  // SDL_mixer streams the music from these while it plays
    std::string musicFile_;
    bool musicLoop_ = false, musicStarted_ = false, musicPaused_ = false;
    float volume_ = 1.f;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::set<std::string> missing_;      // logged once each
    std::vector<unsigned> channelIds_;   // effect id now (or last) on each channel
    unsigned nextId_ = 1;
};

}  // namespace platform::sdl
