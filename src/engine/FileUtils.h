#pragma once
// Where resources are read from, and the writable directory (its path ends with a separator).
#include <string>

namespace engine {

class FileUtils {
public:
    FileUtils(std::string resourceRoot, std::string writablePath);
    // Resource name ("sound/button.mp3") to a full path under the resource root.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;
    // Reads a resource; false (nothing logged) when it cannot be read.
    bool getContents(const std::string& name, std::string& out) const;
    const std::string& getResourceRoot() const { return root_; }
    // Always ends with '/'; the directory is created when missing.
    const std::string& getWritablePath() const { return writable_; }

private:
    std::string root_, writable_;
};

}  // namespace engine
