// The results panel's account of the battle: how long it lasted, what it downed and the bombs it
// used, in the inner box under the buttons (clear of the stars, numbers, captions and NEW BEST).
// Shown only; nothing is stored here.
#include <string>

#include "battlefield/BattleFacts.h"
#include "engine/Label.h"
#include "engine/Stage.h"
#include "overlays/GameoverLayer.h"

namespace {

constexpr engine::Color3B kLineColor(190, 214, 240);
constexpr float kLineFontSize = 22;
// The inner box's width less its margins: a long line is drawn smaller rather than past it.
constexpr float kLineWidth = 430;

}  // namespace

void GameoverLayer::showBattle(const BattleOutcome& shown) {
    const engine::Size win = engine::Stage::current()->getWinSize();
    const float W = win.width, H = win.height;
    auto line = [&](const std::string& text, float y, int tag) {
        for (engine::Node* old = getChildByTag(tag); old; old = getChildByTag(tag)) removeChild(old, true);
        auto label = engine::TextLabel::create(text, "", kLineFontSize);
        if (!label) return;
        label->setColor(kLineColor);
        label->setPosition(W / 2, y);
        const float w = label->getContentSize().width;
        if (w > kLineWidth) label->setScale(kLineWidth / w);
        addChild(label, 0, tag);
    };
    line("Time " + battleClock(shown.frames) + "   \u00b7   Bombs used " + std::to_string(shown.bombsUsed), H / 2 - 177,
         kTimeLineTag);
    line("Downed " + killsText(shown), H / 2 - 203, kKillsLineTag);
}
