#pragma once
// The application object: sets up the view and design size at launch, runs the splash, and
// quiets or wakes the loop and the sound when the app leaves or regains the foreground.
#include <string>

#include "engine/Application.h"

class GameApp : public engine::Application {
public:
    GameApp() = default;
    ~GameApp() override = default;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // Another window took the focus: the same freeze and silence as the background, but the music
    // goes on from where it stopped when the focus comes back.
    void applicationDidLoseFocus() override;
    void applicationDidGainFocus() override;
    // Where the player ended the game but the host stays (a page cannot close its tab): its next
    // tap opens the main menu again.
    void reopenMenu();
    // The settings or the record were replaced by another copy of the game (another browser tab):
    // the sound switches and the bests are taken up from them, the music follows its switch.
    static void storedStateChanged();
    // The record file that other copies (tabs) may store too, and how two stored copies of it merge:
    // each mode's best is the higher one (see DBUtil::mergeRecord).
    static const char* sharedRecordFile();
    static bool mergeSharedRecord(const std::string& mine, const std::string& stored, const std::string& base);
    // The date (YYYYMMDD) the battle of the day is taken to be, as the host was asked (the page's
    // ?day=); 0, or no date: today by the UTC calendar.
    static void fixDayOfBattle(int day);

private:
    // Back in front: the loop runs again, and the sound too unless the player paused the battle
    // (its resume button brings it back). `rewind` starts the music from its beginning.
    void wake(bool rewind);
};
