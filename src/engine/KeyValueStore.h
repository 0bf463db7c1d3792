#pragma once
// Persistent booleans in a small XML file. A key never written reads as the default (false).
// flush replaces the file atomically through the Storage contract, so a crash never leaves it
// half-written; making it durable in every backend takes the storage's commit after it. A flush
// writes only the keys this store changed over what the file holds then, so two copies of the game
// that change different keys keep both.
// An unreadable, malformed or outsized file, or anything but a regular file, is logged and treated
// as empty.
#include <map>
#include <string>

namespace engine {

class Storage;

class KeyValueStore {
public:
    // A settings file larger than this is not read (it holds three booleans).
    static constexpr long kMaxFileBytes = 1 << 20;
    // The file's name in the writable directory.
    static constexpr const char* kFileName = "settings.xml";

    // Merges the settings another writer stored (`stored`) into the file at `mine`, against the file
    // both started from (`base`; empty when there was none): each key as this writer changed it, else
    // as the other stored it. False (mine left as it was) when either cannot be read or mine written.
    static bool mergeFiles(const std::string& mine, const std::string& stored, const std::string& base);

    // `storage` null: written with writeFileAtomically (a desktop directory).
    explicit KeyValueStore(std::string filePath, Storage* storage = nullptr);
    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    void setBoolForKey(const std::string& key, bool value);
    bool hasKey(const std::string& key) const { return values_.count(key) != 0; }
    // Writes the keys set since the file was read over what the file holds now (another copy of the
    // game may have changed other keys meanwhile), under the directory's lock, and takes up the
    // result; false, with a log line, when it could not (the changes are then kept for the next).
    bool flush();
    // Reads the file again (another program replaced it); unsaved changes are dropped.
    void reload() { load(); }
    // A few words for the player on why the last flush failed; empty after a success.
    const std::string& lastFailure() const { return failure_; }
    const std::string& getFilePath() const { return path_; }

private:
    void load();
    // The keys of a settings file; *read false when there is no file or it cannot be read.
    static std::map<std::string, std::string> readValues(const std::string& path, bool* read);
    static std::string toXml(const std::map<std::string, std::string>& values);
    std::string path_;
    Storage* storage_;
    std::map<std::string, std::string> values_;
    std::map<std::string, std::string> changed_;  // set since the file was read or written
    std::string failure_;
};

}  // namespace engine
