#include "app/logo.h"

#include "app/WelcomeLayer.h"
#include "battlefield/GameData.h"
#include "engine/Action.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Storage.h"
#include "engine/Transition.h"

engine::Ref<engine::Scene> logo::scene() { return engine::Scene::createWith(logo::create()); }

engine::Ref<logo> logo::create() { return engine::create<logo>(); }

bool logo::init() {
    if (!engine::Layer::init()) return false;
    engine::Stage* stage = engine::Stage::current();
    const engine::Size win = stage->getWinSize();

    auto pic = engine::Sprite::create("firstload.jpg");
    pic->setPosition(win.width / 2, win.height / 2);
    addChild(pic);
    picture = pic;

    GameData* data = GameData::Inst();
    engine::KeyValueStore& store = stage->getKeyValueStore();
    if (!store.getBoolForKey(kKeyHaveSaveFile)) {
        // The three keys reach the disk together in one atomic write, the marker set last: an
        // interrupted first run (or a failed write, which keeps the old file) leaves no marker, so the
        // next launch is a first run again, never one that reads the sound as switched off.
        store.setBoolForKey(kKeyBgMusic, true);
        store.setBoolForKey(kKeyEffectMusic, true);
        store.setBoolForKey(kKeyHaveSaveFile, true);
        if (store.flush()) {
            stage->getStorage().commit();
        } else if (auto line = engine::TextLabel::create("Settings not saved: " + store.lastFailure(), "", 22)) {
            // Said on screen, not only in the log: this run plays, but the next is a first run again.
            line->setColor({255, 120, 96});
            line->setPosition(win.width / 2, 40);
            addChild(line, 1, kNotSavedTag);
        }
        data->bgMusicOn = true;
        data->effectOn = true;
    } else {
        data->bgMusicOn = store.getBoolForKey(kKeyBgMusic);
        data->effectOn = store.getBoolForKey(kKeyEffectMusic);
    }

    pic->runAction(engine::Sequence::create({engine::Call::create(this, &logo::loading), engine::FadeOut::create(10.0),
                                             engine::Call::create(this, &logo::replace)}));
    return true;
}

void logo::loading() {}

void logo::replace() {
    engine::Platform* platform = engine::Stage::current()->getPlatform();
    if (platform && !platform->resourcesArrived()) {
        // The menu's files are still on their way: the splash's last frame stays until they are in.
        runAction(engine::Sequence::create({engine::Delay::create(kWaitStep), engine::Call::create(this, &logo::replace)}));
        return;
    }
    auto menu = WelcomeLayer::scene();
    engine::Stage::current()->replaceScene(engine::TransitionFade::create(0.5, menu));
}
