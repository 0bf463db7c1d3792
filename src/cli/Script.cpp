/*
 * Turns the script text into a list of ScriptCommand, or into one error naming the bad line.
 * parseScript cuts each line at '#', trims it, splits it into words and looks the first word up in
 * kSyntax. The row found gives the operation and the usage text with which parseWords checks the
 * arguments and fills the command. Parsing runs nothing, and the first bad line discards the
 * commands gathered so far.
 */
#include "cli/Script.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

using Op = ScriptCommand::Op;

// The blanks between words: spaces, tabs and the CR of a CRLF line. The trim and the word split share
// them, so a line the trim keeps always has a word; any other control byte is part of a word, and so
// makes a bad line rather than an empty one.
constexpr const char* kBlanks = " \t\r";

// A line of blanks alone gives an empty string, which parseScript skips.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

// A run of blanks counts as one separator, so no word is ever empty: "tap  10 20" gives three
// words. The loop ends when at becomes npos, either after a word that reaches the end of the line
// or when only blanks are left.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    for (size_t at = line.find_first_not_of(kBlanks); at != std::string::npos;) {
        size_t end = line.find_first_of(kBlanks, at);
        w.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : line.find_first_not_of(kBlanks, end);
    }
    return w;
}

// Control bytes shown as \xNN, so an error line stays one readable line.
std::string printable(const std::string& s) {
    std::string out;
    // unsigned char matters here: with a signed char, bytes from 0x80 up would be negative, pass
    // the test for control bytes and break up UTF-8 text. As it is, they are copied unchanged.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

// strtod also reads "nan" and "inf", hence the isfinite test. Magnitudes up to and including 1e6
// pass, negative ones too, and out is written only on success.
bool toFloat(const std::string& s, float& out) {
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || errno != 0 || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 1e6) return false;
    out = static_cast<float>(v);
    return true;
}

// lo is the caller's: wait accepts 0, the other counts start at 1. The INT_MAX bound makes the
// cast exact.
bool toCount(const std::string& s, long long lo, int& out) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || errno != 0 || *end != '\0' || v < lo || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Ties a command word to its operation and to the form quoted when the arguments are wrong.
struct Syntax {
    const char* name;
    Op op;
    const char* usage;
};

// A new Op needs a row here and a case in parseWords. The names must differ, since parseScript
// lets the last match win.
const Syntax kSyntax[] = {
    {"wait", Op::Wait, "wait N"},
    {"wait-scene", Op::WaitScene, "wait-scene NAME MAX"},
    {"down", Op::Down, "down X Y"},
    {"move", Op::Move, "move X Y"},
    {"up", Op::Up, "up X Y"},
    {"tap", Op::Tap, "tap X Y"},
    {"drag", Op::Drag, "drag X1 Y1 X2 Y2 N"},
    {"tap-button", Op::TapButton, "tap-button IMAGE [N]"},
    {"background", Op::Background, "background"},
    {"foreground", Op::Foreground, "foreground"},
    {"dump", Op::Dump, "dump [LABEL]"},
    {"screenshot", Op::Screenshot, "screenshot PATH"},
    {"quit", Op::Quit, "quit"},
    {"play", Op::Play, "play touch|keys|pad SEED MAX"},
};

