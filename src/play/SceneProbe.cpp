/*
 * Answers questions about the screen by walking the running scene's node tree and testing the
 * class of its nodes with dynamic_cast. Nothing is cached, so an answer holds for the moment of
 * the call, and the node pointers handed out belong to the tree. Scene lookups go through
 * steadyScene(), which gives null during a transition; the tree walks and first-child lookups then
 * come back empty. The grip helpers at the end are plain geometry and look at no scene.
 */
#include "play/SceneProbe.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/BattleHistoryLayer.h"
#include "app/WelcomeLayer.h"
#include "app/logo.h"
#include "app/setLayer.h"
#include "battle/BattleLayer.h"
#include "battle/GameSpeed.h"
#include "battle/MainScene.h"
#include "battle/WatchLayer.h"
#include "battlefield/PlaneLayer.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Stage.h"
#include "engine/Transition.h"
#include "overlays/GameoverLayer.h"

namespace {

// Pre-order walk in child order (which is draw order); fn returns false to skip the subtree.
void walk(engine::Node* node, const std::function<bool(engine::Node*)>& fn) {
    // A null root ends the walk before fn is called, so callers can pass steadyScene() unchecked.
    if (!node || !fn(node)) return;
    for (const auto& child : node->getChildren()) walk(child.get(), fn);
}

// The classes that count as overlays. buttons() relies on this too: for an overlay class not named
// here, the buttons beneath it would still be listed as reachable.
const char* overlayName(engine::Node* n) {
    if (dynamic_cast<GameoverLayer*>(n)) return "GameoverLayer";
    if (dynamic_cast<setLayer*>(n)) return "setLayer";
    if (dynamic_cast<WatchLayer*>(n)) return "WatchLayer";
    return nullptr;
}

engine::Node* steadyScene(const engine::Stage& stage) {
    engine::Scene* s = stage.getRunningScene();
    if (!s || dynamic_cast<engine::TransitionScene*>(s)) return nullptr;
    return s;
}

engine::Node* firstChild(const engine::Stage& stage) {
    engine::Node* s = steadyScene(stage);
    if (!s || s->getChildren().empty()) return nullptr;
    return s->getChildren().front().get();
}

// The first match in tree order wins, hidden or not. After it the callback refuses every further
// node, so the remaining siblings are touched but not descended into.
template <class T>
T* findInTree(const engine::Stage& stage) {
    T* found = nullptr;
    walk(steadyScene(stage), [&](engine::Node* n) {
        if (!found) found = dynamic_cast<T*>(n);
        return !found;
    });
    return found;
}

// All four corners are mapped because a rotation can change which of them is lowest or leftmost.
// The result is the upright box around them: a 10 by 20 rect turned by 90 degrees gives one 20 by
// 10.
engine::Rect worldRect(const engine::Node* parent, const engine::Rect& r) {
    engine::Affine t = parent ? parent->getNodeToWorldTransform() : engine::Affine::identity();
    engine::Vec2 c[4] = {t.apply({r.getMinX(), r.getMinY()}), t.apply({r.getMaxX(), r.getMinY()}),
                         t.apply({r.getMaxX(), r.getMaxY()}), t.apply({r.getMinX(), r.getMaxY()})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

bool SceneProbe::isShown(const engine::Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

// The transition is tested before the child, since firstChild() is null during one and the name
// would fall through to "Scene". An empty scene does end there, as a dynamic_cast of null is null.
std::string SceneProbe::sceneName(const engine::Stage& stage) {
    engine::Scene* s = stage.getRunningScene();
    if (!s) return "none";
    if (dynamic_cast<engine::TransitionScene*>(s)) return "transition";
    engine::Node* c = firstChild(stage);
    if (dynamic_cast<logo*>(c)) return "logo";
    if (dynamic_cast<WelcomeLayer*>(c)) return "WelcomeLayer";
    if (dynamic_cast<MainScene*>(c)) return "MainScene";
    if (dynamic_cast<GameSpeed*>(c)) return "GameSpeed";
    if (dynamic_cast<BattleHistoryLayer*>(c)) return "BattleHistoryLayer";
    return "Scene";
}

std::vector<std::string> SceneProbe::overlays(const engine::Stage& stage) {
    std::vector<std::string> out;
    walk(steadyScene(stage), [&](engine::Node* n) {
        if (const char* name = overlayName(n)) out.emplace_back(name);
        return true;
    });
    return out;
}

bool SceneProbe::isOnScreen(const engine::Stage& stage, const std::string& name) {
    if (sceneName(stage) == name) return true;
    auto o = overlays(stage);
    return std::find(o.begin(), o.end(), name) != o.end();
}

std::vector<SceneProbe::Button> SceneProbe::buttons(const engine::Stage& stage) {
    engine::Node* root = steadyScene(stage);
    // With an overlay open only its own buttons can be reached.
    walk(root, [&](engine::Node* n) {
        // The walk got its own copy of the pointer, so changing root here does not disturb it. A
        // later overlay replaces an earlier one, and later in tree order means drawn above.
        if (overlayName(n)) root = n;
        return true;
    });
    std::vector<Button> out;
    walk(root, [&](engine::Node* n) {
        if (!n->isVisible()) return false;
        auto* menu = dynamic_cast<engine::Menu*>(n);
        if (!menu) return true;
        // isShown() climbs beyond root: when root is an overlay, this walk has not looked at the
        // visibility of the nodes above it.
        if (!menu->isEnabled() || !menu->isRunning() || !isShown(menu)) return false;
        for (engine::MenuItem* item : menu->getItems()) {
            if (!item->isVisible() || !item->isEnabled()) continue;
            Button b;
            b.image = item->getNormalImageName();
            b.rect = worldRect(menu, item->rect());
            b.touch = worldRect(menu, menu->touchArea(item));
            b.item = item;
            out.push_back(b);
        }
        return false;
    });
    return out;
}

// Thanks to the short circuit nth counts down on image matches alone: with nth 2 the first match
// leaves 1 and the second reaches 0. On failure `out` is left as it was.
bool SceneProbe::findButton(const engine::Stage& stage, const std::string& image, Button& out, int nth) {
    for (const auto& b : buttons(stage)) {
        if (b.image == image && --nth == 0) {
            out = b;
            return true;
        }
    }
    return false;
}

engine::Node* SceneProbe::layer(const engine::Stage& stage) { return firstChild(stage); }

BattleLayer* SceneProbe::battle(const engine::Stage& stage) { return dynamic_cast<BattleLayer*>(firstChild(stage)); }

GameoverLayer* SceneProbe::results(const engine::Stage& stage) { return findInTree<GameoverLayer>(stage); }

// A paused battle is still returned, so a caller can resume it.
BattleLayer* SceneProbe::battleInPlay(const engine::Stage& stage) {
    BattleLayer* b = results(stage) ? nullptr : battle(stage);
    return b && !b->isReplay() ? b : nullptr;
}

setLayer* SceneProbe::settings(const engine::Stage& stage) { return findInTree<setLayer>(stage); }

engine::Vec2 SceneProbe::planeGrip(const engine::Node& plane) {
    return plane.getPosition() + engine::Vec2(0, plane.getContentSize().height / 4);
}

// The tolerance is a square, 6 points on each axis: an offset of (6, 6) still holds, (7, 0) does
// not.
bool SceneProbe::stillHolds(const engine::Vec2& finger, const engine::Vec2& grip) {
    return std::fabs(finger.x - grip.x) <= 6 && std::fabs(finger.y - grip.y) <= 6;
}

SceneProbe::BattleCues SceneProbe::battleCues(const engine::Stage& stage) {
    BattleCues cues;
    if (!battle(stage)) return cues;
    cues.running = !results(stage) && !stage.isPaused();
    return cues;
}
