/*
 * Turns the argument list into an OptionsResult, builds the help and version texts, and finds the
 * directory that holds the game's data. parseOptions walks the arguments once and hands each
 * option to a Parser, which writes straight into the result it was given. The first error is kept
 * and ends the walk. After the walk, finish() checks the combinations that can be judged only once
 * the whole line has been read. The data lookup is a separate step that takes the parsed
 * --resources value and probes its candidates with stat.
 */
#include "cli/Options.h"

#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <cstdlib>

#ifndef ZORVANE_VERSION
// Stands in when the build defines no version; versionText() then gives "zorvane unknown".
#define ZORVANE_VERSION "unknown"
#endif

namespace {

// stat follows symbolic links, so a link to a regular file counts, while a directory of that name
// does not. A failed stat reads as absent, whatever the reason.
bool isFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A whole decimal number in [lo, hi]; nothing else on the string.
bool parseInteger(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty()) return false;
    // strtoll reports overflow through errno and does not clear it on success, so a value left by
    // an earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // end stops at the first character not read: "12x" leaves it on 'x' and fails. Both bounds are
    // inclusive, and out is written only on success.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Short flags become long names so that both forms go through Parser::apply. An unknown letter
// gives an empty string, which parseOptions reports. The three letters are flags without a value,
// which is what lets them be bundled.
std::string expandShort(char c) {
    switch (c) {
        case 'h': return "--help";
        case 'V': return "--version";
        case 'f': return "--fullscreen";
        default: return {};
    }
}

// Fills the caller's OptionsResult through references, so it must not outlive it. o_ is the
// options member of the same result as r_. Besides these it holds only the name needed for the
// --headless check in finish().
class Parser {
public:
    explicit Parser(OptionsResult& r) : r_(r), o_(r.options) {}

    // One option by its long name; `value` is the inline `=value` when `hasValue`, and `next`
    // hands out the following argument for options that take one.
    template <class Next>
    bool apply(const std::string& name, bool hasValue, const std::string& inlineValue, Next&& next) {
        std::string v;
        // Writes out only when no inline value came along, so --verbose=1 is an error rather than
        // a way to set or clear the flag.
        auto flag = [&](bool& out) {
            if (hasValue) return fail(name + " takes no value");
            out = true;
            return true;
        };
        // An inline value wins, and then next is not called, so the following argument stays an
        // option of its own. "--seed=" therefore fails as empty instead of taking the next
        // argument. Without an inline value the next argument is taken whatever it looks like,
        // which is how "--dump -" gets its "-".
        auto value = [&](std::string& out, const char* what) {
            if (hasValue) {
                v = inlineValue;
            } else if (!next(v)) {
                return fail(name + " needs a value");
            }
            if (v.empty()) return fail(name + " needs " + what);
            out = v;
            return true;
        };
        // Goes through value() first, so both ways of giving a value work for numbers too. lo and
        // hi also appear in the error text, which keeps the message in step with the range
        // checked.
        auto number = [&](long long lo, long long hi, long long& out) {
            std::string text;
            if (!value(text, "a number")) return false;
            if (!parseInteger(text, lo, hi, out))
                return fail(name + ": not a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ": " +
                            text);
            return true;
        };
        long long n = 0;
        if (name == "--help") return flag(o_.help);
        if (name == "--version") return flag(o_.version);
        if (name == "--headless") return flag(o_.headless);
        if (name == "--autoplay") return flag(o_.autoplay);
        if (name == "--fullscreen") return flag(o_.fullscreen);
        if (name == "--verbose") return flag(o_.verbose);
        if (name == "--renderer") {
            std::string which;
            if (!value(which, "auto, software or gpu")) return false;
            if (which == "auto")
                o_.renderer = RendererOption::Auto;
            else if (which == "software")
                o_.renderer = RendererOption::Software;
            else if (which == "gpu")
                o_.renderer = RendererOption::Gpu;
            else
                return fail("--renderer: not auto, software or gpu: " + which);
            // Set for "auto" as well, so finish() can tell an explicit --renderer=auto from the
            // default and refuse it with --headless.
            o_.rendererGiven = true;
            return true;
        }
        if (name == "--data-dir") return value(o_.dataDir, "a directory");
        if (name == "--resources") return value(o_.resources, "a directory");
        if (name == "--seed") {
            // The range is checked before the cast, so the seed is never cut short. seedGiven is
            // needed because 0 is a valid seed and also the field's default.
            if (!number(0, UINT_MAX, n)) return false;
            o_.seed = static_cast<unsigned>(n);
            o_.seedGiven = true;
            return true;
        }
        if (name == "--replay") return value(o_.replay, "a file");
        if (name == "--verify" || name == "--host-files") {
            // The name is only noted here, since --headless may come later on the line: "--verify
            // --headless" is good.
            headlessOnly(name);
            return flag(name == "--verify" ? o_.verify : o_.hostFiles);
        }
        // finish() does not tie this one to --replay, as it does --verify, so it may go with a
        // script.
        if (name == "--check-replays") {
            headlessOnly(name);
            return flag(o_.checkReplays);
        }
        if (name == "--frames" || name == "--dump-every") {
            headlessOnly(name);
            // INT_MAX as the upper bound makes the cast below exact. 0 is accepted, and for
            // --dump-every it means the same as leaving the option out.
            if (!number(0, INT_MAX, n)) return false;
            (name == "--frames" ? o_.frames : o_.dumpEvery) = static_cast<int>(n);
            return true;
        }
        if (name == "--script" || name == "--dump" || name == "--screenshot") {
            headlessOnly(name);
            // value() refuses an empty string, so an empty field can go on meaning that the option
            // was not given.
            std::string& out = name == "--script" ? o_.script : name == "--dump" ? o_.dump : o_.screenshot;
            return value(out, "a file");
        }
        return fail("unknown option: " + name);
    }

