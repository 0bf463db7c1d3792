#pragma once
// Log lines: printf-style, one line each, echoed to stderr and kept for the driver's snapshots.
#include <string>
#include <vector>

namespace engine {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

class Log {
public:
    static void setEcho(bool echo);
    // Lines logged since the last take (the driver's snapshots).
    static std::vector<std::string> take();
    // Every line logged in this process (tests).
    static const std::vector<std::string>& all();
    static void clear();
};

}  // namespace engine
