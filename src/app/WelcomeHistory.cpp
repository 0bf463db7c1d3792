// The main menu's way to the best battles: a button of its own under the title, and the bests of
// the modes played beside the formation.
#include <algorithm>
#include <string>

#include "app/BattleHistoryLayer.h"
#include "app/WelcomeLayer.h"
#include "battlefield/ButtonSound.h"
#include "battlefield/GameData.h"
#include "engine/AudioPlayer.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Transition.h"
#include "store/BattleStore.h"

void WelcomeLayer::addBestBattlesButton(float formationTop, float titleBottom) {
    const engine::Size win = engine::Stage::current()->getWinSize();
    auto best = engine::ImageButton::create(engine::Sprite::create("btnbest1.png"),
                                            engine::Sprite::create("btnbest2.png"), this,
                                            &WelcomeLayer::menuBestCallback);
    if (!best) return;
    // Its place on a tall screen, else just clear of the formation, never into the title's picture.
    const float half = best->getContentSize().height / 2;
    const float y = std::min(std::max(win.height / 2 + 190, formationTop + 4 + half), titleBottom - half);
    best->setPosition(win.width / 2, y);
    if (auto menu = engine::Menu::create({best})) {
        menu->setPosition(0, 0);
        addChild(menu);
    }
}

void WelcomeLayer::menuBestCallback(engine::Object*) {
    playButtonSound();
    const int mode = GameData::Inst()->gameMode == 1 ? 1 : 0;
    engine::Stage::current()->replaceScene(engine::TransitionFade::create(0.5, BattleHistoryLayer::scene(mode)));
}

void WelcomeLayer::addBests() {
    const GameData* data = GameData::Inst();
    played[0] = data->bestScore > 0 || !BattleStore::best(0).empty();
    played[1] = data->bestKm > 0 || !BattleStore::best(1).empty();
    if (!centerPlane) return;
    const engine::Size win = engine::Stage::current()->getWinSize();
    // Beside the centre plane, outside the wingmen's span (W/2 +- 70, a plane wide) and above the
    // battle buttons, which the formation keeps clear of.
    const float y = centerPlane->getPositionY();
    const struct {
        int mode, tag;
        float x;
        std::string value;
    } bests[] = {{0, kClassicBestTag, win.width / 2 - 178, std::to_string(data->bestScore)},
                 {1, kTimedBestTag, win.width / 2 + 178, std::to_string(data->bestKm) + " km"}};
    for (const auto& b : bests) {
        if (!played[b.mode]) continue;
        auto value = engine::TextLabel::create(b.value, "", 30);
        auto caption = engine::TextLabel::create("BEST", "", 18);
        if (!value || !caption) continue;
        value->setColor({255, 226, 110});
        value->setPosition(b.x, y);
        caption->setColor({190, 214, 240});
        caption->setAnchorPoint({0.5f, 0});
        caption->setPosition(value->getContentSize().width / 2, value->getContentSize().height + 2);
        value->addChild(caption);
        // A long number is drawn smaller rather than into the wingmen or past the edge.
        const float room = win.width / 2 - 70 - 50 - 16;
        if (value->getContentSize().width > room) value->setScale(room / value->getContentSize().width);
        addChild(value, 2, b.tag);
    }
}
