// The main menu's way to the best battles: a button of its own under the title.
#include <algorithm>

#include "app/BattleHistoryLayer.h"
#include "app/WelcomeLayer.h"
#include "battlefield/ButtonSound.h"
#include "battlefield/GameData.h"
#include "engine/AudioPlayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Transition.h"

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
