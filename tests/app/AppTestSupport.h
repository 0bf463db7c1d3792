#pragma once
// Shared helpers for the application shell's tests: GameData reset, finding nodes in a scene,
// counting recorded audio calls, and a data directory that outlives one host.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "battlefield/GameData.h"
#include "engine/AudioPlayer.h"
#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/Stage.h"
#include "engine/Transition.h"
#include "platform/headless/HeadlessHost.h"
#include "support/GameTestSupport.h"

namespace apptest {

using gametest::childOf;
using gametest::countCalls;
using gametest::resetGameData;

// The layer of type T in the running scene, when that scene is not a transition.
template <class T>
T* runningLayer(engine::Stage& stage) {
    engine::Scene* s = stage.getRunningScene();
    if (!s || dynamic_cast<engine::TransitionScene*>(s)) return nullptr;
    return childOf<T>(s);
}

// Where a node's position lies in scene coordinates.
inline engine::Vec2 worldOf(const engine::Node* n) {
    return n->getParent() ? n->getParent()->convertToWorldSpace(n->getPosition()) : n->getPosition();
}

// A data directory shared by several hosts in turn (a restart of the game).
struct TempDir {
    std::string path;
    TempDir() {
        std::string pattern = "/tmp/zorvane-apptest-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

inline platform::headless::HeadlessConfig config(const std::string& dataDir = {}) {
    platform::headless::HeadlessConfig c;
    c.resources = ZORVANE_RESOURCES;
    c.dataDir = dataDir;
    return c;
}

// Launch, splash (10 s fade-out) and the 0.5 s fade into the menu, with a frame or two to spare.
constexpr int kFramesToMenu = 630 + 2;

}  // namespace apptest
