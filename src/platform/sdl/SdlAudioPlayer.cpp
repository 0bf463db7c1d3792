// Music and effects over SDL_mixer, their bytes read through the engine's resource source. Needs a
// sound device and SDL_mixer's mp3/wav decoders; it cannot change an effect's pitch (played at its
// own), and a missing file is silence after one log line.
#include "platform/sdl/SdlAudioPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace platform::sdl {

namespace {
constexpr int kChannels = 32;

int mixVolume(float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }
}  // namespace

std::unique_ptr<SdlAudioPlayer> SdlAudioPlayer::open(const engine::ResourceSource& sounds, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    std::unique_ptr<SdlAudioPlayer> p(new SdlAudioPlayer(sounds));
    p->channelIds_.assign(kChannels, 0);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) && format == AUDIO_S16SYS && rate > 0 && channels > 0) {
        p->fadeStep_ = float(1.0 / (kFadeSeconds * rate));
        p->fadeChannels_ = channels;
        p->fadeOn_ = true;
        Mix_SetPostMix(&SdlAudioPlayer::applyFade, p.get());
    }
    return p;
}

void SdlAudioPlayer::applyFade(void* self, uint8_t* stream, int bytes) {
    auto* p = static_cast<SdlAudioPlayer*>(self);
    const int channels = p->fadeChannels_;
    const float target = p->fadeTarget_.load();
    float gain = p->fadeGain_.load();
    auto* s = reinterpret_cast<Sint16*>(stream);
    const int frames = bytes / int(sizeof(Sint16)) / channels;
    if (gain == target && gain == 1.f) return;
    for (int f = 0; f < frames; ++f) {
        if (gain < target)
            gain = std::min(target, gain + p->fadeStep_);
        else if (gain > target)
            gain = std::max(target, gain - p->fadeStep_);
        for (int c = 0; c < channels; ++c) {
            Sint16& v = s[f * channels + c];
            v = Sint16(std::lround(v * gain));
        }
    }
    p->fadeGain_.store(gain);
}

bool SdlAudioPlayer::audible() const {
    if (musicStarted_ && !musicPaused_ && Mix_PlayingMusic()) return true;
    for (int ch = 0; ch < int(channelIds_.size()); ++ch)
        if (Mix_Playing(ch) && !Mix_Paused(ch)) return true;
    return false;
}

void SdlAudioPlayer::fadeOutAndWait() {
    fadeTarget_ = 0.f;
    if (!fadeOn_ || !audible()) return;
    // The audio thread mixes a buffer (about 23 ms) at a time; two of them are plenty, the bound
    // only matters when that thread is starved.
    const Uint32 until = SDL_GetTicks() + 150;
    while (fadeGain_.load() > 0.f && SDL_GetTicks() < until) SDL_Delay(1);
}

SdlAudioPlayer::~SdlAudioPlayer() {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [file, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    if (music_) Mix_FreeMusic(music_);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// For a RIFF WAVE file, why its chunk sizes are impossible (a size past the end of the file), else
// empty. SDL_mixer plays such a file cut short, or reads its format from beyond the file.
std::string wavShapeFault(const std::string& b) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return {};
    if (uint64_t(le32(b, 4)) + 8 > b.size()) return "its RIFF size is larger than the file";
    bool fmt = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint64_t size = le32(b, at + 4);
        if (at + 8 + size > b.size()) return "its '" + id + "' chunk is larger than the file";
        if (id == "fmt ") fmt = size >= 16;
        at += 8 + size + (size & 1);
    }
    return fmt ? std::string() : "no whole 'fmt ' chunk";
}

}  // namespace

void SdlAudioPlayer::reportMissing(const std::string& file, const char* what, const char* reason) {
    if (missing_.insert(file).second)
        engine::logError("cannot load %s '%s' (%s); playing silence", what, file.c_str(), reason);
}

// --- music -----------------------------------------------------------------------------

bool SdlAudioPlayer::isBackgroundMusicPlaying() const { return musicStarted_ && !musicPaused_ && Mix_PlayingMusic(); }

void SdlAudioPlayer::playBackgroundMusic(const std::string& file, bool loop) {
    if (file != musicFile_ || !music_) {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        music_ = nullptr;
        musicBytes_.clear();
        musicFile_ = file;
        std::string fault;
        if (!sounds_.read(file, musicBytes_)) {
            reportMissing(file, "music", "no such resource");
        } else if (!(fault = wavShapeFault(musicBytes_)).empty()) {
            reportMissing(file, "music", ("not a WAV sound: " + fault).c_str());
        } else {
            music_ = Mix_LoadMUS_RW(SDL_RWFromConstMem(musicBytes_.data(), int(musicBytes_.size())), 1);
            if (!music_) reportMissing(file, "music", Mix_GetError());
        }
    }
    musicLoop_ = loop;
    musicPaused_ = false;
    fadeIn();
    musicStarted_ = music_ && Mix_PlayMusic(music_, loop ? -1 : 1) == 0;
    if (music_) Mix_VolumeMusic(mixVolume(volume_));
}

