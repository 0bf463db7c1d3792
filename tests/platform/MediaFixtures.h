#pragma once
// Small fixtures for the picture and backend tests: a scratch resource directory, files in it,
// solid or patterned RGBA pictures, PNG writing and reading through the engine's own decoder.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Texture.h"
#include "platform/headless/HeadlessHost.h"

namespace media_test {

// Runs `work` in a child process and gives back what it returned, byte for byte: what a GL driver
// or a window system loads (allocations kept to the end, threads of its own) stays out of the
// test's process. Empty when the child could not run or ended before it answered.
inline std::string inChildProcess(const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const std::string out = work();
        for (size_t at = 0; at < out.size();) {
            const ssize_t n = write(fds[1], out.data() + at, out.size() - at);
            if (n <= 0) break;
            at += size_t(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string in;
    char buf[65536];
    for (ssize_t n; child > 0 && (n = read(fds[0], buf, sizeof buf)) > 0;) in.append(buf, size_t(n));
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return in;
}

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zorvane-media-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        path_ = mkdtemp(buf.data()) ? buf.data() : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<uint8_t> solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    return px;
}

inline bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

// Decodes a PNG file with the engine's decoder; empty Ref when unreadable.
inline engine::Ref<engine::Texture> readPng(const std::string& path) {
    return engine::Texture::decode(readFile(path), path);
}

inline const uint8_t* pixelAt(const engine::Texture& t, int x, int y) {
    return &t.getPixels()[(size_t(y) * size_t(t.getWidth()) + size_t(x)) * 4];
}

// Log lines since the last call that mention the text.
inline int logLinesNaming(const std::string& text) {
    int n = 0;
    for (const std::string& line : engine::Log::take())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

// A headless host over an empty resource directory of its own, with fixed text metrics; the log
// starts empty for each test.
struct HostTest : ::testing::Test {
    TempDir res;
    std::unique_ptr<platform::headless::HeadlessHost> host;
    void SetUp() override {
        platform::headless::HeadlessConfig c;
        c.resources = res.path();
        c.realText = false;
        host = std::make_unique<platform::headless::HeadlessHost>(c);
        engine::Log::take();
    }
};

}  // namespace media_test
