#include "engine/KeyValueStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include <pugixml.hpp>

#include "engine/Log.h"

namespace engine {

KeyValueStore::KeyValueStore(std::string filePath) : path_(std::move(filePath)) { load(); }

void KeyValueStore::load() {
    values_.clear();
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return;  // first run: nothing stored yet
    // Only a regular file of a sane size is read: a directory or a device in its place would be read
    // without end.
    if (!S_ISREG(st.st_mode)) {
        logError("KeyValueStore: %s is not a regular file; starting empty", path_.c_str());
        return;
    }
    if (st.st_size > kMaxFileBytes) {
        logError("KeyValueStore: %s is larger than %ld bytes; starting empty", path_.c_str(), long(kMaxFileBytes));
        return;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_file(path_.c_str());
    pugi::xml_node root = doc.child("settings");
    if (!r || !root) {
        logError("KeyValueStore: %s is unreadable or malformed (%s); starting empty", path_.c_str(),
                 r ? "no settings element" : r.description());
        return;
    }
    for (pugi::xml_node e : root.children("entry")) {
        const char* key = e.attribute("key").value();
        if (*key) values_[key] = e.attribute("value").value();
    }
}

bool KeyValueStore::getBoolForKey(const std::string& key, bool defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    return it->second == "true";
}

void KeyValueStore::setBoolForKey(const std::string& key, bool value) { values_[key] = value ? "true" : "false"; }

bool KeyValueStore::flush() {
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = doc.append_child("settings");
    for (auto& kv : values_) {
        pugi::xml_node e = root.append_child("entry");
        e.append_attribute("key") = kv.first.c_str();
        e.append_attribute("value") = kv.second.c_str();
    }
    std::ostringstream text;
    doc.save(text, "  ");
    const std::string data = text.str();

    // Write beside the file, make it durable, then swap it in: a crash leaves the old or the new file.
    // Every step is checked; a short write, a full disk or a failed sync is an error that keeps the
    // old file.
    const std::string temp = path_ + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        logError("KeyValueStore: cannot write %s: %s", temp.c_str(), std::strerror(errno));
        return false;
    }
    int err = 0;
    errno = 0;
    if (std::fwrite(data.data(), 1, data.size(), f) != data.size()) err = errno ? errno : EIO;
    if (!err && std::fflush(f) != 0) err = errno;
    if (!err && ::fsync(fileno(f)) != 0) err = errno;
    if (std::fclose(f) != 0 && !err) err = errno;
    if (!err && std::rename(temp.c_str(), path_.c_str()) != 0) err = errno;
    if (err) {
        logError("KeyValueStore: cannot save %s: %s; the old file is kept", path_.c_str(), std::strerror(err));
        std::remove(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const std::string dir = std::filesystem::path(path_).parent_path().string();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

}  // namespace engine