void SdlAudioPlayer::stopBackgroundMusic() {
    if (musicStarted_ && !musicPaused_) fadeOutAndWait();
    Mix_HaltMusic();
    musicStarted_ = musicPaused_ = false;
    if (audible()) fadeIn();
}

void SdlAudioPlayer::pauseBackgroundMusic() {
    if (!musicStarted_) return;
    fadeOutAndWait();
    Mix_PauseMusic();
    musicPaused_ = true;
    // Effects playing on come back up at once; a pause of the effects that follows at once finds
    // the output still silent.
    if (audible()) fadeIn();
}

void SdlAudioPlayer::resumeBackgroundMusic() {
    if (!musicStarted_) return;
    Mix_ResumeMusic();
    musicPaused_ = false;
    fadeIn();
}

void SdlAudioPlayer::rewindBackgroundMusic() {
    // Stopped music stays stopped: only started music restarts.
    if (!music_ || !musicStarted_) return;
    if (Mix_PlayingMusic()) {
        Mix_RewindMusic();
        if (musicPaused_) Mix_ResumeMusic();
    } else {
        // A finished or halted stream cannot rewind: start it again.
        musicStarted_ = Mix_PlayMusic(music_, musicLoop_ ? -1 : 1) == 0;
    }
    musicPaused_ = false;
    fadeIn();
}

void SdlAudioPlayer::setBackgroundMusicVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    Mix_VolumeMusic(mixVolume(volume_));
}

// --- effects ---------------------------------------------------------------------------

Mix_Chunk* SdlAudioPlayer::chunk(const std::string& file) {
    auto it = chunks_.find(file);
    if (it != chunks_.end()) return it->second;
    std::string bytes;
    if (!sounds_.read(file, bytes)) {
        reportMissing(file, "sound", "no such resource");
        return nullptr;  // not cached, so a file that appears later still plays
    }
    if (const std::string fault = wavShapeFault(bytes); !fault.empty()) {
        reportMissing(file, "sound", ("not a WAV sound: " + fault).c_str());
        return nullptr;
    }
    Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
    if (!c) {
        reportMissing(file, "sound", Mix_GetError());
        return nullptr;
    }
    chunks_[file] = c;
    return c;
}

void SdlAudioPlayer::preloadEffect(const std::string& file) { chunk(file); }

unsigned SdlAudioPlayer::playEffect(const std::string& file, bool loop, float /*pitch*/, float pan, float gain) {
    Mix_Chunk* c = chunk(file);
    if (!c) return 0;
    fadeIn();
    int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (ch < 0 || ch >= int(channelIds_.size())) return 0;
    Mix_Volume(ch, mixVolume(gain));
    float p = std::clamp(pan, -1.f, 1.f);
    if (p == 0.f) {
        Mix_SetPanning(ch, 255, 255);
    } else {
        auto left = uint8_t(std::lround(255 * std::min(1.f, 1.f - p)));
        auto right = uint8_t(std::lround(255 * std::min(1.f, 1.f + p)));
        Mix_SetPanning(ch, left, right);
    }
    unsigned id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    channelIds_[size_t(ch)] = id;
    return id;
}

void SdlAudioPlayer::stopEffect(unsigned id) {
    if (id == 0) return;
    for (size_t ch = 0; ch < channelIds_.size(); ++ch) {
        if (channelIds_[ch] == id) {
            // The channel may since have been reused by a newer effect; then its id differs.
            if (Mix_Playing(int(ch))) Mix_HaltChannel(int(ch));
            channelIds_[ch] = 0;
        }
    }
}

void SdlAudioPlayer::pauseAllEffects() {
    // Under music that plays on, the effects just stop: fading the whole output would dip the music.
    const bool musicOn = musicStarted_ && !musicPaused_ && Mix_PlayingMusic();
    if (!musicOn) fadeOutAndWait();
    Mix_Pause(-1);
    if (audible()) fadeIn();
}

void SdlAudioPlayer::resumeAllEffects() {
    Mix_Resume(-1);
    fadeIn();
}

void SdlAudioPlayer::unloadEffect(const std::string& file) {
    missing_.erase(file);
    auto it = chunks_.find(file);
    if (it == chunks_.end()) return;
    for (int ch = 0; ch < int(channelIds_.size()); ++ch) {
        if (Mix_GetChunk(ch) == it->second && (Mix_Playing(ch) || Mix_Paused(ch))) {
            Mix_HaltChannel(ch);
            channelIds_[size_t(ch)] = 0;
        }
    }
    Mix_FreeChunk(it->second);
    chunks_.erase(it);
}

}  // namespace platform::sdl
