#include "app/setLayer.h"

#include "battlefield/GameData.h"
#include "battlefield/GameSounds.h"
#include "engine/Action.h"
#include "engine/AudioPlayer.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Storage.h"
#include "engine/Touch.h"

namespace {

// Centres in the background picture's own coordinates: the music row, the effects row, and the
// on (left) and off (right) columns.
constexpr float kOnX = 335, kOffX = 415, kMusicY = 130, kEffectY = 90;

// Where the line that says a switch was not saved stands, in the picture's coordinates: under the rows.
constexpr float kNotSavedY = 40;

// Stored at once; a save that fails says so on the panel, not only in the log.
void storeSwitch(setLayer* panel, const char* key, bool on) {
    engine::Stage* stage = engine::Stage::current();
    engine::KeyValueStore& store = stage->getKeyValueStore();
    store.setBoolForKey(key, on);
    if (store.flush()) {
        stage->getStorage().commit();
        if (panel->background) panel->background->removeChildByTag(setLayer::kNotSavedTag, true);
        return;
    }
    engine::Sprite* bg = panel->background;
    if (!bg) return;
    const std::string text = "Settings not saved: " + store.lastFailure();
    if (auto* line = dynamic_cast<engine::TextLabel*>(bg->getChildByTag(setLayer::kNotSavedTag))) {
        line->setString(text);
        return;
    }
    auto line = engine::TextLabel::create(text, "", 22);
    if (!line) return;
    line->setColor({255, 120, 96});
    line->setPosition(bg->getContentSize().width / 2, kNotSavedY);
    bg->addChild(line, 1, setLayer::kNotSavedTag);
}

}  // namespace

engine::Ref<setLayer> setLayer::create() {
    engine::Ref<setLayer> p(new setLayer());
    if (!p->initWithColor({0, 0, 0, 0})) return {};
    return p;
}

bool setLayer::initWithColor(const engine::Color4B& color) {
    if (!engine::ColorLayer::initWithColor(color)) return false;
    const engine::Size win = engine::Stage::current()->getWinSize();
    GameData* data = GameData::Inst();

    auto bg = engine::Sprite::create("setLayerBg.png");
    bg->setScale(1);
    bg->setPosition(win.width / 2, win.height / 2);
    addChild(bg);
    background = bg;

    auto face = [] { return engine::Sprite::create("fr_set.png"); };
    auto musicOn = engine::ImageButton::create(face(), face(), this, &setLayer::menuOpenBgCallback);
    auto musicOff = engine::ImageButton::create(face(), face(), this, &setLayer::menuCloseBgCallback);
    auto effectOn = engine::ImageButton::create(face(), face(), this, &setLayer::menuOpenEffectCallback);
    auto effectOff = engine::ImageButton::create(face(), face(), this, &setLayer::menuCloseEffectCallback);
    musicOn->setPosition(kOnX, kMusicY);
    musicOff->setPosition(kOffX, kMusicY);
    effectOn->setPosition(kOnX, kEffectY);
    effectOff->setPosition(kOffX, kEffectY);
    musicOnButton = musicOn;
    musicOffButton = musicOff;
    effectOnButton = effectOn;
    effectOffButton = effectOff;

    // The menu lives in the picture's space, so the button positions are picture coordinates.
    auto menu = engine::Menu::create({musicOn, musicOff, effectOn, effectOff});
    menu->setAnchorPoint({0, 0});
    menu->setPosition(0, 0);
    bg->addChild(menu);

    // Added after the menu so the markers draw over the buttons.
    auto music = engine::Sprite::create("chose_set.png");
    music->setPosition(data->bgMusicOn ? kOnX : kOffX, kMusicY);
    bg->addChild(music);
    musicMarker = music;
    auto effect = engine::Sprite::create("chose_set.png");
    effect->setPosition(data->effectOn ? kOnX : kOffX, kEffectY);
    bg->addChild(effect);
    effectMarker = effect;

    // Modal: every touch that the buttons do not take stops here.
    auto listener = engine::TouchListener::create();
    listener->onTouchBegan = [this](engine::Touch* t) { return onTouchBegan(t); };
    listener->onTouchMoved = [this](engine::Touch* t) { onTouchMoved(t); };
    listener->onTouchEnded = [this](engine::Touch* t) { onTouchEnded(t); };
    listener->setSwallowTouches(true);
    addTouchListener(listener);
    return true;
}

