#pragma once
// Log lines: printf-style, one line each. Two levels: routine lines (what happened) and errors (what
// went wrong: a missing file, a record that could not be saved). Errors go to stderr unless the
// process silences the log (tests); routine lines only in verbose mode. Both are kept for the
// driver's snapshots, in a bounded history of the recent lines, so a long run's memory stays flat.
#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// A routine line.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An error line.
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

class Log {
public:
    enum class Echo {
        None,    // nothing to stderr (tests)
        Errors,  // errors only (the default)
        All,     // errors and routine lines (verbose)
    };
    static void setEcho(Echo echo);
    // Verbose: every line to stderr; otherwise errors only.
    static void setVerbose(bool verbose) { setEcho(verbose ? Echo::All : Echo::Errors); }
    static Echo echo();

    // How many recent lines are kept at least; older ones are dropped.
    static constexpr size_t kKept = 1000;

    // Lines logged since the last take (the driver's snapshots), at most the kKept most recent.
    static std::vector<std::string> take();
    // The recent lines of this process, oldest first (tests). Between kKept and twice as many are
    // held, so an index taken from size() stays valid until kKept more lines come.
    static const std::vector<std::string>& all();
    static void clear();
};

}  // namespace engine
