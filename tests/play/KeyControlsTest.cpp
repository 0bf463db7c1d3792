// Keyboard and game controller play through the runner's Control events, on the whole game: the
// touches they turn into steer, pause, press and leave exactly as a finger would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "battle/BattleLayer.h"
#include "cli/Driver.h"
#include "engine/Menu.h"
#include "engine/Random.h"
#include "engine/Runner.h"
#include "engine/Sprite.h"
#include "platform/headless/HeadlessHost.h"
#include "play/KeyControls.h"
#include "play/SceneProbe.h"

namespace {

using engine::Control;
using engine::HostEvent;

class KeyGame : public ::testing::Test {
protected:
    void SetUp() override {
        Driver::resetGameState();
        engine::gameRandom().seed(1);
        platform::headless::HeadlessConfig c;
        c.resources = ZORVANE_RESOURCES;
        host = std::make_unique<platform::headless::HeadlessHost>(c);
        ASSERT_TRUE(host->launch(app));
        keys.attach(host->runner());
        ASSERT_TRUE(runUntil("WelcomeLayer", 700));
    }

    engine::Stage& stage() { return host->stage(); }
    void hold(Control c, bool down) { host->runner().post(HostEvent::press(c, down)); }
    void press(Control c) {
        hold(c, true);
        hold(c, false);
        host->step(2);  // a tap lifts in the frame after
    }
    bool runUntil(const std::string& name, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (SceneProbe::isOnScreen(stage(), name)) return true;
            host->step();
        }
        return SceneProbe::isOnScreen(stage(), name);
    }
    bool selected(const std::string& image) {
        SceneProbe::Button b;
        return SceneProbe::findButton(stage(), image, b) && b.item->isSelected();
    }
    engine::Sprite* plane() {
        BattleLayer* b = SceneProbe::battle(stage());
        return b ? b->planeLayer->getPlayerPlane() : nullptr;
    }

    GameApp app;
    KeyControls keys;
    std::unique_ptr<platform::headless::HeadlessHost> host;
};

TEST_F(KeyGame, KeysSteerPauseAndLeaveABattle) {
    press(Control::Confirm);  // the menu's default button: the classic battle
    ASSERT_TRUE(runUntil("MainScene", 200));
    host->step(120);  // the plane's entry
    ASSERT_NE(plane(), nullptr);
    const engine::Vec2 start = plane()->getPosition();

    hold(Control::Right, true);
    host->step(5);
    EXPECT_FLOAT_EQ(plane()->getPosition().x, start.x + 5 * KeyControls::kSpeed);
    hold(Control::Up, true);  // diagonal: no faster than straight
    host->step(1);
    EXPECT_NEAR((plane()->getPosition() - start).x, 5 * KeyControls::kSpeed + KeyControls::kSpeed / std::sqrt(2.f),
                0.01);
    hold(Control::Up, false);
    // Held against the edge, the plane stops where a finger's drag stops it.
    host->step(60);
    const float edge = stage().getWinSize().width - plane()->getContentSize().width / 2;
    EXPECT_FLOAT_EQ(plane()->getPosition().x, edge);
    hold(Control::Right, false);
    host->step(1);
    const engine::Vec2 rest = plane()->getPosition();
    host->step(10);
    EXPECT_EQ(plane()->getPosition(), rest);

    // A stick inside its dead zone does nothing; pushed left, it drags at the same pace.
    host->runner().post(HostEvent::stickAt({-0.2f, 0.1f}));
    host->step(3);
    EXPECT_EQ(plane()->getPosition(), rest);
    host->runner().post(HostEvent::stickAt({-1.f, 0.f}));
    host->step(4);
    EXPECT_FLOAT_EQ(plane()->getPosition().x, rest.x - 4 * KeyControls::kSpeed);
    host->runner().post(HostEvent::stickAt({0.f, 0.f}));

    for (Control c : {Control::Pause, Control::Back, Control::Start}) {
        press(c);
        EXPECT_TRUE(stage().isPaused()) << int(c);
        const engine::Vec2 frozen = plane()->getPosition();
        hold(Control::Left, true);  // no steering while paused
        host->step(3);
        hold(Control::Left, false);
        EXPECT_EQ(plane()->getPosition(), frozen);
        press(c);
        EXPECT_FALSE(stage().isPaused()) << int(c);
    }

    ASSERT_TRUE(runUntil("GameoverLayer", 20000));
    press(Control::Back);
    EXPECT_TRUE(runUntil("WelcomeLayer", 200));
    host->step(40);  // past the transition
    // Only here has Back nothing to do: a browser's back leaves the page from the main menu.
    EXPECT_EQ(KeyControls::backAction(stage()), KeyControls::BackAction::None);
}

TEST_F(KeyGame, DirectionsMoveAFocusThatConfirmPresses) {
    hold(Control::Down, true);  // the first press shows the focus on the default button
    hold(Control::Down, false);
    host->step();
    EXPECT_TRUE(selected("fight1.png"));
    hold(Control::Down, true);
    hold(Control::Down, false);
    host->step();
    EXPECT_FALSE(selected("fight1.png"));
    EXPECT_TRUE(selected("fight2_1.png"));
    press(Control::Confirm);
    EXPECT_TRUE(runUntil("GameSpeed", 200));
}

