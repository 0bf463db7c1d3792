#pragma once
// The one way the game's resources (pictures, the atlas, sounds, the font) reach the engine and
// the backends: their bytes, by resource name ("sound/button.mp3"). A desktop reads them from a
// directory; a backend without a desktop file system supplies its own source.
#include <cstdint>
#include <string>

namespace engine {

class ResourceSource {
public:
    virtual ~ResourceSource() = default;
    // The whole resource; false (nothing logged, `out` untouched) when it is missing or unreadable.
    virtual bool read(const std::string& name, std::string& out) const = 0;
    virtual bool exists(const std::string& name) const = 0;
    // Where the name is found, for messages (a full path on a desktop).
    virtual std::string locate(const std::string& name) const = 0;
    // Why read() answered false, in a few words for a log line.
    virtual std::string whyUnreadable(const std::string& name) const { return exists(name) ? "unreadable" : "missing"; }
};

// Resources as regular files under a root directory; absolute names are taken as they are.
class DirectorySource final : public ResourceSource {
public:
    // Only regular files are read, and none larger than this (the game's largest is about 1 MB):
    // a name that leads to a device or a huge file reads as missing.
    static constexpr uintmax_t kMaxBytes = 64u << 20;
    explicit DirectorySource(std::string root) : root_(std::move(root)) {}
    bool read(const std::string& name, std::string& out) const override;
    bool exists(const std::string& name) const override;
    std::string locate(const std::string& name) const override;
    std::string whyUnreadable(const std::string& name) const override;
    const std::string& getRoot() const { return root_; }

private:
    std::string root_;
};

}  // namespace engine
