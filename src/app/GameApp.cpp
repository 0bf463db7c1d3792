/*
 * Answers the host's calls over the life of the app. Launch makes sure there is a view, fixes the
 * design size and runs the first scene. Going to the background or losing focus stops the
 * animation and the sound, and wake() undoes both. When stored state changes from outside, the
 * settings and the best results are taken up again into the shared GameData.
 */
#include "app/GameApp.h"

#include "app/WelcomeLayer.h"
#include "app/logo.h"
#include "battlefield/GameData.h"
#include "battlefield/GameSounds.h"
#include "engine/AudioPlayer.h"
#include "engine/KeyValueStore.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Stage.h"
#include "engine/Transition.h"
#include "store/DBUtil.h"

bool GameApp::applicationDidFinishLaunching() {
    engine::Stage* stage = engine::Stage::current();
    // Hosts whose platform layer made the view already hand it over; only otherwise make one.
    if (!stage->getView()) {
        engine::Ref<engine::View> view;
        if (engine::Platform* platform = stage->getPlatform()) view = platform->createView("Zorvane");
        if (!view) {
            engine::logError("GameApp: no view could be created, launch abandoned");
            return false;
        }
        stage->setView(view);
    }
    // This comes before the first scene, because layers read the window size while they lay
    // themselves out.
    stage->setDesignResolutionSize(engine::kDesignWidth, engine::kDesignHeight, engine::ResolutionPolicy::FixedWidth);
    stage->runWithScene(logo::scene());
    return true;
}

void GameApp::applicationDidEnterBackground() {
    engine::Stage* stage = engine::Stage::current();
    stage->stopAnimation();
    auto& audio = stage->getAudioPlayer();
    audio.pauseBackgroundMusic();
    audio.pauseAllEffects();
}

void GameApp::applicationWillEnterForeground() { wake(true); }

void GameApp::applicationDidLoseFocus() { applicationDidEnterBackground(); }

void GameApp::applicationDidGainFocus() { wake(false); }

// Coming to the foreground starts the music again from its beginning, while regaining focus goes
// on where it stopped.
void GameApp::wake(bool rewind) {
    engine::Stage* stage = engine::Stage::current();
    stage->startAnimation();
    // A stage that is still paused gets its animation back but stays silent.
    if (stage->isPaused()) return;
    auto& audio = stage->getAudioPlayer();
    if (GameData::Inst()->bgMusicOn) {
        if (rewind) {
            audio.rewindBackgroundMusic();
        } else {
            audio.resumeBackgroundMusic();
        }
    }
    audio.resumeAllEffects();
}

void GameApp::reopenMenu() {
    engine::Stage::current()->replaceScene(engine::TransitionFade::create(0.5, WelcomeLayer::scene()));
}

// Each sound setting is compared with the value in memory, so playback is touched only where it
// really changed.
void GameApp::storedStateChanged() {
    engine::Stage* stage = engine::Stage::current();
    if (!stage) return;
    GameData* data = GameData::Inst();
    engine::KeyValueStore& store = stage->getKeyValueStore();
    // Without the reload, the reads below could return values cached before the change.
    store.reload();
    // Before the first run is settled (the splash does it) there is nothing to take up.
    if (store.getBoolForKey(kKeyHaveSaveFile)) {
        auto& audio = stage->getAudioPlayer();
        const bool music = store.getBoolForKey(kKeyBgMusic), effects = store.getBoolForKey(kKeyEffectMusic);
        if (music != data->bgMusicOn) {
            data->bgMusicOn = music;
            if (!music) {
                audio.pauseBackgroundMusic();
            } else if (!audio.isBackgroundMusicPlaying()) {
                audio.playBackgroundMusic(sounds::kMusic, true);
            }
        }
        if (effects != data->effectOn) {
            data->effectOn = effects;
            if (!effects) audio.pauseAllEffects();
        }
        data->paceHidden = store.getBoolForKey(kKeyPaceHidden);
    }
    // Never while a user of the record has it open (they close it within one call).
    if (DBUtil::pDB) return;
    DBUtil::initDB(userInfoPath().c_str());
    UserVO user;
    // If the record does not read, the best results in memory stay as they were; the database is
    // closed either way.
    if (DBUtil::readRecord(&user)) {
        data->recordUnread = false;
        data->bestScore = user.bestscore;
        data->bestKm = user.bestkm;
    }
    DBUtil::closeDB();
}

const char* GameApp::sharedRecordFile() { return kUserInfoFile; }

bool GameApp::mergeSharedRecord(const std::string& mine, const std::string& stored, const std::string& base) {
    return DBUtil::mergeRecord(mine, stored, base);
}

// The day is a number written as year, month, day: 20240315 gives month 3 and day 15 and is kept,
// while 20241305 gives month 13 and is stored as 0, like anything else out of range.
void GameApp::fixDayOfBattle(int day) {
    const int month = day / 100 % 100, mday = day % 100;
    const bool date = day >= 19700101 && day <= 99991231 && month >= 1 && month <= 12 && mday >= 1 && mday <= 31;
    GameData::Inst()->fixedDay = date ? day : 0;
}