// The focus walks the menu's buttons in a ring: Down from the last comes back to the first and Up
// from the first goes to the last, with the keys and with the stick alike (its up is up).
TEST_F(KeyGame, TheFocusWalksTheButtonsInARingWithKeysAndStick) {
    const size_t n = SceneProbe::buttons(stage()).size();
    ASSERT_GE(n, 3u);
    auto focused = [&] {
        for (const SceneProbe::Button& b : SceneProbe::buttons(stage()))
            if (b.item->isSelected()) return b.image;
        return std::string();
    };
    auto key = [&](Control c) {
        hold(c, true);
        hold(c, false);
        host->step();
    };
    auto stick = [&](float y) {
        host->runner().post(HostEvent::stickAt({0.f, y}));
        host->runner().post(HostEvent::stickAt({0.f, 0.f}));
        host->step();
    };
    struct Mover {
        const char* what;
        std::function<void()> down, up;
    } movers[] = {
        {"keys", [&] { key(Control::Down); }, [&] { key(Control::Up); }},
        {"stick", [&] { stick(-1.f); }, [&] { stick(1.f); }},
    };
    key(Control::Down);  // shows the focus on the default button, the first
    ASSERT_EQ(focused(), "fight1.png");
    std::vector<std::string> keysRing;
    for (const Mover& m : movers) {
        SCOPED_TRACE(m.what);
        std::vector<std::string> ring;
        for (size_t i = 0; i < n; ++i) {
            m.down();
            ring.push_back(focused());
        }
        EXPECT_EQ(ring.back(), "fight1.png") << "Down from the last button";
        EXPECT_EQ(std::set<std::string>(ring.begin(), ring.end()).size(), n) << "every button once";
        m.up();
        EXPECT_EQ(focused(), ring[n - 2]) << "Up from the first button";
        m.down();
        ASSERT_EQ(focused(), "fight1.png");
        if (keysRing.empty()) keysRing = ring;
        EXPECT_EQ(ring, keysRing) << "the same order as the keys";
    }
}

TEST_F(KeyGame, BackClosesTheSettingsPanelAndAPointerDropsTheFocus) {
    SceneProbe::Button gear;
    ASSERT_TRUE(SceneProbe::findButton(stage(), "set1.png", gear));
    host->tap(gear.centre());
    ASSERT_TRUE(runUntil("setLayer", 30));
    press(Control::Back);
    host->step(40);
    EXPECT_FALSE(SceneProbe::isOnScreen(stage(), "setLayer"));

    // A focus held on a button lets go before the mouse presses, so the mouse's tap is not lost.
    hold(Control::Right, true);
    hold(Control::Right, false);
    host->step();
    ASSERT_TRUE(selected("fight1.png"));
    host->runner().post(HostEvent::press(Control::Pointer, true));
    host->step();
    EXPECT_FALSE(selected("fight1.png"));
    SceneProbe::Button timed;
    ASSERT_TRUE(SceneProbe::findButton(stage(), "fight2_1.png", timed));
    host->tap(timed.centre());
    EXPECT_TRUE(runUntil("GameSpeed", 200));
}

}  // namespace

// WATCH, RETRY and the best battles, by keys alone: the focus reaches the new buttons, Confirm
// presses them, switches a replay's speed, and Back leaves a replay and the list.
TEST_F(KeyGame, KeysWatchRetryAndOpenTheBestBattles) {
    auto focusOn = [&](const std::string& image) {
        for (int i = 0; i < 12 && !selected(image); ++i) {
            hold(Control::Down, true);
            hold(Control::Down, false);
            host->step();
        }
        return selected(image);
    };
    press(Control::Confirm);
    ASSERT_TRUE(runUntil("GameoverLayer", 20000));
    host->step(30);  // the panel grows in
    ASSERT_TRUE(focusOn("btnwatch1.png"));
    press(Control::Confirm);
    ASSERT_TRUE(runUntil("WatchLayer", 10));
    EXPECT_EQ(stage().getTicksPerFrame(), 1);
    press(Control::Confirm);  // a tap on the replay: twice as fast
    EXPECT_EQ(stage().getTicksPerFrame(), 2);
    // Steering keys move nothing in a replay.
    BattleLayer* replayed = SceneProbe::battle(stage());
    ASSERT_TRUE(replayed && replayed->isReplay());
    press(Control::Back);
    ASSERT_TRUE(runUntil("GameoverLayer", 10));
    EXPECT_FALSE(SceneProbe::isOnScreen(stage(), "WatchLayer")) << "Back leaves a replay over the results panel";
    EXPECT_EQ(stage().getTicksPerFrame(), 1);

    ASSERT_TRUE(focusOn("btnretry1.png"));
    press(Control::Confirm);
    ASSERT_TRUE(runUntil("MainScene", 60));
    EXPECT_FALSE(SceneProbe::isOnScreen(stage(), "GameoverLayer"));
    ASSERT_TRUE(runUntil("GameoverLayer", 20000));
    host->step(30);
    press(Control::Back);
    ASSERT_TRUE(runUntil("WelcomeLayer", 200));

    ASSERT_TRUE(focusOn("btnbest1.png"));
    press(Control::Confirm);
    ASSERT_TRUE(runUntil("BattleHistoryLayer", 100));
    ASSERT_TRUE(focusOn("historyrow1.png"));
    press(Control::Confirm);
    ASSERT_TRUE(runUntil("WatchLayer", 10));
    press(Control::Back);
    ASSERT_TRUE(runUntil("BattleHistoryLayer", 10));
    press(Control::Back);
    EXPECT_TRUE(runUntil("WelcomeLayer", 200));
    host->step(40);  // past the transition
    // Only here has Back nothing to do: a browser's back leaves the page from the main menu.
    EXPECT_EQ(KeyControls::backAction(stage()), KeyControls::BackAction::None);
}