// Parses one line's words into c; returns an error text, empty when good.
std::string parseWords(const Syntax& syn, const std::vector<std::string>& w, const std::string& rest,
                       ScriptCommand& c) {
    const std::string usage = std::string("expected \"") + syn.usage + "\"";
    // w holds at least the command word, because empty lines are skipped before the split;
    // otherwise this subtraction would wrap.
    size_t args = w.size() - 1;
    auto coord = [&](size_t i, float& out) { return toFloat(w[i], out); };
    switch (syn.op) {
        case Op::Wait:
            if (args != 1) return usage;
            if (!toCount(w[1], 0, c.count)) return "not a frame count: " + w[1];
            return {};
        case Op::WaitScene: {
            if (args != 2) return usage;
            const auto& names = knownSceneNames();
            // Checking the name now makes a misspelt scene an error at parse time instead of a
            // wait that runs to its limit.
            if (std::find(names.begin(), names.end(), w[1]) == names.end()) return "unknown scene: " + w[1];
            c.text = w[1];
            if (!toCount(w[2], 1, c.count)) return "not a frame count of 1 or more: " + w[2];
            return {};
        }
        case Op::Down:
        case Op::Move:
        case Op::Up:
        case Op::Tap:
            if (args != 2) return usage;
            if (!coord(1, c.x1) || !coord(2, c.y1)) return "not a point: " + w[1] + " " + w[2];
            return {};
        case Op::Drag:
            if (args != 5) return usage;
            if (!coord(1, c.x1) || !coord(2, c.y1)) return "not a point: " + w[1] + " " + w[2];
            if (!coord(3, c.x2) || !coord(4, c.y2)) return "not a point: " + w[3] + " " + w[4];
            if (!toCount(w[5], 1, c.count)) return "not a move count of 1 or more: " + w[5];
            return {};
        case Op::TapButton:
            if (args != 1 && args != 2) return usage;
            c.text = w[1];
            // Set before the optional number is read, so "tap-button IMAGE" means the first such
            // button.
            c.count = 1;
            if (args == 2 && !toCount(w[2], 1, c.count)) return "not a button number of 1 or more: " + w[2];
            return {};
        case Op::Background:
        case Op::Foreground:
        case Op::Quit:
            if (args != 0) return usage;
            return {};
        case Op::Play: {
            if (args != 3) return usage;
            if (w[1] != "touch" && w[1] != "keys" && w[1] != "pad") return "not a way to play: " + w[1];
            c.text = w[1];
            errno = 0;
            char* end = nullptr;
            const unsigned long long seed = std::strtoull(w[2].c_str(), &end, 10);
            // strtoull accepts a minus sign and wraps the value, so "-18446744073709551615" would
            // read as 1; the test for '-' stops that. The upper bound makes the cast below exact.
            if (w[2].empty() || w[2][0] == '-' || errno != 0 || *end != '\0' || seed > UINT32_MAX)
                return "not a seed from 0 to 4294967295: " + w[2];
            c.seed = static_cast<uint32_t>(seed);
            if (!toCount(w[3], 1, c.count)) return "not a frame count of 1 or more: " + w[3];
            return {};
        }
        // Takes the rest of the line, not w[1], so a label may hold spaces. No argument count is
        // checked, as an empty label is allowed.
        case Op::Dump: c.text = rest; return {};
        case Op::Screenshot:
            if (rest.empty()) return usage;
            c.text = rest;
            return {};
    }
    return usage;
}

}  // namespace

// Built on the first call and shared by later ones, so callers may keep the reference.
const std::vector<std::string>& knownSceneNames() {
    static const std::vector<std::string> names = {"logo",       "WelcomeLayer",  "MainScene",
                                                   "GameSpeed",  "GameoverLayer", "setLayer",
                                                   "transition", "WatchLayer",    "BattleHistoryLayer"};
    return names;
}

ScriptParse parseScript(const std::string& text) {
    ScriptParse r;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so error numbers match the lines of
        // the script as written.
        ++lineNo;
        // The cut is made before the words are known, so a '#' starts a comment even inside a
        // label or path.
        size_t hash = raw.find('#');
        std::string line = trim(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (line.empty()) continue;
        const std::vector<std::string> w = words(line);
        // The text after the command word, for the commands whose argument may hold spaces.
        size_t after = line.find_first_of(kBlanks);
        // "dump  after boss" gives "after boss": blanks around the argument go, those inside it
        // stay as written.
        std::string rest = after == std::string::npos ? std::string() : trim(line.substr(after));

        const Syntax* syn = nullptr;
        for (const auto& s : kSyntax)
            if (w[0] == s.name) syn = &s;
        std::string err;
        ScriptCommand c;
        c.line = lineNo;
        if (!syn) {
            err = "unknown command: " + w[0];
        } else {
            c.op = syn->op;
            err = parseWords(*syn, w, rest, c);
        }
        // The commands are cleared so that a caller never holds half a script. The message may
        // quote script text, so it goes through printable().
        if (!err.empty()) {
            r.commands.clear();
            r.errorLine = lineNo;
            r.error = "line " + std::to_string(lineNo) + ": " + printable(err);
            return r;
        }
        r.commands.push_back(c);
    }
    return r;
}
