#pragma once
// The one process-wide game state: enemy and scroll pace, battle mode, best results, sound switches.
// Also the host-platform hooks and the key-value store keys.
#include <cstdint>
#include <string>

#include "engine/Types.h"

namespace engine {
class Node;
}

class GameData {
public:
    static GameData* Inst();
    // Start pace: 5, 10, 15, 25 and scroll step 1; other fields untouched.
    void resetSpeed();
    // Host-platform hook; it does nothing here.
    static void showInsert();
    // Hands the line to the host platform (its share sheet or the clipboard) and shows, on `parent`
    // centred at `at`, a brief notice of what became of it (none when a share sheet took it).
    static void Share(const std::string& line, engine::Node* parent, engine::Vec2 at);
    static constexpr int kShareNoticeTag = 77;

    float enemyMinTime = 5.0f;
    float enemyMaxTime = 10.0f;
    float bigEnemyMinTime = 15.0f;
    float bigEnemyMaxTime = 25.0f;
    int32_t scrollStep = 1;
    int32_t gameMode = 0;
    int32_t bestScore = 0;
    int32_t bestKm = 0;
    bool effectOn = false;
    bool bgMusicOn = false;
    // The host asked for reduced motion (the browser's prefers-reduced-motion): battles do not shake.
    bool reducedMotion = false;
    // Set while the bests above could not be read from the player record (another program held it,
    // or it was damaged): the results panel then reads it again before it decides, and stores nothing
    // over a best it never saw.
    bool recordUnread = false;

    static GameData* s_pcIf;

private:
    GameData() = default;
};

// Key-value store keys: the first-run marker, the two sound switches, and whether the first
// battle's drag hint has been seen.
inline constexpr const char* kKeyHaveSaveFile = "isHaveSaveFileXml";
inline constexpr const char* kKeyBgMusic = "isBgMusic";
inline constexpr const char* kKeyEffectMusic = "isEffectMusic";
inline constexpr const char* kKeyDragHintShown = "isDragHintShown";
// Every key, in the order the snapshot lists them.
inline constexpr const char* kSettingsKeys[] = {kKeyHaveSaveFile, kKeyBgMusic, kKeyEffectMusic, kKeyDragHintShown};
