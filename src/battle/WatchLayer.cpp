/*
 * Plays a recorded battle back by laying a watching layer over a real battle scene. scene() builds
 * both and watchOver() pushes them over the current scene. While on stage, the layer hooks the
 * stage's before-tick call, and feed() sends the battle its recorded touches by frame. The
 * battle's own end, the back button and an overrun all lead to finish(), which reports once. Speed
 * and hook belong to the shared stage, so they are reset on finishing and on leaving.
 */
#include "battle/WatchLayer.h"

#include <string>

#include "battle/BattleLayer.h"
#include "battlefield/GameData.h"
#include "engine/AudioPlayer.h"
#include "engine/FrameCache.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"

bool WatchLayer::watchOver(const Replay& replay, std::function<void(int)> ended) {
    // Read before scene() runs, since that overwrites gameMode with the replay's mode.
    const int mode = GameData::Inst()->gameMode;
    auto watch = scene(replay, [mode, ended = std::move(ended)](int result) {
        // The mode is restored and the replay popped before the caller hears the result, so
        // `ended` runs with both already put back.
        GameData::Inst()->gameMode = mode;
        engine::Stage::current()->popScene();
        if (ended) ended(result);
    });
    if (!watch) {
        // scene() may fail after it has changed gameMode, so the old mode is restored here too.
        GameData::Inst()->gameMode = mode;
        return false;
    }
    engine::Stage::current()->pushScene(watch);
    return true;
}

engine::Ref<engine::Scene> WatchLayer::scene(const Replay& replay, std::function<void(int)> onEnd, bool controls) {
    engine::Stage* stage = engine::Stage::current();
    // The battle's pictures come from the atlas the menu loads; a replay opened at launch has no menu.
    stage->getFrameCache().addSpriteFramesWithFile("shoot.plist");
    // Never by other rules than its own.
    engine::Ref<BattleSession> session = BattleSession::watch(replay);
    if (!session) return {};
    // Set before the session builds its scene. A later failure here returns with the mode still
    // changed; watchOver puts it back, and a direct caller has to do that itself.
    GameData::Inst()->gameMode = replay.mode;
    engine::Ref<engine::Scene> scene = session->scene();
    if (!scene) return {};
    BattleLayer* battle = nullptr;
    for (auto& child : scene->getChildren())
        if ((battle = dynamic_cast<BattleLayer*>(child.get()))) break;
    if (!battle) return {};

    engine::Ref<WatchLayer> watch = engine::create<WatchLayer>();
    if (!watch) return {};
    watch->replay_ = replay;
    watch->battle_ = battle;
    watch->onEnd_ = std::move(onEnd);
    watch->controls_ = controls;
    WatchLayer* w = watch.get();
    // Passes on the result the battle reached; the back button and an overrun report kNoResult
    // instead.
    session->onReplayEnded = [w](int result) { w->finish(result); };

    const engine::Size win = stage->getWinSize();
    if (controls) {
        auto back = engine::ImageButton::create(engine::Sprite::create("btnreturn1.png"),
                                                engine::Sprite::create("btnreturn2.png"), w, &WatchLayer::back);
        if (back) {
            const engine::Size b = back->getContentSize();
            back->setPosition(win.width - b.width / 2 - 12, win.height - b.height / 2 - 12);
            auto menu = engine::Menu::create({back});
            menu->setPosition(0, 0);
            watch->addChild(menu, 1);
        }
        auto label = engine::TextLabel::create("REPLAY 1x", "", 26);
        if (label) {
            label->setColor({255, 226, 110});
            label->setPosition(win.width / 2, win.height - 100);
            watch->speedLabel_ = label.get();
            watch->addChild(label, 1);
        }
    }
    // Added with or without controls, so a tap changes the speed even when no label shows it.
    // Touches are claimed and swallowed so that the viewer's finger does not steer the replayed
    // battle, which gets its touches from feed().
    auto listener = engine::TouchListener::create();
    listener->onTouchBegan = [](engine::Touch*) { return true; };
    listener->onTouchEnded = [w](engine::Touch*) { w->switchSpeed(); };
    listener->setSwallowTouches(true);
    watch->addTouchListener(listener);
    scene->addChild(watch, 1000, kWatchTag);
    return scene;
}

