// The results panel's way back into the battle: WATCH replays it from its start over the panel
// (which waits, untouched, and comes back as it was), RETRY starts a new one of the same mode, and
// where the host can keep files KEEP hands it the battle's replay file; under them what of the
// battle was not kept, in a few words, or else that its replay was.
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
    const bool watchable = session && session->ended() && !session->isReplay();
    engine::Platform* host = engine::Stage::current()->getPlatform();
    engine::Ref<engine::ImageButton> keep;
    if (watchable && host && host->canKeepFile())
        keep = engine::ImageButton::create(engine::Sprite::create("btnkeep1.png"),
                                           engine::Sprite::create("btnkeep2.png"), this, &GameoverLayer::keepCallback);
    std::vector<engine::Ref<engine::MenuItem>> items;
    if (watchable) items.push_back(watch);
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
    // Under the row where the screen leaves room, else between the row and the panel picture (short
    // screens: a tablet held upright, the shortest phones).
    const float rowHalf = watch->getContentSize().height / 2;
    auto place = [&](engine::TextLabel* line) {
        const float half = line->getContentSize().height * line->getScaleY() / 2;
        float at = y - 52;
        if (at - half < 2) at = y - rowHalf - half - 2;
        if (at - half < 2) at = y + rowHalf + half + 4;
        line->setPosition(win.width / 2, at);
    };
    // Said only of what failed: a replay or a listing that was not kept is never claimed.
    std::string lost;
    if (!watchable) return;
    if (!outcome.replayKept) lost = "Replay not saved: " + outcome.replayProblem;
    if (!outcome.listed) lost += (lost.empty() ? "" : "\n") + ("Not in BEST BATTLES: " + outcome.listProblem);
    if (lost.empty()) {
        // Where the file is belongs to the terminal and the README, not to the panel.
        if (auto kept = engine::TextLabel::create("Replay kept", "", 18)) {
            kept->setColor({190, 214, 240});
            place(kept.get());
            addChild(kept, 0, kReplayKeptTag);
        }
        return;
    }
    if (auto note = engine::TextLabel::create(lost, "", 18)) {
        note->setColor({255, 120, 96});
        // A long reason is drawn smaller rather than cut.
        const float w = note->getContentSize().width;
        if (w > win.width - 16) note->setScale((win.width - 16) / w);
        place(note.get());
        addChild(note, 0, kNotKeptTag);
    }
}

void GameoverLayer::keepCallback(engine::Object*) {
    engine::Platform* host = engine::Stage::current()->getPlatform();
    if (!host || !session || !session->ended() || session->isReplay()) return;
    playButtonSound();
    const Replay& r = session->replay();
    const bool kept = host->keepFile(BattleSession::keepAsName(r), kReplayMediaType, encodeReplay(r)) !=
                      engine::ShareResult::Unavailable;
    // In the place of the line under the buttons: what the player did now is what matters.
    const int tag = getChildByTag(kNotKeptTag) ? kNotKeptTag : kReplayKeptTag;
    if (auto* line = dynamic_cast<engine::TextLabel*>(getChildByTag(tag)))
        line->setString(kept ? "Replay file handed over" : "This device cannot keep the file");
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
