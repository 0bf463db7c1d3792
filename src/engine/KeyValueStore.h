#pragma once
// Persistent booleans in a small XML file. A key never written reads as the default (false).
// flush writes atomically (temporary file, flush, rename), so a crash never leaves it half-written.
// An unreadable, malformed or outsized file, or anything but a regular file, is logged and treated
// as empty.
#include <map>
#include <string>

namespace engine {

class KeyValueStore {
public:
    // A settings file larger than this is not read (it holds three booleans).
    static constexpr long kMaxFileBytes = 1 << 20;

    explicit KeyValueStore(std::string filePath);
    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    void setBoolForKey(const std::string& key, bool value);
    bool hasKey(const std::string& key) const { return values_.count(key) != 0; }
    // Writes the values to the file; false, with a log line, when it could not.
    bool flush();
    const std::string& getFilePath() const { return path_; }

private:
    void load();
    std::string path_;
    std::map<std::string, std::string> values_;
};

}  // namespace engine
