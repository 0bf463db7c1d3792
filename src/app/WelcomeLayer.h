#pragma once
// The main menu, built anew on every visit. Its set-up also does the game's shared preparation:
// music (when switched on), effect preloads, the frame atlas, and the player record loaded into
// GameData. Its battle buttons fly the plane formation out and open a battle.
#include "engine/Layer.h"
#include "engine/Ref.h"
#include "store/UserVO.h"

namespace engine {
class ImageButton;
class Menu;
class Object;
class Sprite;
}  // namespace engine

class WelcomeLayer : public engine::Layer {
public:
    static engine::Ref<engine::Scene> scene();
    static engine::Ref<WelcomeLayer> create();
    bool init() override;

    void playGame(engine::Object* sender);   // classic battle
    void playGame2(engine::Object* sender);  // timed battle
    // End of the centre plane's fly-out: opens the battle of the mode set last.
    void changeScene(engine::Node* node);
    void menuSetCallback(engine::Object* sender);
    void menuShareCallback(engine::Object* sender);
    void menuExitCallback(engine::Object* sender);
    // Copies the best score and best distance of the record into GameData (connection open).
    void getHighestHistorySorce();
    // BEST BATTLES, under the title, clear of the formation's top (design points): the list of the
    // best battles of each mode (WelcomeHistory.cpp).
    void addBestBattlesButton(float formationTop, float titleBottom);
    void menuBestCallback(engine::Object* sender);
    // Whether a mode has a result of its own (a best above 0, or a battle kept); read on set-up.
    bool played[2] = {false, false};
    // The bests beside the centre plane, left the classic one, right the timed one; a mode with no
    // result shows nothing (WelcomeHistory.cpp).
    static constexpr int kClassicBestTag = 21, kTimedBestTag = 22;
    void addBests();

    // The plane formation (children of this layer).
    engine::Sprite* centerPlane = nullptr;
    engine::Sprite* leftPlane = nullptr;
    engine::Sprite* rightPlane = nullptr;
    // The player record as loaded on this visit.
    UserVO record;

    engine::Menu* menu = nullptr;
    engine::ImageButton* playItem = nullptr;   // classic battle
    engine::ImageButton* play2Item = nullptr;  // timed battle
    engine::ImageButton* setItem = nullptr;
    engine::ImageButton* exitItem = nullptr;
    engine::ImageButton* shareItem = nullptr;
};
