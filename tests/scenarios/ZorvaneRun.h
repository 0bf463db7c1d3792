#pragma once
// Runs the built zorvane executable for tests: arguments, a working directory, captured output.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorvane_test {

struct RunResult {
    int code = -1;  // the exit code; -1 when killed by a signal or by the time limit
    bool timedOut = false;
    std::string out, err;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A shell script that stands in for a tool (put its directory first on PATH).
inline void writeStub(const std::string& path, const std::string& body) {
    writeFile(path, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
}

// A fresh directory under the system's temporary directory.
inline std::string makeTempDir(const std::string& tag) {
    std::string tmpl = "/tmp/zorvane-" + tag + "-XXXXXX";
    char* d = mkdtemp(tmpl.data());
    return d ? std::string(d) : std::string();
}

// Removes a directory and all in it; a tree already gone is no fault.
inline void removeTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A test with a fresh temporary directory of its own (`dir`), removed after a test that passed and
// kept after one that failed, so that its files can be looked at.
class TempDirTest : public ::testing::Test {
protected:
    explicit TempDirTest(std::string tag) : tag_(std::move(tag)) {}
    void SetUp() override {
        dir = makeTempDir(tag_);
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!HasFailure() && !dir.empty()) removeTree(dir);
    }
    std::string dir;

private:
    std::string tag_;
};

// A shell command (a list of them too) in cwd, its output captured (not the game: no time limit of its own).
inline RunResult runShell(const std::string& cmd, const std::string& cwd) {
    RunResult r;
    std::string out = cwd + "/.stdout", err = cwd + "/.stderr";
    int status = std::system(
        ("cd " + shellQuote(cwd) + " && { " + cmd + "\n} >" + shellQuote(out) + " 2>" + shellQuote(err) + " </dev/null")
            .c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

// args are passed to the shell as written (quote paths with shellQuote). Every run has its own time
// limit, so a hung game fails its test, naming what it was running, instead of stalling the suite.
inline RunResult runZorvane(const std::string& args, const std::string& cwd, const std::string& envPrefix = "",
                            int limitSeconds = 240) {
    RunResult r;
    std::string out = cwd + "/.stdout", err = cwd + "/.stderr";
    std::string cmd = "cd " + shellQuote(cwd) + " && " + envPrefix + " timeout -k 5 " + std::to_string(limitSeconds) +
                      " " + shellQuote(ZORVANE_BINARY) + " " + args + " >" + shellQuote(out) + " 2>" + shellQuote(err) +
                      " </dev/null";
    int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // timeout(1) answers 124 when it stopped the run, 137 when it had to kill it.
    if (r.code == 124 || r.code == 137) {
        r.timedOut = true;
        r.code = -1;
    }
    r.out = readFile(out);
    r.err = readFile(err);
    if (r.timedOut)
        ADD_FAILURE() << "zorvane " << args << " did not end within " << limitSeconds
                      << " s (waiting for its script or frames to finish); stderr: " << r.err;
    return r;
}

inline std::string scenario(const std::string& name) {
    return std::string(ZORVANE_SOURCE_DIR) + "/tests/scenarios/" + name;
}

// The snapshots of a dump, one JSON document a line, read by nlohmann-json: a parser of its own,
// so the driver's hand-written writer is checked by one it did not write. Throws on a bad line.
inline std::vector<nlohmann::json> parseLines(const std::string& text) {
    std::vector<nlohmann::json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    return out;
}

// A value that must be an array (throws when it is anything else).
inline const nlohmann::json::array_t& arrayOf(const nlohmann::json& v) {
    return v.get_ref<const nlohmann::json::array_t&>();
}

// Snapshots of a dump file, by label (the last one of a label wins).
inline std::map<std::string, nlohmann::json> byLabel(const std::vector<nlohmann::json>& snaps) {
    std::map<std::string, nlohmann::json> m;
    for (const auto& s : snaps) m[s.at("label").get<std::string>()] = s;
    return m;
}

// Width and height from a PNG file's header; false when it is no PNG.
inline bool pngSize(const std::string& path, unsigned& w, unsigned& h) {
    std::string d = readFile(path);
    if (d.size() < 24 || d.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    auto be = [&](size_t at) {
        return (unsigned(uint8_t(d[at])) << 24) | (unsigned(uint8_t(d[at + 1])) << 16) |
               (unsigned(uint8_t(d[at + 2])) << 8) | unsigned(uint8_t(d[at + 3]));
    };
    w = be(16);
    h = be(20);
    return true;
}

}  // namespace zorvane_test
