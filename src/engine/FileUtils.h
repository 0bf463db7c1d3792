#pragma once
// The stage's files: resources read as bytes through a ResourceSource, and the writable directory
// (its path ends with a separator) behind the Storage contract.
#include <string>

#include "engine/ResourceSource.h"

namespace engine {

class FileUtils {
public:
    // `source` null: there are no resources.
    FileUtils(std::string writablePath, const ResourceSource* source);
    // Resource name ("sound/button.mp3") to where it is found, for messages.
    std::string fullPathForFilename(const std::string& name) const { return source_->locate(name); }
    bool isFileExist(const std::string& name) const { return source_->exists(name); }
    // Reads a resource; false (nothing logged) when it cannot be read.
    bool getContents(const std::string& name, std::string& out) const { return source_->read(name, out); }
    // Why getContents answered false, in a few words ("missing", "70 MiB, larger than ...").
    std::string whyUnreadable(const std::string& name) const { return source_->whyUnreadable(name); }
    const ResourceSource& getResourceSource() const { return *source_; }
    // Always ends with '/' (the Storage behind it creates the directory).
    const std::string& getWritablePath() const { return writable_; }

private:
    std::string writable_;
    const ResourceSource* source_;
};

}  // namespace engine
