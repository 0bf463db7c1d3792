#pragma once
// The zorvane command line: the windowed game's options and the headless driver's. Parsing never
// exits or prints; the caller shows the error and returns exit code 2.
#include <string>
#include <vector>

struct Options {
    bool headless = false;
    bool autoplay = false;
    bool fullscreen = false;
    bool help = false;
    std::string dataDir;      // empty: the backend's default (SDL's pref path, or a fresh temporary one)
    std::string resources;    // empty: the built-in default
    bool seedGiven = false;
    unsigned seed = 0;
    // Headless only.
    int frames = 600;
    std::string script;       // empty: none; "-": standard input
    std::string dump;         // empty: none; "-": standard output
    int dumpEvery = 0;        // 0: no periodic snapshots
    std::string screenshot;   // PNG of the last frame
};

struct OptionsResult {
    Options options;
    std::string error;  // empty when the command line is good
    bool ok() const { return error.empty(); }
};

// args excludes the program name.
OptionsResult parseOptions(const std::vector<std::string>& args);
std::string usageText();

// The resource root to use: the option when given, else the built-in default when it exists, else
// "../resources" next to the executable when that exists, else the built-in default all the same
// (missing files are logged, never fatal).
std::string resolveResources(const std::string& option, const std::string& builtInDefault,
                             const std::string& executablePath);
