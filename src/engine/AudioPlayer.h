#pragma once
// The audio player the game calls: one background music and any number of effects with ids.
// RecordingAudioPlayer is the null device: it keeps the state and records every call, so tests and
// the headless driver can see what was played.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/History.h"

namespace engine {

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // True while music has been started and is neither paused nor stopped.
    virtual bool isBackgroundMusicPlaying() const = 0;
    virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    // Starts the current music again from its beginning; stopped music stays stopped.
    virtual void rewindBackgroundMusic() = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual float getBackgroundMusicVolume() const = 0;

    virtual void preloadEffect(const std::string& file) = 0;
    // Returns the id of the playing effect (0 when it could not be played).
    virtual unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void unloadEffect(const std::string& file) = 0;
};

class RecordingAudioPlayer : public AudioPlayer {
public:
    struct Played {
        std::string file;
        bool loop;
        unsigned id;
        float pitch, pan, gain;
    };

    // Tells whether a sound file exists; a missing one is logged once, as a real device would, and
    // still recorded (the game asked for it).
    void setFileCheck(std::function<bool(const std::string&)> exists) { exists_ = std::move(exists); }

    bool isBackgroundMusicPlaying() const override { return musicStarted_ && !musicPaused_; }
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

    const std::string& musicFile() const { return musicFile_; }
    bool musicStarted() const { return musicStarted_; }
    bool musicPaused() const { return musicPaused_; }
    bool musicLooping() const { return musicLoop_; }
    int musicStarts() const { return musicStarts_; }
    // Every call in order, as "name" or "name file" (for example "pauseAllEffects",
    // "playEffect sound/button.mp3", "playBackgroundMusic sound/game_music.mp3").
    // The histories hold the recent entries only (at least kKept of each), so a long run's memory
    // stays flat; the totals count every one, for readers that want those since their last look.
    static constexpr size_t kKept = 1000;
    const std::vector<std::string>& calls() const { return calls_.items(); }
    const std::vector<Played>& played() const { return played_.items(); }
    const History<std::string>& callHistory() const { return calls_; }
    const History<Played>& playedHistory() const { return played_; }
    // Looping effects started and not stopped yet.
    std::set<unsigned> loopingEffects() const;
    const std::vector<std::string>& preloaded() const { return preloaded_.items(); }
    const std::vector<std::string>& unloaded() const { return unloaded_.items(); }
    bool effectsPaused() const { return effectsPaused_; }
    // Forgets the recorded history (not the state).
    void clearHistory();
    // Plays of the file among the recent ones held.
    size_t playCount(const std::string& file) const;

private:
    std::string musicFile_;
    bool musicStarted_ = false, musicPaused_ = false, musicLoop_ = false, effectsPaused_ = false;
    int musicStarts_ = 0;
    float volume_ = 1.f;
    unsigned nextId_ = 1;
    std::map<unsigned, Played> active_;
    History<std::string> calls_{kKept};
    History<Played> played_{kKept};
    History<std::string> preloaded_{kKept}, unloaded_{kKept};
    std::function<bool(const std::string&)> exists_;
    std::set<std::string> reported_;
    void check(const std::string& file, const char* what);
};

}  // namespace engine
