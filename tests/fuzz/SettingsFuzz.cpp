// The settings store on any file: load, change a key, flush, reload; the reloaded store holds the
// same values as the one that flushed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "engine/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::clear();
    const std::string path = fuzz::scratch() + "/settings.xml";
    fuzz::writeFile(path, data, size);
    const char* keys[] = {"isHaveSaveFileXml", "isBgMusic", "isEffectMusic", "other"};
    engine::KeyValueStore store(path);
    store.setBoolForKey("isBgMusic", size % 2 == 0);
    if (!store.flush()) std::abort();  // a scratch directory always takes a write
    engine::KeyValueStore again(path);
    for (const char* k : keys)
        if (store.hasKey(k) != again.hasKey(k) || store.getBoolForKey(k) != again.getBoolForKey(k)) std::abort();
    engine::Log::clear();
    return 0;
}
