#include "app/WelcomeLayer.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "app/setLayer.h"
#include "battle/BattleSession.h"
#include "battlefield/ButtonSound.h"
#include "battlefield/GameData.h"
#include "battlefield/GameSounds.h"
#include "engine/Action.h"
#include "engine/Animation.h"
#include "engine/AudioPlayer.h"
#include "engine/FrameCache.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Transition.h"
#include "store/DBUtil.h"
#include "store/UserVO.h"

namespace {

// Below the wingmen and the battle buttons' tops, the gap the formation keeps when it has to rise.
constexpr float kFormationClearance = 12;

// On a 9:16 screen and taller the formation sits at its place, clear of the battle buttons; on a
// shorter one (a tablet, a browser tab less its bars) the wingmen would cover CLASSIC BATTLE, so
// the whole formation rises just clear of the highest button, still under the title.
float formationLift(float H, engine::FrameCache& frames, std::initializer_list<const engine::Node*> buttons) {
    engine::SpriteFrame* frame = frames.getSpriteFrameByName("plane1.png");
    const float planeHeight = frame ? frame->getOriginalSize().height : 0;
    const float wingsBottom = H / 2 - 100 - planeHeight / 2;
    float buttonsTop = 0;
    for (const engine::Node* b : buttons) buttonsTop = std::max(buttonsTop, b->getBoundingBox().getMaxY());
    return wingsBottom > buttonsTop ? 0 : buttonsTop + kFormationClearance - wingsBottom;
}

}  // namespace

engine::Ref<engine::Scene> WelcomeLayer::scene() { return engine::Scene::createWith(WelcomeLayer::create()); }

engine::Ref<WelcomeLayer> WelcomeLayer::create() { return engine::create<WelcomeLayer>(); }

bool WelcomeLayer::init() {
    if (!engine::Layer::init()) return false;
    engine::Stage* stage = engine::Stage::current();
    auto& audio = stage->getAudioPlayer();
    GameData* data = GameData::Inst();

    auto bg = engine::Sprite::create("welcomebg.jpg");
    bg->setAnchorPoint({0, 0});
    bg->setPosition(0, 0);
    addChild(bg, -99);

    // Music already playing (back from a battle) goes on undisturbed.
    if (!audio.isBackgroundMusicPlaying() && data->bgMusicOn) audio.playBackgroundMusic(sounds::kMusic, true);
    // Every effect, loaded before the first battle needs it.
    for (const auto& effect : sounds::kEffects) audio.preloadEffect(effect.file);

    stage->getFrameCache().addSpriteFramesWithFile("shoot.plist");

    const engine::Size win = stage->getWinSize();
    const float W = win.width, H = win.height;

    record = UserVO();
    DBUtil::initDB(userInfoPath().c_str());
    DBUtil::makeRecordWhole();
    getHighestHistorySorce();

    auto title = engine::Sprite::create("logoWord.png");
    title->setPosition(W / 2, H / 2 + 300);
    addChild(title, 10);

    auto makeButton = [this](const char* normal, const char* pressed, void (WelcomeLayer::*fn)(engine::Object*)) {
        return engine::ImageButton::create(engine::Sprite::create(normal), engine::Sprite::create(pressed), this, fn);
    };
    auto play = makeButton("fight1.png", "fight2.png", &WelcomeLayer::playGame);
    auto play2 = makeButton("fight2_1.png", "fight2_2.png", &WelcomeLayer::playGame2);
    auto set = makeButton("set1.png", "set2.png", &WelcomeLayer::menuSetCallback);
    auto exit = makeButton("exit1.png", "exit2.png", &WelcomeLayer::menuExitCallback);
    auto share = makeButton("share1.png", "share2.png", &WelcomeLayer::menuShareCallback);

    const engine::Size playSize = play->getContentSize();
    play->setPosition(W / 2, playSize.height + 180);
    play2->setPosition(W / 2, playSize.height / 2 + 125);
    const engine::Size setSize = set->getContentSize();
    set->setPosition(setSize.width / 2 + 100, setSize.height / 2);
    const engine::Size exitSize = exit->getContentSize();
    exit->setPosition(W - exitSize.width / 2 - 100, exitSize.height / 2);
    share->setPosition(W / 2, exitSize.height / 2);
    playItem = play;
    play2Item = play2;
    setItem = set;
    exitItem = exit;
    shareItem = share;

    auto buttons = engine::Menu::create({play2, play, set, exit, share});
    buttons->setPosition(0, 0);
    addChild(buttons);
    menu = buttons;

    engine::FrameCache& frames = stage->getFrameCache();
    auto makePlane = [&](float x, float y) {
        auto plane = engine::Sprite::createWithSpriteFrameName("plane1.png");
        plane->setPosition(x, y);
        addChild(plane, 1, 1);
        auto animation =
            engine::Animation::create(frames.getSpriteFrames({"plane1.png", "plane2.png"}), 0.1f, 4294967295u);
        plane->runAction(engine::Blink::create(1.0, 3));
        plane->runAction(engine::Animate::create(animation));
        return plane.get();
    };
    const float lift = formationLift(H, frames, {play.get(), play2.get()});
    centerPlane = makePlane(W / 2, H / 2 + lift);
    leftPlane = makePlane(W / 2 - 70, H / 2 - 100 + lift);
    rightPlane = makePlane(W / 2 + 70, H / 2 - 100 + lift);
    // Between the formation and the title: on short screens the formation has risen towards it.
    addBestBattlesButton(centerPlane->getBoundingBox().getMaxY(), title->getBoundingBox().getMinY());
    addBests();

    DBUtil::closeDB();
    return true;
}

