#pragma once
// The zorvane command line: the windowed game's options and the headless driver's, and where the
// game's data is found. Parsing never exits or prints; the caller shows the error and returns
// exitBadCommandLine.
#include <string>
#include <vector>

// The process exit codes; --help and the man page list the same.
enum ExitCode : int {
    exitOk = 0,
    exitNoDisplayOrWriteFailed = 1,
    exitBadCommandLine = 2,  // also a bad script
    exitScriptTimedOut = 3,  // a wait-scene timed out or a tap-button found no button
    exitNoGameData = 4,      // no resource directory with the frame atlas
    exitReplayMismatch = 5,  // --verify: the replay did not give its recorded result, or could not be read
};

// Which renderer the window draws with (auto: blits where GL rasterises on the CPU).
enum class RendererOption { Auto, Software, Gpu };

struct Options {
    bool headless = false;
    bool autoplay = false;
    bool fullscreen = false;
    bool verbose = false;
    RendererOption renderer = RendererOption::Auto;
    bool rendererGiven = false;
    bool help = false;
    bool version = false;
    std::string dataDir;    // empty: the backend's default (SDL's pref path, or a fresh temporary one)
    std::string resources;  // empty: looked up beside the executable (findResources)
    bool seedGiven = false;
    unsigned seed = 0;
    // Headless only.
    int frames = 600;
    std::string script;         // empty: none; "-": standard input
    std::string dump;           // empty: none; "-": standard output
    int dumpEvery = 0;          // 0: no periodic snapshots
    std::string screenshot;     // PNG of the last frame
    std::string replay;         // a replay file to watch (or, headless, to play through)
    bool verify = false;        // headless with --replay: compare the replayed result with the recorded one
    bool checkReplays = false;  // headless: every replay watched compared with the battle it replays
    bool hostFiles = false;     // headless: a host that keeps and picks files (as a phone's page), recorded
};

struct OptionsResult {
    Options options;
    std::string error;  // empty when the command line is good
    bool ok() const { return error.empty(); }
};

// args excludes the program name. Long options take their value as `--opt value` or `--opt=value`;
// short flags may be bundled (-fV); `--` ends the options.
OptionsResult parseOptions(const std::vector<std::string>& args);
std::string usageText();
std::string versionText();

// The file whose presence marks a resource directory: without the frame atlas there is no game.
constexpr const char* kResourceMarker = "shoot.plist";

struct ResourceSearch {
    std::string dir;                    // the directory found; empty when none holds the atlas
    std::vector<std::string> searched;  // every directory looked at, in order
    bool found() const { return !dir.empty(); }
};

// Where the game's data is: the --resources option alone when given; else, relative to the
// executable, the installed data directory (`installedFromBin`, the path from the binary's
// directory to the data directory, e.g. "../share/zorvane") and then "resources" beside it (the
// build tree links the source's resources/ there). No absolute path is built in, so a relocated
// prefix works.
ResourceSearch findResources(const std::string& option, const std::string& executablePath,
                             const std::string& installedFromBin);
// One line naming every directory searched.
std::string missingResourcesMessage(const ResourceSearch& search);
