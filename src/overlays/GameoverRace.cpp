// The results panel's lines of what the battle came to beside its result: how it raced the best
// battle, the medals it earned for the first time, and which day's battle it was.
#include <cstdio>

#include "engine/Stage.h"
#include "overlays/GameoverLayer.h"

namespace {

std::string clock(uint32_t frames) {
    const uint32_t seconds = frames / 60;
    char text[16];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

void line(GameoverLayer* panel, const std::string& text, float y, engine::Color3B color, int tag) {
    if (text.empty()) return;
    auto label = engine::TextLabel::create(text, "", 20);
    if (!label) return;
    label->setColor(color);
    label->setPosition(engine::Stage::current()->getWinSize().width / 2, y);
    panel->addChild(label, 0, tag);
}

}  // namespace

std::string GameoverLayer::paceSummary(const BattleOutcome& o) {
    if (!o.raced) return {};
    if (!o.aheadFrames && !o.behindFrames) return "Level with your best all the way";
    if (!o.behindFrames) return "Ahead of your best all the way (" + clock(o.aheadFrames) + ")";
    if (!o.aheadFrames) return "Behind your best all the way (" + clock(o.behindFrames) + ")";
    return "Ahead of your best " + clock(o.aheadFrames) + ", behind " + clock(o.behindFrames);
}

std::string GameoverLayer::medalsLine(const BattleOutcome& o) {
    // A medal earned but not stored is never claimed.
    if (!o.medalsProblem.empty()) return "Medals not kept: " + o.medalsProblem;
    std::string titles;
    for (const std::string& name : o.firstMedals)
        for (const Medal& m : kMedals)
            if (name == m.name) titles += (titles.empty() ? "" : ", ") + std::string(m.title);
    if (titles.empty()) return {};
    return (o.firstMedals.size() == 1 ? "New medal: " : "New medals: ") + titles;
}

void GameoverLayer::addRaceLines() {
    const float H = engine::Stage::current()->getWinSize().height;
    // The day's name and the new medals above the panel picture, the race under its title.
    if (outcome.day) line(this, "BATTLE OF THE DAY " + BattleSession::dayText(outcome.day), H / 2 + 322, {255, 226, 110}, kDayTag);
    line(this, medalsLine(outcome), H / 2 + 290, {255, 226, 110}, kMedalsTag);
    line(this, paceSummary(outcome), H / 2 + 175, {200, 220, 255}, kPaceTag);
}
