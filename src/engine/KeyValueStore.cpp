#include "engine/KeyValueStore.h"

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include <pugixml.hpp>

#include "engine/Log.h"
#include "engine/Storage.h"

namespace engine {

KeyValueStore::KeyValueStore(std::string filePath, Storage* storage) : path_(std::move(filePath)), storage_(storage) {
    removeStaleTemporaries(path_);
    load();
}

void KeyValueStore::load() {
    values_ = readValues(path_, nullptr);
    changed_.clear();
}

std::map<std::string, std::string> KeyValueStore::readValues(const std::string& path, bool* read) {
    std::map<std::string, std::string> values;
    if (read) *read = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return values;  // first run: nothing stored yet
    // Only a regular file of a sane size is read: a directory or a device in its place would be read
    // without end.
    if (!S_ISREG(st.st_mode)) {
        logError("KeyValueStore: %s is not a regular file; starting empty", path.c_str());
        return values;
    }
    if (st.st_size > kMaxFileBytes) {
        logError("KeyValueStore: %s is larger than %ld bytes; starting empty", path.c_str(), long(kMaxFileBytes));
        return values;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_file(path.c_str());
    pugi::xml_node root = doc.child("settings");
    if (!r || !root) {
        logError("KeyValueStore: %s is unreadable or malformed (%s); starting empty", path.c_str(),
                 r ? "no settings element" : r.description());
        return values;
    }
    for (pugi::xml_node e : root.children("entry")) {
        const char* key = e.attribute("key").value();
        if (*key) values[key] = e.attribute("value").value();
    }
    if (read) *read = true;
    return values;
}

bool KeyValueStore::getBoolForKey(const std::string& key, bool defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // Any stored text but exactly "true" reads as false, even when defaultValue is true.
    return it->second == "true";
}

void KeyValueStore::setBoolForKey(const std::string& key, bool value) {
    values_[key] = changed_[key] = value ? "true" : "false";
}

std::string KeyValueStore::toXml(const std::map<std::string, std::string>& values) {
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = doc.append_child("settings");
    for (auto& kv : values) {
        pugi::xml_node e = root.append_child("entry");
        e.append_attribute("key") = kv.first.c_str();
        e.append_attribute("value") = kv.second.c_str();
    }
    std::ostringstream text;
    doc.save(text, "  ");
    return text.str();
}

bool KeyValueStore::mergeFiles(const std::string& mine, const std::string& stored, const std::string& base) {
    bool readMine = false, readStored = false, readBase = false;
    const auto own = readValues(mine, &readMine), theirs = readValues(stored, &readStored);
    const auto start = base.empty() ? std::map<std::string, std::string>() : readValues(base, &readBase);
    if (!readMine || !readStored) return false;
    // Each key as this writer changed it since the file both started from, else as the other stored it.
    std::map<std::string, std::string> merged = theirs;
    for (const auto& [key, value] : own) {
        const auto was = start.find(key);
        if (!readBase || was == start.end() || was->second != value || !merged.count(key)) merged[key] = value;
    }
    return writeFileAtomically(mine, toXml(merged));
}

bool KeyValueStore::flush() {
    // What is stored now, with this copy's changes over it: another copy of the game may have changed
    // another key since this one read the file. Under the directory's lock, so that no copy writes
    // between this read and this write.
    const std::string dir = std::filesystem::path(path_).parent_path().string();
    DirectoryLock lock(dir);
    // A file gone or unreadable since (removed or damaged by hand) is rewritten from what this copy
    // knows, not from nothing: the first-run marker must not go with it.
    bool read = false;
    std::map<std::string, std::string> merged = readValues(path_, &read);
    if (!read) merged = values_;
    for (const auto& kv : changed_) merged[kv.first] = kv.second;
    values_ = merged;

    const std::string data = toXml(values_);

    // Through the storage contract: replaced whole, the old file kept on failure.
    failure_.clear();
    bool saved;
    if (storage_) {
        saved = storage_->writeAtomically(path_, data);
        if (!saved) failure_ = storage_->lastFailure();
    } else {
        saved = writeFileAtomically(path_, data, &failure_);
    }
    // A failed save keeps its changes for the next one.
    if (saved) changed_.clear();
    return saved;
}

}  // namespace engine