    // Keeps the first message and drops later ones. It returns false so that callers can report
    // and leave in one statement.
    bool fail(const std::string& message) {
        if (r_.error.empty()) r_.error = message;
        return false;
    }

    // Call once, after the last argument. A parse error stands as it is, and --help or --version
    // skips the combination checks, so "--help --verify" still shows the help. The checks form one
    // chain, so a line with several conflicts reports the first in this order.
    void finish() {
        if (!r_.ok() || o_.help || o_.version) return;
        if (!headlessOnlyName_.empty() && !o_.headless) {
            r_.error = headlessOnlyName_ + " needs --headless";
        } else if (o_.headless && o_.fullscreen) {
            r_.error = "--fullscreen needs a window (drop --headless)";
        } else if (o_.headless && o_.rendererGiven) {
            r_.error = "--renderer needs a window (drop --headless)";
        } else if (o_.dumpEvery > 0 && o_.dump.empty()) {
            r_.error = "--dump-every needs --dump";
        } else if (o_.verify && o_.replay.empty()) {
            r_.error = "--verify needs --replay FILE";
        } else if (!o_.replay.empty() && (!o_.script.empty() || o_.autoplay)) {
            r_.error = "--replay plays the recorded touches: drop --script and --autoplay";
        }
    }

private:
    // Only the first name is kept, for the message: "--frames 5 --dump x" without --headless says
    // that --frames needs it.
    void headlessOnly(const std::string& name) {
        if (headlessOnlyName_.empty()) headlessOnlyName_ = name;
    }

    OptionsResult& r_;
    Options& o_;
    std::string headlessOnlyName_;
};

}  // namespace

OptionsResult parseOptions(const std::vector<std::string>& args) {
    OptionsResult r;
    Parser parser(r);
    bool optionsEnded = false;
    // r.ok() is tested before each argument, so nothing after a bad one is applied. The options
    // set before it remain in the result, which the caller must ignore when there is an error.
    for (size_t i = 0; i < args.size() && r.ok(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index, so an argument taken as a value is not read again as an
        // option. On the last argument it returns false, which becomes "needs a value".
        auto next = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        // Since there are no positional arguments, whatever follows "--" ends in the last branch
        // as an error, a second "--" included.
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a.size() > 2 && a.compare(0, 2, "--") == 0) {
            // Splits at the first '=', so the value may hold more of them: "--dump=a=b" gives the
            // name "--dump" and the value "a=b".
            size_t eq = a.find('=');
            if (eq == std::string::npos)
                parser.apply(a, false, {}, next);
            else
                parser.apply(a.substr(0, eq), true, a.substr(eq + 1), next);
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            // "-fV" applies --fullscreen, then --version; a bad letter ends the bundle. A lone "-"
            // is too short for this branch and is reported as an unexpected argument.
            for (size_t k = 1; k < a.size() && r.ok(); ++k) {
                std::string name = expandShort(a[k]);
                if (name.empty())
                    parser.fail(std::string("unknown option: -") + a[k]);
                else
                    parser.apply(name, false, {}, next);
            }
        } else {
            parser.fail("unexpected argument: " + a + " (zorvane takes options only)");
        }
    }
    parser.finish();
    return r;
}

