/*
 * Formats printf-style calls into single lines, echoes them to stderr as the echo level asks, and
 * keeps them in a bounded history. log() and logError() both go through add() and differ just in
 * the error flag. One process-wide LogState, built on first use, holds the history, the echo level
 * and the mark that take() moves forward so that the next call starts after it.
 */
#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>

#include "engine/History.h"

namespace engine {

namespace {
struct LogState {
    History<std::string> lines{Log::kKept};
    size_t taken = 0;  // line number up to which take() has handed lines out
    Log::Echo echo = Log::Echo::Errors;
};

LogState& state() {
    static LogState s;
    return s;
}

void add(bool error, const char* format, va_list args) {
    // The measuring pass uses up a copy, because a va_list can't be read twice. A zero or negative
    // length leaves the line empty, and it is still recorded.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        // One byte more for the NUL that vsnprintf writes; the second resize drops it.
        line.resize(size_t(n) + 1);
        std::vsnprintf(&line[0], line.size(), format, args);
        line.resize(size_t(n));
    }
    // One line each: trailing newlines go, inner ones become spaces.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    LogState& s = state();
    if (s.echo == Log::Echo::All || (error && s.echo == Log::Echo::Errors)) std::fprintf(stderr, "%s\n", line.c_str());
    s.lines.push(std::move(line));
}
}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    add(false, format, args);
    va_end(args);
}

void logError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    add(true, format, args);
    va_end(args);
}

void Log::setEcho(Echo echo) { state().echo = echo; }

Log::Echo Log::echo() { return state().echo; }

std::vector<std::string> Log::take() {
    LogState& s = state();
    const auto& held = s.lines.items();
    std::vector<std::string> out(held.begin() + long(s.lines.indexOf(s.taken)), held.end());
    s.taken = s.lines.total();
    return out;
}

const std::vector<std::string>& Log::all() { return state().lines.items(); }

void Log::clear() {
    LogState& s = state();
    s.lines.clear();
    s.taken = 0;
}

}  // namespace engine
