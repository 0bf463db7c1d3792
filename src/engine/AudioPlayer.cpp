/*
 * Each device call is first written to the call history, then changes the state that the getters
 * read. Music is held as two flags, and only started without paused counts as playing. Looping
 * effects stay in a map by id until they are stopped. A missing file is logged but alters neither
 * the state nor the id returned.
 */
#include "engine/AudioPlayer.h"

#include <algorithm>

#include "engine/Log.h"

namespace engine {

// The insert comes last, so a name is remembered only once it was found missing; its second is
// true the first time alone, which keeps the log to one line per file, shared by music and sounds.
// Without exists_ nothing is checked.
void RecordingAudioPlayer::check(const std::string& file, const char* what) {
    if (exists_ && !exists_(file) && reported_.insert(file).second)
        logError("cannot load %s '%s' (no such file); playing silence", what, file.c_str());
}

void RecordingAudioPlayer::playBackgroundMusic(const std::string& file, bool loop) {
    calls_.push("playBackgroundMusic " + file);
    check(file, "music");
    musicFile_ = file;
    musicStarted_ = true;
    musicPaused_ = false;
    musicLoop_ = loop;
    ++musicStarts_;
}

void RecordingAudioPlayer::stopBackgroundMusic() {
    calls_.push("stopBackgroundMusic");
    musicStarted_ = false;
    musicPaused_ = false;
}

void RecordingAudioPlayer::pauseBackgroundMusic() {
    calls_.push("pauseBackgroundMusic");
    // Paused is set only on started music, so a pause after a stop leaves no flag behind.
    if (musicStarted_) musicPaused_ = true;
}

void RecordingAudioPlayer::resumeBackgroundMusic() {
    calls_.push("resumeBackgroundMusic");
    musicPaused_ = false;
}

void RecordingAudioPlayer::rewindBackgroundMusic() {
    calls_.push("rewindBackgroundMusic");
    // Restarting from the beginning plays again, even after a pause; stopped music stays stopped.
    if (musicStarted_) musicPaused_ = false;
}

void RecordingAudioPlayer::setBackgroundMusicVolume(float volume) {
    calls_.push("setBackgroundMusicVolume");
    // A volume of 1.5 is kept as 1, and -0.2 as 0.
    volume_ = std::clamp(volume, 0.f, 1.f);
}

void RecordingAudioPlayer::preloadEffect(const std::string& file) {
    calls_.push("preloadEffect " + file);
    check(file, "sound");
    preloaded_.push(file);
}

unsigned RecordingAudioPlayer::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    calls_.push("playEffect " + file);
    check(file, "sound");
    // Ids count up from 1, as 0 means an effect that could not be played.
    const unsigned id = nextId_++;
    Played p{file, loop, id, pitch, pan, gain};
    played_.push(p);
    if (loop) active_[id] = p;  // one-shot effects are over at once for a device that plays nothing
    return id;
}

void RecordingAudioPlayer::stopEffect(unsigned id) {
    calls_.push("stopEffect");
    // An id not in the map, such as that of a one-shot, is ignored.
    active_.erase(id);
}

void RecordingAudioPlayer::pauseAllEffects() {
    calls_.push("pauseAllEffects");
    effectsPaused_ = true;
}

void RecordingAudioPlayer::resumeAllEffects() {
    calls_.push("resumeAllEffects");
    effectsPaused_ = false;
}

void RecordingAudioPlayer::unloadEffect(const std::string& file) {
    calls_.push("unloadEffect " + file);
    unloaded_.push(file);
}

std::set<unsigned> RecordingAudioPlayer::loopingEffects() const {
    std::set<unsigned> ids;
    for (auto& kv : active_)
        if (kv.second.loop) ids.insert(kv.first);
    return ids;
}

// Looping effects, the next id and the names already reported missing stay as they are.
void RecordingAudioPlayer::clearHistory() {
    calls_.clear();
    played_.clear();
    preloaded_.clear();
    unloaded_.clear();
}

size_t RecordingAudioPlayer::playCount(const std::string& file) const {
    const auto& held = played_.items();
    return size_t(std::count_if(held.begin(), held.end(), [&](const Played& p) { return p.file == file; }));
}

}  // namespace engine
