// Touch delivery order, claiming and swallowing, and menus inside listening layers.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/FrameCache.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Touch.h"
#include "support/EngineStage.h"

using namespace engine;

namespace {

// A layer whose listener records what it sees as "name:phase".
class Listening : public Layer {
public:
    // The handlers copy the `log` pointer, the name and `claims`, so the vector must outlive any
    // touch sent to the layer. `claims` is what the began handler returns, which decides whether
    // moved and ended are recorded later. No cancel handler is set, so a cancelled touch leaves no
    // line.
    static Ref<Listening> make(std::vector<std::string>* log, std::string name, bool claims, bool swallows) {
        auto l = engine::create<Listening>();
        auto listener = TouchListener::create();
        listener->setSwallowTouches(swallows);
        listener->onTouchBegan = [=](Touch*) {
            log->push_back(name + ":began");
            return claims;
        };
        listener->onTouchMoved = [=](Touch*) { log->push_back(name + ":moved"); };
        listener->onTouchEnded = [=](Touch*) { log->push_back(name + ":ended"); };
        l->addTouchListener(listener);
        return l;
    }
};

// A plain button: a rectangle with a call-back.
class Button : public MenuItem {
public:
    // The zero anchor makes the position the lower-left corner, so `r` is exactly the button's
    // rectangle in its parent's coordinates. With no call-back given, an empty one is set.
    static Ref<Button> make(const Rect& r, Callback cb = {}) {
        auto b = engine::create<Button>();
        b->setAnchorPoint({0, 0});
        b->setPosition(r.origin);
        b->setContentSize(r.size);
        b->setCallback(std::move(cb));
        return b;
    }
};

class EngineTouch : public ::testing::Test {
protected:
    // Must stay declared before `scene`, whose initialiser calls `env.runScene()`; members are
    // built in declaration order.
    enginetest::EngineStage env;
    Scene* scene = env.runScene();
    std::vector<std::string> seen;
    using Lines = std::vector<std::string>;

