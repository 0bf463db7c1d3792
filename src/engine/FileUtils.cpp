#include "engine/FileUtils.h"


namespace engine {

FileUtils::FileUtils(std::string resourceRoot, std::string writablePath, const ResourceSource* source)
    : root_(std::move(resourceRoot)), writable_(std::move(writablePath)), source_(source) {
    if (!source_) {
        own_ = std::make_unique<DirectorySource>(root_);
        source_ = own_.get();
    }
    if (writable_.empty()) writable_ = "./";
    if (writable_.back() != '/') writable_ += '/';
}

}  // namespace engine
