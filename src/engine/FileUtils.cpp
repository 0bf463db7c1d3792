#include "engine/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;

FileUtils::FileUtils(std::string resourceRoot, std::string writablePath)
    : root_(std::move(resourceRoot)), writable_(std::move(writablePath)) {
    if (writable_.empty()) writable_ = "./";
    if (writable_.back() != '/') writable_ += '/';
    std::error_code ec;
    fs::create_directories(writable_, ec);
    if (ec) logError("FileUtils: cannot create the writable directory %s: %s", writable_.c_str(), ec.message().c_str());
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty() || name.front() == '/' || root_.empty()) return name;
    if (root_.back() == '/') return root_ + name;
    return root_ + "/" + name;
}

bool FileUtils::isFileExist(const std::string& name) const {
    std::error_code ec;
    return fs::is_regular_file(fullPathForFilename(name), ec);
}

bool FileUtils::getContents(const std::string& name, std::string& out) const {
    std::ifstream in(fullPathForFilename(name), std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return false;
    out = buf.str();
    return true;
}

}  // namespace engine
