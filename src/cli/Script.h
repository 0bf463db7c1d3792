#pragma once
// The driver's script: one command a line, '#' starts a comment, coordinates in design points
// (origin bottom-left). The whole script is parsed before anything runs, so a bad line stops the
// run before its first frame.
#include <cstdint>
#include <string>
#include <vector>

struct ScriptCommand {
    enum class Op {
        Wait,       // count frames
        WaitScene,  // text: scene or overlay name; count: most frames
        Down,       // x1 y1
        Move,       // x1 y1
        Up,         // x1 y1
        Tap,        // x1 y1
        Drag,       // x1 y1 x2 y2; count: moves
        TapButton,  // text: normal image of the button; count: which of those (1: the first)
        Background,
        Foreground,
        Dump,        // text: label (may be empty)
        Screenshot,  // text: path
        Play,        // text: touch, keys or pad; seed: the player's; count: most frames
        Quit,
    };
    Op op = Op::Wait;
    int line = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int count = 0;
    uint32_t seed = 0;
    std::string text;
};

struct ScriptParse {
    std::vector<ScriptCommand> commands;
    std::string error;  // "line N: ..." when a line is bad
    int errorLine = 0;
    bool ok() const { return error.empty(); }
};

ScriptParse parseScript(const std::string& text);

// Names wait-scene accepts: the scenes' layer classes, the overlays, and "transition".
const std::vector<std::string>& knownSceneNames();