WatchLayer* WatchLayer::of(engine::Node* scene) {
    return scene ? dynamic_cast<WatchLayer*>(scene->getChildByTag(kWatchTag)) : nullptr;
}

void WatchLayer::onEnter() {
    engine::Layer::onEnter();
    engine::Stage::current()->setBeforeTick([this] { feed(); });
}

void WatchLayer::onExit() {
    engine::Stage* stage = engine::Stage::current();
    stage->setBeforeTick(nullptr);
    // Otherwise a replay left at 4x would make the next scene run four ticks a frame.
    stage->setTicksPerFrame(1);
    // A replay left part-way must not leave its firing sound looping, nor a replayed pause behind.
    if (battle_ && battle_->bulletLayer) battle_->bulletLayer->StopShoot();
    if (stage->isPaused()) {
        stage->resume();
        auto& audio = stage->getAudioPlayer();
        if (GameData::Inst()->bgMusicOn) audio.resumeBackgroundMusic();
        audio.resumeAllEffects();
    }
    engine::Layer::onExit();
}

void WatchLayer::switchSpeed() {
    if (over_) return;
    // Cycles 1, 2, 4 and back to 1. Extra speed comes from more ticks per frame, and feed() goes
    // by the battle's frame count, so touches still land on their recorded frames.
    speed_ = speed_ == 1 ? 2 : speed_ == 2 ? 4 : 1;
    engine::Stage::current()->setTicksPerFrame(speed_);
    if (speedLabel_) speedLabel_->setString("REPLAY " + std::to_string(speed_) + "x");
}

void WatchLayer::back(engine::Object*) { finish(kNoResult); }

// Before each battle frame: the touches recorded for it, in their order.
void WatchLayer::feed() {
    if (over_ || !battle_) return;
    const uint32_t frame = battle_->battleFrame();
    engine::Stage* stage = engine::Stage::current();
    // next_ moves past each touch as it is sent, so none is sent twice. At battle frame 12,
    // touches recorded for 10 and 12 go out now and one for 13 waits.
    while (next_ < replay_.touches.size() && replay_.touches[next_].frame <= frame) {
        const ReplayTouch& t = replay_.touches[next_++];
        stage->dispatchTouchTo(battle_, t.phase, t.finger + kReplayFingerBase, t.at);
    }
    // A replay that parts from its battle may never reach the recorded end; this stops it a fixed
    // number of frames later.
    if (frame > replay_.endFrame + kOverrunFrames) finish(kNoResult);
    // Said once, as soon as a state check finds it: what follows is another battle than the one played.
    const uint32_t parted = battle_->session().partedAt();
    if (parted && !partedLabel_ && controls_) {
        auto line = engine::TextLabel::create("Parted from its battle at frame " + std::to_string(parted), "", 22);
        if (line) {
            line->setColor({255, 120, 96});
            const engine::Size win = stage->getWinSize();
            line->setPosition(win.width / 2, win.height - 134);
            partedLabel_ = line.get();
            addChild(line, 1);
        }
    }
}

void WatchLayer::finish(int result) {
    // The first call wins; later ones must not report a second result.
    if (over_) return;
    over_ = true;
    engine::Stage* stage = engine::Stage::current();
    stage->setTicksPerFrame(1);
    stage->setBeforeTick(nullptr);
    if (onEnd_) {
        // Called through a copy, because the callback may pop the scene and destroy this layer,
        // and onEnd_ with it, while it is still running.
        auto end = onEnd_;
        end(result);
    }
}
