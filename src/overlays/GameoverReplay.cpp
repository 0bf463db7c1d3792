// The results panel's way back into the battle: WATCH replays it from its start over the panel
// (which waits, untouched, and comes back as it was), RETRY starts a new one of the same mode, and
// where the host can keep files KEEP hands the battle's replay file to it.
#include "battle/BattleLayer.h"
#include "battle/GameSpeed.h"
#include "battle/MainScene.h"
#include "battle/WatchLayer.h"
#include "battlefield/BattleFacts.h"
#include "battlefield/ButtonSound.h"
#include "battlefield/GameData.h"
#include "engine/AudioPlayer.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Transition.h"
#include "overlays/GameoverLayer.h"

void GameoverLayer::addReplayButtons() {
    const engine::Size win = engine::Stage::current()->getWinSize();
    auto watch = engine::ImageButton::create(engine::Sprite::create("btnwatch1.png"),
                                             engine::Sprite::create("btnwatch2.png"), this,
                                             &GameoverLayer::watchCallback);
    auto retry = engine::ImageButton::create(engine::Sprite::create("btnretry1.png"),
                                             engine::Sprite::create("btnretry2.png"), this,
                                             &GameoverLayer::retryCallback);
    if (!watch || !retry) return;
    // Under the panel picture, clear of its buttons and of the line SHARE shows.
    const float y = win.height / 2 - 330;
    engine::Platform* host = engine::Stage::current()->getPlatform();
    engine::Ref<engine::ImageButton> keep;
    if (host && host->canKeepFile() && BattleLayer::hasLastBattle())
        keep = engine::ImageButton::create(engine::Sprite::create("btnkeep1.png"),
                                           engine::Sprite::create("btnkeep2.png"), this, &GameoverLayer::keepCallback);
    std::vector<engine::Ref<engine::MenuItem>> items;
    if (BattleLayer::hasLastBattle()) items.push_back(watch);
    items.push_back(retry);
    if (keep) items.push_back(keep);
    // One, two or three in a row, evenly apart, centred.
    const float step = items.size() == 3 ? 175 : 180;
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->setPosition(win.width / 2 + step * (float(i) - float(items.size() - 1) / 2), y);
    if (auto menu = engine::Menu::create(items)) {
        menu->setPosition(0, 0);
        addChild(menu);
    }
}

void GameoverLayer::keepCallback(engine::Object*) {
    engine::Platform* host = engine::Stage::current()->getPlatform();
    if (!host || !BattleLayer::hasLastBattle()) return;
    playButtonSound();
    const Replay& r = BattleLayer::lastBattle();
    const engine::ShareResult kept =
        host->keepFile(replayFileName(r.mode, r.result, r.when), kReplayMediaType, encodeReplay(r));
    BattleOutcome shown = battle;
    shown.replayKept = true;
    showBattle(shown);
    if (auto* line = dynamic_cast<engine::TextLabel*>(getChildByTag(kReplayKeptTag)))
        line->setString(kept == engine::ShareResult::Unavailable ? "This device cannot keep the file"
                                                                 : "Replay file handed over");
}

void GameoverLayer::watchCallback(engine::Object*) {
    if (!BattleLayer::hasLastBattle()) return;
    playButtonSound();
    WatchLayer::watchOver(BattleLayer::lastBattle());
}

void GameoverLayer::retryCallback(engine::Object*) {
    playButtonSound();
    engine::Stage* stage = engine::Stage::current();
    auto next = GameData::Inst()->gameMode == 0 ? MainScene::scene() : GameSpeed::scene();
    stage->replaceScene(engine::TransitionFade::create(0.3, next));
}
