#pragma once
// Reads what is on screen from the running scene's objects: which scene runs, which overlays are
// open, which menu buttons a finger can reach, and the battle layer. Shared by the snapshot writer,
// the script's tap-button and the autopilot, so they all see the same thing.
#include <string>
#include <vector>

#include "engine/Types.h"

namespace engine {
class MenuItem;
class Node;
class Stage;
}  // namespace engine

class BattleLayer;
class GameoverLayer;
class setLayer;

class SceneProbe {
public:
    struct Button {
        std::string image;   // normal face: image file or atlas frame
        engine::Rect rect;   // its picture, in design points (world space)
        engine::Rect touch;  // the area that takes its taps, in design points
        engine::MenuItem* item = nullptr;
        engine::Vec2 centre() const { return {rect.getMidX(), rect.getMidY()}; }
    };

    // "transition" while a transition runs, else the class of the running scene's first child
    // (logo, WelcomeLayer, MainScene, GameSpeed), "Scene" for anything else, "none" before any.
    static std::string sceneName(const engine::Stage& stage);
    // Class names of the overlays in the running scene, in tree order.
    static std::vector<std::string> overlays(const engine::Stage& stage);
    // True when `name` (a scene or an overlay) is on screen now.
    static bool isOnScreen(const engine::Stage& stage, const std::string& name);
    // The visible, enabled buttons a tap can reach: none during a transition; with an overlay open,
    // only the buttons of the topmost overlay (it swallows every other touch).
    static std::vector<Button> buttons(const engine::Stage& stage);
    // The nth (1-based) reachable button whose normal face is `image`; false when there is none.
    static bool findButton(const engine::Stage& stage, const std::string& image, Button& out, int nth = 1);

    // The running scene's first child (the splash, the menu or the battle layer), or null.
    static engine::Node* layer(const engine::Stage& stage);
    // The running battle layer (MainScene or GameSpeed), or null.
    static BattleLayer* battle(const engine::Stage& stage);
    static GameoverLayer* results(const engine::Stage& stage);
    // The running battle in a player's hands: not over (its results are not up), not a replay.
    static BattleLayer* battleInPlay(const engine::Stage& stage);
    static setLayer* settings(const engine::Stage& stage);

    // What a host echoes of a battle in the player's hands (a screen kept awake); no battle reads
    // as not running. (The battle asks for its vibrations itself, through the host's Platform.)
    struct BattleCues {
        bool running = false;  // a battle on screen, not paused and not over
    };
    static BattleCues battleCues(const engine::Stage& stage);

    // Where a finger holds the plane to drag it: its upper half, clear of the bomb button in the
    // bottom-left corner.
    static engine::Vec2 planeGrip(const engine::Node& plane);
    // Whether a finger that dragged to `finger` still holds the plane at `grip`; when the plane was
    // held back at an edge it stays behind, and the finger must lift and press again.
    static bool stillHolds(const engine::Vec2& finger, const engine::Vec2& grip);

    // Whether the node and all its ancestors are visible.
    static bool isShown(const engine::Node* node);
};
