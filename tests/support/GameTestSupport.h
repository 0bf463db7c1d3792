#pragma once
// Helpers every game test uses: the shared game state put back to a known start, the first child of
// a type, and counting recorded audio calls.
#include <string>

#include "app/GameData.h"
#include "engine/AudioPlayer.h"
#include "engine/Node.h"

namespace gametest {

// GameData lives for the whole process: each test sets what it relies on.
inline void resetGameData(bool music, bool effects, int mode = 0) {
    GameData* d = GameData::Inst();
    d->resetSpeed();
    d->gameMode = mode;
    d->bestScore = 0;
    d->bestKm = 0;
    d->bgMusicOn = music;
    d->effectOn = effects;
}

// The first direct child of root of type T.
template <class T>
T* childOf(engine::Node* root) {
    if (!root) return nullptr;
    for (const auto& c : root->getChildren())
        if (auto* p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
}

inline size_t countCalls(const engine::RecordingAudioPlayer& audio, const std::string& call) {
    size_t n = 0;
    for (const auto& c : audio.calls())
        if (c == call) ++n;
    return n;
}

}  // namespace gametest