void setLayer::menuOpenBgCallback(engine::Object*) {
    musicMarker->setPosition(kOnX, kMusicY);
    GameData::Inst()->bgMusicOn = true;
    storeSwitch(this, kKeyBgMusic, true);
    auto& audio = engine::Stage::current()->getAudioPlayer();
    if (!audio.isBackgroundMusicPlaying()) {
        audio.playBackgroundMusic(sounds::kMusic, true);
        audio.setBackgroundMusicVolume(0.5f);
    } else {
        audio.resumeBackgroundMusic();
    }
}

void setLayer::menuCloseBgCallback(engine::Object*) {
    musicMarker->setPosition(kOffX, kMusicY);
    GameData::Inst()->bgMusicOn = false;
    storeSwitch(this, kKeyBgMusic, false);
    engine::Stage::current()->getAudioPlayer().pauseBackgroundMusic();
}

void setLayer::menuOpenEffectCallback(engine::Object*) {
    effectMarker->setPosition(kOnX, kEffectY);
    GameData::Inst()->effectOn = true;
    storeSwitch(this, kKeyEffectMusic, true);
    engine::Stage::current()->getAudioPlayer().resumeAllEffects();
}

void setLayer::menuCloseEffectCallback(engine::Object*) {
    effectMarker->setPosition(kOffX, kEffectY);
    GameData::Inst()->effectOn = false;
    storeSwitch(this, kKeyEffectMusic, false);
    engine::Stage::current()->getAudioPlayer().pauseAllEffects();
}

bool setLayer::onTouchBegan(engine::Touch*) { return true; }

void setLayer::onTouchMoved(engine::Touch*) {}

void setLayer::onTouchEnded(engine::Touch* touch) {
    engine::Stage* stage = engine::Stage::current();
    const engine::Vec2 p = convertToNodeSpace(stage->convertToGL(touch->getLocationInView()));

    // The kept-open area is the music-on button's rectangle in the picture's coordinates, compared
    // with the panel-space point as it is: the panel has always behaved this way.
    const engine::Vec2 pos = musicOnButton->getPosition();
    const engine::Size size = musicOnButton->getContentSize();
    const double halfW = size.width * 0.5;
    const double halfH = size.height * 0.5;
    const engine::Rect r(engine::Vec2(float(pos.x - halfW), float(pos.y - halfH)), size);

    if (GameData::Inst()->effectOn) stage->getAudioPlayer().playEffect(sounds::kGetBomb, false, 1.0f, 0.0f, 1.0f);
    if (r.containsPoint(p)) return;

    runAction(engine::Sequence::create({engine::ScaleTo::create(0.1, 0.8f), engine::ScaleTo::create(0.1, 0.6f),
                                        engine::ScaleTo::create(0.1, 0.3f), engine::ScaleTo::create(0.1, 0.1f)}));
    scheduleOnce(&setLayer::quitLayer, 0.4f);
}

void setLayer::quitLayer() {
    unschedule(&setLayer::quitLayer);
    // Last statement: the parent may hold the only reference to this panel.
    removeFromParentAndCleanup(true);
}

void setLayer::onExit() {
    removeAllChildrenWithCleanup(true);
    background = nullptr;
    musicMarker = effectMarker = nullptr;
    musicOnButton = musicOffButton = effectOnButton = effectOffButton = nullptr;
    engine::ColorLayer::onExit();
}
