#pragma once
// Shared by the fuzz targets: a scratch directory of this process, the log kept quiet.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"

namespace fuzz {

// A directory of its own for the life of the process, emptied by clear().
inline const std::string& scratch() {
    static const std::string dir = [] {
        engine::Log::setEcho(engine::Log::Echo::None);
        std::string pattern = "/tmp/zorvane-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern.data()) ? pattern : "/tmp");
    }();
    return dir;
}

inline void clear() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(scratch(), ec)) std::filesystem::remove_all(e.path(), ec);
}

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace fuzz