void WelcomeLayer::getHighestHistorySorce() {
    GameData* data = GameData::Inst();
    // A record that cannot be read leaves the bests as they are and says so: a 0 taken for the stored
    // best would let the next result overwrite it.
    if (!DBUtil::readRecord(&record)) {
        data->recordUnread = true;
        engine::logError("cannot read the player record %s; the results panel tries again before it stores anything",
                         DBUtil::path.c_str());
        return;
    }
    data->recordUnread = false;
    data->bestScore = record.bestscore;
    data->bestKm = record.bestkm;
}

namespace {

void flyOut(WelcomeLayer* menu, int mode) {
    // The centre plane is gone once changeScene has chosen the battle. A release that still reaches
    // a button before the scene goes must not change the mode of the battle already built.
    engine::Sprite* plane = menu->centerPlane;
    if (!plane) return;
    GameData::Inst()->gameMode = mode;
    playButtonSound();
    const engine::Size win = engine::Stage::current()->getWinSize();
    const float W = win.width, H = win.height;
    const float c = plane->getContentSize().height;
    plane->runAction(engine::Sequence::create(
        {engine::MoveTo::create(1.0, {W / 2, H + c / 2}), engine::Call::create(menu, &WelcomeLayer::changeScene)}));
    menu->leftPlane->setRotation(-40);
    menu->leftPlane->runAction(engine::MoveTo::create(1.0, {0, H - 20}));
    menu->rightPlane->setRotation(40);
    menu->rightPlane->runAction(engine::MoveTo::create(1.0, {W, H - 20}));
}

}  // namespace

void WelcomeLayer::playGame(engine::Object*) { flyOut(this, 0); }

void WelcomeLayer::playGame2(engine::Object*) { flyOut(this, 1); }

void WelcomeLayer::changeScene(engine::Node* node) {
    engine::Stage* stage = engine::Stage::current();
    stage->getAudioPlayer().setBackgroundMusicVolume(0.5f);
    // Clean-up also stops a second fly-out started by a later tap, so only one change happens.
    if (node == centerPlane) centerPlane = nullptr;
    removeChild(node, true);
    // Read now, not at the tap: the last battle button pressed before the move ends decides.
    engine::Ref<engine::Scene> next = BattleSession::play(GameData::Inst()->gameMode)->scene();
    stage->replaceScene(engine::TransitionSlideInT::create(1.0, next));
}

void WelcomeLayer::menuSetCallback(engine::Object*) {
    playButtonSound();
    auto panel = setLayer::create();
    if (!panel) return;
    panel->setScale(0.1f);
    panel->runAction(
        engine::Sequence::create({engine::ScaleTo::create(0.1, 0.3f), engine::ScaleTo::create(0.1, 0.6f),
                                  engine::ScaleTo::create(0.1, 0.8f), engine::ScaleTo::create(0.1, 1.0f)}));
    addChild(panel, 100);
}

void WelcomeLayer::menuShareCallback(engine::Object*) {
    playButtonSound();
    const GameData* data = GameData::Inst();
    // Only the modes played: "0 km in the timed battle" says nothing of a battle never flown.
    std::string line;
    if (played[0]) line = std::to_string(data->bestScore) + " in the classic battle";
    if (played[1]) line += (line.empty() ? "" : ", ") + std::to_string(data->bestKm) + " km in the timed battle";
    line = line.empty() ? "Zorvane: a shoot-'em-up to fly with one finger" : "My best in Zorvane: " + line;
    const engine::Vec2 button = shareItem ? shareItem->getPosition() : engine::Vec2();
    const float above = shareItem ? shareItem->getContentSize().height / 2 + 24 : 40;
    GameData::Share(line, this, {button.x, button.y + above});
}

void WelcomeLayer::menuExitCallback(engine::Object*) {
    playButtonSound();
    GameData::showInsert();
    engine::Stage::current()->end();
}
