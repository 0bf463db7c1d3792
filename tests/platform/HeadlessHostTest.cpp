// The headless host: stage installation, window size from the frame size, its own data directory,
// views from the configured frame, and PNG screenshots of the drawn scene.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Texture.h"
#include "platform/MediaFixtures.h"
#include "platform/headless/HeadlessHost.h"

using namespace engine;
using platform::headless::HeadlessConfig;
using platform::headless::HeadlessHost;

namespace {

HeadlessConfig config(const std::string& resources, int w = 540, int h = 960) {
    HeadlessConfig c;
    c.resources = resources;
    c.frameWidth = w;
    c.frameHeight = h;
    c.realText = false;
    return c;
}

TEST(HeadlessHostTest, InstallsStageAndOwnsATemporaryDataDir) {
    media_test::TempDir res;
    std::string dir;
    {
        HeadlessHost host(config(res.path(), 1080, 2340));
        EXPECT_EQ(Stage::current(), &host.stage());
        EXPECT_EQ(host.stage().getWinSize(), Size(540, 1170));
        dir = host.dataDir();
        ASSERT_FALSE(dir.empty());
        EXPECT_TRUE(std::filesystem::is_directory(dir));
        media_test::writeFile(dir + "/inside/file.txt", "x");
        auto view = host.createView("Zorvane");
        ASSERT_TRUE(view);
        EXPECT_EQ(view->getName(), "Zorvane");
        EXPECT_EQ(view->getFrameSize(), Size(1080, 2340));
        EXPECT_EQ(host.stage().getView(), nullptr);  // the application's launch sets it
    }
    EXPECT_EQ(Stage::current(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir));

    // A given directory is used and kept.
    media_test::TempDir given;
    {
        HeadlessConfig c = config(res.path());
        c.dataDir = given.path();
        HeadlessHost host(c);
        EXPECT_EQ(host.dataDir(), given.path());
    }
    EXPECT_TRUE(std::filesystem::is_directory(given.path()));
}

TEST(HeadlessHostTest, StepsTheStageInFixedFrames) {
    media_test::TempDir res;
    HeadlessHost host(config(res.path()));
    host.stage().runWithScene(Scene::create());
    host.step(3);
    host.tap(Vec2(10, 10));
    EXPECT_EQ(host.stage().getFrameCount(), 4u);
    EXPECT_NEAR(host.stage().getTotalTime(), 4 * engine::kFrameStep, 1e-9);
}

// Nothing is played headless, but a missing sound is reported once by name, as on a device; the
// call is still recorded with its parameters.
TEST(HeadlessHostTest, MissingSoundIsLoggedOnceAndStillRecorded) {
    media_test::TempDir res;
    media_test::writeFile(res.path() + "/sound/here.mp3", "x");
    HeadlessHost host(config(res.path()));
    const size_t before = Log::all().size();
    auto& audio = host.audio();
    audio.preloadEffect("sound/gone.mp3");
    audio.playEffect("sound/gone.mp3", false, 1.0f, 0.0f, 1.0f);
    audio.playEffect("sound/here.mp3", true, 1.0f, 0.25f, 0.5f);
    audio.playBackgroundMusic("sound/tune.mp3", true);
    std::vector<std::string> lines(Log::all().begin() + long(before), Log::all().end());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("'sound/gone.mp3'"), std::string::npos);
    EXPECT_NE(lines[1].find("'sound/tune.mp3'"), std::string::npos);
    ASSERT_EQ(audio.played().size(), 2u);
    EXPECT_EQ(audio.played()[1].pan, 0.25f);
    EXPECT_EQ(audio.played()[1].gain, 0.5f);
}

TEST(HeadlessHostTest, ScreenshotShowsTheSceneAtDesignSize) {
    media_test::TempDir res;
    HeadlessHost host(config(res.path(), 1080, 1920));  // twice the design size: the shot is still 540x960
    ASSERT_TRUE(media_test::writePng(res.file("green.png"), 20, 20, media_test::solid(20, 20, 0, 255, 0)));
    auto scene = Scene::create();
    scene->addChild(ColorLayer::create(Color4B(255, 0, 0, 255)));
    auto sprite = Sprite::create("green.png");
    sprite->setPosition(100, 100);
    scene->addChild(sprite);
    auto faded = Sprite::create("green.png");
    faded->setPosition(300, 700);
    faded->setOpacity(0);  // fully transparent: the red stays
    scene->addChild(faded);
    host.stage().runWithScene(scene);
    host.step(1);

    std::string shot = res.file("shot.png");
    ASSERT_TRUE(host.screenshot(shot));
    Ref<Texture> png = media_test::readPng(shot);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->getWidth(), 540);
    EXPECT_EQ(png->getHeight(), 960);
    auto rgb = [&](int x, int yUp) {
        const uint8_t* p = media_test::pixelAt(*png, x, 960 - 1 - yUp);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(rgb(10, 10), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(500, 900), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(100, 100), (std::vector<int>{0, 255, 0}));  // the sprite's centre, y up
    EXPECT_EQ(rgb(93, 107), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(rgb(115, 100), (std::vector<int>{255, 0, 0}));  // just right of it
    EXPECT_EQ(rgb(300, 700), (std::vector<int>{255, 0, 0}));

    EXPECT_FALSE(host.screenshot(res.file("no/such/dir/shot.png")));
}

// One host's pictures share a renderer: each shows its own frame only, none of the one before, and a
// picture loaded anew under an old name is drawn with its new pixels.
TEST(HeadlessHostTest, EachScreenshotShowsOnlyItsOwnFrame) {
    media_test::TempDir res;
    HeadlessHost host(config(res.path()));
    ASSERT_TRUE(media_test::writePng(res.file("pic.png"), 20, 20, media_test::solid(20, 20, 0, 255, 0)));
    auto first = Scene::create();
    first->addChild(ColorLayer::create(Color4B(255, 0, 0, 255)));
    auto sprite = Sprite::create("pic.png");
    sprite->setPosition(100, 100);
    first->addChild(sprite);
    host.stage().runWithScene(first);
    host.step(1);
    const std::string shot = res.file("shot.png");
    ASSERT_TRUE(host.screenshot(shot));

    ASSERT_TRUE(media_test::writePng(res.file("pic.png"), 20, 20, media_test::solid(20, 20, 0, 0, 255)));
    sprite = nullptr;
    host.stage().replaceScene(Scene::create());
    host.step(1);
    first = nullptr;
    host.stage().getTextureCache().removeAll();
    auto second = Scene::create();
    auto again = Sprite::create("pic.png");
    again->setPosition(100, 100);
    second->addChild(again);
    host.stage().replaceScene(second);
    host.step(1);
    ASSERT_TRUE(host.screenshot(shot));
    Ref<Texture> png = media_test::readPng(shot);
    ASSERT_TRUE(png);
    auto rgb = [&](int x, int yUp) {
        const uint8_t* p = media_test::pixelAt(*png, x, 960 - 1 - yUp);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(rgb(100, 100), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(rgb(10, 10), (std::vector<int>{0, 0, 0}));  // cleared: the red layer is gone
}

}  // namespace
