#include "cli/Options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A whole decimal number in [lo, hi]; nothing else on the string.
bool parseInteger(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

OptionsResult parseOptions(const std::vector<std::string>& args) {
    OptionsResult r;
    Options& o = r.options;
    bool headlessOnly = false;
    std::string headlessOnlyName;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto number = [&](long long lo, long long hi, long long& out) {
            std::string v;
            if (!value(v)) return false;
            if (!parseInteger(v, lo, hi, out)) {
                r.error = a + ": not a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ": " + v;
                return false;
            }
            return true;
        };
        auto markHeadless = [&] {
            headlessOnly = true;
            if (headlessOnlyName.empty()) headlessOnlyName = a;
        };
        long long n = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return r;
            if (o.dataDir.empty()) {
                r.error = "--data-dir needs a directory";
                return r;
            }
        } else if (a == "--resources") {
            if (!value(o.resources)) return r;
            if (o.resources.empty()) {
                r.error = "--resources needs a directory";
                return r;
            }
        } else if (a == "--seed") {
            if (!number(0, UINT_MAX, n)) return r;
            o.seed = static_cast<unsigned>(n);
            o.seedGiven = true;
        } else if (a == "--frames") {
            if (!number(0, INT_MAX, n)) return r;
            o.frames = static_cast<int>(n);
            markHeadless();
        } else if (a == "--dump-every") {
            if (!number(0, INT_MAX, n)) return r;
            o.dumpEvery = static_cast<int>(n);
            markHeadless();
        } else if (a == "--script") {
            if (!value(o.script)) return r;
            markHeadless();
        } else if (a == "--dump") {
            if (!value(o.dump)) return r;
            markHeadless();
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return r;
            markHeadless();
        } else {
            r.error = "unknown option: " + a;
            return r;
        }
    }
    if (o.help) return r;
    if (headlessOnly && !o.headless) {
        r.error = headlessOnlyName + " needs --headless";
    } else if (o.headless && o.fullscreen) {
        r.error = "--fullscreen needs a window (drop --headless)";
    } else if (o.dumpEvery > 0 && o.dump.empty()) {
        r.error = "--dump-every needs --dump";
    }
    return r;
}

std::string usageText() {
    return "usage:\n"
           "  zorvane [--data-dir DIR] [--resources DIR] [--seed N] [--autoplay] [--fullscreen]\n"
           "  zorvane --headless [--data-dir DIR] [--resources DIR] [--seed N] [--autoplay]\n"
           "          [--frames N] [--script FILE|-] [--dump FILE|-] [--dump-every N] [--screenshot PATH]\n"
           "\n"
           "  --data-dir DIR     where the player record and the settings live\n"
           "                     (windowed default: the per-user directory; headless: a fresh temporary one)\n"
           "  --resources DIR    the game's assets\n"
           "  --seed N           seed of the random draws (windowed default: the clock; headless: 1)\n"
           "  --autoplay         the autopilot plays (in a window: attract mode)\n"
           "  --fullscreen       desktop fullscreen\n"
           "  --headless         no window, no sound device, fixed 1/60 s frames\n"
           "  --frames N         without a script: frames to run (default 600)\n"
           "  --script FILE|-    commands to run (see the README)\n"
           "  --dump FILE|-      where snapshots go, one JSON object a line\n"
           "  --dump-every N     also a snapshot every N frames\n"
           "  --screenshot PATH  the last frame as PNG\n"
           "\n"
           "exit codes: 0 done, 1 no display or a failed write, 2 bad command line or script, 3 a wait-scene timed out\n"
           "            or a tap-button found no button\n";
}

std::string resolveResources(const std::string& option, const std::string& builtInDefault,
                             const std::string& executablePath) {
    if (!option.empty()) return option;
    if (isDirectory(builtInDefault)) return builtInDefault;
    std::string dir = executablePath;
    size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    std::string beside = dir + "/../resources";
    if (isDirectory(beside)) return beside;
    return builtInDefault;
}
