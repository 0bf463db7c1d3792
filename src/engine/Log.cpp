#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

namespace {
struct LogState {
    std::vector<std::string> lines;
    size_t taken = 0;
    bool echo = true;
};

LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        line.resize(size_t(n) + 1);
        std::vsnprintf(&line[0], line.size(), format, args);
        line.resize(size_t(n));
    }
    va_end(args);
    // One line each: trailing newlines go, inner ones become spaces.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    LogState& s = state();
    if (s.echo) std::fprintf(stderr, "%s\n", line.c_str());
    s.lines.push_back(std::move(line));
}

void Log::setEcho(bool echo) { state().echo = echo; }

std::vector<std::string> Log::take() {
    LogState& s = state();
    std::vector<std::string> out(s.lines.begin() + long(s.taken), s.lines.end());
    s.taken = s.lines.size();
    return out;
}

const std::vector<std::string>& Log::all() { return state().lines; }

void Log::clear() {
    LogState& s = state();
    s.lines.clear();
    s.taken = 0;
}

}  // namespace engine
