#pragma once
// Helpers every game test uses: the shared game state put back to a known start, the first child of
// a type, counting recorded audio calls, and a record held by another program.
#include <sqlite3.h>

#include <string>

#include "battlefield/GameData.h"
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
    d->recordUnread = false;
}

// Another program holding the player record with an exclusive lock (a backup, a database browser),
// until release() or the end of the scope.
class RecordHeld {
public:
    explicit RecordHeld(const std::string& file) {
        if (sqlite3_open(file.c_str(), &db_) == SQLITE_OK)
            held_ = sqlite3_exec(db_, "begin exclusive", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~RecordHeld() { release(); }
    bool held() const { return held_; }
    void release() {
        if (held_) sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
        held_ = false;
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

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