    // These three helpers send touch id 0, so down, move and up in a row form one touch, and a
    // second down without an up between them reuses an id still in use.
    void down(Vec2 p) { env.stage().dispatchTouch(TouchPhase::Began, 0, p); }
    void move(Vec2 p) { env.stage().dispatchTouch(TouchPhase::Moved, 0, p); }
    void up(Vec2 p) { env.stage().dispatchTouch(TouchPhase::Ended, 0, p); }
};

// Both layers would claim, and the later sibling is asked first. Because it swallows, the lower
// one gets no began, and having claimed nothing it gets no ended either.
TEST_F(EngineTouch, UpperSwallowingLayerHidesTheTouch) {
    scene->addChild(Listening::make(&seen, "lower", true, false));
    scene->addChild(Listening::make(&seen, "upper", true, true));
    down({10, 10});
    up({10, 10});
    EXPECT_EQ(seen, (Lines{"upper:began", "upper:ended"}));
}

// No layer swallows, so all three are asked: "top" first for its order of 5, then the other two
// from last added to first. "declines" returns false and drops out after began.
TEST_F(EngineTouch, ClaimedOnlyGetMovedAndEnded) {
    scene->addChild(Listening::make(&seen, "bottom", true, false));
    scene->addChild(Listening::make(&seen, "declines", false, false));
    scene->addChild(Listening::make(&seen, "top", true, false), 5);
    down({1, 1});
    move({2, 2});
    up({3, 3});
    EXPECT_EQ(seen, (Lines{"top:began", "declines:began", "bottom:began", "top:moved", "bottom:moved", "top:ended",
                           "bottom:ended"}));
    seen.clear();
    move({4, 4});  // the touch is over: nothing
    up({4, 4});
    EXPECT_TRUE(seen.empty());
}

// Draw order here is sibling (-5), below (-1), parent, above1, above2, and the expected lines are
// that list backwards. The listeners neither claim nor swallow, so one down reaches all five.
TEST_F(EngineTouch, OrderIsReverseDrawOrderWithNegativeChildrenBelowTheirParent) {
    auto parent = Listening::make(&seen, "parent", false, false);
    parent->addChild(Listening::make(&seen, "below", false, false), -1);
    parent->addChild(Listening::make(&seen, "above1", false, false), 0);
    parent->addChild(Listening::make(&seen, "above2", false, false), 0);
    scene->addChild(parent);
    scene->addChild(Listening::make(&seen, "sibling", false, false), -5);
    down({1, 1});
    EXPECT_EQ(seen, (Lines{"above2:began", "above1:began", "parent:began", "below:began", "sibling:began"}));
}

TEST_F(EngineTouch, ListenersOfNodesOffStageOrRemovedMeanwhileAreSkipped) {
    auto top = Listening::make(&seen, "top", false, false);
    auto victim = Listening::make(&seen, "victim", true, false);
    // A raw pointer, so that the handler does not itself keep the victim alive. It is cleared
    // after the removal because the second down below runs the handler again.
    Layer* victimRaw = victim.get();
    auto remover = TouchListener::create();
    remover->onTouchBegan = [&](Touch*) {
        if (victimRaw) victimRaw->removeFromParent();
        victimRaw = nullptr;
        return false;
    };
    // A second listener on the same layer: "top" is asked before "victim", so the victim leaves
    // the stage during the dispatch, before its own turn. It would have claimed, so any victim
    // line would show that it was still called.
    top->addTouchListener(remover);
    scene->addChild(victim);
    scene->addChild(top);
    // Drops the test's own reference, so the test does not keep the layer alive once the handler
    // has removed it.
    victim.reset();
    down({1, 1});
    up({1, 1});
    EXPECT_EQ(seen, (Lines{"top:began"}));

    // Claims and swallows but is not added to the scene. If it were asked, "off:began" would show
    // up in the log.
    auto offStage = Listening::make(&seen, "off", true, true);
    seen.clear();
    down({1, 1});
    EXPECT_EQ(seen, (Lines{"top:began"}));
}

TEST_F(EngineTouch, HandlerMayRemoveItsOwnLayerAndFinish) {
    struct Panel : Layer {
        int touches = 0;
    };
    auto panel = engine::create<Panel>();
    // The handler captures this raw pointer and not the Ref: the layer holds the listener, so a
    // Ref inside the listener's handler would make a cycle and the panel would not be freed.
    Panel* raw = panel.get();
    auto l = TouchListener::create();
    l->onTouchBegan = [raw](Touch*) {
        raw->removeFromParent();
        ++raw->touches;  // the layer lives until the handler returns
        return true;
    };
    panel->addTouchListener(l);
    scene->addChild(panel);
    // With the test's reference gone, the removal inside the handler takes the panel out of its
    // parent's hold, so the increment after it depends on the dispatch keeping the layer alive.
    panel.reset();
    down({1, 1});
    // The touch was claimed by a layer that has since left the stage; its release must still pass
    // without trouble.
    up({1, 1});
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(EngineTouch, MenuInsideAListeningLayerTakesItsTapsFirst) {
    int pressed = 0;
    // Claims and swallows, so the empty log after the first tap can only mean that the menu, drawn
    // above its parent, was asked first and kept the touch.
    auto layer = Listening::make(&seen, "layer", true, true);
    auto menu = Menu::create({Button::make(Rect(100, 100, 80, 40), [&](Object*) { ++pressed; })});
    layer->addChild(menu);
    scene->addChild(layer);

    // The centre of the button, which covers 100..180 by 100..140.
    env.tap({140, 120});
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(seen.empty());
    env.tap({300, 300});  // outside every button: the menu lets it through
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(seen, (Lines{"layer:began", "layer:ended"}));
}

TEST_F(EngineTouch, MenuSelectsOnDownAndActivatesOnReleaseOverTheButton) {
    std::vector<Object*> senders;
    auto a = Button::make(Rect(0, 0, 50, 50), [&](Object* s) { senders.push_back(s); });
    auto b = Button::make(Rect(100, 0, 50, 50), [&](Object* s) { senders.push_back(s); });
    auto menu = Menu::create({a, b});
    scene->addChild(menu);

    down({50, 50});  // the top-right corner counts as inside
    EXPECT_TRUE(a->isSelected());
    // Clear of both buttons even with their areas grown to 66 points: 8 more on each side makes
    // them end at 58 and begin at 92.
    move({75, 25});  // between the buttons
    EXPECT_FALSE(a->isSelected());
    move({100, 0});
    EXPECT_TRUE(b->isSelected());
    // The press began on `a`, but the button under the release is the one activated, so the only
    // sender is `b`.
    up({100, 0});
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(senders, std::vector<Object*>{b.get()});

    down({25, 25});
    move({300, 300});
    up({300, 300});  // released off every button: nothing
    EXPECT_EQ(senders.size(), 1u);
}

// A second down on an id still claimed (a lost release) cancels the old touch: the menu that was
// tracking it takes the next tap instead of refusing taps for good.
TEST_F(EngineTouch, LostReleaseCancelsTheStaleTouch) {
    int presses = 0;
    auto a = Button::make(Rect(0, 0, 50, 50), [&](Object*) { ++presses; });
    scene->addChild(Menu::create({a}));
    down({25, 25});
    // No up came before this, so id 0 is still claimed. The first touch is cancelled without a
    // press and the menu claims the new one, which is why the single release below counts one
    // press and not two.
    down({25, 25});
    up({25, 25});
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(a->isSelected());
    down({25, 25});
    up({25, 25});
    EXPECT_EQ(presses, 2);
}

// Small buttons take taps over 66 points square where their neighbours leave room, and stop
// half-way to a neighbour that is nearer; no two areas overlap, and a tap at an area's edge counts.
TEST_F(EngineTouch, SmallButtonsTakeTapsOverAFingertipsAreaShortOfTheirNeighbours) {
    // A neighbour of zero width means none. A 48-point side grows by (66 - 48) / 2 = 9 each way,
    // so 100 becomes 91. With a neighbour at 160, the gap from 148 is 12 and the area stops
    // half-way at 154, giving 154 - 91 = 63. In the case above, the height would grow by 17 each
    // way: down to 83, but up only to 136, half of the 8-point gap, giving 53.
    struct Case {
        const char* what;
        Rect picture, neighbour;
        Rect area;  // of `picture`
    } cases[] = {
        {"alone", Rect(100, 100, 48, 48), Rect(), Rect(91, 91, 66, 66)},
        {"large already", Rect(100, 100, 300, 80), Rect(), Rect(100, 100, 300, 80)},
        {"wide, short", Rect(100, 100, 160, 56), Rect(), Rect(100, 95, 160, 66)},
        {"neighbour 12 to the right", Rect(100, 100, 48, 48), Rect(160, 100, 48, 48), Rect(91, 91, 63, 66)},
        {"neighbour 8 above", Rect(100, 100, 64, 32), Rect(100, 140, 64, 32), Rect(99, 83, 66, 53)},
        {"neighbour far off", Rect(100, 100, 48, 48), Rect(300, 300, 48, 48), Rect(91, 91, 66, 66)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int pressed = 0, other = 0;
        auto a = Button::make(c.picture, [&](Object*) { ++pressed; });
        std::vector<Ref<MenuItem>> items{a};
        // Stays null when the case has no neighbour, which skips the overlap check below.
        Ref<Button> b;
        if (c.neighbour.size.width > 0) items.push_back(b = Button::make(c.neighbour, [&](Object*) { ++other; }));
        auto menu = Menu::create(items);
        scene->addChild(menu);
        const Rect area = menu->touchArea(a.get());
        EXPECT_FLOAT_EQ(area.getMinX(), c.area.getMinX());
        EXPECT_FLOAT_EQ(area.getMinY(), c.area.getMinY());
        EXPECT_FLOAT_EQ(area.size.width, c.area.size.width);
        EXPECT_FLOAT_EQ(area.size.height, c.area.size.height);
        // The comparisons are strict, so areas that share an edge pass: with the neighbour 12 to
        // the right, one ends and the other begins at 154.
        if (b) {
            const Rect theirs = menu->touchArea(b.get());
            EXPECT_FALSE(std::max(area.getMinX(), theirs.getMinX()) < std::min(area.getMaxX(), theirs.getMaxX()) &&
                         std::max(area.getMinY(), theirs.getMinY()) < std::min(area.getMaxY(), theirs.getMaxY()));
        }
        // Just inside the area's lower-left corner, which for the small pictures lies outside the
        // picture itself: 91.5 against 100. The second tap, one point left of the area, must add
        // no press.
        env.tap({area.getMinX() + 0.5f, area.getMinY() + 0.5f});
        EXPECT_EQ(pressed, 1);
        EXPECT_EQ(other, 0);
        env.tap({area.getMinX() - 1, area.getMidY()});
        EXPECT_EQ(pressed, 1);
        // Takes this case's menu off the stage so that its buttons cannot catch the next case's
        // taps.
        scene->removeChild(menu, true);
    }
}

// Where a window unit is smaller than 2/3 of a point (a 280-pixel-wide cover screen), the area
// grows to 44 window units; on a 360-pixel phone and a desktop window it stays 66 points. The
// half-way rule still holds: MENU over SHARE on the results panel (37 points apart) each take
// their full 44 units, SETTINGS-like neighbours 12 points apart stop half-way.
TEST_F(EngineTouch, TouchAreasAreAFingertipInTheHostsOwnUnits) {
    // The wanted side is the larger of 66 points and 44 / unitsPerPoint. At 360 / 540 the two are
    // equal; at 280 / 540 the second is about 84.86. MENU then grows by 14.43 up and down, less
    // than half of its 37-point gap (18.5), so it gets the full height. The 48-point button grows
    // by 18.43 to the left but only 6 to the right, about 72.43 in all.
    struct Case {
        const char* what;
        float unitsPerPoint;
        Rect picture, neighbour;
        float width, height;  // of the picture's area, in points
    } cases[] = {
        {"unknown output", 0, Rect(100, 100, 48, 48), Rect(), 66, 66},
        {"desktop window", 1, Rect(100, 100, 48, 48), Rect(), 66, 66},
        {"360-pixel phone", 360.f / 540, Rect(100, 100, 48, 48), Rect(), 66, 66},
        {"280-pixel cover screen", 280.f / 540, Rect(100, 100, 48, 48), Rect(), 44 * 540.f / 280, 44 * 540.f / 280},
        {"cover screen, MENU over SHARE", 280.f / 540, Rect(100, 300, 160, 56), Rect(100, 207, 160, 56), 160,
         44 * 540.f / 280},
        {"cover screen, neighbour 12 to the right", 280.f / 540, Rect(100, 100, 48, 48), Rect(160, 100, 48, 48),
         48 + (44 * 540.f / 280 - 48) / 2 + 6, 44 * 540.f / 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the area is asked for, since the expected size depends on it; 0 stands for an
        // unknown scale and gives plain 66 points.
        env.stage().setWindowUnitsPerPoint(c.unitsPerPoint);
        auto a = Button::make(c.picture, [](Object*) {});
        std::vector<Ref<MenuItem>> items{a};
        if (c.neighbour.size.width > 0) items.push_back(Button::make(c.neighbour, [](Object*) {}));
        auto menu = Menu::create(items);
        scene->addChild(menu);
        const Rect area = menu->touchArea(a.get());
        EXPECT_NEAR(area.size.width, c.width, 1e-3);
        EXPECT_NEAR(area.size.height, c.height, 1e-3);
        scene->removeChild(menu, true);
    }
    env.stage().setWindowUnitsPerPoint(0);
}

TEST_F(EngineTouch, MenuPositionAndScaleAreHonoured) {
    int pressed = 0;
    auto menu = Menu::create({Button::make(Rect(0, 0, 10, 10), [&](Object*) { ++pressed; })});
    auto holder = Node::create();
    holder->setAnchorPoint({0, 0});
    holder->setPosition(200, 300);
    holder->setScale(2);
    holder->addChild(menu);
    scene->addChild(holder);
    // The button's place if the holder's position and scale were ignored. With them it covers
    // 200..220 by 300..320, so the next tap, (219, 319), is (9.5, 9.5) in the button's own units.
    env.tap({5, 5});
    EXPECT_EQ(pressed, 0);
    env.tap({219, 319});
    EXPECT_EQ(pressed, 1);
}

TEST_F(EngineTouch, HiddenOrDisabledMenusAndItemsClaimNothing) {
    int pressed = 0;
    auto item = Button::make(Rect(0, 0, 100, 100), [&](Object*) { ++pressed; });
    auto menu = Menu::create({item});
    auto layer = Layer::create();
    layer->addChild(menu);
    // Lies below the menu and records whatever the menu lets through, so each case shows both that
    // the button stayed unpressed and that the touch was not claimed on the way down.
    scene->addChild(Listening::make(&seen, "under", true, true));
    scene->addChild(layer);
    struct Case {
        const char* what;
        // `set(true)` puts the hindrance in place and `set(false)` lifts it, hence the negations
        // in the lambdas. Each case lifts its own, so the next is tested alone.
        std::function<void(bool)> set;
    } cases[] = {{"menu hidden", [&](bool on) { menu->setVisible(!on); }},
                 {"parent hidden", [&](bool on) { layer->setVisible(!on); }},
                 {"menu disabled", [&](bool on) { menu->setEnabled(!on); }},
                 {"item disabled", [&](bool on) { item->setEnabled(!on); }},
                 {"item hidden", [&](bool on) { item->setVisible(!on); }}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        c.set(true);
        env.tap({50, 50});
        EXPECT_EQ(pressed, 0);
        EXPECT_EQ(seen, (Lines{"under:began", "under:ended"}));
        c.set(false);
    }
    // With every hindrance lifted the same tap presses, which shows that the zeros above came from
    // the hindrances and not from a button that never worked.
    env.tap({50, 50});
    EXPECT_EQ(pressed, 1);
}

TEST_F(EngineTouch, CallBackRemovingItsMenuOrReplacingTheScene) {
    bool menuGone = false;
    struct Watched : Menu {
        bool* flag = nullptr;
        ~Watched() override {
            if (flag) *flag = true;
        }
    };
    auto menu = engine::create<Watched>(std::vector<Ref<MenuItem>>{Button::make(Rect(0, 0, 100, 100), [&](Object* s) {
        // The sender is the button and its parent is the menu now handling the touch, so the menu
        // loses its place in the scene in the middle of its own call-back, and then the scene is
        // replaced too.
        static_cast<Node*>(s)->getParent()->removeFromParent();
        env.stage().replaceScene(Scene::create());
    })});
    menu->flag = &menuGone;
    scene->addChild(menu);
    // Leaves the test without a reference, so the flag set by the destructor shows whether the
    // removed menu is really freed by the time the tap is over.
    menu.reset();
    Scene* old = scene;
    env.tap({10, 10});
    EXPECT_TRUE(menuGone);
    // The running scene is compared only after a step. `old` serves just as an address here and is
    // not dereferenced.
    env.step();
    EXPECT_NE(env.stage().getRunningScene(), old);
}

TEST_F(EngineTouch, ToggleButtonSwitchesThenCallsBack) {
    auto on = Button::make(Rect(0, 0, 60, 30));
    auto off = Button::make(Rect(0, 0, 80, 40));
    std::vector<size_t> indices;
    // Captured by reference and filled in after `create` returns, because the call-back needs the
    // toggle that is still being made. It must be set before the first tap.
    ToggleButton* toggleRaw = nullptr;
    auto toggle = ToggleButton::create({on, off}, [&](Object* s) {
        EXPECT_EQ(s, toggleRaw);
        indices.push_back(toggleRaw->getSelectedIndex());
    });
    toggleRaw = toggle.get();
    toggle->setAnchorPoint({0, 0});
    toggle->setPosition(10, 10);
    // The toggle takes the size of its selected face, at first `on` with index 0.
    EXPECT_EQ(toggle->getContentSize(), Size(60, 30));
    scene->addChild(Menu::create({toggle}));

    // Index 1 is already in place when the call-back reads it, so the switch comes before the
    // call.
    env.tap({20, 20});
    EXPECT_EQ(indices, std::vector<size_t>{1});
    EXPECT_EQ(toggle->getSelectedItem(), off.get());
    EXPECT_TRUE(off->isVisible());
    EXPECT_FALSE(on->isVisible());
    EXPECT_EQ(toggle->getContentSize(), Size(80, 40));
    // The toggle now covers 10..90 by 10..50. With the first face it ended at x = 70, or 73 with
    // the touch area grown to 66, so this tap lands only if the area follows the new size.
    env.tap({85, 45});  // inside the larger face only
    EXPECT_EQ(indices, (std::vector<size_t>{1, 0}));
    toggle->setSelectedIndex(1);
    EXPECT_EQ(indices.size(), 2u);  // setting the index does not call back
}

TEST_F(EngineTouch, ImageButtonShowsThePressedFaceWhileHeld) {
    // Four bytes a pixel, all 255. Both faces share this texture, since the test looks at which
    // sprite is visible and not at what it shows.
    auto tex = Texture::createWithPixels(60, 20, std::vector<uint8_t>(60 * 20 * 4, 255), "button-test");
    auto normal = Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(tex, "normal"));
    auto pressedFace = Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(tex, "pressed"));
    int pressed = 0;
    auto button = ImageButton::create(normal, pressedFace, [&](Object*) { ++pressed; });
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getContentSize(), Size(60, 20));
    button->setPosition(100, 100);  // centre: covers 70..130 x 90..110
    scene->addChild(Menu::create({button}));
    // One point inside the lower-left corner, so the press also checks that the button is centred
    // on its position.
    down({71, 91});
    EXPECT_TRUE(pressedFace->isVisible());
    EXPECT_FALSE(normal->isVisible());
    up({71, 91});
    EXPECT_FALSE(pressedFace->isVisible());
    EXPECT_TRUE(normal->isVisible());
    EXPECT_EQ(pressed, 1);
}

TEST_F(EngineTouch, PausedStageStillTakesTouches) {
    auto listening = Listening::make(&seen, "l", true, true);
    scene->addChild(listening);
    // Touches are dispatched directly to the stage, and pausing it must not hold them back;
    // otherwise nothing on a paused screen could be tapped.
    env.stage().pause();
    env.tap({1, 1});
    EXPECT_EQ(seen, (Lines{"l:began", "l:ended"}));
}

}  // namespace
