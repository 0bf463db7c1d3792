// The results panel's way back into the battle: WATCH replays it from its start over the panel
// (which waits, untouched, and comes back as it was), RETRY starts a new one of the same mode; and
// under them what of the battle was not kept, in a few words.
#include "battle/BattleSession.h"
#include "battle/WatchLayer.h"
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
    watch->setPosition(win.width / 2 - 90, y);
    retry->setPosition(win.width / 2 + 90, y);
    const bool watchable = session && session->ended() && !session->isReplay();
    std::vector<engine::Ref<engine::MenuItem>> items;
    if (watchable) items.push_back(watch);
    items.push_back(retry);
    if (items.size() == 1) retry->setPosition(win.width / 2, y);
    if (auto menu = engine::Menu::create(items)) {
        menu->setPosition(0, 0);
        addChild(menu);
    }
    // Said only of what failed: a replay or a listing that was not kept is never claimed.
    std::string lost;
    if (!watchable) return;
    if (!outcome.replayKept) lost = "Replay not saved: " + outcome.replayProblem;
    if (!outcome.listed) lost += (lost.empty() ? "" : "\n") + ("Not in BEST BATTLES: " + outcome.listProblem);
    if (lost.empty()) return;
    if (auto note = engine::TextLabel::create(lost, "", 18)) {
        note->setColor({255, 120, 96});
        note->setPosition(win.width / 2, y - 52);
        // A long reason is drawn smaller rather than cut.
        const float w = note->getContentSize().width;
        if (w > win.width - 16) note->setScale((win.width - 16) / w);
        addChild(note, 0, kNotKeptTag);
    }
}

void GameoverLayer::watchCallback(engine::Object*) {
    if (!session || !session->ended() || session->isReplay()) return;
    playButtonSound();
    WatchLayer::watchOver(session->replay());
}

void GameoverLayer::retryCallback(engine::Object*) {
    playButtonSound();
    engine::Stage* stage = engine::Stage::current();
    auto next = session ? session->again() : BattleSession::play(outcome.mode);
    stage->replaceScene(engine::TransitionFade::create(0.3, next->scene()));
}
