/*
 * An empty source replaces a null one, so source_ can be used without a check.
 */
#include "engine/FileUtils.h"

namespace engine {

namespace {

class NoResources final : public ResourceSource {
public:
    bool read(const std::string&, std::string&) const override { return false; }
    bool exists(const std::string&) const override { return false; }
    std::string locate(const std::string& name) const override { return name; }
};

const NoResources kNoResources;

}  // namespace

FileUtils::FileUtils(std::string writablePath, const ResourceSource* source)
    : writable_(std::move(writablePath)), source_(source ? source : &kNoResources) {
    // This comes first because back() needs a non-empty string; then "save" becomes "save/".
    if (writable_.empty()) writable_ = "./";
    if (writable_.back() != '/') writable_ += '/';
}

}  // namespace engine
