#pragma once
// Every sound the game plays, by its resource name: the one list the menu preloads from, the
// results panel frees from, and the screens play from.

namespace sounds {

inline constexpr const char* kMusic = "sound/game_music.mp3";
inline constexpr const char* kButton = "sound/button.mp3";
// The kills that sound: kind 1 (small) and kind 3 (large); kind 2 dies silently.
inline constexpr const char* kEnemy1Down = "sound/enemy1_down.mp3";
inline constexpr const char* kEnemy3Down = "sound/enemy3_down.mp3";
inline constexpr const char* kBigSpaceship = "sound/big_spaceship_flying.mp3";
inline constexpr const char* kGameOver = "sound/game_over.mp3";
// A carrier caught (double fire or a bomb), and the settings panel's closing tap.
inline constexpr const char* kGetBomb = "sound/get_bomb.mp3";
// The single shot's firing, the one looping effect.
inline constexpr const char* kBullet = "sound/bullet.wav";
// The player's plane lost (kept loaded, as the results panel frees only the battle's first five).
inline constexpr const char* kPlaneDown = "sound/plane_down.mp3";

struct Effect {
    const char* file;
    // The battle's own: freed by the results panel (the button and the firing stay loaded).
    bool battleOnly;
};

// Every effect, in the order the menu preloads them. The music is streamed, never preloaded.
inline constexpr Effect kEffects[] = {
    {kButton, false},   {kEnemy1Down, true}, {kEnemy3Down, true}, {kBigSpaceship, true},
    {kGameOver, true},  {kGetBomb, true},    {kBullet, false},    {kPlaneDown, false},
};

}  // namespace sounds
