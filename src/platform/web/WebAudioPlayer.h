#pragma once
// The audio player over Web Audio: the browser decodes mp3 and wav, one music and any number of
// effects play through it. It keeps and records the same state as the engine's recording player,
// so the page's snapshot reads like the headless driver's. A sound asked for before it has decoded
// is silent (a looping one starts once it has); without Web Audio everything is silent.
// Phones start the audio context suspended: the page resumes it on the first touchend, mouse
// button or key.
#include <set>
#include <string>

#include "engine/AudioPlayer.h"
#include "engine/ResourceSource.h"

namespace platform::web {

class WebAudioPlayer : public engine::RecordingAudioPlayer {
public:
    // Sounds are read by name from `resources`, which must outlive the player.
    explicit WebAudioPlayer(const engine::ResourceSource& resources);
    // False when the browser has no Web Audio.
    bool available() const { return available_; }

    void playBackgroundMusic(const std::string& file, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void rewindBackgroundMusic() override;
    void setBackgroundMusicVolume(float volume) override;

    void preloadEffect(const std::string& file) override;
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned id) override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void unloadEffect(const std::string& file) override;

private:
    // Hands the sound's bytes to the browser to decode, once; returns the name.
    const char* load(const std::string& file);
    const engine::ResourceSource& resources_;
    std::set<std::string> requested_;
    bool available_ = false;
};

}  // namespace platform::web