// This text is kept by hand: a new option in Parser::apply, a changed default such as the 600
// frames, or a new exit code needs its line here too.
std::string usageText() {
    return "usage:\n"
           "  zorvane [OPTION]...                 play in a window\n"
           "  zorvane --headless [OPTION]...      run without a window (tests, scripts, screenshots)\n"
           "\n"
           "  -h, --help           this text\n"
           "  -V, --version        the version\n"
           "  -f, --fullscreen     start in desktop fullscreen (F11 or Alt+Enter toggles)\n"
           "      --verbose        also print the game's routine log lines (and which renderer and why)\n"
           "      --renderer=WHICH auto (default: SDL's software renderer with blits where GL runs on\n"
           "                       the CPU, as llvmpipe does; else the accelerated one), software or gpu\n"
           "      --data-dir=DIR   where the player record and the settings live\n"
           "                       (windowed default: the per-user directory; headless: a fresh temporary one)\n"
           "      --resources=DIR  the game's data (default: found beside the installed executable)\n"
           "      --seed=N         seed of the random draws (windowed default: the clock; headless: 1)\n"
           "      --autoplay       the autopilot plays (in a window: attract mode)\n"
           "      --headless       no window, no sound device, fixed 1/60 s frames\n"
           "      --replay=FILE    watch a replay (a .zrpl file a battle was exported to)\n"
           "  headless only:\n"
           "      --frames=N           without a script: frames to run (default 600)\n"
           "      --script=FILE|-      commands to run (see the README)\n"
           "      --dump=FILE|-        where snapshots go, one JSON object a line\n"
           "      --dump-every=N       also a snapshot every N frames\n"
           "      --screenshot=PATH    the last frame as PNG\n"
           "      --verify             with --replay, play it through and compare the result\n"
           "      --check-replays      compare every replay watched, frame by frame, with the\n"
           "                           battle of the run it replays\n"
           "      --host-files         a host that keeps and picks files, as a phone's page (recorded)\n"
           "  Values may also follow as the next argument (--seed 7); -- ends the options.\n"
           "\n"
           "keys: arrows or WASD steer (on a menu: move the focus), Enter or Space press, P or Escape\n"
           "  pause, Escape leaves the results and settings panels, F11 or Alt+Enter fullscreen;\n"
           "  a gamepad's stick, d-pad, A, B, Back and Start do the same (see zorvane(6))\n"
           "\n"
           "exit codes:\n"
           "  0  done (the window closed, the game quit, or the script or frames ended)\n"
           "  1  no display for the window, the game could not start, or a file could not be written\n"
           "  2  bad command line or bad script\n"
           "  3  a wait-scene timed out or a tap-button found no button\n"
           "  4  the game's data (the frame atlas) was not found\n"
           "  5  a replay to verify could not be read, or did not give its recorded result, or\n"
           "     with --check-replays, a replay parted from its battle\n";
}

std::string versionText() { return std::string("zorvane ") + ZORVANE_VERSION + "\n"; }

ResourceSearch findResources(const std::string& option, const std::string& executablePath,
                             const std::string& installedFromBin) {
    ResourceSearch s;
    // a must not be empty, because back() on an empty string is undefined. The callers see to
    // that: the option is tested first, and bin is given a value below.
    auto join = [](const std::string& a, const std::string& b) { return a.back() == '/' ? a + b : a + "/" + b; };
    if (!option.empty()) {
        // A given directory is the sole candidate, so a mistyped path is reported instead of
        // quietly falling back to other data.
        s.searched.push_back(option);
    } else {
        size_t slash = executablePath.find_last_of('/');
        // "/usr/bin/zorvane" gives "/usr/bin", and with "../share/zorvane" the first candidate is
        // "/usr/bin/../share/zorvane". A bare name gives ".", the current directory. "/zorvane"
        // gives an empty string, which the next line turns into the root.
        std::string bin = slash == std::string::npos ? std::string(".") : executablePath.substr(0, slash);
        if (bin.empty()) bin = "/";
        if (!installedFromBin.empty()) s.searched.push_back(join(bin, installedFromBin));
        s.searched.push_back(join(bin, "resources"));
    }
    // The first directory with the marker wins, so installed data goes before "resources". If none
    // has it, dir stays empty and searched still lists the candidates for the error message.
    for (const std::string& dir : s.searched) {
        if (isFile(join(dir, kResourceMarker))) {
            s.dir = dir;
            break;
        }
    }
    return s;
}

// Meant for a search that found nothing; two candidates come out as "A, B".
std::string missingResourcesMessage(const ResourceSearch& search) {
    std::string dirs;
    for (const std::string& d : search.searched) dirs += (dirs.empty() ? "" : ", ") + d;
    return std::string("zorvane: the game's data (") + kResourceMarker + ") is not in " + dirs +
           "; reinstall the game or pass --resources=DIR";
}
