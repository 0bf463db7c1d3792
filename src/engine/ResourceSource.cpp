/*
 * Turns resource names into paths and checks, reads or explains the files there. Every method gets
 * its path from locate, so they agree on which file a name means. A failed read gives only false;
 * whyUnreadable then examines the file afresh to put the cause into words.
 */
#include "engine/ResourceSource.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {

std::string DirectorySource::locate(const std::string& name) const {
    if (name.empty() || name.front() == '/' || root_.empty()) return name;
    if (root_.back() == '/') return root_ + name;
    return root_ + "/" + name;
}

bool DirectorySource::exists(const std::string& name) const {
    // With an error code the query does not throw; an error counts as no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(locate(name), ec);
}

bool DirectorySource::read(const std::string& name, std::string& out) const {
    if (!exists(name)) return false;  // a directory opens as a stream but reads as nothing
    std::error_code ec;
    const auto size = std::filesystem::file_size(locate(name), ec);
    if (ec || size > kMaxBytes) return false;
    std::ifstream in(locate(name), std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    // An empty file sets the fail bit on buf, not on in, so it reads successfully as an empty
    // string.
    buf << in.rdbuf();
    if (in.bad()) return false;
    out = buf.str();
    return true;
}

std::string DirectorySource::whyUnreadable(const std::string& name) const {
    std::error_code ec;
    const auto status = std::filesystem::status(locate(name), ec);
    if (ec || !std::filesystem::exists(status)) return "missing";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    const auto size = std::filesystem::file_size(locate(name), ec);
    if (!ec && size > kMaxBytes)
        return std::to_string(size >> 20) + " MiB, larger than the " + std::to_string(kMaxBytes >> 20) +
               " MiB a resource may have";
    return "unreadable";
}

}  // namespace engine
