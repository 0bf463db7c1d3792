#pragma once
// A stage with the real atlas and a running scene, for the battlefield layers, plus fixture pictures
// of a given size where a case needs exact figures.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "battlefield/GameData.h"
#include "battlefield/PlaneLayer.h"
#include "engine/FrameCache.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Texture.h"
#include "platform/headless/HeadlessHost.h"

namespace battlefield_test {

class BattlefieldTest : public ::testing::Test {
protected:
    BattlefieldTest() : host(config()) {}

    static platform::headless::HeadlessConfig config() {
        platform::headless::HeadlessConfig c;
        c.resources = ZORVANE_RESOURCES;
        return c;
    }

    void SetUp() override {
        GameData* data = GameData::Inst();
        data->resetSpeed();
        data->gameMode = 0;
        data->effectOn = false;
        data->bgMusicOn = false;
        PlaneLayer::sharedPlane = nullptr;
        ASSERT_TRUE(stage().getFrameCache().addSpriteFramesWithFile("shoot.plist"));
        scene = engine::Scene::create();
        stage().runWithScene(scene);
    }

    engine::Stage& stage() { return host.stage(); }
    engine::Size win() { return stage().getWinSize(); }

    // Steps frame by frame until pred holds; returns the frames stepped (max + 1 when it never held).
    int stepUntil(const std::function<bool()>& pred, int max) {
        for (int i = 1; i <= max; ++i) {
            host.step(1);
            if (pred()) return i;
        }
        return max + 1;
    }

    static engine::Ref<engine::Texture> fixtureTexture(int w, int h, const std::string& key) {
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 200);
        return engine::Texture::createWithPixels(w, h, std::move(rgba), key);
    }

    static engine::Ref<engine::Sprite> fixtureSprite(int w, int h) {
        return engine::Sprite::createWithSpriteFrame(
            engine::SpriteFrame::createWithTexture(fixtureTexture(w, h, "fixture")));
    }

    // Replaces an atlas frame by a plain picture of the given size.
    void fixtureFrame(const std::string& name, int w, int h) {
        const std::string size = "{" + std::to_string(w) + "," + std::to_string(h) + "}";
        const std::string plist =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
            "<key>frames</key><dict><key>" +
            name +
            "</key><dict>"
            "<key>frame</key><string>{{0,0}," +
            size +
            "}</string>"
            "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
            "<key>sourceSize</key><string>" +
            size +
            "</string></dict></dict>"
            "<key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>";
        fixtures.push_back(fixtureTexture(w, h, "fixture-" + name));
        ASSERT_TRUE(stage().getFrameCache().addSpriteFramesWithData(plist, fixtures.back()));
    }

    // Replaces a picture file by a plain picture of the given size.
    void fixtureImage(const std::string& file, int w, int h) {
        stage().getTextureCache().addTexture(fixtureTexture(w, h, file));
    }

    platform::headless::HeadlessHost host;
    std::vector<engine::Ref<engine::Texture>> fixtures;
    engine::Ref<engine::Scene> scene;
};

}  // namespace battlefield_test
