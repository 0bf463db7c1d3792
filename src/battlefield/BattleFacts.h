#pragma once
// How the game words what a battle came to, the same on the results panel and in the list of best
// battles: its length as minutes and seconds, and its feats.
#include <cstdint>
#include <cstdio>
#include <string>

#include "battlefield/BattleOutcome.h"

// A battle runs at 60 frames a second.
inline constexpr uint32_t kBattleFramesPerSecond = 60;
// A battle this long is a feat of its own.
inline constexpr uint32_t kLongBattleFrames = 5 * 60 * kBattleFramesPerSecond;

// "2:41"; an hour and more keeps counting minutes ("75:02").
inline std::string battleClock(uint32_t frames) {
    const uint32_t s = frames / kBattleFramesPerSecond;
    char text[16];
    std::snprintf(text, sizeof text, "%u:%02u", s / 60, s % 60);
    return text;
}

// "42 small · 3 big" (the medium kind only when there were any); "none" when nothing was downed.
inline std::string killsText(const BattleOutcome& o) {
    static const char* const names[] = {"", "small", "medium", "big"};
    std::string text;
    for (int kind : {1, 2, 3}) {
        const int32_t n = o.kills[size_t(kind)];
        if (n == 0 && kind == 2) continue;
        if (!text.empty()) text += " \u00b7 ";
        text += std::to_string(n) + " " + names[kind];
    }
    return text;
}
